#pragma once

#include <QFileDevice>
#include <QString>

class QFile;

class JobDocument;
class QFile;

// The file and folder checks that the document flows, the run driver and the dialogs share.
// Each check that reports does so through the message reporter and returns a flag.
//
// "Read-only" means the user may not write the path. The superuser may write anything, so
// for it a path whose owner has no write permission counts as read-only: that is what
// "chmod a-w" (the read-only attribute of the original platform) says, and it keeps a job
// file made read-only from being overwritten by a job run as root. A read-only mounted
// file system counts as read-only for everyone.
class FileChecks
{
public:
    // True when the path's attributes can be read (a file or a folder).
    static bool fileExists(const QString &path);
    // True when the path (links followed) is a regular file: not a folder, FIFO or device,
    // which would make a reader wait for ever or read without end.
    static bool isRegularFile(const QString &path);
    // True for a regular file the user may read.
    static bool isReadableFile(const QString &path);
    // Opens a regular file for reading. Anything else is refused without waiting (a FIFO
    // with no writer would block the open) and false is returned with a description.
    static bool openRegularFile(QFile &file, const QString &path, QString *error = nullptr);
    // False only when the path exists and is read-only; true for a missing path.
    static bool fileWritable(const QString &path);
    // True for an empty text; false for a folder that is missing, cannot be examined or is
    // read-only.
    static bool folderWritable(const QString &folder);
    // The path up to its last "/" ("/" for a path in the root folder); "" when it has none.
    static QString folderOf(const QString &path);
    // False for a text that ends in "//"; otherwise whether it exists. When the check fails
    // because the device does not answer, reports 43 after the folder, sets the active
    // job's output folder to the current directory and checks that instead.
    static bool folderExists(const QString &folder, JobDocument *activeJob = nullptr);
    // The output folder must exist (else 42) and be writable (else 122 after it).
    static bool outputFolderCheck(const QString &folder, JobDocument *activeJob = nullptr);

    // Copies source over target atomically: the target is either its old self or a whole
    // copy, also after a crash or a full disk. On failure returns false with a description.
    static bool copyReplacing(const QString &source, const QString &target,
                              QString *error = nullptr, QFileDevice::Permissions permissions = {});
    // Copies source to a scratch file of the program's private temporary folder (a working
    // copy), replacing it. Nothing is forced to disk: the copy only lives while the program
    // runs, and a crash leaves it to the sweep of dead copies' folders.
    static bool copyToScratch(const QString &source, const QString &target,
                              QString *error = nullptr);

private:
    static bool userMayWrite(const QString &path);
    static bool copyBytes(QFile &in, QFileDevice &out, QString *error);
};
