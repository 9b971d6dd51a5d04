/*
 * Keeps one settings file on disk in step with its parsed document and performs every change to
 * it. refresh() compares a stat stamp with the last one and re-reads only on a difference.
 * mutate() serialises writers across processes with a lock file, re-reads under the lock, applies
 * the caller's change to a copy and replaces the file through QSaveFile. Key creation on read goes
 * through ensureKey(), which can queue keys until createDeferredKeys() writes them in one change.
 * A failed attempt is remembered by file stamp so it is not repeated until the file changes.
 */
#include "RegistryFile.h"

#include "AtomicFile.h"
#include "RegistryFileFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kLockTimeoutMs = 10000;
// Writers hold the lock for milliseconds; a lock this old is left by a hung or remote process.
// Dead local holders are recognised at once by QLockFile's process check.
constexpr int kStaleLockMs = 30000;
} // namespace

RegistryFile::FileStamp RegistryFile::FileStamp::of(const struct stat &st)
{
    FileStamp s;
    s.error = 0;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    // Nanosecond times catch edits within the same second that a seconds-only stamp would miss.
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

RegistryFile::FileStamp RegistryFile::FileStamp::ofPath(const QString &path)
{
    struct stat st;
    // A failed stat keeps only errno and leaves every other field zero, so two failures with the
    // same errno compare equal and refresh() does not retry.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        FileStamp s;
        s.error = errno;
        return s;
    }
    return of(st);
}

void RegistryFile::refresh()
{
    const FileStamp now = FileStamp::ofPath(path);
    // An unchanged stamp means the cached document, state and problem stand; the first call always
    // reads, even for a missing file.
    if (loaded && now == stamp)
        return;
    loaded = true;
    // Everything is reset before reading, so any early return below leaves an empty document with
    // the state set.
    doc = RegistryDocument();
    problem.clear();
    stamp = now;
    if (now.error == ENOENT || now.error == ENOTDIR) {
        state = State::Missing;
        return;
    }
    // Unreadable stands for every failure up to a successful read.
    state = State::Unreadable;
    QFile file;
    // Opened without waiting, so a FIFO in its place cannot hold the program up; the check
    // below refuses it.
    const int fd = now.error != 0 ? -1
                                  : ::open(QFile::encodeName(path).constData(),
                                           O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // The errno of a failed stat is used when there was one, else the one left by the failed
        // open.
        problem = QString::fromLocal8Bit(strerror(now.error != 0 ? now.error : errno));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    struct stat st;
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = QStringLiteral("not a regular file");
        return;
    }
    // The stamp is taken again from the opened descriptor, so it describes the file actually read
    // even if the path was replaced between stat and open.
    stamp = FileStamp::of(st);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return;
    }
    if (RegistryFileFormat::parse(bytes, &doc, &problem)) {
        state = State::Ok;
    } else {
        state = State::Damaged;
        // A damaged file leaves no partial content behind; the reason from parse() stays in
        // problem for noteProblem().
        doc = RegistryDocument();
    }
}

void RegistryFile::noteProblem()
{
    // Missing and Ok leave lastError as it is.
    if (state == State::Damaged)
        lastError = QStringLiteral("The settings file \"%1\" is damaged (%2); it is read as "
                                   "empty and kept until a setting is written.")
                        .arg(QDir::toNativeSeparators(path), problem);
    else if (state == State::Unreadable)
        lastError = QStringLiteral("The settings file \"%1\" cannot be read (%2).")
                        .arg(QDir::toNativeSeparators(path), problem);
}

bool RegistryFile::keepDamagedCopy()
{
    // The copy name carries the local time to the second; a name already taken gets -1, -2 and so
    // on appended.
    const QString base = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = base;
    for (int i = 1; QFileInfo::exists(copy); ++i)
        copy = base + QLatin1Char('-') + QString::number(i);
    if (QFile::copy(path, copy))
        return true;
    lastError = QStringLiteral("The damaged settings file \"%1\" could not be copied to \"%2\"; "
                               "it was not replaced.")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy));
    return false;
}

