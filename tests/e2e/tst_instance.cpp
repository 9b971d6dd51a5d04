// One copy per user on the machine, started as a scheduler would: "--wait" waits for the
// other copy instead of refusing; the lock is the same whatever runtime and temporary folders
// the environment names; a runtime or lock folder planted by someone else is never used. An
// editor started with "--in-running" hands its files to the editor that runs.
#include "JobSpec.h"
#include "ProgramRunner.h"
#include "RunWorld.h"
#include "ScriptedServer.h"
#include "SingleInstance.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString AlreadyRunning = QStringLiteral("Qorv Jobwright is already running.");

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}
} // namespace

// The shared run world; a run counts when the application was asked to run syntax.
class World : public RunWorld
{
public:
    World() : RunWorld("FREQUENCIES x.\n") {}
    bool ran() const { return server.methods().contains(QStringLiteral("Application.RunSyntax")); }
};

class TestInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void waitForOtherCopy_data();
    void waitForOtherCopy();
    void signalEndsTheWait();
    void oneLockWhateverTheEnvironment_data();
    void oneLockWhateverTheEnvironment();
    void plantedFoldersAreNotUsed_data();
    void plantedFoldersAreNotUsed();
    void handOverToRunningEditor_data();
    void handOverToRunningEditor();
};

namespace {
// An editor running for the user on a private Xvfb display (the editor refuses the offscreen
// platform), with the world's settings, temporary folder and lock.
class RunningEditor
{
public:
    explicit RunningEditor(const World &w) : m_runner(w.runner)
    {
        m_display.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        if (!m_display.waitForStarted() || !m_display.waitForReadyRead(20000))
            return;
        m_runner.unsetEnv(QStringLiteral("QT_QPA_PLATFORM"));
        m_runner.setEnv(QStringLiteral("DISPLAY"),
                        QLatin1Char(':') + QString::fromLatin1(m_display.readLine().trimmed()));
        m_runner.prepare(m_editor, {});
        m_editor.start();
        m_editor.waitForStarted();
        QDeadlineTimer deadline(30000);
        while (!QFileInfo::exists(socketPath()) && !deadline.hasExpired() &&
               m_editor.state() == QProcess::Running)
            QThread::msleep(50);
    }
    ~RunningEditor()
    {
        if (m_editor.state() == QProcess::Running) {
            m_editor.terminate();
            m_editor.waitForFinished(10000);
        }
        m_display.terminate();
        m_display.waitForFinished(10000);
    }
    static QString socketPath()
    {
        return SingleInstance::lockFolder() + QStringLiteral("/qorvprod.socket");
    }
    bool listening() const { return QFileInfo::exists(socketPath()); }
    bool running() const { return m_editor.state() == QProcess::Running; }
    // A start of the program on the same display, from that folder.
    ProgramRun start(const QStringList &arguments, const QString &folder)
    {
        m_runner.setWorkingDirectory(folder);
        return m_runner.run(arguments, 30000);
    }

private:
    ProgramRunner m_runner;
    QProcess m_display;
    QProcess m_editor;
};

// The working copies of the jobs the running editor opened.
QStringList workingCopies(const World &w)
{
    QStringList copies;
    for (const QString &folder :
         QDir(w.env.tempFolder()).entryList({QStringLiteral("qorvprod-*")}, QDir::Dirs))
        for (const QString &name : QDir(w.env.tempFolder() + QLatin1Char('/') + folder)
                                       .entryList({QStringLiteral("newfile*.qpj")}, QDir::Files))
            copies.append(w.env.tempFolder() + QLatin1Char('/') + folder + QLatin1Char('/') + name);
    copies.sort();
    return copies;
}
} // namespace

void TestInstance::waitForOtherCopy_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("releaseAfterMs"); // -1: the other copy never ends
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("atLeastMs");

    QTest::newRow("no --wait: refused at once")
        << QStringList{QStringLiteral("-s")} << 1500 << 2 << AlreadyRunning << 0;
    QTest::newRow("--wait: runs once the other ends")
        << QStringList{QStringLiteral("-s"), QStringLiteral("--wait")} << 1500 << 0 << QString()
        << 1500;
    QTest::newRow("--wait=30: runs once the other ends")
        << QStringList{QStringLiteral("--WAIT=30"), QStringLiteral("-s")} << 1000 << 0 << QString()
        << 1000;
    QTest::newRow("--wait=1: runs out")
        << QStringList{QStringLiteral("-s"), QStringLiteral("--wait=1")} << -1 << 2
        << AlreadyRunning << 1000;
    QTest::newRow("--wait=0: one try")
        << QStringList{QStringLiteral("-s"), QStringLiteral("--wait=0")} << -1 << 2
        << AlreadyRunning << 0;
    QTest::newRow("not a number")
        << QStringList{QStringLiteral("-s"), QStringLiteral("--wait=ten")} << 0 << 2
        << QStringLiteral("--wait=ten: the longest wait is a whole number of seconds") << 0;
    QTest::newRow("negative") << QStringList{QStringLiteral("-s"), QStringLiteral("--wait=-5")} << 0
                              << 2 << QStringLiteral("--wait=-5: the longest wait") << 0;
    QTest::newRow("without a run")
        << QStringList{QStringLiteral("--wait")} << 0 << 2
        << QStringLiteral("--wait is used only together with -r, -s or -i.") << 0;
}

