#pragma once

#include "Interaction.h"

#include <QString>

// Every message the program reports goes through here: a message box when interactive,
// an entry in the activity log "qorvprod.log" when silent. A box that nobody can answer
// (see Interaction::canAnswer) goes to standard error and the log instead and returns 0.
class MessageReporter
{
public:
    static constexpr const char *LogFileName = "qorvprod.log";

    // How reports are delivered; the application sets it from the command line.
    struct Mode
    {
        bool runMode = false;   // "-r", "-s", "-i": every message is also a line on stderr
        bool silent = false;    // "-s": messages go to the log instead of boxes
        bool checkOnly = false; // "--check": messages go to standard error only
    };
    static void setMode(const Mode &mode);
    static Mode mode();
    // The activity log folder: the current directory at start-up, later the output folder of
    // job 1.
    static void setLogFolder(const QString &folder);
    static QString logFolder();
    // Reports made since start (the exit status of unattended runs depends on it).
    static int reportCount();
    // Back to the start: interactive, no reports, the log in the current directory (tests).
    static void resetState();

    // Shows "text + blank + string(id)" (or string(id) alone for an empty text) with the
    // style (Interaction::Style) and the program title as caption; returns the button pressed
    // (Interaction::Result), or 0 when the message went to the log or could not be built.
    static int report(const QString &text, int id, int style = Interaction::OkExclamation);
    // Reports a ready-made message the same way (for notices without a string id).
    static int reportText(const QString &message, int style = Interaction::OkExclamation);
    // Shows a ready-made message in a box, also in silent mode (the reader's "Error! "
    // message); a box nobody can answer still goes to standard error and the log.
    static int showBox(const QString &message, int style = Interaction::OkExclamation);
    // Reports message id after text; a known cause follows on the next line, so the log says
    // what the message alone cannot.
    static int reportWithCause(const QString &text, int id, const QString &cause);
    // Reports message id after text as a silent run does, whatever the mode: to the log (and
    // standard error in run modes), never as a box. For a text too long for a box.
    static void reportToLog(const QString &text, int id);
    // The log file in the current log folder.
    static QString logFilePath();
    // Appends one entry (time stamp line, message, empty line); true when the file exists
    // afterwards.
    static bool appendToLog(const QString &logFile, const QString &message);
};
