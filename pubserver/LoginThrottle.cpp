/*
 * Keeps one entry per key, holding its failure count, last failure and lock end in milliseconds of
 * a monotonic clock started at construction.
 */
#include "LoginThrottle.h"

#include <algorithm>

namespace {
// Past this many keys, the ones that no longer matter are dropped.
constexpr qsizetype PruneAbove = 10000;
} // namespace

LoginThrottle::LoginThrottle() : LoginThrottle(Policy()) {}

LoginThrottle::LoginThrottle(const Policy &policy) : m_policy(policy)
{
    m_clock.start();
}

qint64 LoginThrottle::remainingMs(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return 0;
    return std::max<qint64>(0, it->lockedUntil - m_clock.elapsed());
}

bool LoginThrottle::failed(const QString &key)
{
    const qint64 now = m_clock.elapsed();
    // Pruning runs only past 10000 keys and keeps every key that is locked or failed recently.
    if (m_entries.size() > PruneAbove)
        m_entries.removeIf([&](const auto &e) {
            return now - e.value().lastFailure > m_policy.forgetAfterMs &&
                   e.value().lockedUntil <= now;
        });
    Entry &e = m_entries[key];
    // A key quiet longer than forgetAfterMs and no longer locked starts over from zero failures.
    if (e.failures > 0 && now - e.lastFailure > m_policy.forgetAfterMs && e.lockedUntil <= now)
        e = Entry();
    e.lastFailure = now;
    ++e.failures;
    const int over = e.failures - m_policy.freeFailures;
    if (over <= 0)
        return false;
    // Doubles with each failure past the free ones: with the defaults the 4th failure locks 1 s,
    // the 5th 2 s, and from the 14th the 15-minute ceiling holds, since 1000 << 10 exceeds 900000.
    // Above 30 the ceiling is used directly so the shift cannot overflow.
    const qint64 lock = over > 30
                            ? m_policy.longestLockMs
                            : std::min(m_policy.longestLockMs, m_policy.firstLockMs << (over - 1));
    e.lockedUntil = now + lock;
    // True only for the first lock of a burst.
    return over == 1;
}
