#pragma once

#include <QString>

#include <sys/types.h>

// SIGTERM, SIGINT and SIGHUP (a scheduler's time limit, Ctrl+C, a closed terminal) end the
// program in order. The handler only records the signal and makes a descriptor readable;
// the waits on the statistics application watch that descriptor and end their call, so that a
// run returns through its own steps; the program then ends in order (endInOrder): it ends the
// applications started, removes the private temporary folder with the run copy and the
// working copies, reports the signal, and its exit status is 1. Outside a run, the event loop
// and the single-instance wait end the program at once the same way (finish).
class TerminationSignals
{
public:
    // Installs the handlers, and a watcher in the event loop when the application object
    // exists. Idempotent.
    static void install();
    // Readable once a signal has arrived; -1 before install().
    static int wakeDescriptor();
    // The signal received, or 0.
    static int pending();
    // The applications started as child processes: ended by finish().
    static void addChild(pid_t pid);
    static void removeChild(pid_t pid);
    // While a run is in progress the ending is also written to the activity log.
    static void setRunInProgress(bool running);
    // The message written for a signal ("SIGTERM" etc. named).
    static QString message(int signal);
    // Ends what was started, as described above, and returns the exit status (1). Call only
    // when pending() is not 0.
    static int endInOrder();
    // endInOrder(), then the process ends with its status.
    [[noreturn]] static void finish();
};
