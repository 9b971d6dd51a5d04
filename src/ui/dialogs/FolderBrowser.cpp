/*
 * Answers the output folder chooser's questions about the file system without any widget. It lists
 * the mounted volumes, finds a path's volume root, gives the chain of folders above a path and the
 * sub-folders below it, and creates folders. Paths are made absolute and clean before any walk up
 * the tree. Names passed to the system go through FileNames encoding, so names that are not UTF-8
 * survive listing and creation.
 */
#include "FolderBrowser.h"

#include "FileNames.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

QStringList FolderBrowser::drives()
{
    QStringList roots;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : volumes)
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots.append(volume.rootPath());
    // "/" is taken out before sorting and put back in front, so it leads whatever the sort gives.
    roots.removeAll(QStringLiteral("/"));
    std::sort(roots.begin(), roots.end());
    roots.prepend(QStringLiteral("/"));
    return roots;
}

QString FolderBrowser::driveOf(const QString &path)
{
    // A missing path has no volume, so it is first walked up to a folder that exists. An invalid
    // volume falls back to "/".
    const QStorageInfo volume(nearestExisting(path));
    return volume.isValid() ? volume.rootPath() : QStringLiteral("/");
}

bool FolderBrowser::driveReadable(const QString &root)
{
    const QFileInfo info(root);
    return info.isDir() && info.isReadable() && QDir(root).exists();
}

QString FolderBrowser::normalized(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString FolderBrowser::nearestExisting(const QString &folder)
{
    QString path = normalized(folder);
    // Walks up one parent at a time. For "/data/out/new" with only "/data" present, it tests
    // "/data/out/new", then "/data/out", and returns "/data". The loop stops at "/" whether or not
    // that tests as a folder.
    while (!QFileInfo(FileNames::ioPath(path)).isDir() && path != QLatin1String("/"))
        path = QFileInfo(path).path();
    return path;
}

QStringList FolderBrowser::ancestors(const QString &folder)
{
    QStringList chain;
    QString path = normalized(folder);
    for (;;) {
        // Prepending while walking up leaves the root first and the folder last: "/a/b" gives "/",
        // "/a", "/a/b".
        chain.prepend(path);
        if (path == QLatin1String("/"))
            break;
        path = QFileInfo(path).path();
    }
    return chain;
}

QStringList FolderBrowser::subfolders(const QString &folder)
{
    // Listed by their bytes: the toolkit's listing would lose a name that is not UTF-8.
    const QByteArray bytes = FileNames::encodeName(folder);
    QStringList names;
    if (DIR *dir = ::opendir(bytes.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            struct stat info;
            // Names starting with a dot are skipped, which drops "." and ".." and hidden folders.
            // stat follows links, so a link to a folder is listed as a folder.
            if (entry->d_name[0] != '.' &&
                ::stat(QByteArray(bytes + '/' + entry->d_name).constData(), &info) == 0 &&
                S_ISDIR(info.st_mode))
                names.append(FileNames::decodeName(entry->d_name));
        }
        ::closedir(dir);
    }
    const QDir dir(folder);
    // Names are ordered by the locale's collation with case ignored, then joined to the folder to
    // give full paths.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : names)
        paths.append(dir.filePath(name));
    return paths;
}

bool FolderBrowser::createFolder(const QString &parent, const QString &name, QString *created,
                                 QString *error)
{
    QString path = parent;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name + QLatin1Char('/');
    // The name goes to the system as typed: no cleaning, so blanks and dots stay.
    if (name.isEmpty() || ::mkdir(FileNames::encodeName(path).constData(), 0777) != 0) {
        if (error)
            *error = name.isEmpty() ? qt_error_string(ENOENT) : qt_error_string(errno);
        return false;
    }
    if (created)
        *created = normalized(path);
    return true;
}
