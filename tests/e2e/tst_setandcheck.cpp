// Whole-program runs of the macro values given on the command line ("--set"), of the check
// that runs nothing ("--check"), and of arguments that reach the program as the system gave
// them: against darerur where the output must show the values, else the scripted server.
#include "JobSpec.h"
#include "ProgramRunner.h"
#include "ScriptedServer.h"
#include "SettingsStore.h"
#include "SingleInstance.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Files and folders below a folder, relative to it.
QStringList contentsOf(const QString &folder)
{
    // Walks the folder and everything below it, hidden entries included, skipping . and ..; paths
    // are relative, so two snapshots of the same folder compare equal when nothing changed, and a
    // missing folder gives an empty list.
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    // Sorted so the comparison does not depend on the order in which the iterator returns entries.
    names.sort();
    return names;
}
} // namespace

// One test's world: settings, temporary and output folders, a job with three macro symbols
// whose syntax names all three, and the scripted server registered as the application.
class World
{
public:
    // env is declared before server, so it is built first and env.path is usable here; reordering
    // the members would break this.
    World() : server(env.path(QStringLiteral("server")))
    {
        // The run's XDG_RUNTIME_DIR, open to its owner only.
        QDir().mkpath(env.path(QStringLiteral("runtime")));
        QFile::setPermissions(env.path(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(outputFolder());
        // One command names all three symbols, so its logged form shows every expanded value side
        // by side.
        job.syntax = {env.writeFile(QStringLiteral("jobs/tables.qsy"),
                                    "FREQUENCIES VARIABLES=@year @region @free.\n")};
        job.folder = outputFolder();
        // Each line is "* @symbol|label|default|flag|."; a value for a "Yes" row is put in double
        // quotes, so with no values given the command becomes FREQUENCIES VARIABLES=2026 "North"
        // none.
        job.macroLines = {QStringLiteral("* @year|Year|2026|No|."),
                          QStringLiteral("* @region|Region|North|Yes|."),
                          QStringLiteral("* @free|Free text|none|No|.")};
        // The scripted server is registered, the runner gets this world's settings, runtime folder
        // and offscreen platform, and an inherited QORV_PRINT_TO_PDF is removed.
        server.registerServer();
        runner.useCurrentTestWorld();
        runner.setEnv(QStringLiteral("XDG_RUNTIME_DIR"), env.path(QStringLiteral("runtime")));
        runner.unsetEnv(QStringLiteral("QORV_PRINT_TO_PDF"));
        runner.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    QString outputFolder() const { return env.path(QStringLiteral("out")); }
    QString jobPath() const { return env.path(QStringLiteral("jobs/weekly.qpj")); }
    // Writes job.text() afresh, so changes made to job take effect only once this or run() is
    // called.
    void writeJob() const { env.writeFile(jobPath(), job.text()); }
    QString readText(const QString &path) const
    {
        return QString::fromUtf8(TestEnvironment::readFile(path));
    }

    // The job path always comes last, after the given switches.
    ProgramRun run(const QStringList &arguments)
    {
        writeJob();
        return runner.run(QStringList(arguments) << jobPath());
    }

    TestEnvironment env;
    ScriptedServer server;
    ProgramRunner runner;
    JobSpec job;
};

class TestSetAndCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesReachTheOutput_data();
    void valuesReachTheOutput();
    void promptsShowTheGivenValues();
    void badValuesRunNothing_data();
    void badValuesRunNothing();
    void passwordStaysWholeAndSecret();
    void check_data();
    void check();
};

void TestSetAndCheck::valuesReachTheOutput_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("command"); // as darerur ran it, macros expanded
    using L = QStringList;

    // Only @region is given: its value replaces the default and is quoted because that row's flag
    // is Yes, while @year and @free keep 2026 and none.
    QTest::newRow("a value replaces the default, quoted by the row's flag")
        << L{"-s", "--set", "@region=South Sea"}
        << "FREQUENCIES VARIABLES=2026 \"South Sea\" none.";
    // "--set=@year=2027" and "--set @free=x" work alike, and -s may stand between them.
    QTest::newRow("two symbols, joined and separate forms")
        << L{"--set=@year=2027", "-s", "--set", "@free=x"}
        << "FREQUENCIES VARIABLES=2027 \"North\" x.";
    // The value runs from the first "=" to the end and is used as given: @free gets a "b" 'c'=d|e
    // unchanged, and @region's value is wrapped in double quotes with its apostrophe, "=" and "|"
    // kept.
    QTest::newRow("blanks, quotes, = and |")
        << L{"-s", "--set", "@free=a \"b\" 'c'=d|e", "--set", "@region=it's = a|b"}
        << "FREQUENCIES VARIABLES=2026 \"it's = a|b\" a \"b\" 'c'=d|e.";
}

void TestSetAndCheck::valuesReachTheOutput()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, command);
    World w;
    // No registration in the settings: the run registers darerur itself.
    QFile::remove(w.env.registryPath());
    // exportWhat 0 exports the document with charts and fileType 1 makes it text, so the output
    // lands in weekly.txt.
    w.job.exportWhat = 0;
    w.job.fileType = 1;
    w.writeJob();
    // The bytes before the run, to show afterwards that no value was written into the job.
    const QByteArray jobBytes = TestEnvironment::readFile(w.jobPath());

    const ProgramRun run = w.runner.run(QStringList(switches) << w.jobPath());
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    // Standard error must stay empty as well as the status being 0.
    QCOMPARE(run.standardError, QString());
    QCOMPARE(run.exitCode, 0);
    const QString text = w.readText(w.outputFolder() + QStringLiteral("/weekly.txt"));
    QVERIFY2(text.contains(command), qPrintable(text));
    // The values were for this run only.
    QCOMPARE(TestEnvironment::readFile(w.jobPath()), jobBytes);
}

