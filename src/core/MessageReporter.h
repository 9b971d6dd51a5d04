#pragma once

#include <QString>

#include <optional>

// Every message the program reports goes through here: a message box when interactive,
// an entry in the activity log "qorvprod.log" when silent. Without a display a box cannot
// be answered, so its text goes to standard error and the log and it returns 0.
class MessageReporter
{
public:
    static constexpr const char *LogFileName = "qorvprod.log";

    // Shows "text + blank + string(id)" (or string(id) alone for an empty text) with the
    // style (48, 4 or 3) and the program title as caption; returns the button (1, 6, 7, 2),
    // or 0 when the message went to the log or could not be built.
    static int report(const QString &text, int id, int style = 48);
    // Reports a ready-made message the same way (for notices without a string id).
    static int reportText(const QString &message, int style = 48);
    // Shows a ready-made message in a box, also in silent mode (the reader's "Error! "
    // message); the no-display rule still applies.
    static int showBox(const QString &message, int style = 48);
    // The log file in the current log folder.
    static QString logFilePath();
    // Appends one entry (time stamp line, message, empty line); true when the file exists
    // afterwards.
    static bool appendToLog(const QString &logFile, const QString &message);

    // Whether a box can be answered: Platform::hasDisplay() unless overridden. Tests that
    // answer boxes through a scripted interaction run offscreen and set true; nullopt
    // restores the display check.
    static void setDisplayOverride(std::optional<bool> displayAvailable);
    static bool displayAvailable();
};
