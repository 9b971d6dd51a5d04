#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

// Slows down guessing: after a few failed logins of one key (a user name or an address) each
// further failure locks the key out for twice as long as the last, up to a ceiling; a
// success or a quiet spell clears it.
class LoginThrottle
{
public:
    struct Policy
    {
        int freeFailures = 3;
        qint64 firstLockMs = 1000;
        qint64 longestLockMs = 15 * 60 * 1000;
        qint64 forgetAfterMs = 60 * 60 * 1000;
    };

    LoginThrottle();
    explicit LoginThrottle(const Policy &policy);

    // Milliseconds the key is still locked out; 0 when it may try.
    qint64 remainingMs(const QString &key) const;
    // Counts a failure; true when it starts the lock-out of a burst (to log it once).
    bool failed(const QString &key);
    void succeeded(const QString &key) { m_entries.remove(key); }

private:
    struct Entry
    {
        int failures = 0;
        qint64 lockedUntil = 0;
        qint64 lastFailure = 0;
    };

    Policy m_policy;
    QElapsedTimer m_clock;
    QHash<QString, Entry> m_entries;
};
