#pragma once

#include <QByteArray>
#include <QString>

// Reads a syntax file for a run or an INSERT FILE: only a regular file (a FIFO would never
// end, a device like /dev/zero never stops giving), at most SizeLimit bytes, and text saved
// as UTF-16 with its byte order mark comes back as UTF-8, so no undecoded byte is run.
class SyntaxFile
{
public:
    static constexpr qint64 SizeLimit = 64LL * 1024 * 1024;

    // The file's text as UTF-8 (or, without a mark, as it stands: its lines are decoded as
    // UTF-8 or Windows-1252); false with the reason, naming the file, when it cannot be read.
    static bool read(const QString &path, QByteArray *text, QString *error);
};
