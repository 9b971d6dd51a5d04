#pragma once

#include <functional>
#include <QString>

class AutoDocument;
class JobRecord;
struct PublishRecord;

// Runs one production job: checks it, asks for the macro values, writes the run copy,
// starts and logs on the statistics application, runs the syntax, processes and publishes
// the output and leaves or closes the application. Every message goes through the
// message reporter. Blocks until the run ends.
class RunDriver
{
public:
    // The publishing hand-off after a run; installed by the application.
    using PublishHook = std::function<void(JobRecord &, PublishRecord &, AutoDocument &)>;
    static void setPublishHook(PublishHook hook);

    // The Run command: hands the job's macro table to the exchange and runs the job.
    static void runJob(JobRecord *job);
    // The run itself (the macro table is already in the exchange).
    static void run(JobRecord *job);

    // The run copy: the private temporary folder + "qorvprod.qpj".
    static QString runCopyPath();
    // True while a run is in progress.
    static bool isRunning();
};
