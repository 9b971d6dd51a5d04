#include "Platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QLatin1String PrivatePrefix("qorvprod-");
// The private folder once made (ending in "/"), or empty.
QString g_privateFolder;
// Why the private folder could not be made, or empty.
QString g_privateFolderError;
// Stands in for a private folder that cannot be made: nobody can make files there, so no
// write lands in the shared temporary folder, where a planted link could be followed.
constexpr const char *UnusableFolder = "/proc/self/no-private-folder/";
} // namespace

QString Platform::programFolder()
{
    // Test programs are built outside the program folder; QORV_PROGRAM_DIR names it for them.
    const QString overridden = qEnvironmentVariable("QORV_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return overridden;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists: the folder of the running executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString Platform::tempFolder()
{
    QString folder = QDir::tempPath();
    // A TMPDIR that does not exist has no canonical path: it is named as given, so writes
    // there fail, rather than landing in the root folder.
    if (folder.isEmpty())
        folder = QDir::cleanPath(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString Platform::privateTempFolder()
{
    const QString temp = tempFolder();
    // Made again when the temporary folder changed (TMPDIR set anew) or the folder is gone.
    if (!g_privateFolder.isEmpty() && g_privateFolder.startsWith(temp) &&
        QFileInfo(g_privateFolder).isDir())
        return g_privateFolder;
    g_privateFolder.clear();
    QByteArray name = QFile::encodeName(temp + PrivatePrefix + QString::number(::getpid()) +
                                        QStringLiteral("-XXXXXX"));
    // mkdtemp creates the folder exclusively with mode 0700.
    if (::mkdtemp(name.data()) == nullptr) {
        g_privateFolderError = QStringLiteral("The private temporary folder cannot be made in "
                                              "\"%1\" (%2).")
                                   .arg(temp, QString::fromLocal8Bit(::strerror(errno)));
        return QLatin1String(UnusableFolder);
    }
    g_privateFolderError.clear();
    g_privateFolder = QFile::decodeName(name) + QLatin1Char('/');
    return g_privateFolder;
}

QString Platform::privateTempFolderProblem()
{
    privateTempFolder();
    return g_privateFolderError;
}

void Platform::removePrivateTempFolder()
{
    if (g_privateFolder.isEmpty())
        return;
    QDir(g_privateFolder).removeRecursively();
    g_privateFolder.clear();
}

void Platform::removeStaleTempFolders()
{
    const QDir temp(tempFolder());
    const QStringList entries =
        temp.entryList({PrivatePrefix + QLatin1Char('*')},
                       QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('-'));
        bool isNumber = false;
        const qint64 pid = parts.size() == 3 ? parts.at(1).toLongLong(&isNumber) : 0;
        if (!isNumber || pid <= 0 || pid == ::getpid())
            continue;
        const QString path = temp.filePath(entry);
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue; // still running, or not ours to judge
        QDir(path).removeRecursively();
    }
}

QString Platform::makeUserFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QString::fromLocal8Bit(std::strerror(errno));
    // Opened without following a link, so the checks and the mode change apply to the entry
    // itself, never to what a planted link points at.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            return QStringLiteral("it is a link or a file, not a folder");
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    struct stat info;
    QString problem;
    if (::fstat(fd, &info) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    else if (info.st_uid != ::geteuid())
        problem = QStringLiteral("it belongs to another user");
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return problem;
}

QString Platform::logonName()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).trimmed();
    return qEnvironmentVariable("USER").trimmed();
}

int Platform::localeId()
{
    const QLocale locale = QLocale::system();
    switch (locale.language()) {
    case QLocale::Japanese:
        return 1041;
    case QLocale::Korean:
        return 1042;
    case QLocale::Chinese:
        if (locale.territory() == QLocale::Taiwan)
            return 1028;
        if (locale.territory() == QLocale::China)
            return 2052;
        return 1033;
    default:
        return 1033;
    }
}

QString Platform::shortDate()
{
    const QLocale locale = QLocale::system();
    return locale.toString(QDate::currentDate(), QLocale::ShortFormat);
}

QString Platform::shortTime()
{
    const QLocale locale = QLocale::system();
    return locale.toString(QTime::currentTime(), QLocale::ShortFormat);
}

QString Platform::logTimeStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString Platform::defaultSyntaxEditor()
{
    static const char *const editors[] = {"gnome-text-editor", "gedit", "kate",  "kwrite",
                                          "mousepad",          "xed",   "pluma", "featherpad"};
    for (const char *name : editors) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool Platform::hasDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return !platform.startsWith(QLatin1String("offscreen")) &&
               !platform.startsWith(QLatin1String("minimal"));
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

namespace {
// Not a D-Bus transport: the library refuses it at once, without trying to start a bus.
const QByteArray NoBusAddress("disabled:");
} // namespace

bool Platform::holdOffBusAutolaunch()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", NoBusAddress);
    return true;
}

void Platform::endBusAutolaunchHoldOff()
{
    if (qgetenv("DBUS_SESSION_BUS_ADDRESS") == NoBusAddress)
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void Platform::prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Under cron there is no runtime folder; give Qt a private one so it stays quiet.
        // Another user may have planted that name in the shared temporary folder: then the
        // program's own private folder serves instead.
        QString dir = tempFolder() + QStringLiteral("runtime-") + QString::number(geteuid());
        const QString problem = makeUserFolder(dir);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "qorvprod: %s is not used as the runtime folder: %s.\n",
                         qPrintable(dir), qPrintable(problem));
            dir = privateTempFolder();
            // Without a private folder either, Qt is told nothing rather than a folder that
            // is not ours.
            if (dir == tempFolder())
                return;
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    }
}
