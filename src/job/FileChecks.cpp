/*
 * Answers questions about the file system for encoded path names using stat, access and open, and
 * copies files either straight to a scratch name or through a staging file over a target. probe
 * tells a missing path apart from a device that does not answer, so folderExists can report the
 * device and fall back to the current folder. The write checks add a rule for root to access. Both
 * copies open the source only when it is a regular file and share one copy loop.
 */
#include "FileChecks.h"

#include "AtomicFile.h"
#include "FileNames.h"
#include "JobDocument.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Device errors are kept apart from a plain missing path so that callers can react to each
// differently.
enum class Probe
{
    Exists,
    Missing,
    DeviceError
};

Probe probe(const QString &path)
{
    // An empty path counts as missing without any system call.
    if (path.isEmpty())
        return Probe::Missing;
    struct stat info;
    if (::stat(FileNames::encodeName(path).constData(), &info) == 0)
        return Probe::Exists;
    // Only these errno values count as device errors; ENOENT, ENOTDIR, EACCES and all others count
    // as missing.
    switch (errno) {
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case EHOSTDOWN:
        return Probe::DeviceError;
    default:
        return Probe::Missing;
    }
}
} // namespace

bool FileChecks::userMayWrite(const QString &path)
{
    const QByteArray name = FileNames::encodeName(path);
    struct stat info;
    // A path that stat cannot reach is never writable here.
    if (::stat(name.constData(), &info) != 0)
        return false;
    if (::access(name.constData(), W_OK) != 0)
        return false;
    // For root, access grants write regardless of mode, so the owner's write bit decides: root may
    // not write a file whose owner marked it read-only.
    if (::geteuid() == 0 && (info.st_mode & S_IWUSR) == 0)
        return false;
    return true;
}

bool FileChecks::fileExists(const QString &path)
{
    return probe(path) == Probe::Exists;
}

bool FileChecks::isRegularFile(const QString &path)
{
    struct stat info;
    // stat follows links, so a link to a regular file counts as a regular file.
    return !path.isEmpty() && ::stat(FileNames::encodeName(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

bool FileChecks::isReadableFile(const QString &path)
{
    return isRegularFile(path) && ::access(FileNames::encodeName(path).constData(), R_OK) == 0;
}

bool FileChecks::openRegularFile(QFile &file, const QString &path, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // O_NONBLOCK keeps open from waiting on a FIFO without a writer. The type is then checked on
    // the open descriptor, so the checked file is the one that is read.
    const int fd =
        ::open(FileNames::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile owns fd after a successful open; on failure the descriptor is
    // closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

bool FileChecks::fileWritable(const QString &path)
{
    // A missing file counts as writable, since it can be created; its folder is checked
    // separately.
    if (!fileExists(path))
        return true;
    return userMayWrite(path);
}

bool FileChecks::folderWritable(const QString &folder)
{
    // An empty folder, as from a bare name, counts as writable.
    if (folder.isEmpty())
        return true;
    return userMayWrite(folder);
}

QString FileChecks::folderOf(const QString &path)
{
    // "/a/b.qpj" gives "/a", "/b.qpj" gives "/", and "b.qpj" gives "".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

bool FileChecks::folderExists(const QString &folder, JobDocument *activeJob)
{
    // A name ending in two slashes is refused before any probe.
    if (folder.endsWith(QLatin1String("//")))
        return false;
    const Probe result = probe(folder);
    if (result != Probe::DeviceError)
        return result == Probe::Exists;
    // On a device error the message is shown, the active job's output folder moves to the current
    // folder, and the answer becomes whether that folder exists.
    MessageReporter::report(folder, MessageId::DeviceNotReady);
    const QString current = QDir::currentPath();
    if (activeJob) {
        activeJob->outputFolder = current;
        activeJob->notifyChanged();
    }
    return fileExists(current);
}

bool FileChecks::outputFolderCheck(const QString &folder, JobDocument *activeJob)
{
    if (!folderExists(folder, activeJob)) {
        // The message alone names no folder: the next line says which and why.
        const QFileInfo info(FileNames::ioPath(folder));
        // A path that exists but is not a folder gets its own cause; anything else is called
        // missing.
        const QString cause = info.exists() && !info.isDir()
                                  ? QStringLiteral("The output folder \"%1\" is not a folder.")
                                  : QStringLiteral("The output folder \"%1\" does not exist.");
        MessageReporter::reportText(StringTable::text(MessageId::PathMissing) + QLatin1Char('\n') +
                                    cause.arg(FileNames::readable(folder)));
        return false;
    }
    if (!folderWritable(folder)) {
        MessageReporter::report(folder, MessageId::ReadOnlyFolder);
        return false;
    }
    return true;
}

bool FileChecks::copyReplacing(const QString &source, const QString &target, QString *error,
                               QFileDevice::Permissions permissions)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QFile in;
    if (QString reason; !openRegularFile(in, source, &reason))
        return fail(reason);
    // The copy goes to a staging name derived from the target, and commit and settle then put it
    // under the target name.
    const QString staging = AtomicFile::stagingName(target);
    QSaveFile out(FileNames::ioPath(staging));
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    // Set on the new file before it takes the name, so it is never readable by others.
    if (permissions && !out.setPermissions(permissions)) {
        out.cancelWriting();
        return fail(out.errorString());
    }
    // On a failed copy, cancelWriting discards the staged bytes, so nothing half-written is
    // committed.
    if (QString reason; !copyBytes(in, out, &reason)) {
        out.cancelWriting();
        return fail(reason);
    }
    // settle runs only after a successful commit, and the reason of whichever step fails is
    // returned.
    if (QString reason;
        !AtomicFile::commit(out, &reason) || !AtomicFile::settle(staging, target, &reason))
        return fail(reason);
    return true;
}

bool FileChecks::copyToScratch(const QString &source, const QString &target, QString *error)
{
    QString reason;
    QFile in;
    if (!openRegularFile(in, source, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    // Writes straight to the target without staging; a failure of open, copy or flush leaves
    // reason set.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        reason = out.errorString();
    else if (copyBytes(in, out, &reason) && !out.flush())
        reason = out.errorString();
    out.close();
    // Errors that appear only when the file is closed are caught here too.
    if (reason.isEmpty() && out.error() != QFileDevice::NoError)
        reason = out.errorString();
    if (reason.isEmpty())
        return true;
    // A part of a copy must not pass for the job.
    out.remove();
    if (error)
        *error = reason;
    return false;
}

bool FileChecks::copyBytes(QFile &in, QFileDevice &out, QString *error)
{
    // One 256 KiB buffer is reused for every block: read returns 0 at end of file and a negative
    // count on error.
    QByteArray block(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), block.size());
        if (got < 0) {
            *error = in.errorString();
            return false;
        }
        if (got == 0)
            return true;
        // A short write counts as a failure.
        if (out.write(block.constData(), got) != got) {
            *error = out.errorString();
            return false;
        }
    }
}
