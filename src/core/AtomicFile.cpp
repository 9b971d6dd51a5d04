/*
 * Writes whole files through QSaveFile, which writes to a temporary file and replaces the target
 * only on commit. A name whose last part holds raw non-UTF-8 bytes is saved under a plain staging
 * name first, then renamed over the target. Every error message begins with the readable native
 * form of the path the caller gave.
 */
#include "AtomicFile.h"

#include "FileNames.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
// shown is the name the caller gave, which the message names.
bool fail(QSaveFile &file, const QString &shown, const QString &reason, QString *error)
{
    if (error)
        *error =
            QDir::toNativeSeparators(FileNames::readable(shown)) + QStringLiteral(": ") + reason;
    file.cancelWriting();
    return false;
}

bool finish(QSaveFile &file, const QString &shown, QString *error)
{
    // QSaveFile::commit() does not notice a failed flush of its buffer: flush first.
    if (!file.flush())
        return fail(file, shown, file.errorString(), error);
    if (!file.commit()) {
        if (error)
            *error = QDir::toNativeSeparators(FileNames::readable(shown)) + QStringLiteral(": ") +
                     file.errorString();
        return false;
    }
    return true;
}
} // namespace

bool AtomicFile::write(const QString &path, QByteArrayView data, QString *error)
{
    const QString staging = stagingName(path);
    QSaveFile file(FileNames::ioPath(staging));
    if (!file.open(QIODevice::WriteOnly))
        return fail(file, path, file.errorString(), error);
    if (file.write(data.data(), data.size()) != data.size())
        return fail(file, path, file.errorString(), error);
    return finish(file, path, error) && settle(staging, path, error);
}

// lastIndexOf gives -1 for a bare name, so slash + 1 is 0 and the whole name is checked. For
// example, "out/ab" with raw bytes in "ab" becomes "out/.qorv-1234.part" for process 1234.
QString AtomicFile::stagingName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (!FileNames::hasRawBytes(QStringView(path).mid(slash + 1)))
        return path;
    return path.left(slash + 1) + QStringLiteral(".qorv-") + QString::number(::getpid()) +
           QStringLiteral(".part");
}

// On failure the staged file is unlinked so that no .part file stays behind. errno is saved first
// because unlink may change it.
bool AtomicFile::settle(const QString &staging, const QString &path, QString *error)
{
    if (staging == path)
        return true;
    const QByteArray from = FileNames::encodeName(staging);
    if (std::rename(from.constData(), FileNames::encodeName(path).constData()) == 0)
        return true;
    const int cause = errno;
    ::unlink(from.constData());
    if (error)
        *error = QDir::toNativeSeparators(FileNames::readable(path)) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(cause));
    return false;
}

bool AtomicFile::commit(QSaveFile &file, QString *error)
{
    return finish(file, file.fileName(), error);
}
