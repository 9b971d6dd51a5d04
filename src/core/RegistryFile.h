#pragma once

#include "RegistryDocument.h"

#include <QString>

#include <cerrno>
#include <functional>
#include <sys/types.h>

struct stat;

// The settings file on disk and its parsed document. Reads parse the file again only when it
// changed; every change takes a lock, re-reads the file, applies the change and replaces the
// file atomically, so several programs can share it. A damaged file reads as empty and is kept
// (copied aside) until a change replaces it.
class RegistryFile
{
public:
    // What identifies one version of the file: a rewrite gets a new inode, an edit in place a
    // new size or time.
    struct FileStamp
    {
        int error = ENOENT;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;

        bool operator==(const FileStamp &) const = default;

        static FileStamp of(const struct stat &st);
        static FileStamp ofPath(const QString &path);
    };

    explicit RegistryFile(const QString &filePath) : path(filePath) {}

    enum class State
    {
        Missing,
        Ok,
        Damaged,
        Unreadable
    };

    // Every store refuses to change its file (a check of a job file changes nothing).
    static inline bool writesRefused = false;

    QString path;
    bool loaded = false;
    State state = State::Missing;
    FileStamp stamp;
    RegistryDocument doc;
    QString problem; // why the file is damaged or unreadable
    QString lastError;
    // A create-on-read that failed is not retried until the file changes.
    bool createBlocked = false;
    FileStamp createBlockedAt;

    // Brings the parsed document up to date with the file; parses only when it changed.
    void refresh();
    // Sets lastError when the file is damaged or unreadable.
    void noteProblem();
    // Applies a change under the lock to the file as it is now and replaces the file.
    // change() returns false when it changed nothing. A read never replaces a damaged file.
    bool mutate(const std::function<bool(RegistryDocument &)> &change, bool fromRead);
    // Opens a key with create: a missing key gets its own (empty) section in the file, at
    // once or, while keys are deferred, with the next change.
    void ensureKey(const RegistryDocument::KeyRef &key);
    // Keys that reads would make wait, so that start-up writes the file once.
    bool keysDeferred = false;
    QList<RegistryDocument::KeyRef> deferredKeys;
    // Ends the deferral and makes the keys that were waiting, in one change.
    void createDeferredKeys();

private:
    bool keepDamagedCopy();
};
