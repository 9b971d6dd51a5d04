#include "SingleInstance.h"

#include "Platform.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <poll.h>
#include <unistd.h>

namespace {
// How often a waiting copy looks whether the holder has ended.
constexpr int PollIntervalMs = 200;
} // namespace

SingleInstance::SingleInstance(const QString &name)
    : m_name(name), m_path(lockFolder() + QLatin1Char('/') + name + QStringLiteral(".lock"))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFolder()
{
    // The system's temporary folder, not TMPDIR or XDG_RUNTIME_DIR, which differ between the
    // places one user starts the program from. Tests name another root so that they can run
    // side by side.
    QString root = qEnvironmentVariable("QORV_INSTANCE_ROOT");
    if (root.isEmpty())
        root = QStringLiteral("/tmp");
    return root + QStringLiteral("/qorvprod-instance-") + QString::number(::geteuid());
}

bool SingleInstance::tryAcquire()
{
    if (!m_lock) {
        // Made without following links and refused when another user owns it: a folder
        // planted by someone else could otherwise hold a lock that is not ours.
        m_problem = Platform::makeUserFolder(lockFolder());
        if (!m_problem.isEmpty())
            return true;
        m_lock = std::make_unique<QLockFile>(m_path);
        // Never take over a lock by its age: only a holder that no longer runs counts as stale.
        m_lock->setStaleLockTime(0);
    }
    if (m_lock->isLocked() || m_lock->tryLock(0))
        return true;
    // When no lock can be made at all, nothing shows another copy running, so the program is
    // let start.
    if (m_lock->error() != QLockFile::LockFailedError) {
        m_problem = QStringLiteral("the lock file cannot be written");
        return true;
    }
    return false;
}

bool SingleInstance::waitAcquire(qint64 timeoutMs, int wakeDescriptor)
{
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    while (!tryAcquire()) {
        if (deadline.hasExpired())
            return false;
        const qint64 left = deadline.remainingTime();
        const int pause = left < 0 ? PollIntervalMs : int(std::min<qint64>(left, PollIntervalMs));
        pollfd wake = {wakeDescriptor, POLLIN, 0};
        if (::poll(&wake, wakeDescriptor >= 0 ? 1 : 0, pause) > 0)
            return false;
    }
    return true;
}
