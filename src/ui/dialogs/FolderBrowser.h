#pragma once

#include <QString>
#include <QStringList>

// Folder facts the output folder chooser shows, without any window: the drives (mounted
// volumes, "/" first), the folders above and below an open folder, and making a folder.
class FolderBrowser
{
public:
    // Root paths of the mounted volumes that are ready, "/" first, the rest sorted.
    static QStringList drives();
    // The root path of the volume holding the path.
    static QString driveOf(const QString &path);
    // Whether a drive's root folder can be opened and listed.
    static bool driveReadable(const QString &root);
    // The absolute, clean form of a folder path ("/" stays "/").
    static QString normalized(const QString &folder);
    // The folder itself when it exists, else its nearest existing parent ("/" at worst).
    static QString nearestExisting(const QString &folder);
    // The folders from the root down to the folder, the folder last.
    static QStringList ancestors(const QString &folder);
    // The full paths of the folder's sub-folders, by name, case ignored; empty when the
    // folder cannot be read.
    static QStringList subfolders(const QString &folder);
    // Makes one folder: parent + "/" + name as typed. On failure returns false with the
    // system's description of the error.
    static bool createFolder(const QString &parent, const QString &name, QString *created,
                             QString *error);
};
