/*
 * Tests the new, open, save and Save As flows of DocumentFlows, each against a fresh
 * TestEnvironment. Dialogs and message boxes go through a scripted interaction that hands out
 * queued file names and answers and records what was shown. A test queues answers through ui(),
 * calls a flow, and then checks several things: the returned job number or SaveResult, the record
 * reached through job(n), the message box texts and the bytes on disk. Tests that take away write
 * access give it back themselves or through cleanup(). OneMoreFileLimit lowers the descriptor
 * limit so that a copy that needs two open files fails with a real system error.
 */
#include "DocumentFlows.h"
#include "FileChecks.h"
#include "FileNames.h"
#include "JobFileWriter.h"
#include "JobTestSupport.h"
#include "JobView.h"
#include "MessageReporter.h"
#include "OpenJobTable.h"
#include "Platform.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <memory>
#include <sys/resource.h>

using namespace JobTest;

namespace {
// Tail of the box text for a missing file; the flow puts the path and a space in front of it.
const QString notFound =
    QStringLiteral("file cannot be found. Make sure that the correct path and filename are given.");
// Exact box text expected when a third copy of one job file is opened; it must match the flow's
// text character for character.
const QString twoCopies = QStringLiteral(
    "There are already two copies of this file open. A thrid copy cannot be opened.");

// Stands in for a job's view and logs each focus or selection request as a string, so a test can
// check which ones the flow made and in what order.
class RecordingView : public JobView
{
public:
    QStringList calls;
    void focusSyntaxFile(int index) override { calls << QStringLiteral("focus %1").arg(index); }
    void selectOutputFolder() override { calls << QStringLiteral("selectOutputFolder"); }
    void focusPrintCheck() override { calls << QStringLiteral("focusPrintCheck"); }
    void refreshFromRecord() override {}
};

// Lowers the open-file limit so that exactly one more file can be opened; restores it
// when it goes out of scope. Whatever needs two files at once then fails for real.
class OneMoreFileLimit
{
public:
    // Builds the list of descriptors this process holds from /proc/self/fd. The descriptor of the
    // listing itself is left out because closedir releases it.
    OneMoreFileLimit()
    {
        getrlimit(RLIMIT_NOFILE, &m_old);
        QList<int> open;
        // If /proc cannot be listed, the list stays empty and the loop below ends with a limit of
        // 1.
        if (DIR *dir = opendir("/proc/self/fd")) {
            const int own = dirfd(dir);
            while (dirent *entry = readdir(dir))
                if (entry->d_name[0] != '.' && atoi(entry->d_name) != own)
                    open << atoi(entry->d_name);
            closedir(dir);
        }
        // The smallest limit below which exactly one descriptor number is free.
        rlim_t limit = 0;
        // Example: with descriptors 0, 1, 2 and 4 open, limits 0 to 2 pass over open numbers, 3
        // counts as the free one, 4 is open so the loop goes on, and it stops at 5. Numbers 0 to 4
        // then hold exactly one free slot.
        for (int free = 0; free < 1 || open.contains(int(limit)); ++limit)
            if (!open.contains(int(limit)))
                ++free;
        m_ok = false;
        rlimit lowered = m_old;
        lowered.rlim_cur = limit;
        m_ok = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    // Restores the limit saved in the constructor, so the tests after this one can open files
    // again.
    ~OneMoreFileLimit() { setrlimit(RLIMIT_NOFILE, &m_old); }
    bool ok() const { return m_ok; }

private:
    // The limit in force before lowering; both the constructor and the destructor use it.
    rlimit m_old{};
    bool m_ok = false;
};
} // namespace

// One DocumentFlows test per slot; init() and cleanup() run around each of them.
class TestDocumentFlows : public QObject
{
    Q_OBJECT

private:
    // Recreated by init() for each test, so job numbers start again at 1 and no files carry over.
    std::unique_ptr<TestEnvironment> m_env;
    // Path of jobs/a.qpj, written from the worked example fixture in init().
    QString m_job; // a job file on disk

