/*
 * Tests the output folder chooser (frmOutputFolder) and the new folder box (frmcreatedir) in a
 * fresh TestEnvironment whose work folder holds out/sub, Beta and alpha. makeJob registers a
 * JobDocument in the environment's document table and keeps its number, so records can be read
 * back later. Tests either drive the chooser directly or open it modally through
 * JobDialogs::chooseOutputFolder, with driveNextModal scripting its clicks. They then check the
 * job's folder, its changed flag and the message texts the scripted interaction recorded. List
 * entries are matched by the full path each item keeps in its UserRole data, never by the text
 * shown.
 */
#include "FileNames.h"
#include "FolderBrowser.h"
#include "frmcreatedir.h"
#include "frmOutputFolder.h"
#include "JobDialogs.h"
#include "JobDocument.h"
#include "ModalDriver.h"
#include "OpenJobTable.h"
#include "Platform.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Opens the folder of the list entry with that path, as a double click or Enter does.
void openFolder(QWidget *chooser, const QString &path)
{
    // Selects the matching row and then presses Enter. If no entry carries that path, the test
    // fails.
    auto *list = child<QListWidget>(chooser, "Directories");
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() == path) {
            list->setCurrentRow(i);
            QTest::keyClick(list, Qt::Key_Return);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no entry for ") + path));
}

// Collects the full path held by each entry, in the order shown.
QStringList entryPaths(QWidget *chooser)
{
    auto *list = child<QListWidget>(chooser, "Directories");
    QStringList paths;
    for (int i = 0; i < list->count(); ++i)
        paths.append(list->item(i)->data(Qt::UserRole).toString());
    return paths;
}
} // namespace

class TestOutputFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensOnTheJobsFolder_data();
    void opensOnTheJobsFolder();
    void foldersListedAboveAndBelow();
    void okWritesTheFolder();
    void folderNamedByBytesIsChosen();
    void refusedFolderGoesBackToWhereTheChooserOpened_data();
    void refusedFolderGoesBackToWhereTheChooserOpened();
    void unreadableDrive();
    void createFolder_data();
    void createFolder();
    void newFolderOpensInTheChooser();

private:
    JobDocument &makeJob(const QString &folder);
    QString work() const { return m_env->workFolder(); }

    std::unique_ptr<TestEnvironment> m_env;
    // Document number of the last job made, used to read its record back.
    int m_number = 0;
};

void TestOutputFolder::init()
{
    m_env = std::make_unique<TestEnvironment>();
    QDir(work()).mkpath(QStringLiteral("out/sub"));
    QDir(work()).mkpath(QStringLiteral("Beta"));
    QDir(work()).mkpath(QStringLiteral("alpha"));
}

