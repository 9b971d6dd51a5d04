/*
 * Chooses an output folder by walking the file system. m_path is the one piece of state: setFolder
 * redraws both the drive combo and the folder list from it. The folder list shows the path's
 * ancestors with open-folder icons, each indented one step more, followed by the subfolders with
 * closed icons one step deeper still. The chooser starts at the process's current folder,
 * remembered as the place to return to. OK runs the output-folder check, keeps any fallback folder
 * the check reports, and then either accepts with m_chosen set or returns to the remembered
 * folder.
 */
#include "frmOutputFolder.h"

#include "NamedComboBoxAccessible.h"

#include "FileChecks.h"
#include "FileNames.h"
#include "FolderBrowser.h"
#include "FormSetup.h"
#include "frmcreatedir.h"
#include "JobDocument.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "Platform.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

frmOutputFolder::frmOutputFolder(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOutputFolder"));
    NamedComboBoxAccessible::install();
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FormSetup::ApplyDesignFont(this);

    Drive = new QComboBox(this);
    Drive->setObjectName(QStringLiteral("Drive"));
    Drive->setAccessibleName(tr("Drive"));
    lblPath = new QLabel(this);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->setTextFormat(Qt::PlainText);
    lblPath->setWordWrap(true);
    Directories = new QListWidget(this);
    Directories->setObjectName(QStringLiteral("Directories"));
    Directories->setAccessibleName(tr("Folders"));
    Directories->setMinimumSize(300, 220);
    CmdNewFolder = new QPushButton(this);
    CmdNewFolder->setObjectName(QStringLiteral("CmdNewFolder"));
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    CmdCancel = new QPushButton(this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));

    auto *lists = new QVBoxLayout;
    lists->addWidget(lblPath);
    lists->addWidget(Directories, 1);
    lists->addWidget(Drive);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdOk);
    buttons->addWidget(CmdCancel);
    buttons->addSpacing(12);
    buttons->addWidget(CmdNewFolder);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    connect(Drive, &QComboBox::activated, this, &frmOutputFolder::onDriveChosen);
    connect(Directories, &QListWidget::itemActivated, this, &frmOutputFolder::onFolderActivated);
    connect(CmdNewFolder, &QPushButton::clicked, this, &frmOutputFolder::onNewFolder);
    connect(cmdOk, &QPushButton::clicked, this, &frmOutputFolder::onOk);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormSetup::ApplyLocaleFonts(this);
    FormSetup::LoadFormCaption(this, 11);
    FormSetup::LoadControlCaption(CmdNewFolder, 12);
    FormSetup::LoadControlCaption(cmdOk, 65);
    FormSetup::LoadControlCaption(CmdCancel, 66);
    adjustSize();
    FormSetup::CenterForm(this);

    // Drives are filled before the first setFolder so showDrive usually finds the current drive
    // instead of appending it.
    fillDrives(FolderBrowser::drives());
    m_rememberedFolder = FolderBrowser::normalized(QDir::currentPath());
    setFolder(m_rememberedFolder);
}

// Yields an empty string when the combo shows no entry.
QString frmOutputFolder::drive() const
{
    return Drive->currentData().toString();
}

// After the new roots are listed, the drive of the open folder is selected again, and appended if
// the new list lacks it.
void frmOutputFolder::setDrives(const QStringList &roots)
{
    fillDrives(roots);
    showDrive(FolderBrowser::driveOf(m_path));
}

void frmOutputFolder::fillDrives(const QStringList &roots)
{
    // Each root serves as both the shown text and the item data that findData and onDriveChosen
    // look up.
    Drive->clear();
    for (const QString &root : roots)
        Drive->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), root, root);
}

// A root missing from the list is appended and selected, so the combo always shows the drive of
// m_path even when setDrives left it out.
void frmOutputFolder::showDrive(const QString &root)
{
    int index = Drive->findData(root);
    if (index < 0) {
        Drive->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), root, root);
        index = Drive->count() - 1;
    }
    Drive->setCurrentIndex(index);
}

void frmOutputFolder::setFolder(const QString &folder)
{
    // A folder that no longer exists is replaced by its nearest existing parent before anything is
    // shown.
    m_path = FolderBrowser::nearestExisting(folder);
    showDrive(FolderBrowser::driveOf(m_path));
    lblPath->setText(FileNames::readable(m_path));

    Directories->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QStringList above = FolderBrowser::ancestors(m_path);
    int depth = 0;
    for (const QString &path : above) {
        // QFileInfo gives an empty file name for "/", so the root is shown by its full path
        // instead.
        const QString name = path == QLatin1String("/") ? path : QFileInfo(path).fileName();
        // The indent is two spaces per level: the first ancestor gets none and the third gets
        // four.
        auto *item = new QListWidgetItem(open, QString(2 * depth++, QLatin1Char(' ')) +
                                                   FileNames::readable(name));
        // The full path rides in UserRole for onFolderActivated, because the shown text is only an
        // indented name.
        item->setData(Qt::UserRole, path);
        item->setToolTip(FileNames::readable(path));
        Directories->addItem(item);
    }
    // The last ancestor row becomes current; with no ancestors, the row is -1 and nothing is
    // selected.
    Directories->setCurrentRow(Directories->count() - 1);
    const QStringList below = FolderBrowser::subfolders(m_path);
    for (const QString &path : below) {
        // Subfolders share the depth reached after the last ancestor, one step in from it.
        auto *item =
            new QListWidgetItem(closed, QString(2 * depth, QLatin1Char(' ')) +
                                            FileNames::readable(QFileInfo(path).fileName()));
        item->setData(Qt::UserRole, path);
        item->setToolTip(FileNames::readable(path));
        Directories->addItem(item);
    }
}

// A drive that cannot be read is reported as not ready, and the lists move to the drive holding
// the program folder.
void frmOutputFolder::onDriveChosen(int index)
{
    const QString root = Drive->itemData(index).toString();
    if (FolderBrowser::driveReadable(root)) {
        setFolder(root);
        return;
    }
    MessageReporter::report(root, MessageId::DeviceNotReady);
    setFolder(FolderBrowser::driveOf(Platform::programFolder()));
}

void frmOutputFolder::onFolderActivated(QListWidgetItem *item)
{
    if (item)
        setFolder(item->data(Qt::UserRole).toString());
}

void frmOutputFolder::onNewFolder()
{
    // The new folder is made inside the open folder, and the lists move to it only when that
    // dialog is accepted.
    frmcreatedir box(m_path, this);
    if (box.exec() == QDialog::Accepted)
        setFolder(box.createdFolder());
}

void frmOutputFolder::onOk()
{
    const QString chosen = m_path;
    // The check may write a fallback folder into the probe's outputFolder. That value is copied on
    // every OK, including refused ones.
    JobDocument probe; // takes the fallback folder of a device that does not answer
    const bool usable = FileChecks::outputFolderCheck(chosen, &probe);
    m_fallback = probe.outputFolder;
    // A refused folder sends the lists back to where the dialog started and keeps it open.
    // m_chosen changes only on success.
    if (!usable) {
        setFolder(m_rememberedFolder);
        return;
    }
    m_chosen = chosen;
    accept();
}
