/*
 * Opens the server's data folder and keeps a descriptor of its documents subfolder, through which
 * documents are written and read. open makes the folder 0700 when needed and checks its type, its
 * owner and that no group or other write bit is set. It then opens the documents subfolder without
 * following a link and checks it the same way. writeDocument and readDocument work relative to
 * that descriptor, so they fail unless open succeeded; checkPlainFile judges other names in the
 * folder by path, and the destructor closes the descriptor.
 */
#include "DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char DocumentsName[] = "documents";

// Message for the errno of the last failed call; it must run before anything else can change
// errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder must be a real folder of this user that nobody else may write.
bool checkFolder(const struct stat &st, const QString &what, QString *error)
{
    if (!S_ISDIR(st.st_mode)) {
        *error = what + QStringLiteral(" is not a folder");
        return false;
    }
    if (st.st_uid != geteuid()) {
        *error = what + QStringLiteral(" belongs to another user");
        return false;
    }
    // Either write bit refuses the folder: mode 0775 fails while 0755 passes; read and search bits
    // for others are allowed.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *error = what + QStringLiteral(" may be written by other users (make it 0700)");
        return false;
    }
    return true;
}

// Example: id 42 gives "42.htm", a name used only inside the documents folder.
QByteArray documentName(qint64 id)
{
    return QByteArray::number(id) + ".htm";
}
} // namespace

DataFolder::~DataFolder()
{
    if (m_documentsFd >= 0)
        ::close(m_documentsFd);
}

bool DataFolder::open(const QString &path, QString *error)
{
    // Kept absolute; path() and checkPlainFile build names from it.
    m_path = QDir(path).absolutePath();
    const QByteArray native = QFile::encodeName(m_path);
    const QString what = QStringLiteral("the data folder %1").arg(m_path);
    // EEXIST is not an error: an existing folder is checked below like a new one.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        // The first failure's reason is kept, because mkpath and the retry overwrite errno; the
        // parent folders are made and mkdir is tried once more.
        const QString reason = systemError();
        if (!QDir().mkpath(QFileInfo(m_path).path()) || ::mkdir(native.constData(), 0700) != 0) {
            *error = QStringLiteral("cannot make %1: %2").arg(what, reason);
            return false;
        }
    }
    // From here on every check is made on the opened descriptor, so each concerns the very folder
    // that was opened.
    const int folderFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(what, systemError());
        return false;
    }
    struct stat st = {};
    bool ok = ::fstat(folderFd, &st) == 0 && checkFolder(st, what, error);
    // AT_EACCESS tests as the effective user, the same user geteuid gives checkFolder.
    if (ok && ::faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(what, systemError());
        ok = false;
    }
    // Made relative to the descriptor; an existing documents entry of any kind passes here and is
    // judged when it is opened below.
    if (ok && ::mkdirat(folderFd, DocumentsName, 0700) != 0 && errno != EEXIST) {
        *error =
            QStringLiteral("cannot make the documents folder in %1: %2").arg(m_path, systemError());
        ok = false;
    }
    if (ok) {
        // O_NOFOLLOW makes the open fail when documents is a symbolic link, so the descriptor kept
        // is that of a real folder.
        m_documentsFd =
            ::openat(folderFd, DocumentsName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_documentsFd < 0) {
            *error = QStringLiteral("cannot open the documents folder in %1 (a link is not "
                                    "accepted): %2")
                         .arg(m_path, systemError());
            ok = false;
        }
    }
    // The documents folder must meet the same type, owner and write-bit rules as the data folder.
    if (ok)
        ok = ::fstat(m_documentsFd, &st) == 0 &&
             checkFolder(st, QStringLiteral("the documents folder in %1").arg(m_path), error);
    ::close(folderFd);
    // folderFd is closed on every path once it has opened; a documents descriptor left open on a
    // later failure is closed by the destructor.
    return ok;
}

bool DataFolder::checkPlainFile(const QString &name, QString *error) const
{
    struct stat st = {};
    const QByteArray native = QFile::encodeName(QDir(m_path).filePath(name));
    // lstat does not follow links, so a link is seen as one and refused by the S_ISREG test. A
    // name that does not exist yet passes, since the file may be made later; any other lstat
    // failure sets the error and returns false through the comma expression.
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT || (*error = systemError(), false);
    if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("%1 in the data folder is not a plain file").arg(name);
        return false;
    }
    // Same owner rule as for the folder itself.
    if (st.st_uid != geteuid()) {
        *error = QStringLiteral("%1 in the data folder belongs to another user").arg(name);
        return false;
    }
    return true;
}

bool DataFolder::writeDocument(qint64 id, const QByteArray &body, QString *error) const
{
    // Example: id 7 with a random value of 0x1a2b gives ".incoming-7-1a2b"; the random part keeps
    // two writes of the same id from sharing a temporary name.
    const QByteArray temporary = ".incoming-" + QByteArray::number(id) + '-' +
                                 QByteArray::number(QRandomGenerator::system()->generate(), 16);
    // O_EXCL with O_NOFOLLOW: an existing entry of that name, link or not, makes the open fail
    // instead of being written through; the new file is 0600.
    const int fd = ::openat(m_documentsFd, temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = systemError();
        return false;
    }
    qsizetype done = 0;
    // write may take fewer bytes than asked, so the loop resumes at done, retries on EINTR and
    // stops on an error or a zero return, which leaves done short.
    while (done < body.size()) {
        const ssize_t n = ::write(fd, body.constData() + done, size_t(body.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bool ok = done == body.size();
    if (!ok)
        *error = systemError();
    // fsync comes before the rename, so the final name never points at a body that is not yet on
    // disk.
    if (ok && ::fsync(fd) != 0) {
        *error = systemError();
        ok = false;
    }
    ::close(fd);
    // rename replaces whatever the name was, a planted link included, and never follows it.
    if (ok && ::renameat(m_documentsFd, temporary.constData(), m_documentsFd,
                         documentName(id).constData()) != 0) {
        *error = systemError();
        ok = false;
    }
    // On any failure the temporary file is removed; after a successful rename it no longer exists
    // under that name.
    if (!ok)
        ::unlinkat(m_documentsFd, temporary.constData(), 0);
    return ok;
}

bool DataFolder::readDocument(qint64 id, QByteArray *body) const
{
    // O_NOFOLLOW: a link under the document's name fails the open, and the document reads as
    // missing.
    const int fd =
        ::openat(m_documentsFd, documentName(id).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    body->clear();
    char buffer[65536];
    // Reads 64 KiB at a time until end of file. The result is true only on a clean end, and false
    // on a read error, with body holding what was read so far.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        body->append(buffer, n);
    }
}
