/*
 * Runs a program of the build as a child process. The constructor fixes its path, copies the
 * system environment and takes the current directory; the setters and useCurrentTestWorld change
 * them; prepare copies them onto a QProcess; startAndCollect runs it to the end and fills a
 * ProgramRun. Changes made after prepare do not reach that process.
 */
#include "ProgramRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

ProgramRunner::ProgramRunner(const QString &program)
    : m_path(programFolder() + QLatin1Char('/') + program),
      m_env(QProcessEnvironment::systemEnvironment())
{
    m_cwd = QDir::currentPath();
}

QString ProgramRunner::programFolder()
{
    // CTest names the build's program folder; test programs live beside it otherwise.
    const QString fromEnv = qEnvironmentVariable("QORV_PROGRAM_DIR");
    // With QORV_PROGRAM_DIR unset, a test binary in build/tests gives build/bin.
    return fromEnv.isEmpty()
               ? QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"))
                     .absolutePath()
               : fromEnv;
}

// An unset variable is inserted as an empty value, not removed; the current directory is read
// again at this call.
void ProgramRunner::useCurrentTestWorld()
{
    m_env.insert(QStringLiteral("QORV_REGISTRY"), qEnvironmentVariable("QORV_REGISTRY"));
    m_env.insert(QStringLiteral("TMPDIR"), qEnvironmentVariable("TMPDIR"));
    m_env.insert(QStringLiteral("QORV_INSTANCE_ROOT"), qEnvironmentVariable("QORV_INSTANCE_ROOT"));
    m_cwd = QDir::currentPath();
}

void ProgramRunner::prepare(QProcess &process, const QStringList &arguments) const
{
    process.setProgram(m_path);
    process.setArguments(arguments);
    process.setWorkingDirectory(m_cwd);
    process.setProcessEnvironment(m_env);
}

ProgramRun ProgramRunner::run(const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    prepare(process, arguments);
    return startAndCollect(process, timeoutMs);
}

ProgramRun ProgramRunner::startAndCollect(QProcess &process, int timeoutMs)
{
    ProgramRun result;
    process.start();
    // If the start fails, the result keeps exitCode -1 and standardError holds the start error
    // text.
    if (!process.waitForStarted(10000)) {
        result.standardError = process.errorString();
        return result;
    }
    // Closing stdin makes a program that reads input see end of file instead of waiting.
    process.closeWriteChannel();
    // On timeout the process is killed and given five more seconds, and its status is then still
    // read into the result.
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    // Output is read only after the process has ended, so everything it wrote stays buffered until
    // then.
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}
