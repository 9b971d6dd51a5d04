#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The message with which an editor started with "--in-running" hands its job file names to
// the editor already running for the user: a header line, the count of names, then each
// name as its length in bytes on a line of its own followed by its UTF-8 bytes. The reader
// takes nothing on trust: every count and length is capped, and a name must be an absolute
// path without NUL characters.
class HandOverMessage
{
public:
    static constexpr int MaxNames = 99;
    // The longest path the system accepts (PATH_MAX).
    static constexpr int MaxNameBytes = 4096;
    // No message that is read is longer than this.
    static constexpr qsizetype MaxBytes = 16 + 3 + MaxNames * (5 + MaxNameBytes);

    // The bytes for these absolute paths; empty when a path does not fit (too many, too
    // long, relative, or holding NUL).
    static QByteArray encode(const QStringList &paths);

    enum class State
    {
        Incomplete, // the bytes so far are a correct beginning: read on
        Complete,
        Bad // never a message, however many more bytes come
    };
    struct Reading
    {
        State state = State::Incomplete;
        QStringList paths;
    };
    // Reads the bytes received so far.
    static Reading decode(const QByteArray &bytes);

    // The answer of the running editor once it has taken a message.
    static QByteArray accepted() { return QByteArrayLiteral("ok\n"); }
};
