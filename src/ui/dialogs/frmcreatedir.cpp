/*
 * Asks for a name and creates that folder inside the folder given to the constructor. The parent
 * path is shown in lblFolderName and read back from that label in onOk, so the label is the only
 * copy kept. OK stays disabled while the name box is empty; FolderBrowser::createFolder does the
 * work, filling m_created on success and an error text on failure, which is reported while the
 * dialog stays open for another try.
 */
#include "frmcreatedir.h"

#include "FolderBrowser.h"
#include "FormSetup.h"
#include "MessageIds.h"
#include "MessageReporter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmcreatedir::frmcreatedir(const QString &currentFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmcreatedir"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FormSetup::ApplyDesignFont(this);

    LblCurrFolder = new QLabel(this);
    LblCurrFolder->setObjectName(QStringLiteral("LblCurrFolder"));
    lblFolderName = new QLabel(this);
    lblFolderName->setObjectName(QStringLiteral("lblFolderName"));
    lblFolderName->setTextFormat(Qt::PlainText);
    lblFolderName->setWordWrap(true);
    lblFolderName->setMinimumWidth(280);
    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    TxtName = new QLineEdit(this);
    TxtName->setObjectName(QStringLiteral("TxtName"));
    lblName->setBuddy(TxtName);
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    // Disabled until a name is typed; the textChanged handler below enables it for any non-empty
    // text, spaces only included.
    cmdOk->setEnabled(false);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *grid = new QGridLayout;
    grid->addWidget(LblCurrFolder, 0, 0, Qt::AlignTop);
    grid->addWidget(lblFolderName, 0, 1);
    grid->addWidget(lblName, 1, 0);
    grid->addWidget(TxtName, 1, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(TxtName, &QLineEdit::textChanged, this,
            [this](const QString &text) { cmdOk->setEnabled(!text.isEmpty()); });
    connect(cmdOk, &QPushButton::clicked, this, &frmcreatedir::onOk);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormSetup::ApplyLocaleFonts(this);
    FormSetup::LoadFormCaption(this, 7);
    FormSetup::LoadControlCaption(LblCurrFolder, 8);
    FormSetup::LoadControlCaption(lblName, 9);
    FormSetup::LoadControlCaption(cmdOk, 65);
    FormSetup::LoadControlCaption(cmdCancel, 66);
    // onOk reads the parent path back from this label, so its text must stay the path.
    lblFolderName->setText(currentFolder);
    // Read as the path itself; the caption says what it is.
    lblFolderName->setAccessibleName(currentFolder);
    lblFolderName->setAccessibleDescription(LblCurrFolder->text());
    adjustSize();
    FormSetup::CenterForm(this);
}

void frmcreatedir::onOk()
{
    QString error;
    // The name is passed as typed, untrimmed; on failure error holds the reason, reported with
    // TryAgain, and the dialog does not accept.
    if (!FolderBrowser::createFolder(lblFolderName->text(), TxtName->text(), &m_created, &error)) {
        MessageReporter::report(error, MessageId::TryAgain);
        return;
    }
    accept();
}
