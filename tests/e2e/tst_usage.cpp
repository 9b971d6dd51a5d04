// "--help" and "--version" of qorvprod and darerur, started as a user would: they answer
// without a display, a lock, a log or the settings, and leave every other switch alone.
#include "ProgramRunner.h"
#include "SingleInstance.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {
// Expected standard-error text when qorvprod rejects a switch; each qorvprod row of
// otherSwitchesUnchanged_data checks that the error output contains this whole sentence.
const char *const Message131 =
    "Invalid command line parameter.  Valid parameters are -r, -s, -x=\"<Server>\", "
    "-n=<PortNumber>, -d=\"<DomainName>\", -u=\"<UserID>\", and -p=\"<UserPassword>\".";
} // namespace

// A world with its own settings path, runtime folder and no display at all.
class UsageWorld
{
public:
    explicit UsageWorld(const QString &program) : runner(program)
    {
        // The runtime folder must exist before its permissions are set and before the runner
        // points XDG_RUNTIME_DIR at it.
        QDir().mkpath(runtimeFolder());
        // The XDG base directory rules expect the runtime folder to belong to the user with
        // owner-only access (mode 0700).
        QFile::setPermissions(runtimeFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        runner.useCurrentTestWorld();
        runner.setEnv(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        // Removing all three variables starts the program with no X11 display, no Wayland display
        // and no forced Qt platform plugin.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            runner.unsetEnv(QString::fromLatin1(name));
    }

    QString runtimeFolder() const { return env.path(QStringLiteral("runtime")); }
    // Nothing written: no settings file, no log, no lock, no temporary files.
    QStringList leftBehind() const
    {
        // Lists the registry file if it exists, plus every entry, hidden ones included, in the
        // runtime, work and temp folders; the tests compare it with an empty list.
        QStringList found;
        if (QFile::exists(env.registryPath()))
            found << env.registryPath();
        for (const QString &folder : {runtimeFolder(), env.workFolder(), env.tempFolder()}) {
            const QStringList entries =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString &entry : entries)
                found << folder + QLatin1Char('/') + entry;
        }
        return found;
    }

    TestEnvironment env;
    ProgramRunner runner;
};

class TestUsage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void versionFromProductFile_data();
    void versionFromProductFile();
    void answersWhileAnotherCopyRuns();
    void otherSwitchesUnchanged_data();
    void otherSwitchesUnchanged();
    void failedWriteIsNoSuccess();
};

void TestUsage::answers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected"); // texts the standard output holds

    // Each text only has to appear somewhere in standard output; a leading "\n  " ties a switch to
    // the start of a help line, and a trailing space keeps "-s " from matching "-set" or
    // "-server".
    const QStringList qorvprodHelp = {QStringLiteral("Usage: qorvprod [switches] [job files]"),
                                      QStringLiteral("\n  -s "),
                                      QStringLiteral("\n  -x=server "),
                                      QStringLiteral("\n  --set @name=value "),
                                      QStringLiteral("\n  --in-running "),
                                      QStringLiteral("\n  --check "),
                                      QStringLiteral("\n  2  the run could not start"),
                                      QStringLiteral("qorvprod.log"),
                                      QStringLiteral("%REGISTRY%")};
    const QStringList version = {QStringLiteral("Qorv Jobwright 1.0.0\n"),
                                 QStringLiteral("Copyright (C) 2026 Qorv.")};
    QTest::newRow("qorvprod --help")
        << "qorvprod" << QStringList{QStringLiteral("--help")} << qorvprodHelp;
    QTest::newRow("qorvprod --version")
        << "qorvprod" << QStringList{QStringLiteral("--version")} << version;
    // The help request still wins when it follows a run switch and a job file that does not exist:
    // exit 0 and nothing written.
    QTest::newRow("after a run switch and a job that does not exist")
        << "qorvprod"
        << QStringList{QStringLiteral("-s"), QStringLiteral("missing.qpj"),
                       QStringLiteral("--help")}
        << qorvprodHelp;
    QTest::newRow("darerur --help")
        << "darerur" << QStringList{QStringLiteral("--help")}
        << QStringList{QStringLiteral("Usage: darerur -register"),
                       QStringLiteral("\n  -Automation "), QStringLiteral("\n  -dump FILE ")};
    QTest::newRow("darerur --version")
        << "darerur" << QStringList{QStringLiteral("--version")}
        << QStringList{QStringLiteral("darerur (Qorv Jobwright) 1.0.0\n")};
}

void TestUsage::answers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    UsageWorld w(program);
    const ProgramRun run = w.runner.run(arguments);
    // Timeouts and crashes are checked first so that standard error is printed when the run went
    // wrong.
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardError, QString());
    // The loop variable is a copy, so replacing "%REGISTRY%" with the test's own registry path
    // does not change the expected list.
    for (QString text : expected) {
        text.replace(QStringLiteral("%REGISTRY%"), w.env.registryPath());
        QVERIFY2(run.standardOutput.contains(text), qPrintable(run.standardOutput));
    }
    QCOMPARE(w.leftBehind(), QStringList());
}

