#include "SingleInstance.h"

#include "Platform.h"

#include <QStandardPaths>

#include <unistd.h>

namespace {

QString fallbackLockPath(const QString &name)
{
    return Platform::tempFolder() + name + QLatin1Char('-') + QString::number(geteuid()) +
           QStringLiteral(".lock");
}

// The user's runtime folder when there is one, else a per-user name in the temporary folder.
QString runtimeLockPath(const QString &name)
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!folder.isEmpty())
            return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
    }
    return fallbackLockPath(name);
}

std::unique_ptr<QLockFile> makeLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Never take over a lock by its age: only a holder that no longer runs counts as stale.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

SingleInstance::SingleInstance(const QString &name)
    : m_name(name), m_path(runtimeLockPath(name)), m_lock(makeLock(m_path))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire()
{
    if (m_lock->isLocked() || m_lock->tryLock(0))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError)
        return false;
    // The runtime folder cannot hold the lock: try the temporary folder. When no lock can be
    // made at all, nothing shows another copy running, so the program is let start.
    const QString fallback = fallbackLockPath(m_name);
    if (fallback != m_path) {
        m_path = fallback;
        m_lock = makeLock(m_path);
        if (m_lock->tryLock(0))
            return true;
        if (m_lock->error() == QLockFile::LockFailedError)
            return false;
    }
    return true;
}