void TestInstance::waitForOtherCopy()
{
    QFETCH(QStringList, switches);
    QFETCH(int, releaseAfterMs);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(int, atLeastMs);
    World w;
    auto other = std::make_unique<SingleInstance>();
    if (releaseAfterMs != 0)
        QVERIFY(other->tryAcquire());
    QProcess process;
    w.runner.prepare(process, QStringList(switches) << w.jobPath);
    QElapsedTimer clock;
    clock.start();
    process.start();
    QVERIFY(process.waitForStarted());
    process.closeWriteChannel();
    if (releaseAfterMs > 0) {
        // Refused at once without --wait; with it, still waiting while the other copy runs.
        QCOMPARE(process.waitForFinished(releaseAfterMs), exitCode != 0);
        other.reset();
    }
    if (process.state() != QProcess::NotRunning)
        QVERIFY(process.waitForFinished(30000));
    const QString standardError = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(standardError));
    QVERIFY(clock.elapsed() >= atLeastMs);
    if (message.isEmpty())
        QCOMPARE(standardError, QString());
    else
        QVERIFY2(standardError.contains(message), qPrintable(standardError));
    QCOMPARE(w.ran(), exitCode == 0);
    QCOMPARE(w.tempLeftovers(), QStringList());
}

// A scheduler's time limit ends a copy that waits as it ends a run: at once, saying why.
void TestInstance::signalEndsTheWait()
{
    World w;
    SingleInstance other;
    QVERIFY(other.tryAcquire());
    QProcess process;
    w.runner.prepare(process, {QStringLiteral("-s"), QStringLiteral("--wait"), w.jobPath});
    process.start();
    QVERIFY(process.waitForStarted());
    QVERIFY(!process.waitForFinished(1000));
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(30000));
    QVERIFY(clock.elapsed() < 3000);
    const QString standardError = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 1, qPrintable(standardError));
    QVERIFY2(standardError.contains(QStringLiteral("ended by SIGTERM")), qPrintable(standardError));
    QVERIFY(!w.ran());
    QCOMPARE(w.tempLeftovers(), QStringList());
}

void TestInstance::oneLockWhateverTheEnvironment_data()
{
    QTest::addColumn<bool>("withRuntimeFolder");
    QTest::addColumn<bool>("otherTempFolder");

    QTest::newRow("no runtime folder (cron)") << false << false;
    QTest::newRow("another runtime folder") << true << false;
    QTest::newRow("another temporary folder, no runtime folder") << false << true;
}

// The other copy holds the lock from a desktop session's environment; this one starts with
// the environment cron or a batch system gives.
void TestInstance::oneLockWhateverTheEnvironment()
{
    QFETCH(bool, withRuntimeFolder);
    QFETCH(bool, otherTempFolder);
    World w;
    qputenv("XDG_RUNTIME_DIR", w.env.path(QStringLiteral("runtime")).toUtf8());
    SingleInstance other;
    QVERIFY(other.tryAcquire());
    if (withRuntimeFolder) {
        QDir().mkpath(w.env.path(QStringLiteral("runtime2")));
        QFile::setPermissions(w.env.path(QStringLiteral("runtime2")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        w.runner.setEnv(QStringLiteral("XDG_RUNTIME_DIR"), w.env.path(QStringLiteral("runtime2")));
    } else {
        w.runner.unsetEnv(QStringLiteral("XDG_RUNTIME_DIR"));
    }
    if (otherTempFolder) {
        QDir().mkpath(w.env.path(QStringLiteral("tmp2")));
        w.runner.setEnv(QStringLiteral("TMPDIR"), w.env.path(QStringLiteral("tmp2")));
    }
    const ProgramRun run = w.runner.run({QStringLiteral("-s"), w.jobPath});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.standardError.contains(AlreadyRunning), qPrintable(run.standardError));
    QVERIFY(!w.ran());
}

void TestInstance::plantedFoldersAreNotUsed_data()
{
    QTest::addColumn<QString>("planted"); // "runtime" or "lock"
    QTest::addColumn<bool>("asLink");     // a link to a folder of the user; else a folder
                                          // of another user
    QTest::addColumn<QString>("message");

    QTest::newRow("runtime folder: a link")
        << "runtime" << true << QStringLiteral("is not used as the runtime folder");
    QTest::newRow("runtime folder: another user's")
        << "runtime" << false << QStringLiteral("is not used as the runtime folder");
    QTest::newRow("lock folder: a link")
        << "lock" << true << QStringLiteral("no other copy can be detected");
    QTest::newRow("lock folder: another user's")
        << "lock" << false << QStringLiteral("no other copy can be detected");
}

// Someone else planted the name before the program's first start: the program neither
// changes what the name points at nor keeps anything there, and the job still runs.
void TestInstance::plantedFoldersAreNotUsed()
{
    QFETCH(QString, planted);
    QFETCH(bool, asLink);
    QFETCH(QString, message);
    if (!asLink && ::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");
    World w;
    const QString name =
        planted == QLatin1String("runtime")
            ? w.env.tempFolder() + QStringLiteral("/runtime-") + QString::number(::geteuid())
            : SingleInstance::lockFolder();
    if (planted == QLatin1String("runtime"))
        w.runner.unsetEnv(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString target = w.env.path(QStringLiteral("private"));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0755) == 0);
    if (asLink) {
        QVERIFY(QFile::link(target, name));
    } else {
        QVERIFY(QDir().mkpath(name));
        QVERIFY(::chmod(QFile::encodeName(name).constData(), 0777) == 0);
        QVERIFY(::chown(QFile::encodeName(name).constData(), 65534, 65534) == 0);
    }

    const ProgramRun run = w.runner.run({QStringLiteral("-s"), w.jobPath});
    QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
    QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));
    QVERIFY(w.ran());
    QCOMPARE(modeOf(target), mode_t(0755));
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    if (!asLink) {
        QCOMPARE(modeOf(name), mode_t(0777));
        QCOMPARE(QDir(name).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }
    if (planted == QLatin1String("runtime"))
        QCOMPARE(w.tempLeftovers(), QStringList{QFileInfo(name).fileName()});
}

