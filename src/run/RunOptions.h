#pragma once

#include "ServerRecord.h"
#include "StartOptions.h"

#include <functional>
#include <QList>
#include <QString>

class RunHost;

// How one run goes, decided by whoever starts it (the command line's hand-off or the job
// window's Run command): the run reads these and no program-wide state.
struct RunOptions
{
    bool silent = false;   // "-s": nothing is shown, prompts take their defaults
    bool hidden = false;   // "-i": no window is shown
    bool keepOpen = false; // "-o": the application stays open afterwards
    // "--set" values that stand in for the defaults of the job's macro symbols.
    QList<StartOptions::MacroValue> macroValues;
    ServerRecord server;     // the server the application logs on to
    QString logFolder;       // where the activity log goes; empty: where it is
    RunHost *host = nullptr; // the main window to step aside; none without windows
    // Whether a default printer is there (the system's printing answers it from above).
    std::function<bool()> printerAvailable;
};
