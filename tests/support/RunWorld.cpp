/*
 * Sets up a whole-program test world inside a TestEnvironment: an owner-only runtime folder, an
 * output folder, a syntax file and a job file that points at them, a registered server, and a
 * runner carrying that environment. Later helpers read the run's log, list what is left in the
 * temporary folder, find server processes that are still alive through /proc, and kill them.
 */
#include "RunWorld.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/types.h>

RunWorld::RunWorld(const QByteArray &syntax) : server(env.path(QStringLiteral("server")))
{
    QDir().mkpath(env.path(QStringLiteral("runtime")));
    QFile::setPermissions(env.path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(outputFolder());
    // The job's syntax and folder must be set before writeJob so that the written file names them.
    syntaxFile = env.writeFile(QStringLiteral("jobs/tables.qsy"), syntax);
    job.syntax = {syntaxFile};
    job.folder = outputFolder();
    jobPath = env.path(QStringLiteral("jobs/weekly.qpj"));
    writeJob();
    server.registerServer();
    runner.useCurrentTestWorld();
    runner.setEnv(QStringLiteral("XDG_RUNTIME_DIR"), env.path(QStringLiteral("runtime")));
    runner.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
}

QString RunWorld::log() const
{
    return QString::fromUtf8(
        TestEnvironment::readFile(outputFolder() + QStringLiteral("/qorvprod.log")));
}

QStringList RunWorld::tempLeftovers() const
{
    return QDir(env.tempFolder())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A missing stat file counts as ended, as does state Z; for "123 (srv) Z", the last ')' is at
// index 8, so the character at 10 is "Z". Using the last ')' also handles names that contain ')'.
bool RunWorld::processEnded(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = status.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}

QList<qint64> RunWorld::runningServers() const
{
    QList<qint64> running;
    for (const qint64 pid : server.processIds()) {
        if (!processEnded(pid))
            running.append(pid);
    }
    return running;
}

// Only pids that are not ended or zombie get SIGKILL.
void RunWorld::endServers() const
{
    for (const qint64 pid : runningServers())
        ::kill(pid_t(pid), SIGKILL);
}
