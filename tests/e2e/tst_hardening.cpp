// Whole-program runs against a statistics application that misbehaves (hangs, ends, floods,
// talks nonsense) and against a hostile temporary folder: every run ends within its bounds,
// says why, leaves no application running and nothing in the temporary folder.
#include "RunWorld.h"

#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The bound on the waits the tests provoke, instead of the minute a real run allows.
constexpr int BoundMs = 1500;
} // namespace

// The shared run world with the tests' bound on every answer.
class World : public RunWorld
{
public:
    World()
    {
        // Each World passes the 1500 ms bound to the program through the environment, so every
        // stalled call ends after 1.5 s. The expected messages below quote "1.5 s", so changing
        // BoundMs means changing them as well.
        runner.setEnv(QStringLiteral("QORV_AUTOMATION_TIMEOUT_MS"), QString::number(BoundMs));
    }
};

using Setup = std::function<void(ScriptedServer &)>;
// Registering the std::function type lets QTest carry a per-row setup lambda in a data column.
Q_DECLARE_METATYPE(Setup)

class TestHardening : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void misbehavingApplication_data();
    void misbehavingApplication();
    void floodedStandardErrorIsCut();
    void signalDuringRun_data();
    void signalDuringRun();
    void plantedLinksAreNotFollowed();
};

void TestHardening::misbehavingApplication_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cause"); // the line after the message

    const QString noSyntax = QStringLiteral("Error occurred while executing syntax.");
    // Each row scripts one misbehaviour at one call, then gives the message the run must report
    // and the cause expected on the following line. An empty cause means the message stands alone.
    QTest::newRow("hangs at the first call")
        << Setup([](ScriptedServer &s) { s.hangDuring(QStringLiteral("GetServerManager")); })
        << "Unable to connect to Qorv server."
        << "The application did not answer within 1.5 s; it was ended.";
    const QString ended = QStringLiteral("The application did not answer within 1.5 s; it was "
                                         "ended.");
    // Every call but the work itself has the bound, not only the first.
    QTest::newRow("hangs at LogOn")
        << Setup([](ScriptedServer &s) { s.hangDuring(QStringLiteral("LogOn")); })
        << "Unable to connect to Qorv server." << ended;
    QTest::newRow("hangs at GetOptions")
        << Setup([](ScriptedServer &s) { s.hangDuring(QStringLiteral("GetOptions")); })
        << "Unable to load Qorv Data Editor document window." << ended;
    QTest::newRow("hangs at SetVisible")
        << Setup([](ScriptedServer &s) { s.hangDuring(QStringLiteral("SetVisible")); })
        << "Unable to load Qorv Data Editor document window." << ended;
    // Close and Quit come after the work, so here the timeout itself is the message and no
    // separate cause line is expected.
    QTest::newRow("hangs at Close")
        << Setup([](ScriptedServer &s) { s.hangDuring(QStringLiteral("Close")); }) << ended
        << QString();
    QTest::newRow("hangs at Quit")
        << Setup([](ScriptedServer &s) { s.hangDuring(QStringLiteral("Quit")); })
        << "The application did not answer within 1.5 s; it was ended." << QString();
    // lingerAfter keeps the server alive after Quit has answered, which must be reported
    // differently from a hang inside Quit.
    QTest::newRow("stays after Quit")
        << Setup([](ScriptedServer &s) { s.lingerAfter(QStringLiteral("Quit")); })
        << "The application did not end within 1.5 s after Quit; it was ended." << QString();
    QTest::newRow("exits during the syntax")
        << Setup([](ScriptedServer &s) { s.exitDuring(QStringLiteral("RunSyntax"), 7); })
        << noSyntax << "The application ended with exit status 7.";
    QTest::newRow("killed during the syntax")
        << Setup([](ScriptedServer &s) { s.crashDuring(QStringLiteral("RunSyntax")); }) << noSyntax
        << "The application was ended by signal 9";
    QTest::newRow("closes its output during the syntax")
        << Setup([](ScriptedServer &s) { s.closeOutputDuring(QStringLiteral("RunSyntax")); })
        << noSyntax << "The application closed its output.";
    QTest::newRow("answers nonsense")
        << Setup([](ScriptedServer &s) { s.garbleReply(QStringLiteral("RunSyntax")); }) << noSyntax
        << "The application sent a reply that is not valid: this is not a reply";
    // 100 MB is well over the 64 MB reply limit the message names, so the program must reject the
    // reply rather than accept it whole.
    QTest::newRow("answers with 100 MB") << Setup([](ScriptedServer &s) {
        s.bigReplyDuring(QStringLiteral("RunSyntax"), 100LL * 1024 * 1024);
    }) << noSyntax << "The application's reply is larger than 64 MB.";
}

void TestHardening::misbehavingApplication()
{
    QFETCH(Setup, setup);
    QFETCH(QString, message);
    QFETCH(QString, cause);
    World w;
    setup(w.server);
    // Servers still running are recorded before endServers ends them, so a leftover fails the test
    // without leaking a process into later rows.
    const ProgramRun run = w.runner.run({QStringLiteral("-s"), w.jobPath});
    const QList<qint64> left = w.runningServers();
    w.endServers();
    // The program itself must neither hang nor crash; it ends normally and reports failure with
    // exit code 1.
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 1);
    const QString log = w.log();
    QVERIFY2(log.contains(message), qPrintable(log));
    if (!cause.isEmpty()) {
        // The cause starts the line after the message.
        const qsizetype at = log.indexOf(QLatin1Char('\n') + cause);
        QVERIFY2(at > log.indexOf(message), qPrintable(log));
        QVERIFY(!log.mid(at + 1).contains(QLatin1Char('\n') + cause));
    }
    QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));
    // At least one server process must have been started, or the row would pass without exercising
    // the misbehaviour at all.
    QVERIFY(!w.server.processIds().isEmpty());
    QCOMPARE(left, QList<qint64>());
    // Even after a server was killed, nothing may be left in the temporary folder.
    QCOMPARE(w.tempLeftovers(), QStringList());
}