void TestSetAndCheck::promptsShowTheGivenValues()
{
    // The prompts need a real display, so the test is skipped without xvfb-run or python3.
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (xvfbRun.isEmpty() || python.isEmpty())
        QSKIP("needs xvfb-run and python3");
    World w;
    QFile::remove(w.env.registryPath());
    SettingsStore::instance().writeProgramSetting(QStringLiteral("HideAlert"), QStringLiteral("1"));
    w.job.exportWhat = 0;
    w.job.fileType = 1;
    w.writeJob();

    // The program runs on a display of its own; the helper presses Return in the prompts
    // once they show, which takes the values in their boxes.
    const QString script = QStringLiteral(
        "\"$1\" -r --set @region=Fjord --set \"@free=two words\" \"$2\" & program=$!\n"
        "\"$3\" \"$4\" \"User Prompts for\" 120 || echo \"prompts not answered: $?\" >&2\n"
        "wait $program");
    // In the script $1 is the program, $2 the job, $3 python and $4 the helper: the program runs
    // in the background with -r and two values, a failing helper writes its status to standard
    // error, and wait makes the program's status the script's.
    QProcess process;
    // The runner is not used here, so the settings file, temporary folder and runtime folder are
    // passed by hand; QT_QPA_PLATFORM is removed so the program uses the xvfb display instead of
    // offscreen.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("QORV_REGISTRY"), w.env.registryPath());
    environment.insert(QStringLiteral("TMPDIR"), w.env.tempFolder());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), w.env.path(QStringLiteral("runtime")));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(w.env.workFolder());
    // xvfb-run -a picks a free display and -s gives the screen size; after the script, "sh" fills
    // $0 and the next four arguments become $1 to $4.
    process.start(
        xvfbRun,
        {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
         QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
         ProgramRunner().programPath(), w.jobPath(), python,
         qEnvironmentVariable("QORV_TEST_SOURCE_DIR") + QStringLiteral("/e2e/press_return.py")});
    // Allows three minutes for the display, the prompts and the run together.
    QVERIFY(process.waitForFinished(180000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // Through wait, this is the program's own exit status.
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(!errors.contains(QStringLiteral("prompts not answered")), qPrintable(errors));
    const QString text = w.readText(w.outputFolder() + QStringLiteral("/weekly.txt"));
    // The given values stand in the prompt boxes and are taken with Return: @region becomes
    // "Fjord", quoted by its flag, @free becomes two words unquoted, and @year keeps 2026.
    QVERIFY2(text.contains(QStringLiteral("FREQUENCIES VARIABLES=2026 \"Fjord\" two words.")),
             qPrintable(text + errors));
}

void TestSetAndCheck::badValuesRunNothing_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("message");
    using L = QStringList;

    // Symbol names are matched with their case: @Region is refused though @region exists, and the
    // valid @year before it does not let the run go on.
    QTest::newRow("symbol the job does not define")
        << L{"-s", "--set", "@year=2027", "--set", "@Region=South"}
        << "--set @Region: the job defines no macro symbol of that name";
    QTest::newRow("missing =") << L{"-s", "--set", "@year"}
                               << "--set @year: no \"=\" between the macro symbol and its value";
    QTest::newRow("name without @")
        << L{"--set=year=2027", "-s"} << "--set year=2027: a macro symbol begins with \"@\"";
}