    ScriptedInteraction &ui() { return m_env->interaction(); }
    // Kinds of everything the interaction has shown so far, in order, such as "open", "save" and
    // "box".
    QStringList shownKinds() const
    {
        QStringList kinds;
        for (const auto &shown : m_env->interaction().shown())
            kinds << shown.kind;
        return kinds;
    }
    // Queues path as the next answer to the open dialog and runs File Open. The result is the new
    // job number, or 0 when nothing was opened.
    int openJob(const QString &path)
    {
        ui().setNextFileName(path);
        return m_env->flows().fileOpen();
    }
    // Reaches the record through TestEnvironment::current(), so it works only while m_env exists.
    static JobDocument &job(int n) { return *TestEnvironment::current().documents().record(n); }
    // Swaps @ROOT@ and @PRIVATE@ in expected texts. The private temp folder is given with one
    // trailing character, which chop(1) removes; messages name the folder without it, for example
    // "@PRIVATE@ is a read-only directory".
    QString root(QString text) const
    {
        QString priv = Platform::privateTempFolder();
        priv.chop(1);
        return text.replace(QLatin1String("@ROOT@"), m_env->root())
            .replace(QLatin1String("@PRIVATE@"), priv);
    }

private Q_SLOTS:
    void init()
    {
        // Each test starts from its own environment; the chart formats are registered before any
        // job is made or read.
        m_env = std::make_unique<TestEnvironment>();
        registerChartFormats();
        m_job = m_env->writeFile(QStringLiteral("jobs/a.qpj"),
                                 fixture(QStringLiteral("worked_example.qpj")));
    }

