/*
 * Reads a syntax file into bytes with POSIX calls, so that the file's type and size are checked on
 * the open descriptor before anything is read. The steps are: open without blocking, fstat, refuse
 * anything but a regular file within SizeLimit, switch back to blocking mode, then read through a
 * QFile that takes over the descriptor. The bytes come in 1 MiB blocks, each checked against the
 * limit. UTF-16 text with a byte order mark is converted to UTF-8.
 */
#include "SyntaxFile.h"

#include "FileNames.h"
#include "TextDecoding.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool SyntaxFile::read(const QString &path, QByteArray *text, QString *error)
{
    // Every failure puts the path before the reason and writes it only when error is not null.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = path + QStringLiteral(": ") + reason;
        return false;
    };
    // Opened without waiting, so a FIFO without a writer cannot hold the run up.
    const int fd =
        ::open(FileNames::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(info.st_mode) ? QStringLiteral("it is a folder")
                                          : QStringLiteral("it is not a regular file"));
    }
    if (info.st_size > SizeLimit) {
        ::close(fd);
        return fail(QStringLiteral("it is larger than %1 MB").arg(SizeLimit / (1024 * 1024)));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    // Once open succeeds, the QFile owns the descriptor and closes it, so the later failures only
    // return.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    // The file may grow while it is read: no more than the bound is taken.
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    for (;;) {
        const QByteArray block = file.read(1024 * 1024);
        if (file.error() != QFileDevice::NoError)
            return fail(file.errorString());
        if (block.isEmpty())
            break;
        bytes += block;
        if (bytes.size() > SizeLimit)
            return fail(QStringLiteral("it is larger than %1 MB").arg(SizeLimit / (1024 * 1024)));
    }
    if (TextDecoding::hasUtf16Bom(bytes))
        bytes = TextDecoding::fromUtf16WithBom(bytes).toUtf8();
    *text = std::move(bytes);
    return true;
}