// A bad value is a start error: status 2, exactly one non-empty line on standard error, and
// nothing run.
void TestSetAndCheck::badValuesRunNothing()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, message);
    World w;
    w.env.writeFile(w.jobPath(), w.job.text());
    const ProgramRun run = w.runner.run(QStringList(switches) << w.jobPath());
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 2);
    const QStringList lines = run.standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(message), qPrintable(run.standardError));
    // Silent: the message is in the log, of the job's folder once the job has been read.
    const QString log = w.readText(w.outputFolder() + QStringLiteral("/qorvprod.log")) +
                        w.readText(w.env.workFolder() + QStringLiteral("/qorvprod.log"));
    QVERIFY2(log.contains(message), qPrintable(log));
    // No call reached the server, no weekly output was written and the temporary folder is empty.
    QVERIFY(w.server.calls().isEmpty());
    QCOMPARE(contentsOf(w.outputFolder()).filter(QStringLiteral("weekly")), QStringList());
    QCOMPARE(contentsOf(w.env.tempFolder()), QStringList());
}

void TestSetAndCheck::passwordStaysWholeAndSecret()
{
    World w;
    // Both kinds of quote and a blank: once the command line was re-joined and split again,
    // so pieces of it were reported as file names.
    const QString password = QStringLiteral("qzpa'sszq\"wozq rdzq");
    // Refusing the log-on ends the run with status 1 right after LogOn, once the password is
    // already in the transcript.
    w.server.answer(QStringLiteral("LogOn"), false);
    // The password rides in a single argument after "-p=" and must reach LogOn as one value.
    const ProgramRun run = w.run({QStringLiteral("-s"), QStringLiteral("-x=remote.example"),
                                  QStringLiteral("-u=ann"), QStringLiteral("-p=") + password});
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.standardError.contains(QStringLiteral("Unable to connect to Qorv server.")),
             qPrintable(run.standardError));
    // The transcript shows the password whole, its double quote escaped with a backslash.
    QVERIFY2(w.server.calls().contains(
                 QStringLiteral("Connection.LogOn(\"ann\", \"qzpa'sszq\\\"wozq rdzq\", 0)")),
             qPrintable(w.server.calls().join(QLatin1Char('\n'))));
    const QString log = w.readText(w.outputFolder() + QStringLiteral("/qorvprod.log"));
    QVERIFY(log.contains(QStringLiteral("Unable to connect to Qorv server.")));
    // The password is these four fragments joined by an apostrophe, a double quote and a blank;
    // none may appear in standard error or the log, so neither a split piece nor the whole
    // password is written there.
    for (const QString &piece : {QStringLiteral("qzpa"), QStringLiteral("sszq"),
                                 QStringLiteral("wozq"), QStringLiteral("rdzq")}) {
        QVERIFY2(!run.standardError.contains(piece), qPrintable(run.standardError));
        QVERIFY2(!log.contains(piece), qPrintable(log));
    }
}

namespace {
// The kind of job and state each check row prepares; the data column holds it as int.
enum CheckSetup
{
    GoodJob,
    MissingFiles,
    NotAJob,
    AnotherCopyRuns,
};
}

