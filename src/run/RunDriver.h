#pragma once

#include <functional>
#include <QString>

#include "RunOptions.h"

class AutoDocument;
class JobDocument;
struct PublishRecord;

// Runs one production job: checks it, asks for the macro values, writes the run copy,
// starts and logs on the statistics application, runs the syntax, processes and publishes
// the output and leaves or closes the application. Every message goes through the
// message reporter. Blocks until the run ends.
class RunDriver
{
public:
    // The publishing hand-off after a run; installed by the application.
    using PublishHook = std::function<void(JobDocument &, PublishRecord &, AutoDocument &)>;
    static void setPublishHook(PublishHook hook);

    // Runs the job as the options say; nothing else decides how the run goes.
    static void run(JobDocument &job, const RunOptions &options);

    // The run copy: the private temporary folder + "qorvprod.qpj".
    static QString runCopyPath();
    // True while a run is in progress.
    static bool isRunning();
};
