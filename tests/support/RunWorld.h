#pragma once

#include "JobSpec.h"
#include "ProgramRunner.h"
#include "ScriptedServer.h"
#include "TestEnvironment.h"

#include <QList>
#include <QString>
#include <QStringList>

// The world of one whole-program run: a test environment, a runtime folder of its own, an
// output folder, a job (jobs/weekly.qpj) with one syntax file, the scripted server registered
// as the statistics application, and a runner that starts the built program in that world on
// the offscreen platform.
class RunWorld
{
public:
    explicit RunWorld(const QByteArray &syntax = "FREQUENCIES VARIABLES=x.\n");
    virtual ~RunWorld() = default;

    QString outputFolder() const { return env.path(QStringLiteral("out")); }
    // The job's output of that extension (".qvo", ".htm", ...).
    QString output(const QString &extension) const
    {
        return outputFolder() + QStringLiteral("/weekly") + extension;
    }
    // Writes the job as it now stands to jobPath.
    void writeJob() const { env.writeFile(jobPath, job.text()); }
    QString log() const;
    // What a run left in the temporary folder.
    QStringList tempLeftovers() const;
    // Scripted servers the runs started that have not ended.
    QList<qint64> runningServers() const;
    void endServers() const;
    // Ended: no such process, or one that only waits to be reaped by someone else.
    static bool processEnded(qint64 pid);

    TestEnvironment env;
    ScriptedServer server;
    ProgramRunner runner;
    JobSpec job;
    QString syntaxFile;
    QString jobPath;
};