// starts: the command lines of later starts ("JOB" is the job's path, "weekly.qpj" is named
// from the job's folder); junk: bytes some other program sends the editor first.
void TestInstance::handOverToRunningEditor_data()
{
    QTest::addColumn<QList<QStringList>>("starts");
    QTest::addColumn<QByteArray>("junk");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("opened");
    using L = QStringList;

    QTest::newRow("a job opens in the running editor")
        << QList<L>{{"--in-running", "JOB"}} << QByteArray() << 0 << 1;
    QTest::newRow("a name relative to the start's folder")
        << QList<L>{{"weekly.qpj", "--IN-RUNNING"}} << QByteArray() << 0 << 1;
    QTest::newRow("the same job twice: its window comes forward")
        << QList<L>{{"--in-running", "JOB"}, {"--in-running", "JOB"}} << QByteArray() << 0 << 1;
    QTest::newRow("no job: the editor comes forward")
        << QList<L>{{"--in-running"}} << QByteArray() << 0 << 0;
    QTest::newRow("after junk the editor still takes a job")
        << QList<L>{{"--in-running", "JOB"}} << QByteArray("qorvprod-open 1\n1\n9999\n/x") << 0
        << 1;
    QTest::newRow("after a relative path the editor still takes a job")
        << QList<L>{{"--in-running", "JOB"}} << QByteArray("qorvprod-open 1\n1\n3\nx.y") << 0 << 1;
    QTest::newRow("a run is never handed over")
        << QList<L>{{"-s", "--in-running", "JOB"}} << QByteArray() << 2 << 0;
}

// A second start with "--in-running" gives its files to the running editor and ends with 0;
// the running editor opens each file once, and outlives whatever else reaches its socket.
void TestInstance::handOverToRunningEditor()
{
    QFETCH(QList<QStringList>, starts);
    QFETCH(QByteArray, junk);
    QFETCH(int, exitCode);
    QFETCH(int, opened);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("needs Xvfb");
    World w;
    RunningEditor editor(w);
    QVERIFY(editor.listening());
    if (!junk.isEmpty()) {
        QLocalSocket socket;
        socket.connectToServer(RunningEditor::socketPath());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(junk);
        QVERIFY(socket.waitForBytesWritten(5000));
        // Refused: the editor closes the connection without an answer.
        QVERIFY(socket.state() == QLocalSocket::UnconnectedState ||
                socket.waitForDisconnected(10000));
        QCOMPARE(socket.readAll(), QByteArray());
    }
    for (QStringList arguments : starts) {
        arguments.replaceInStrings(QStringLiteral("JOB"), w.jobPath);
        const ProgramRun run = editor.start(arguments, QFileInfo(w.jobPath).absolutePath());
        QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.standardError));
        QCOMPARE(run.standardError.contains(AlreadyRunning), exitCode != 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(workingCopies(w).size(), opened, 10000);
    // Nothing more comes later, and what opened is the job.
    QTest::qWait(500);
    const QStringList copies = workingCopies(w);
    QCOMPARE(copies.size(), opened);
    for (const QString &copy : copies)
        QCOMPARE(TestEnvironment::readFile(copy), TestEnvironment::readFile(w.jobPath));
    QVERIFY(editor.running());
}

QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
