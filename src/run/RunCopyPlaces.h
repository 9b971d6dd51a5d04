#pragma once

#include <QString>
#include <QStringList>

// The application names the place of a syntax error in the run copy ("PATH, line N: ..."),
// a file the user never sees and the run removes. The run copy holds the syntax files' lines
// one after the other, so the place can be told as the syntax file's own.
class RunCopyPlaces
{
public:
    // text with a leading place in runCopy told as "SYNTAX FILE, line M: ..."; text as it
    // stands when it names no such place or the line is not one of a syntax file.
    static QString told(const QString &text, const QString &runCopy,
                        const QStringList &syntaxFiles);
    // The number of lines a syntax file gives the run copy (none when it cannot be read).
    static int lineCount(const QString &syntaxFile);
};
