#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

// Runs a program of the build's program folder as a separate process, in a test's own
// world (settings file, temporary folder, current directory), and collects what it left.
struct ProgramRun
{
    int exitCode = -1;
    bool crashed = false;
    bool timedOut = false;
    QString standardOutput;
    QString standardError;
};

class ProgramRunner
{
public:
    // program: a name in the program folder ("qorvprod", "darerur").
    explicit ProgramRunner(const QString &program = QStringLiteral("qorvprod"));

    static QString programFolder();
    QString programPath() const { return m_path; }

    void setWorkingDirectory(const QString &dir) { m_cwd = dir; }
    void setEnv(const QString &name, const QString &value) { m_env.insert(name, value); }
    void unsetEnv(const QString &name) { m_env.remove(name); }
    // Uses the current test's QORV_REGISTRY, TMPDIR, QORV_INSTANCE_ROOT and current directory.
    void useCurrentTestWorld();

    ProgramRun run(const QStringList &arguments, int timeoutMs = 60000) const;
    // Sets a process up as run() does, for a test that acts while the program runs.
    void prepare(QProcess &process, const QStringList &arguments) const;
    // Starts a process that is set up and collects what it left, as run() does.
    static ProgramRun startAndCollect(QProcess &process, int timeoutMs = 60000);

private:
    QString m_path;
    QString m_cwd;
    QProcessEnvironment m_env;
};