// messages: parts of the lines on standard error, in order.
void TestSetAndCheck::check_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages");
    using L = QStringList;

    // A good job passes the check with status 0 and prints nothing.
    QTest::newRow("good job") << int(GoodJob) << L{"--check"} << 0 << L{};
    // The switch is taken in capitals too, and values given with it are checked against the job.
    QTest::newRow("good job with values, in capitals")
        << int(GoodJob) << L{"--CHECK", "--set", "@year=2027"} << 0 << L{};
    // Missing syntax files are reported in job order, prep before extra, and then the missing
    // output folder.
    QTest::newRow("two missing syntax files and a missing output folder")
        << int(MissingFiles) << L{"--check"} << 1
        << L{"jobs/prep.qsy file cannot be found.", "jobs/extra.qsy file cannot be found.",
             "The path does not exist."};
    // Under --check an undefined symbol gives status 1, whereas without --check the same mistake
    // ends with 2 in badValuesRunNothing.
    QTest::newRow("undefined symbol") << int(GoodJob) << L{"--set=@nope=1", "--check"} << 1
                                      << L{"--set @nope: the job defines no macro symbol"};
    QTest::newRow("not a job file")
        << int(NotAJob) << L{"--check"} << 1 << L{"weekly.qpj is not a valid Jobwright file."};
    // An unknown switch stays a start error, status 2.
    QTest::newRow("bad switch") << int(GoodJob) << L{"--check", "-q"} << 2
                                << L{"Invalid command line parameter."};
    // The check runs even while another copy holds the single instance.
    QTest::newRow("while another copy runs") << int(AnotherCopyRuns) << L{"--check"} << 0 << L{};
}

void TestSetAndCheck::check()
{
    QFETCH(int, setup);
    QFETCH(QStringList, switches);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);
    World w;
    // An application that started would say so on its standard error, which is passed on.
    w.server.writeToStderrAtStart(QStringLiteral("APPLICATION STARTED"));
    if (setup == MissingFiles) {
        // The syntax file that exists stays between the two missing ones.
        w.job.syntax = {w.env.path(QStringLiteral("jobs/prep.qsy")), w.job.syntax.first(),
                        w.env.path(QStringLiteral("jobs/extra.qsy"))};
        w.job.folder = w.env.path(QStringLiteral("gone"));
    }
    if (setup == NotAJob)
        w.env.writeFile(w.jobPath(), "FREQUENCIES VARIABLES=x.\r\n");
    else
        w.writeJob();
    std::unique_ptr<SingleInstance> other;
    if (setup == AnotherCopyRuns) {
        // This process's XDG_RUNTIME_DIR is pointed at the run's runtime folder before the
        // SingleInstance is made; other is held until the test ends.
        qputenv("XDG_RUNTIME_DIR", w.env.path(QStringLiteral("runtime")).toUtf8());
        other = std::make_unique<SingleInstance>();
        QVERIFY(other->tryAcquire());
    }
    // A display that is named but cannot be reached is not needed.
    w.runner.unsetEnv(QStringLiteral("QT_QPA_PLATFORM"));
    w.runner.setEnv(QStringLiteral("DISPLAY"), QStringLiteral(":79"));
    // Snapshots taken after all setup, so only what the run does can show up as a difference.
    const QByteArray settings = TestEnvironment::readFile(w.env.registryPath());
    const QStringList before = contentsOf(w.env.root());

    const ProgramRun run = w.runner.run(QStringList(switches) << w.jobPath());
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, exitCode);
    const QStringList lines = run.standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // As many lines as expected messages, each line containing its message, in order.
    QCOMPARE(lines.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(lines.at(i).contains(messages.at(i)), qPrintable(run.standardError));
    QCOMPARE(run.standardOutput, QString());
    // Nothing started, nothing written: no log, no working or run copy, no settings change.
    QVERIFY(w.server.calls().isEmpty());
    QCOMPARE(TestEnvironment::readFile(w.env.registryPath()), settings);
    // Nothing appeared, vanished or was renamed anywhere under the world's root, which covers the
    // log and any run copy.
    QCOMPARE(contentsOf(w.env.root()), before);
}

QTEST_GUILESS_MAIN(TestSetAndCheck)
#include "tst_setandcheck.moc"