void TestOutputFolder::cleanup()
{
    // Gives the owner back full rights on locked, so the environment can delete it after the
    // read-only row. Where locked was never made, the call simply fails.
    QFile::setPermissions(work() + QStringLiteral("/locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_env.reset();
}

JobDocument &TestOutputFolder::makeJob(const QString &folder)
{
    auto record = std::make_unique<JobDocument>();
    JobDocument &job = *record;
    job.outputFolder = folder;
    // addEntry takes ownership and returns the job's number. The reference stays valid, because
    // moving the unique_ptr does not move the object it points to.
    m_number = m_env->documents().addEntry(std::move(record));
    return job;
}

void TestOutputFolder::opensOnTheJobsFolder_data()
{
    QTest::addColumn<QString>("jobFolder");
    QTest::addColumn<QString>("shown");
    // Each row gives the job's folder, relative to the work folder, and where the chooser should
    // open. A missing folder opens at "/", and no folder opens at the work folder.
    QTest::newRow("existing") << "out/sub"
                              << "out/sub";
    QTest::newRow("missing") << "gone"
                             << "/";
    QTest::newRow("none") << ""
                          << "";
}

void TestOutputFolder::opensOnTheJobsFolder()
{
    QFETCH(QString, jobFolder);
    QFETCH(QString, shown);
    // Absolute paths stay as they are, an empty path maps to the work folder, and any other path
    // is taken relative to the work folder.
    const auto full = [this](const QString &relative) {
        return relative.startsWith(QLatin1Char('/')) ? relative
               : relative.isEmpty()                  ? work()
                                                     : work() + QLatin1Char('/') + relative;
    };
    JobDocument &job = makeJob(jobFolder.isEmpty() ? QString() : full(jobFolder));
    QString path;
    QString drive;
    driveNextModal([&](QWidget *modal) {
        auto *chooser = qobject_cast<frmOutputFolder *>(modal);
        QVERIFY(chooser);
        path = chooser->path();
        drive = chooser->drive();
        QTest::mouseClick(child<QPushButton>(modal, "CmdCancel"), Qt::LeftButton);
    });
    // Cancel makes chooseOutputFolder return false and leaves the job unchanged, with no message
    // shown.
    QVERIFY(!JobDialogs::chooseOutputFolder(job, nullptr));
    QCOMPARE(path, full(shown));
    QCOMPARE(drive, FolderBrowser::driveOf(full(shown)));
    QVERIFY(!m_env->documents().record(m_number)->isChanged());
    QVERIFY(m_env->interaction().shown().isEmpty());
}

void TestOutputFolder::foldersListedAboveAndBelow()
{
    makeJob(QString());
    frmOutputFolder chooser;
    // The list shows every ancestor from "/" down to the work folder, then its subfolders sorted
    // without regard to case: alpha, Beta, out. The current row is the work folder itself.
    const QStringList above = FolderBrowser::ancestors(work());
    const QStringList below = {work() + "/alpha", work() + "/Beta", work() + "/out"};
    QCOMPARE(entryPaths(&chooser), above + below);
    QCOMPARE(above.constFirst(), QStringLiteral("/"));
    QCOMPARE(above.constLast(), work());
    QCOMPARE(child<QListWidget>(&chooser, "Directories")->currentRow(), above.size() - 1);
    QCOMPARE(child<QLabel>(&chooser, "lblPath")->text(), work());
    openFolder(&chooser, work() + QStringLiteral("/out"));
    QCOMPARE(chooser.path(), work() + QStringLiteral("/out"));
    // Opening "/" also makes "/" the drive.
    openFolder(&chooser, QStringLiteral("/"));
    QCOMPARE(chooser.path(), QStringLiteral("/"));
    QCOMPARE(chooser.drive(), QStringLiteral("/"));
}

void TestOutputFolder::okWritesTheFolder()
{
    JobDocument &job = makeJob(work());
    driveNextModal([this](QWidget *modal) {
        openFolder(modal, work() + QStringLiteral("/out"));
        QTest::mouseClick(child<QPushButton>(modal, "cmdOk"), Qt::LeftButton);
    });
    // OK returns true, stores the opened folder and marks the job changed.
    QVERIFY(JobDialogs::chooseOutputFolder(job, nullptr));
    QCOMPARE(job.outputFolder, work() + QStringLiteral("/out"));
    QVERIFY(m_env->documents().record(m_number)->isChanged());
    QVERIFY(m_env->interaction().shown().isEmpty());
}

// A folder whose name is not UTF-8 is listed readably and chosen by its very bytes.
void TestOutputFolder::folderNamedByBytesIsChosen()
{
    const QByteArray raw = QFile::encodeName(work()) + "/b\xFF";
    QCOMPARE(::mkdir(raw.constData(), 0755), 0);
    // The scope guard removes the folder even when a check ends the test early.
    const auto removeRaw = qScopeGuard([&raw] { ::rmdir(raw.constData()); });
    // decodeName gives the string the chooser is expected to keep for those bytes. Encoding the
    // stored folder must give the same bytes back.
    const QString folder = FileNames::decodeName(raw);
    JobDocument &job = makeJob(work());
    QString shown;
    driveNextModal([&](QWidget *modal) {
        auto *list = child<QListWidget>(modal, "Directories");
        const QList<QListWidgetItem *> items =
            list->findItems(QStringLiteral("b\uFFFD"), Qt::MatchEndsWith);
        shown = items.size() == 1 ? items.first()->data(Qt::UserRole).toString() : QString();
        openFolder(modal, folder);
        QTest::mouseClick(child<QPushButton>(modal, "cmdOk"), Qt::LeftButton);
    });
    QVERIFY(JobDialogs::chooseOutputFolder(job, nullptr));
    QCOMPARE(shown, folder);
    QCOMPARE(FileNames::encodeName(job.outputFolder), raw);
    QVERIFY(m_env->interaction().shown().isEmpty());
}

void TestOutputFolder::refusedFolderGoesBackToWhereTheChooserOpened_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("message");
    // A read-only folder is refused with StringTable entry 122, preceded by the path. A vanished
    // folder is refused with entry 42 and an extra line naming it.
    QTest::newRow("read-only") << true << 122;
    QTest::newRow("vanished") << false << 42;
}

void TestOutputFolder::refusedFolderGoesBackToWhereTheChooserOpened()
{
    QFETCH(bool, readOnly);
    QFETCH(int, message);
    const QString locked = work() + QStringLiteral("/locked");
    QDir().mkpath(locked);
    // Nobody gets write permission, and cleanup restores the owner's rights.
    if (readOnly)
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString jobFolder = work() + QStringLiteral("/out/sub");
    makeJob(jobFolder);
    frmOutputFolder chooser;
    // The job's folder is opened first, so the checks show that the refusal goes past it to the
    // work folder.
    chooser.setFolder(jobFolder);
    chooser.setFolder(locked);
    if (!readOnly)
        QVERIFY(QDir().rmdir(locked));
    QTest::mouseClick(child<QPushButton>(&chooser, "cmdOk"), Qt::LeftButton);
    const QString text = StringTable::text(message);
    // The message that names no folder says on its next line which one.
    const QString shown =
        readOnly
            ? QString(locked + QLatin1Char(' ') + text)
            : QString(text +
                      QStringLiteral("\nThe output folder \"%1\" does not exist.").arg(locked));
    QCOMPARE(m_env->interaction().boxTexts(), QStringList{shown});
    // Back to the process's folder, where the lists stood when the chooser was made.
    QCOMPARE(chooser.path(), work());
    QCOMPARE(child<QLabel>(&chooser, "lblPath")->text(), work());
    // Result 0 means the chooser was not accepted, and the job's record is left unchanged.
    QCOMPARE(chooser.result(), 0);
    QCOMPARE(m_env->documents().record(m_number)->outputFolder, jobFolder);
    QVERIFY(!m_env->documents().record(m_number)->isChanged());
}

void TestOutputFolder::unreadableDrive()
{
    makeJob(QString());
    frmOutputFolder chooser;
    const QString missing = QStringLiteral("/no-such-volume-here");
    chooser.setDrives({QStringLiteral("/"), missing});
    auto *drives = child<QComboBox>(&chooser, "Drive");
    drives->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal the user's choice would send is
    // emitted here.
    Q_EMIT drives->activated(1);
    QCOMPARE(m_env->interaction().boxTexts(),
             QStringList{missing + QLatin1Char(' ') + StringTable::text(43)});
    // After the refusal the chooser falls back to the drive of the program's folder and shows its
    // root.
    const QString programDrive = FolderBrowser::driveOf(Platform::programFolder());
    QCOMPARE(chooser.drive(), programDrive);
    QCOMPARE(chooser.path(), programDrive);

    drives->setCurrentIndex(0);
    Q_EMIT drives->activated(0);
    QCOMPARE(chooser.path(), QStringLiteral("/"));
    // Choosing a readable drive adds no further message.
    QCOMPARE(m_env->interaction().boxTexts().size(), 1);
}

void TestOutputFolder::createFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    // Each row gives the name typed and the expected error text, where empty means the folder is
    // made. A trailing blank and leading dots are kept. Failures show the system's text for EEXIST
    // or ENOENT, followed by StringTable entry 33.
    QTest::newRow("trailing blank kept") << "New "
                                         << "";
    QTest::newRow("dots kept") << "..x"
                               << "";
    QTest::newRow("exists") << "out" << qt_error_string(EEXIST);
    QTest::newRow("missing parent") << "no/such" << qt_error_string(ENOENT);
}