// The application's own diagnostics reach standard error only up to 64 KB, with a note.
void TestHardening::floodedStandardErrorIsCut()
{
    World w;
    // The server writes 1 MiB of diagnostics during RunSyntax. The program shows the first 64 KiB
    // and notes the rest: 1048576 − 65536 = 983040 bytes not shown, the figure the note must
    // carry.
    w.server.floodStderrDuring(QStringLiteral("RunSyntax"), 1024 * 1024);
    const ProgramRun run = w.runner.run({QStringLiteral("-s"), w.jobPath});
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError.right(500)));
    QCOMPARE(run.exitCode, 0);
    // At least 65536 'e' characters must reach standard error, while its whole size stays under 65
    // KiB. That leaves under 1 KiB for the note and the program's own lines.
    QCOMPARE(run.standardError.count(QLatin1Char('e')) >= 64 * 1024, true);
    QVERIFY2(run.standardError.size() < 65 * 1024, qPrintable(run.standardError.right(500)));
    QVERIFY2(run.standardError.contains(QStringLiteral(
                 "983040 bytes of the application's standard error were not shown.")),
             qPrintable(run.standardError.right(500)));
}

void TestHardening::signalDuringRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    // The name column is how the log line must spell each signal.
    QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
    QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
    QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
}

// A scheduler's time limit during a call without a bound: the run ends at once, cleaned up.
void TestHardening::signalDuringRun()
{
    QFETCH(int, signal);
    QFETCH(QString, name);
    World w;
    // RunSyntax hangs and has no bound of its own, so only the signal can end this run.
    w.server.hangDuring(QStringLiteral("RunSyntax"));
    QProcess process;
    w.runner.prepare(process, {QStringLiteral("-s"), w.jobPath});
    process.start();
    QVERIFY(process.waitForStarted());
    // Waiting until the server has received RunSyntax makes the signal arrive during that call
    // rather than during start-up. The 60 s limit only guards against a stuck test.
    QTRY_VERIFY_WITH_TIMEOUT(w.server.methods().contains(QStringLiteral("Application.RunSyntax")),
                             60000);
    ::kill(pid_t(process.processId()), signal);
    const bool finished = process.waitForFinished(60000);
    const QList<qint64> left = w.runningServers();
    w.endServers();
    QVERIFY(finished);
    // The program must catch the signal and exit normally with status 1. Exactly one line naming
    // the signal must appear in the log, and it must also appear on standard error.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString line = QStringLiteral("The program was ended by %1.").arg(name);
    QVERIFY2(w.log().contains(line), qPrintable(w.log()));
    QCOMPARE(w.log().count(line), 1);
    QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(line));
    QCOMPARE(left, QList<qint64>());
    QCOMPARE(w.tempLeftovers(), QStringList());
}

// Links planted at the names the temporary files once had are neither followed nor removed,
// and a private folder left by a process killed outright is removed at the next start.
void TestHardening::plantedLinksAreNotFollowed()
{
    World w;
    // The victim file lies outside the temporary folder, and links to it are planted under both
    // names. If the program wrote through a link, the victim would no longer read "precious".
    const QString victim = w.env.writeFile(QStringLiteral("victim.txt"), "precious");
    const QString tmp = w.env.tempFolder() + QLatin1Char('/');
    for (const QString &name : {QStringLiteral("qorvprod.qpj"), QStringLiteral("newfile1.qpj")})
        QVERIFY(QFile::link(victim, tmp + name));
    QProcess ended;
    // A process that has already finished supplies a pid that no longer runs. A folder named with
    // that pid and a suffix then looks like the private folder of a killed run.
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForStarted());
    const QString stale = tmp + QStringLiteral("qorvprod-%1-Ab12Cd").arg(ended.processId());
    QVERIFY(ended.waitForFinished());
    w.env.writeFile(stale + QStringLiteral("/newfile1.qpj"), "left by a killed run");

    const ProgramRun run = w.runner.run({QStringLiteral("-s"), w.jobPath});
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(TestEnvironment::readFile(victim), QByteArray("precious"));
    // The planted links must still be links, and the stale folder, together with the file inside
    // it, must be gone.
    QVERIFY(QFileInfo(tmp + QStringLiteral("qorvprod.qpj")).isSymLink());
    QVERIFY(QFileInfo(tmp + QStringLiteral("newfile1.qpj")).isSymLink());
    QVERIFY(!QFileInfo::exists(stale));
    // Apart from the two planted links, nothing may remain in the temporary folder.
    QStringList left = w.tempLeftovers();
    left.removeAll(QStringLiteral("qorvprod.qpj"));
    left.removeAll(QStringLiteral("newfile1.qpj"));
    QCOMPARE(left, QStringList());
}

// QProcess waits and QTRY need an event loop, but no display is needed, so the test uses a
// GUI-less main.
QTEST_GUILESS_MAIN(TestHardening)
#include "tst_hardening.moc"