bool RegistryFile::mutate(const std::function<bool(RegistryDocument &)> &change, bool fromRead)
{
    // A check of a job file ("--check") changes nothing, not even a key a read would make.
    if (writesRefused) {
        lastError = QStringLiteral("A check does not change the settings.");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    const bool folderIsNew = !QFileInfo::exists(folder);
    // Only a folder made here is restricted to its owner; an existing folder keeps its
    // permissions.
    if (!QDir().mkpath(folder) ||
        (folderIsNew &&
         !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))) {
        lastError = QStringLiteral("The folder \"%1\" for the settings file cannot be made.")
                        .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    // Waits up to 10 seconds; a lock older than 30 seconds is taken over as stale.
    if (!lock.tryLock(kLockTimeoutMs)) {
        lastError = QStringLiteral("The settings file \"%1\" is locked by another program.")
                        .arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Re-reading under the lock makes the change apply to whatever other processes wrote since the
    // last refresh.
    refresh();
    // A change caused by a read leaves a damaged file untouched; an explicit write goes on and
    // replaces it after keeping a copy.
    if (state == State::Unreadable || (state == State::Damaged && fromRead)) {
        noteProblem();
        return false;
    }
    // The change works on a copy; doc is replaced only after the write commits, so a failed write
    // leaves the cached document as last read.
    RegistryDocument next = state == State::Ok ? doc : RegistryDocument();
    // Keys that reads made meanwhile go with this change.
    bool madeKeys = false;
    for (const RegistryDocument::KeyRef &key : std::as_const(deferredKeys)) {
        if (!next.exists(key.folded)) {
            next.sectionFor(key.parts, key.folded);
            madeKeys = true;
        }
    }
    // Nothing to write: returns true without touching the file. The queue can be emptied because
    // every queued key already exists.
    if (!change(next) && !madeKeys) {
        deferredKeys.clear();
        return true;
    }
    // Reached only when something changed, so the damaged file is copied just once, right before
    // it is replaced.
    if (state == State::Damaged && !keepDamagedCopy())
        return false;
    QSaveFile out(path);
    const QByteArray bytes = RegistryFileFormat::serialise(next);
    // The file can hold passwords: a new one is readable by its owner only (a file that
    // exists keeps its mode). The mode is set before anything is written.
    const bool fileIsNew = state == State::Missing;
    // QSaveFile writes to a temporary file, so a failure at any step here leaves the old file in
    // place.
    if (!out.open(QIODevice::WriteOnly) ||
        (fileIsNew && !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) ||
        out.write(bytes) != bytes.size() || !AtomicFile::commit(out, nullptr)) {
        lastError = QStringLiteral("The settings file \"%1\" cannot be written (%2).")
                        .arg(QDir::toNativeSeparators(path), out.errorString());
        return false;
    }
    doc = std::move(next);
    deferredKeys.clear();
    state = State::Ok;
    problem.clear();
    // The stamp is read from the path after the commit, since the replaced file is a new inode.
    stamp = FileStamp::ofPath(path);
    return true;
}

void RegistryFile::ensureKey(const RegistryDocument::KeyRef &key)
{
    // A path of only the hive name always counts as existing, and keys already in the document
    // need nothing.
    if (key.parts.size() < 2 || doc.exists(key.folded))
        return;
    // A damaged or unreadable file gets no keys from reads.
    if (state != State::Ok && state != State::Missing)
        return;
    // A failed creation is retried only once the file stamp differs from the one at the failure.
    if (createBlocked && createBlockedAt == stamp)
        return;
    if (keysDeferred) {
        // Each folded key is queued once.
        const bool waiting = std::any_of(deferredKeys.cbegin(), deferredKeys.cend(),
                                         [&key](const auto &k) { return k.folded == key.folded; });
        if (!waiting)
            deferredKeys.append(key);
        return;
    }
    const bool ok = mutate(
        [&](RegistryDocument &d) {
            // The check is repeated under the lock, since another process may have made the key
            // meanwhile.
            if (d.exists(key.folded))
                return false;
            d.sectionFor(key.parts, key.folded);
            return true;
        },
        true);
    createBlocked = !ok;
    // stamp here is the one mutate() last saw, so any later change to the file lifts the block.
    createBlockedAt = stamp;
}

void RegistryFile::createDeferredKeys()
{
    // The deferral ends even when nothing waits, so later reads create keys at once.
    keysDeferred = false;
    if (deferredKeys.isEmpty())
        return;
    // The empty change writes only when mutate() finds queued keys still missing. The queue is
    // cleared afterwards whether or not the write succeeded.
    const bool ok = mutate([](RegistryDocument &) { return false; }, true);
    createBlocked = !ok;
    createBlockedAt = stamp;
    deferredKeys.clear();
}
