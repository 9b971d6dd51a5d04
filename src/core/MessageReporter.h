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

    // Shows "text + blank + string(id)" (or string(id) alone for an empty text) with the
    // style (Interaction::Style) and the program title as caption; returns the button pressed
    // (Interaction::Result), or 0 when the message went to the log or could not be built.
    static int report(const QString &text, int id, int style = Interaction::OkExclamation);
    // Reports a ready-made message the same way (for notices without a string id).
    static int reportText(const QString &message, int style = Interaction::OkExclamation);
    // Shows a ready-made message in a box, also in silent mode (the reader's "Error! "
    // message); a box nobody can answer still goes to standard error and the log.
    static int showBox(const QString &message, int style = Interaction::OkExclamation);
    // The log file in the current log folder.
    static QString logFilePath();
    // Appends one entry (time stamp line, message, empty line); true when the file exists
    // afterwards.
    static bool appendToLog(const QString &logFile, const QString &message);
};
