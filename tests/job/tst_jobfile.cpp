/*
 * Tests reading and writing of job files. JobFileWriter output is compared byte for byte with
 * fixtures, and openJobFile reads a working copy into a new OpenJobTable entry whose values are
 * compared with a text dump. Each test gets its own TestEnvironment, a fixed date for the writer
 * and the two syntax fixtures that the worked example names. Read errors are checked for their
 * message, the entry left behind, the state of the working copy and the window calls recorded by
 * RecordingHost.
 */
#include "JobFileReader.h"
#include "JobFileWriter.h"
#include "JobTestSupport.h"
#include "JobWindowHost.h"
#include "MessageReporter.h"
#include "OpenJobTable.h"
#include "StartOptions.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <memory>

using namespace JobTest;

namespace {
// A window host that only records what the reader asked of it.
class RecordingHost : public JobWindowHost
{
public:
    QStringList calls;
    // Logs the job number and the visible flag, which formats as 1 or 0; for example "open 1 1".
    void openWindow(int jobNumber, bool visible) override
    {
        calls << QStringLiteral("open %1 %2").arg(jobNumber).arg(visible);
    }
    void closeWindow(int jobNumber) override { calls << QStringLiteral("close %1").arg(jobNumber); }
    void showJobButtons() override { calls << QStringLiteral("buttons"); }
    // No other windows, so nothing can clash with the titles the reader sets.
    QStringList otherWindowTitles() const override { return {}; }
};
} // namespace

