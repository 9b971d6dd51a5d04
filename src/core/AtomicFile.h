#pragma once

#include <QByteArrayView>
#include <QString>

class QSaveFile;

// Whole-file writes that never leave a partial file in place of the old one. A buffered
// write can fail only when the buffer is flushed (a full disk, a file size limit), so every
// write, the flush and the commit are checked.
class AtomicFile
{
public:
    // Writes data as the whole new content of path. On failure the old file is untouched and
    // error says why, naming the path.
    static bool write(const QString &path, QByteArrayView data, QString *error);
    // Finishes a file the caller opened and wrote: flushes and commits it, checking both; on
    // failure it is discarded and error says why, naming its path.
    static bool commit(QSaveFile &file, QString *error);
    // QSaveFile cannot name a file whose own name is not UTF-8: such a file is saved under a
    // plain name beside it (stagingName, to open through FileNames::ioPath) and then renamed
    // over it (settle), which is as atomic. For any other file both leave path as it is.
    static QString stagingName(const QString &path);
    static bool settle(const QString &staging, const QString &path, QString *error);
};