void TestUsage::versionFromProductFile_data()
{
    QTest::addColumn<QByteArray>("productFile"); // empty: no qorvprod.inf in the program folder
    QTest::addColumn<QString>("firstLine");

    // CRLF line endings and a quoted Version: the first line keeps the text inside the quotes,
    // space included, so it reads "Qorv Jobwright 9.8.7 beta".
    QTest::newRow("release named") << QByteArray("[Product]\r\nRegistryRoot=Qorv9\r\n"
                                                 "Version=\"9.8.7 beta\"\r\n")
                                   << "Qorv Jobwright 9.8.7 beta";
    // No Version key and no product file both fall back to the build's own "1.0.0".
    QTest::newRow("no release named, the build's own")
        << QByteArray("[Product]\nRegistryRoot=Qorv9\n") << "Qorv Jobwright 1.0.0";
    QTest::newRow("no product file") << QByteArray() << "Qorv Jobwright 1.0.0";
}

void TestUsage::versionFromProductFile()
{
    QFETCH(QByteArray, productFile);
    QFETCH(QString, firstLine);
    UsageWorld w(QStringLiteral("qorvprod"));
    const QString folder = w.env.path(QStringLiteral("program"));
    QDir().mkpath(folder);
    // An empty row writes nothing, so the program folder exists but holds no qorvprod.inf.
    if (!productFile.isEmpty())
        w.env.writeFile(folder + QStringLiteral("/qorvprod.inf"), productFile);
    w.runner.setEnv(QStringLiteral("QORV_PROGRAM_DIR"), folder);
    const ProgramRun run = w.runner.run({QStringLiteral("--version")});
    QCOMPARE(run.exitCode, 0);
    // section(0, 0) keeps the text before the first newline; for example "Qorv Jobwright 9.8.7
    // beta\nCopyright..." gives "Qorv Jobwright 9.8.7 beta".
    QCOMPARE(run.standardOutput.section(QLatin1Char('\n'), 0, 0), firstLine);
}

void TestUsage::answersWhileAnotherCopyRuns()
{
    UsageWorld w(QStringLiteral("qorvprod"));
    // Setting XDG_RUNTIME_DIR in this process as well puts the SingleInstance lock taken here in
    // the same runtime folder the child sees.
    qputenv("XDG_RUNTIME_DIR", w.runtimeFolder().toUtf8());
    SingleInstance first;
    // first holds the lock until the end of the test.
    QVERIFY(first.tryAcquire());
    for (const QString &request : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        const ProgramRun run = w.runner.run({request});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.standardOutput.isEmpty());
        QCOMPARE(run.standardError, QString());
    }
    // The lock is still the first copy's: a run is refused as before.
    const ProgramRun refused = w.runner.run({QStringLiteral("-s"), QStringLiteral("job.qpj")});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.standardError.contains(QStringLiteral("is already running")),
             qPrintable(refused.standardError));
}

void TestUsage::otherSwitchesUnchanged_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // The switch under test sits between -s and a job file; for example runWith("--HELP") gives
    // "-s --HELP x.qpj".
    const auto runWith = [](const char *argument) {
        return QStringList{QStringLiteral("-s"), QString::fromLatin1(argument),
                           QStringLiteral("x.qpj")};
    };
    // Only the exact lower-case "--help" and "--version" are answered; capitals, a single dash, an
    // attached value or extra letters still end in the usual rejection.
    QTest::newRow("capitals") << "qorvprod" << runWith("--HELP") << Message131;
    QTest::newRow("one dash") << "qorvprod" << runWith("-help") << Message131;
    QTest::newRow("with a value") << "qorvprod" << runWith("--version=1") << Message131;
    QTest::newRow("longer") << "qorvprod" << runWith("--helpme") << Message131;
    // darerur rejects "-help" on standard error with a lower-case "usage: darerur", which differs
    // from the "Usage: darerur -register" that --help prints on standard output.
    QTest::newRow("darerur, one dash")
        << "darerur" << QStringList{QStringLiteral("-help")} << "usage: darerur";
}

void TestUsage::otherSwitchesUnchanged()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    UsageWorld w(program);
    const ProgramRun run = w.runner.run(arguments);
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 2);
    // A rejected switch prints nothing to standard output.
    QCOMPARE(run.standardOutput, QString());
    QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));
}

void TestUsage::failedWriteIsNoSuccess()
{
    // On Linux every write to /dev/full fails with "no space left on device"; systems without it
    // skip the test.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full on this system");
    UsageWorld w(QStringLiteral("qorvprod"));
    QProcess process;
    // A plain QProcess is used here so that standard output can be sent to a file.
    process.setProgram(w.runner.programPath());
    process.setArguments({QStringLiteral("--help")});
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start();
    QVERIFY(process.waitForFinished(60000));
    // Help text that could not be written must give exit code 1 and a message on standard error,
    // never the exit code 0 of a successful answer.
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(!process.readAllStandardError().isEmpty());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so the test process needs no display
// either.
QTEST_GUILESS_MAIN(TestUsage)
#include "tst_usage.moc"