class TestJobFile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;

    // The name File Open gives the first working copy, so a fixture read from here looks like a
    // normal open.
    QString workingCopy() const { return m_env->tempFolder() + QStringLiteral("/newfile1.qpj"); }

    // Puts the fixture where File Open would have put its working copy and reads it.
    int readFixture(const QString &name, const QString &real = QStringLiteral("/jobs/job.qpj"))
    {
        writeAll(workingCopy(), fixture(name));
        // The empty prefix gives a plain title, and real is the name shown as the title. The
        // result is the job number, or 0 on an error.
        return m_env->flows().openJobFile(workingCopy(), QString(), real);
    }

    // Builds by hand the job that the worked_example.qpj fixture holds, so the writer's output can
    // be compared with it.
    JobDocument &workedExample()
    {
        OpenJobTable &table = m_env->documents();
        const int n = table.addEntry(std::make_unique<JobDocument>());
        // Starts from the publish defaults so that the written publish lines match the fixture.
        table.record(n)->publish = PublishRecord::defaults();
        JobDocument &job = *table.record(n);
        job.owner = QStringLiteral("analyst");
        job.syntaxFiles = {QStringLiteral("prep.qsy"), QStringLiteral("tables.qsy")};
        job.comments = QStringLiteral("Monthly tables\r\nfor the board");
        job.outputFolder = QStringLiteral("/out/");
        job.strImgFileType = QStringLiteral("Windows Metafile");
        // The real file name sits in the current directory, where init() put the syntax files.
        job.strRealFileName = QDir::currentPath() + QStringLiteral("/monthly.qpj");
        job.macros = {{QStringLiteral("@year"), QStringLiteral("Report year"),
                       QStringLiteral("2026"), QStringLiteral("No")},
                      {QStringLiteral("@region"), QStringLiteral("Region name"),
                       QStringLiteral("North"), QStringLiteral("Yes")}};
        // Set to a placeholder so the test can see whether the writer replaces it.
        job.setTitle(QStringLiteral("QORVJob1"));
        return job;
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        // A fixed date keeps the written files equal to the fixtures; cleanup() clears it again.
        JobFileWriter::setDateOverride(QStringLiteral("12/6/2026"));
        registerChartFormats();
        // Written under their bare names, so into the current directory, where the job's relative
        // syntax names are looked up.
        for (const char *name : {"prep.qsy", "tables.qsy"})
            writeAll(QString::fromLatin1(name), fixture(QString::fromLatin1(name)));
    }

    void cleanup()
    {
        JobFileWriter::setDateOverride(QString());
        m_env.reset();
    }

    // The saved file and the run copy of the same job, byte for byte.
    void workedExampleSavedAndRunCopy()
    {
        JobDocument &job = workedExample();

        const QString saved = m_env->path(QStringLiteral("saved.qpj"));
        // The last two flags false give the saved file, and the title becomes the real file name.
        QVERIFY(JobFileWriter::write(saved, job, job.macros, {}, false, false));
        QCOMPARE(readAll(saved), fixture(QStringLiteral("worked_example.qpj")));
        QCOMPARE(job.title(), job.strRealFileName);

        job.setTitle(QStringLiteral("kept"));
        const QStringList answers{QStringLiteral("2027"), QStringLiteral("South")};
        const QString run = m_env->tempFolder() + QStringLiteral("/qorvprod.qpj");
        // Both flags true give the run copy with the answers, and the title stays as it was.
        QVERIFY(JobFileWriter::write(run, job, job.macros, answers, true, true));
        QCOMPARE(readAll(run), fixture(QStringLiteral("worked_example.run.qpj")));
        QCOMPARE(job.title(), QStringLiteral("kept"));

        // The print copy has no definitions even while answers are known: it has no
        // macro values when nobody answered.
        QVERIFY(JobFileWriter::write(run, job, job.macros, {}, true, false));
        QCOMPARE(readAll(run), fixture(QStringLiteral("worked_example.qpj")));
        QVERIFY(m_env->interaction().boxTexts().isEmpty());
    }

    void readFixture_data()
    {
        QTest::addColumn<QString>("name");
        // False rows read correctly but are written back in another form, so only the second read
        // is compared.
        QTest::addColumn<bool>("canonical"); // written back byte for byte
        QTest::newRow("worked example") << "worked_example" << true;
        QTest::newRow("INCLUDE FILE lines") << "include_file" << false;
        QTest::newRow("lower-case SYNTAX value, line without values")
            << "lowercase_syntax" << false;
        QTest::newRow("only the owner line, empty owner") << "empty_owner" << false;
        QTest::newRow("macro rows: empty fields, star, end marker in a prompt, lower-case flag, "
                      "symbol only")
            << "macro_rows" << false;
        QTest::newRow("LF line ends, Zavod Idezuv, unknown chart format") << "unix_lf" << false;
        QTest::newRow("written on Windows") << "windows" << false;
    }

    // Reads a fixture, compares every value with its dump, writes it back and reads that.
    void readFixture()
    {
        QFETCH(QString, name);
        QFETCH(bool, canonical);
        const int n = readFixture(name + QStringLiteral(".qpj"));
        // On failure, the box texts explain why the read returned 0.
        QVERIFY2(n > 0, qPrintable(m_env->interaction().boxTexts().join(QLatin1Char('\n'))));
        const QString expected = QString::fromUtf8(fixture(name + QStringLiteral(".dump")));
        QCOMPARE(dump(n), expected);

        OpenJobTable &table = m_env->documents();
        const JobDocument &state = *table.record(n);
        QVERIFY(!state.isChanged() && state.hasFile() && state.inUse());
        // The title is the real name passed to openJobFile, not the working copy path.
        QCOMPARE(table.record(n)->title(), QStringLiteral("/jobs/job.qpj"));

        const QString rewritten = m_env->path(QStringLiteral("rewritten.qpj"));
        QVERIFY(JobFileWriter::write(rewritten, *table.record(n), table.record(n)->macros, {}, true,
                                     false));
        if (canonical)
            QCOMPARE(readAll(rewritten), fixture(name + QStringLiteral(".qpj")));
        // Reading the rewritten file back must give the same dump apart from the chart line.
        const int again =
            m_env->flows().openJobFile(rewritten, QString(), QStringLiteral("/x.qpj"));
        QVERIFY(again > 0);
        // A missing chart format line leaves the format empty; written back, the empty
        // name is not a known format and reads as the default.
        QCOMPARE(dump(again),
                 QString(expected).replace(QLatin1String("\nchart: \n"),
                                           QLatin1String("\nchart: Portable Network Graphics\n")));
        QVERIFY(m_env->interaction().boxTexts().isEmpty());
    }

    void windowsTextIsWrittenBackAsUtf8()
    {
        // The windows fixture is read, then written back and checked as raw bytes.
        const int n = readFixture(QStringLiteral("windows.qpj"));
        QVERIFY(n > 0);
        OpenJobTable &table = m_env->documents();
        const QString out = m_env->path(QStringLiteral("out.qpj"));
        QVERIFY(
            JobFileWriter::write(out, *table.record(n), table.record(n)->macros, {}, true, false));
        const QByteArray bytes = readAll(out);
        // Expected text is given as UTF-8 bytes with CRLF line ends.
        QVERIFY(bytes.startsWith("*Creator/owner: Zo\xC3\xA9 \xE2\x82\xAC.\r\n"));
        QVERIFY(bytes.contains(
            "\r\nINSERT FILE='C:\\jobs\\pr\xC3\xA9p.qsy' SYNTAX=BATCH ERROR=STOP.\r\n"));
        QVERIFY(bytes.contains("\r\n*Output Folder: C:\\out.\r\n"));
    }

    void writeThenRead_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("empty comments") << "comments"
                                        << "  " << QByteArray("*Comments:.\r\n* .\r\n") << "";
        // An empty line inside the comments does not survive, so "one", blank, "two" reads back as
        // two lines.
        QTest::newRow("blank comment line is lost")
            << "comments"
            << "one\r\n\r\ntwo" << QByteArray("*Comments:\r\n*one\r\n*two .\r\n") << "one\r\ntwo";
        QTest::newRow("comments ending in a line break")
            << "comments"
            << "one\r\n"
            << QByteArray("*Comments:\r\n*one\r\n* .\r\n") << "one";
        QTest::newRow("comments with bare line feeds")
            << "comments"
            << "one\ntwo" << QByteArray("*Comments:\r\n*one\r\n*two .\r\n") << "one\r\ntwo";
        // The spaces and the final slash are dropped from the output folder, but the root "/"
        // stays as it is.
        QTest::newRow("output folder with final slash")
            << "folder"
            << " /data/out/ " << QByteArray("*Output Folder: /data/out.\r\n") << "/data/out";
        QTest::newRow("root folder") << "folder"
                                     << "/" << QByteArray("*Output Folder: /.\r\n") << "/";
        // A relative syntax name is written and read back against the current directory, which
        // stands in for @DIR@.
        QTest::newRow("relative syntax path")
            << "syntax"
            << "sub/a.qsy"
            << QByteArray("INSERT FILE='@DIR@/sub/a.qsy' SYNTAX=BATCH ERROR=STOP.\r\n")
            << "@DIR@/sub/a.qsy";
        // The writer adds the closing period after the owner's own one, and reading strips just
        // that one.
        QTest::newRow("owner with a period")
            << "owner"
            << "J. Doe Ltd." << QByteArray("*Creator/owner: J. Doe Ltd..\r\n") << "J. Doe Ltd.";
    }

    void writeThenRead()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        QFETCH(QString, readBack);
        // Puts the real current directory in place of @DIR@ in both the expected bytes and the
        // read-back value.
        written.replace("@DIR@", QDir::currentPath().toUtf8());
        readBack.replace(QLatin1String("@DIR@"), QDir::currentPath());
        OpenJobTable &table = m_env->documents();
        const int n = table.addEntry(std::make_unique<JobDocument>());
        JobDocument &job = *table.record(n);
        // Picks the field under test from a record; for the syntax row that is the first syntax
        // file, or "" if the list is empty.
        const auto valueOf = [field](const JobDocument &r) {
            if (field == QLatin1String("comments"))
                return r.comments;
            if (field == QLatin1String("folder"))
                return r.outputFolder;
            if (field == QLatin1String("owner"))
                return r.owner;
            return r.syntaxFiles.value(0);
        };
        if (field == QLatin1String("comments"))
            job.comments = value;
        else if (field == QLatin1String("folder"))
            job.outputFolder = value;
        else if (field == QLatin1String("owner"))
            job.owner = value;
        else
            job.syntaxFiles = {value};

        const QString path = m_env->path(QStringLiteral("job.qpj"));
        QVERIFY(JobFileWriter::write(path, job, job.macros, {}, true, false));
        const QByteArray bytes = readAll(path);
        // A newline in front of both means the expected line must start a line, even when it is
        // the file's first line.
        QVERIFY2(QByteArray("\n" + bytes).contains(QByteArray("\n" + written)), bytes.constData());
        // The file is read back in place, with its own path as the title.
        const int again = m_env->flows().openJobFile(path, QString(), path);
        QVERIFY(again > 0);
        QCOMPARE(valueOf(*table.record(again)), readBack);
    }

    void definitionsQuoteOnlyTheExactYes()
    {
        // macro_rows.qpj is read as job 1; the four answers go to its macros in order.
        QVERIFY(readFixture(QStringLiteral("macro_rows.qpj")) > 0);
        // " a " comes out trimmed and unquoted, "b \"c\"" is quoted with its inner quotes left as
        // they are, and the fifth macro has no answer, so its body is empty.
        const QStringList answers{QStringLiteral(" a "), QStringLiteral("b \"c\""),
                                  QStringLiteral("x"), QStringLiteral("Oslo")};
        OpenJobTable &table = m_env->documents();
        const QString run = m_env->path(QStringLiteral("run.qpj"));
        QVERIFY(JobFileWriter::write(run, *table.record(1), table.record(1)->macros, answers, true,
                                     true));
        const QByteArray bytes = readAll(run);
        QVERIFY(bytes.contains("\r\n\r\nDEFINE @empty ()\r\n  a.\r\n  !END DEFINE.\r\n\r\n"
                               "DEFINE @star ()\r\n  \"b \"c\"\".\r\n  !END DEFINE.\r\n\r\n"
                               "DEFINE @note ()\r\n  x.\r\n  !END DEFINE.\r\n\r\n"
                               "DEFINE @city ()\r\n  Oslo.\r\n  !END DEFINE.\r\n\r\n"
                               "DEFINE @only ()\r\n  .\r\n  !END DEFINE.\r\n\r\n"
                               "SET MXCELLS=AUTOMATIC .\r\n\r\n*Comments:.\r\n"));
    }

    // Syntax files in the run copy: a byte order mark is dropped, a Windows-1252 line is
    // converted, and a file that cannot be read contributes nothing.
    void runCopyInlinesWhatItCanRead()
    {
        // Starts with a byte order mark; the last line ends in a bare line feed, which the run
        // copy writes as CRLF.
        writeAll(QStringLiteral("bom.qsy"), "\xEF\xBB\xBF"
                                            "ECHO 'one'.\r\nECHO 'caf\xE9'.\n");
        OpenJobTable &table = m_env->documents();
        const int n = table.addEntry(std::make_unique<JobDocument>());
        JobDocument &job = *table.record(n);
        // The first and last entries are the same file, so its lines appear twice; the missing one
        // adds nothing between them.
        job.syntaxFiles = {QStringLiteral("bom.qsy"), QStringLiteral("missing.qsy"),
                           QStringLiteral("bom.qsy")};
        const QString run = m_env->path(QStringLiteral("run.qpj"));
        QVERIFY(JobFileWriter::write(run, job, job.macros, {}, true, true));
        QVERIFY(readAll(run).contains("SET MXCELLS=AUTOMATIC .\r\n"
                                      "ECHO 'one'.\r\nECHO 'caf\xC3\xA9'.\r\n"
                                      "ECHO 'one'.\r\nECHO 'caf\xC3\xA9'.\r\n\r\n*Comments:.\r\n"));
    }

    void writerRefusesTargets_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // In the messages, %1 stands for the target file and %2 for its folder.
        QTest::newRow("read-only file") << "readonly-file"
                                        << "%1 is a read-only file.";
        QTest::newRow("read-only folder")
            << "readonly-folder"
            << "%2 is a read-only directory. Select another directory for saving output.";
        // A folder that does not exist is reported with the same read-only directory text.
        QTest::newRow("missing folder")
            << "missing-folder"
            << "%2 is a read-only directory. Select another directory for saving output.";
        // Setup "directory" makes the target path a folder, so it cannot be opened as a file.
        QTest::newRow("target cannot be written")
            << "directory"
            << "%1 file cannot be accessed. Make sure that you have security privileges on "
               "the network drive.";
    }

    void writerRefusesTargets()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        const QString folder = m_env->path(QStringLiteral("out"));
        const QString target = folder + QStringLiteral("/job.qpj");
        QDir().mkpath(folder);
        if (setup == QLatin1String("readonly-file")) {
            writeAll(target, "old");
            QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadUser);
        } else if (setup == QLatin1String("readonly-folder")) {
            writeAll(target, "old");
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        } else if (setup == QLatin1String("missing-folder")) {
            QDir(folder).removeRecursively();
        } else {
            QDir().mkpath(target);
        }
        OpenJobTable &table = m_env->documents();
        const int n = table.addEntry(std::make_unique<JobDocument>());
        table.record(n)->setTitle(QStringLiteral("title"));
        table.record(n)->strRealFileName = target;

        QVERIFY(!JobFileWriter::write(target, *table.record(n), table.record(n)->macros, {}, false,
                                      false));
        // Write access comes back before the checks, so a failed comparison leaves no read-only
        // folder behind.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(m_env->interaction().boxTexts(),
                 QStringList{QString(message)
                                 .replace(QLatin1String("%1"), target)
                                 .replace(QLatin1String("%2"), folder)});
        // A failed write leaves the title as it was.
        QCOMPARE(table.record(n)->title(), QStringLiteral("title"));
        // For the read-only setups the old contents stay as they were.
        if (setup.startsWith(QLatin1String("readonly")))
            QCOMPARE(readAll(target), QByteArray("old"));
    }

    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("entryMade");
        QTest::addColumn<QString>("message");
        const QByteArray head = "*Creator/owner: x.\r\n";
        const QString notJobFile =
            QStringLiteral("/jobs/bad.qpj is not a valid Jobwright file.  Cannot open this file.");
        QTest::newRow("not a number")
            << head + "*Exported File Format: abc.\r\n"
            << true << "Error! Type mismatch in line 2: \"abc\" is not a number.";
        // 40000 lies outside the 16-bit range given in the message.
        QTest::newRow("out of range")
            << head + "*Export Objects: 40000.\r\n"
            << true << "Error! Overflow in line 2: 40000 is outside the range -32768 to 32767.";
        QTest::newRow("output type 2")
            << head + "*Output Type: 2.\r\n"
            << true
            << "Error! Invalid output type in line 2: 2 is neither 0 (Viewer) nor 1 (Zavod "
               "Idezuv).";
        QTest::newRow("ends inside the comment block")
            << head + "*Comments:\r\n*text .\r\n"
            << true << "Error! The file ends inside the comment block that begins in line 2.";
        QTest::newRow("comment block without lines")
            << head + "*Comments:\r\n\r\n"
            << true << "Error! The comment block in line 2 holds no lines.";
        QTest::newRow("ends inside the macro block")
            << head + "*Macro Symbols.\r\n* @a|b|c|d|.\r\n"
            << true << "Error! The file ends inside the macro symbol block that begins in line 2.";
        QTest::newRow("syntax line without quotes")
            << head + "INSERT FILE=a.qsy SYNTAX=BATCH.\r\n"
            << true << "Error! Line 2 names no syntax file between quotes.";
        // With no valid first owner line, no entry is made and the message names the real file
        // name, not the working copy.
        QTest::newRow("empty file") << QByteArray() << false << notJobFile;
        // The length is given as 14 so the embedded zero bytes stay in the content.
        QTest::newRow("binary file") << QByteArray("\x7F"
                                                   "ELF\x02\x01\x01\x00\x00\xFF\xFE\r\n",
                                                   14)
                                     << false << notJobFile;
        QTest::newRow("first line without owner")
            << QByteArray("SET MXCELLS=AUTOMATIC .\r\n*Creator/owner: x.\r\n") << false
            << notJobFile;
    }

    // Each error is reported, leaves no entry in use and, once an entry was made, unloads
    // its window and deletes the working copy.
    void readErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, entryMade);
        QFETCH(QString, message);
        RecordingHost host;
        // The host receives the window calls that openJobFile makes.
        m_env->flows().setHost(&host);
        writeAll(workingCopy(), content);

        QCOMPARE(
            m_env->flows().openJobFile(workingCopy(), QString(), QStringLiteral("/jobs/bad.qpj")),
            0);
        QCOMPARE(m_env->interaction().boxTexts(), QStringList{message});
        OpenJobTable &table = m_env->documents();
        // An entry made by the read stays counted but is no longer in use.
        QCOMPARE(table.count(), entryMade ? 1 : 0);
        QVERIFY(!table.anyInUse());
        // Once an entry was made, the working copy is deleted; without one it stays.
        QCOMPARE(QFile::exists(workingCopy()), !entryMade);
        // An entry that was made opened window 1 as visible before it was closed again.
        const QStringList calls =
            entryMade ? QStringList{QStringLiteral("open 1 1"), QStringLiteral("close 1")}
                      : QStringList();
        QCOMPARE(host.calls, calls);
    }

    void jobOneMovesTheLogFolder()
    {
        // Reading job 1 sets the log folder from unix_lf's output folder; reading job 2 leaves it
        // unchanged.
        QVERIFY(readFixture(QStringLiteral("unix_lf.qpj")) == 1);
        QCOMPARE(MessageReporter::logFolder(), QStringLiteral("/srv/out"));
        QVERIFY(readFixture(QStringLiteral("worked_example.qpj")) == 2);
        QCOMPARE(MessageReporter::logFolder(), QStringLiteral("/srv/out"));
    }

    void titleCarriesThePrefix()
    {
        writeAll(workingCopy(), fixture(QStringLiteral("empty_owner.qpj")));
        // The prefix is joined to the real name with a space.
        const int n = m_env->flows().openJobFile(workingCopy(), QStringLiteral("COPY OF"),
                                                 QStringLiteral("/jobs/a.qpj"));
        QCOMPARE(m_env->documents().record(n)->title(), QStringLiteral("COPY OF /jobs/a.qpj"));
    }
};

QTEST_MAIN(TestJobFile)
#include "tst_jobfile.moc"