    void cleanup()
    {
        // Tests make the jobs folder and the temp folder read-only; owner access is given back
        // before the environment is released.
        QFile::setPermissions(m_env->path(QStringLiteral("jobs")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(m_env->tempFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env.reset();
    }

    // Job numbers keep counting after a close: jobs 1 to 3 exist, 2 is closed, and the next new
    // job is 4. That leaves 1, 3 and 4 in use, three in all.
    void newJobsAreNumberedAndNeverReused()
    {
        // Written before the first job is made so that the job's publish record picks up "1" as
        // its table mode.
        SettingsStore::instance().writeValue(
            QStringLiteral("OutputViewer\\Publish to Web\\PivotTableOptions"),
            QStringLiteral("Interactive"), QStringLiteral("1"));
        QCOMPARE(m_env->flows().makeFirstJob(), 1);
        QCOMPARE(job(1).title(), QStringLiteral("QORVJob1"));
        // The first job gets a working copy in the private temp folder at once, while jobs from
        // fileNew start without one.
        QCOMPARE(job(1).strTempFileName,
                 Platform::privateTempFolder() + QStringLiteral("newfile1.qpj"));
        QCOMPARE(job(1).owner, Platform::logonName());
        QCOMPARE(job(1).outputFolder, QDir::currentPath());
        QCOMPARE(job(1).strImgFileType, QStringLiteral("Portable Network Graphics"));
        QCOMPARE(m_env->documents().record(1)->publish.tableMode, QStringLiteral("1"));
        QCOMPARE(m_env->documents().record(1)->publish.objectsCode, qint16(6));

        QCOMPARE(m_env->flows().fileNew(), 2);
        QCOMPARE(m_env->flows().fileNew(), 3);
        QCOMPARE(job(2).title(), QStringLiteral("QORVJob2"));
        QVERIFY(job(2).strTempFileName.isEmpty());
        QVERIFY(!job(2).isChanged() && !job(2).hasFile() && job(2).inUse());
        m_env->documents().record(2)->close();
        QCOMPARE(m_env->flows().fileNew(), 4);
        QCOMPARE(job(4).title(), QStringLiteral("QORVJob4"));
        QCOMPARE(m_env->documents().inUseCount(), 3);
    }

    // Open, copy, a third refused, the first closed: the file opens plain again.
    void twoCopiesRule()
    {
        // The first open of a file keeps its path as the title and gets working copy newfile1.qpj;
        // the second open is titled as a copy and gets newfile2.qpj.
        QCOMPARE(openJob(m_job), 1);
        QCOMPARE(job(1).title(), m_job);
        QVERIFY(!job(1).isChanged() && job(1).hasFile());
        QCOMPARE(job(1).strTempFileName,
                 Platform::privateTempFolder() + QStringLiteral("newfile1.qpj"));
        QCOMPARE(openJob(m_job), 2);
        QCOMPARE(job(2).title(), QStringLiteral("COPY OF ") + m_job);
        QCOMPARE(job(2).strTempFileName,
                 Platform::privateTempFolder() + QStringLiteral("newfile2.qpj"));

        // A third open of the same file returns 0, shows the refusal box and adds no entry.
        QCOMPARE(openJob(m_job), 0);
        QCOMPARE(ui().boxTexts(), QStringList{twoCopies});
        QCOMPARE(m_env->documents().count(), 2);

        // Closing job 1 deletes its working copy. With one copy left open, the next open is plain
        // again and takes the next number, 3.
        m_env->documents().record(1)->close();
        QVERIFY(!QFile::exists(job(1).strTempFileName));
        QCOMPARE(openJob(m_job), 3);
        QCOMPARE(job(3).title(), m_job);
    }

    // A name that does not exist shows the box and then the open dialog again. That dialog gets no
    // queued name, so the flow ends with 0 and no entry.
    void openCancelledOrMissing()
    {
        ui().setNextFileName(m_env->path(QStringLiteral("missing.qpj")));
        QCOMPARE(m_env->flows().fileOpen(), 0);
        QCOMPARE(shownKinds(), (QStringList{QStringLiteral("open"), QStringLiteral("box"),
                                            QStringLiteral("open")}));
        // The first dialog shown is the open request: it proposes no name and requires the file to
        // exist.
        const Interaction::FileDialog request = ui().shown().first().request;
        QCOMPARE(request.title, QStringLiteral("Open Production Job"));
        QCOMPARE(request.filter,
                 QStringLiteral("Qorv Production Job (*.qpj)|*.qpj|All Files(*.*)|*.*"));
        QVERIFY(request.fileName.isEmpty() && request.mustExist);
        QCOMPARE(ui().boxTexts(), QStringList{m_env->path(QStringLiteral("missing.qpj")) +
                                              QLatin1Char(' ') + notFound});
        QCOMPARE(m_env->documents().count(), 0);
    }

    void openRefusesWhatIsNoFile_data()
    {
        // True makes the path a FIFO, false makes it a folder.
        QTest::addColumn<bool>("fifo");
        QTest::newRow("folder") << false;
        QTest::newRow("FIFO without a writer") << true;
    }

    // Refused as no job file, without waiting for a writer; the copy refuses it on its own.
    void openRefusesWhatIsNoFile()
    {
        QFETCH(bool, fifo);
        const QString path = m_env->path(QStringLiteral("jobs/odd.qpj"));
        // A FIFO with no writer would block a plain open for reading, so the flow must refuse it
        // before reading.
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(path));
        ui().setNextFileName(path);
        QCOMPARE(m_env->flows().fileOpen(), 0);
        QCOMPARE(
            ui().boxTexts(),
            QStringList{path +
                        QStringLiteral(" is not a valid Jobwright file.  Cannot open this file.")});
        QCOMPARE(m_env->documents().count(), 0);

        // copyReplacing must also fail on such a path, fill in an error text and create no target.
        const QString copy = m_env->path(QStringLiteral("copy.qpj"));
        QString error;
        QVERIFY(!FileChecks::copyReplacing(path, copy, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(copy));
    }

    // The working copy of a read-only job file is writable; saving over the file is refused.
    void readOnlyJobFile()
    {
        // Only read bits are left, so the job file itself cannot be written.
        QFile::setPermissions(m_job, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const QByteArray before = readAll(m_job);
        QCOMPARE(openJob(m_job), 1);
        // The working copy in the temp folder stays writable even though the source is not.
        QVERIFY(FileChecks::fileWritable(job(1).strTempFileName));
        QVERIFY(!FileChecks::fileWritable(m_job));
        // Marked changed so that save really tries to write and does not return early.
        m_env->documents().record(1)->markChanged();
        QVERIFY(!m_env->flows().save(1));
        QCOMPARE(ui().boxTexts(), QStringList{m_job + QStringLiteral(" is a read-only file.")});
        // The refused save leaves the file's bytes and the job's changed flag as they were.
        QCOMPARE(readAll(m_job), before);
        QVERIFY(job(1).isChanged());
    }

    void saveWritesThroughTheWorkingCopy()
    {
        QCOMPARE(openJob(m_job), 1);
        // Forgets the dialog from the open, so the empty list at the end shows that save asked
        // nothing.
        ui().clear();
        job(1).owner = QStringLiteral("new owner");
        m_env->documents().record(1)->markChanged();
        QVERIFY(m_env->flows().save(1));
        // Owner is the first line of a job file; after the save the job file equals the working
        // copy byte for byte.
        QVERIFY(readAll(m_job).startsWith("*Creator/owner: new owner.\r\n"));
        QCOMPARE(readAll(m_job), readAll(job(1).strTempFileName));
        QVERIFY(!job(1).isChanged() && job(1).hasFile());
        QCOMPARE(job(1).title(), m_job);
        QCOMPARE(shownKinds(), QStringList());
    }

    // A job file, its folder and its output folder named by bytes that are not UTF-8 open,
    // and Save writes the same bytes back into the same file.
    void byteNamedJobOpensAndSaves()
    {
        // Raw byte paths are built and created with POSIX calls so no text conversion touches
        // them.
        const QByteArray root = QFile::encodeName(m_env->root());
        const QByteArray folder = root + "/jobs\xFF";
        const QByteArray out = root + "/out\xE9";
        const QByteArray file = folder + "/a\xFF.qpj";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        QCOMPARE(::mkdir(out.constData(), 0755), 0);
        // Removes the raw-named file and folders when the test leaves, also when a check returns
        // early.
        const auto removeRaw = qScopeGuard([&] {
            ::unlink(file.constData());
            ::rmdir(folder.constData());
            ::rmdir(out.constData());
        });
        QByteArray text = fixture(QStringLiteral("worked_example.qpj"));
        // Points the fixture's output folder line at the raw-byte folder, so reading must keep
        // those bytes.
        text.replace("*Output Folder: /out.", QByteArray("*Output Folder: " + out + '.'));
        // O_EXCL makes the write fail if the file is already there, and the write must cover the
        // whole fixture.
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);

        // decodeName gives the QString the flows use; ioPath turns it back into the name QFile can
        // open.
        const QString path = FileNames::decodeName(file);
        QCOMPARE(openJob(path), 1);
        ui().clear();
        QCOMPARE(job(1).title(), path);
        QCOMPARE(job(1).outputFolder, FileNames::decodeName(out));
        job(1).owner = QStringLiteral("new owner");
        m_env->documents().record(1)->markChanged();
        QVERIFY(m_env->flows().save(1));
        QCOMPARE(shownKinds(), QStringList());
        QFile reading(FileNames::ioPath(path));
        QVERIFY(reading.open(QIODevice::ReadOnly));
        const QByteArray saved = reading.readAll();
        QVERIFY(saved.startsWith("*Creator/owner: new owner.\r\n"));
        // The output folder line is written back with the same raw bytes that were read.
        QVERIFY(saved.contains(QByteArray("\r\n*Output Folder: " + out + ".\r\n")));
    }

    // The authentication string stands in for the publishing password: a job file that holds
    // one is the owner's alone, by Save and by Save As; one without keeps the usual mode.
    void authenticationMakesTheFileOwnerOnly()
    {
        // Keeps only the group and other read and write bits; an empty result means only the owner
        // has access.
        const auto mode = [](const QString &path) {
            return QFile::permissions(path) &
                   (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
        };
        // Group and other get read access first, so an empty mode after the save shows that the
        // save removed it.
        QFile::setPermissions(m_job, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                         QFile::ReadOther);
        QCOMPARE(openJob(m_job), 1);
        job(1).publish.authentication = QStringLiteral("AUTH");
        job(1).markChanged();
        QVERIFY(m_env->flows().save(1));
        QCOMPARE(mode(m_job), QFile::Permissions());

        const QString other = m_env->path(QStringLiteral("jobs/other.qpj"));
        ui().setNextFileName(other);
        // Save As with authentication still set also writes an owner-only file.
        QCOMPARE(m_env->flows().saveAs(1), DocumentFlows::SaveResult::Saved);
        QCOMPARE(mode(other), QFile::Permissions());

        // With authentication cleared, the written file keeps some group or other bit.
        job(1).publish.authentication.clear();
        const QString plain = m_env->path(QStringLiteral("jobs/plain.qpj"));
        ui().setNextFileName(plain);
        QCOMPARE(m_env->flows().saveAs(1), DocumentFlows::SaveResult::Saved);
        QVERIFY(mode(plain) != QFile::Permissions());
    }

    void saveOfNewJobProposesItsTitle()
    {
        // makeFirstJob takes number 1, so fileNew returns 2 and the proposed name QORVJob2 can be
        // checked.
        m_env->flows().makeFirstJob();
        QCOMPARE(m_env->flows().fileNew(), 2);
        m_env->documents().record(2)->markChanged();
        // A job without a file opens the Save As dialog with its title proposed. No name is
        // queued, so the save fails and the job stays changed with no file.
        QVERIFY(!m_env->flows().save(2));
        QCOMPARE(shownKinds(), QStringList{QStringLiteral("save")});
        QCOMPARE(ui().shown().first().request.title, QStringLiteral("Save As Production Job"));
        QCOMPARE(ui().shown().first().request.fileName, QStringLiteral("QORVJob2"));
        QVERIFY(job(2).isChanged() && !job(2).hasFile());
    }

    void saveOfCopyAsksWithoutProposal()
    {
        openJob(m_job);
        // Job 2 is the copy of m_job.
        QCOMPARE(openJob(m_job), 2);
        ui().clear();
        // Saving a copy asks for a name even though the job was not marked changed, and it
        // proposes none.
        QVERIFY(!m_env->flows().save(2));
        QCOMPARE(shownKinds(), QStringList{QStringLiteral("save")});
        QVERIFY(ui().shown().first().request.fileName.isEmpty());
    }

    void saveAs_data()
    {
        QTest::addColumn<QString>("setup");
        // Each failed attempt uses the next name; when the names run out, the dialog is cancelled.
        QTest::addColumn<QStringList>("names"); // answers of the save dialog, below the root
        QTest::addColumn<int>("answer");        // to the replace question
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("savedAs"); // empty: cancelled
        const QString missing =
            QStringLiteral("The path does not exist. Make sure that the correct path is given.");
        // Without an extension ".qpj" is appended, while "new.txt" keeps its own.
        QTest::newRow("extension appended")
            << "" << QStringList{"out/new"} << 0 << QStringList() << "out/new.qpj";
        QTest::newRow("three-letter extension kept")
            << "" << QStringList{"out/new.txt"} << 0 << QStringList() << "out/new.txt";
        // Answering No to the replace question cancels and leaves old.qpj holding "old".
        QTest::newRow("replace answered No")
            << "existing" << QStringList{"out/old.qpj"} << int(Interaction::No)
            << QStringList{"@ROOT@/out/old.qpj file already exists. Replace existing file?"} << "";
        QTest::newRow("replace asked for the name with its extension")
            << "existing" << QStringList{"out/old"} << int(Interaction::Yes)
            << QStringList{"@ROOT@/out/old.qpj file already exists. Replace existing file?"}
            << "out/old.qpj";
        // Setups: readonly makes out/ro.qpj read-only, rofolder makes a folder without write
        // access, and rotemp takes write access from the private temp folder.
        QTest::newRow("read-only target, then another name")
            << "readonly" << QStringList{"out/ro.qpj", "out/ok.qpj"} << 0
            << QStringList{"@ROOT@/out/ro.qpj already exists and is read-only. Select a "
                           "different file name."}
            << "out/ok.qpj";
        QTest::newRow("missing folder, then another name")
            << "" << QStringList{"nofolder/x.qpj", "out/ok.qpj"} << 0 << QStringList{missing}
            << "out/ok.qpj";
        // One name only, so after the box the dialog gets none and the result is Cancelled.
        QTest::newRow("read-only folder, then cancel")
            << "rofolder" << QStringList{"rofolder/x.qpj"} << 0
            << QStringList{"@ROOT@/rofolder is a read-only directory. Select another directory "
                           "for saving output."}
            << "";
        // The target is fine but the working copy cannot be made, which gives Failed and not
        // Cancelled.
        QTest::newRow("working copy cannot be written")
            << "rotemp" << QStringList{"out/new.qpj"} << 0
            << QStringList{"@PRIVATE@ is a read-only directory. Select another directory for "
                           "saving output."}
            << "";
    }

    void saveAs()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, names);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        QFETCH(QString, savedAs);
        QDir().mkpath(m_env->path(QStringLiteral("out")));
        if (setup == QLatin1String("existing")) {
            m_env->writeFile(QStringLiteral("out/old.qpj"), "old");
        } else if (setup == QLatin1String("readonly")) {
            QFile::setPermissions(m_env->writeFile(QStringLiteral("out/ro.qpj"), "old"),
                                  QFile::ReadOwner);
        } else if (setup == QLatin1String("rofolder")) {
            QDir().mkpath(m_env->path(setup));
            QFile::setPermissions(m_env->path(setup), QFile::ReadOwner | QFile::ExeOwner);
        } else if (setup == QLatin1String("rotemp")) {
            QFile::setPermissions(Platform::privateTempFolder(),
                                  QFile::ReadOwner | QFile::ExeOwner);
        }
        // Names are queued in row order, relative to the environment root.
        for (const QString &name : names)
            ui().setNextFileName(m_env->path(name));
        // Zero means no answer is queued for the replace question.
        if (answer)
            ui().setNextAnswer(answer);

        const int n = m_env->flows().fileNew();
        m_env->documents().record(n)->markChanged();
        const DocumentFlows::SaveResult result = m_env->flows().saveAs(n);
        // Write access to the temp folder comes back right after the call, before any check can
        // return early and leave it read-only.
        QFile::setPermissions(Platform::privateTempFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        for (QString &box : boxes)
            box = root(box);
        QCOMPARE(ui().boxTexts(), boxes);
        // A saved name means Saved; without one, the rotemp row expects Failed and every other row
        // Cancelled.
        const DocumentFlows::SaveResult expected =
            !savedAs.isEmpty()                 ? DocumentFlows::SaveResult::Saved
            : setup == QLatin1String("rotemp") ? DocumentFlows::SaveResult::Failed
                                               : DocumentFlows::SaveResult::Cancelled;
        QCOMPARE(result, expected);
        if (result != DocumentFlows::SaveResult::Saved) {
            // The new job is the first one, and after a save that did not happen it keeps its
            // title, stays changed and has no file names.
            QCOMPARE(job(n).title(), QStringLiteral("QORVJob1"));
            QVERIFY(job(n).strRealFileName.isEmpty() && job(n).strTempFileName.isEmpty());
            QVERIFY(job(n).isChanged() && !job(n).hasFile());
            if (setup == QLatin1String("existing"))
                QCOMPARE(readAll(m_env->path(QStringLiteral("out/old.qpj"))), QByteArray("old"));
            return;
        }
        const QString path = m_env->path(savedAs);
        QVERIFY(readAll(path).startsWith("*Creator/owner: "));
        QCOMPARE(job(n).strRealFileName, path);
        QCOMPARE(job(n).title(), path);
        // A successful Save As gives the job working copy newfile2.qpj in the private temp folder.
        QCOMPARE(job(n).strTempFileName,
                 Platform::privateTempFolder() + QStringLiteral("newfile2.qpj"));
        QVERIFY(!job(n).isChanged() && job(n).hasFile());
    }

    // A save that cannot write changes nothing: not the file, not the job's flags.
    void saveIntoReadOnlyFolderChangesNothing()
    {
        QCOMPARE(openJob(m_job), 1);
        const QByteArray before = readAll(m_job);
        job(1).owner = QStringLiteral("changed");
        m_env->documents().record(1)->markChanged();
        // The jobs folder loses write access; cleanup() gives it back.
        QFile::setPermissions(m_env->path(QStringLiteral("jobs")),
                              QFile::ReadOwner | QFile::ExeOwner);
        // The box names the folder, not the file, and the file's bytes and the changed flag stay
        // as they were.
        QVERIFY(!m_env->flows().save(1));
        QCOMPARE(ui().boxTexts(),
                 QStringList{m_env->path(QStringLiteral("jobs")) +
                             QStringLiteral(" is a read-only directory. Select another directory "
                                            "for saving output.")});
        QCOMPARE(readAll(m_job), before);
        QVERIFY(job(1).isChanged());
    }

    // The copy over the job file fails (no file descriptor left): the old file stays whole,
    // no temporary file is left beside it, the failure is reported and the job stays changed.
    void failingCopyKeepsTheOldFile()
    {
        QCOMPARE(openJob(m_job), 1);
        const QByteArray before = readAll(m_job);
        job(1).owner = QStringLiteral("changed");
        m_env->documents().record(1)->markChanged();
        bool saved = true;
        {
            // Scoped so the old limit is back before the checks, and also when QVERIFY returns
            // from inside the block.
            OneMoreFileLimit limit;
            QVERIFY(limit.ok());
            saved = m_env->flows().save(1);
        }
        QVERIFY(!saved);
        // The message, then why the copy failed on the next line.
        QCOMPARE(ui().boxTexts().size(), 1);
        // The box has two lines: the access message and the system error text for EMFILE.
        const QStringList lines = ui().boxTexts().first().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(),
                 m_job + QStringLiteral(" file cannot be accessed. Make sure that you "
                                        "have security privileges on the network drive."));
        QCOMPARE(lines.last(), qt_error_string(EMFILE));
        QCOMPARE(readAll(m_job), before);
        // Only a.qpj remains in the jobs folder, so no partly written file is left behind.
        QCOMPARE(QDir(m_env->path(QStringLiteral("jobs"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("a.qpj")});
        QVERIFY(job(1).isChanged());
        // The working copy was written whole.
        QVERIFY(readAll(job(1).strTempFileName).startsWith("*Creator/owner: changed.\r\n"));
    }

    void saveAsMenuChecksTheOutputFolderFirst()
    {
        // The new job gets a view that records calls; the output folder points at a folder that
        // does not exist.
        const int n = m_env->flows().fileNew();
        RecordingView view;
        job(n).setView(&view);
        job(n).outputFolder = m_env->path(QStringLiteral("gone"));
        // The menu save checks the folder before any dialog: it shows one box, asks the view to
        // select the output folder and returns false.
        QVERIFY(!m_env->flows().saveAsMenu(n));
        QCOMPARE(ui().boxTexts(),
                 QStringList{QStringLiteral(
                     "The path does not exist. Make sure that the correct path is given.")});
        QCOMPARE(view.calls, QStringList{QStringLiteral("selectOutputFolder")});
        QCOMPARE(shownKinds(), QStringList{QStringLiteral("box")});

        // Spaces around an existing folder do not stop the menu save, and the queued name is then
        // saved.
        job(n).outputFolder = QStringLiteral(" ") + m_env->root() + QStringLiteral(" ");
        ui().setNextFileName(m_env->path(QStringLiteral("menu.qpj")));
        QVERIFY(m_env->flows().saveAsMenu(n));
        QVERIFY(!job(n).isChanged() && job(n).hasFile());
        QCOMPARE(job(n).title(), m_env->path(QStringLiteral("menu.qpj")));
        // Detaches the view before the local RecordingView is destroyed, so the job holds no
        // pointer to it.
        job(n).setView(nullptr);
    }
};

QTEST_MAIN(TestDocumentFlows)
#include "tst_documentflows.moc"