void TestOutputFolder::createFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // The box takes the parent path with its trailing slash and shows that path in its label.
    frmcreatedir box(work() + QLatin1Char('/'));
    QCOMPARE(child<QLabel>(&box, "lblFolderName")->text(), work() + QLatin1Char('/'));
    auto *ok = child<QPushButton>(&box, "cmdOk");
    // OK stays disabled until a name has been typed.
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(child<QLineEdit>(&box, "TxtName"), name);
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    if (error.isEmpty()) {
        QCOMPARE(box.result(), int(QDialog::Accepted));
        // The created folder is the parent plus the name, exactly as typed.
        QCOMPARE(box.createdFolder(), work() + QLatin1Char('/') + name);
        QVERIFY(QFileInfo(work() + QLatin1Char('/') + name).isDir());
        QVERIFY(m_env->interaction().shown().isEmpty());
    } else {
        // On failure the box is not accepted and reports no created folder.
        QCOMPARE(box.result(), 0);
        QVERIFY(box.createdFolder().isEmpty());
        QCOMPARE(m_env->interaction().boxTexts(),
                 QStringList{error + QLatin1Char(' ') + StringTable::text(33)});
    }
    // Emptying the name disables OK again.
    child<QLineEdit>(&box, "TxtName")->clear();
    QVERIFY(!ok->isEnabled());
}

void TestOutputFolder::newFolderOpensInTheChooser()
{
    makeJob(QString());
    frmOutputFolder chooser;
    // Scripts the new folder box that CmdNewFolder opens modally.
    driveNextModal([](QWidget *modal) {
        QTest::keyClicks(child<QLineEdit>(modal, "TxtName"), QStringLiteral("Results 2026"));
        QTest::mouseClick(child<QPushButton>(modal, "cmdOk"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&chooser, "CmdNewFolder"), Qt::LeftButton);
    // The chooser then opens the new folder, inside the work folder where it started.
    QCOMPARE(chooser.path(), work() + QStringLiteral("/Results 2026"));
    QVERIFY(QFileInfo(chooser.path()).isDir());
}

QTEST_MAIN(TestOutputFolder)
#include "tst_outputfolder.moc"
