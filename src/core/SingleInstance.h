#pragma once

#include <memory>
#include <QLockFile>
#include <QString>

// A lock that tells whether another copy of the program is running for this user on this
// machine. Stale locks left by a dead process are taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name = QStringLiteral("qorvprod"));
    ~SingleInstance();
    // True when this process now holds the lock, or when no lock can be made at all (see
    // problem()): then nothing shows another copy running.
    bool tryAcquire();
    // As tryAcquire(), trying again until the holder has ended or timeoutMs has passed (no
    // limit when negative). False at the limit, or at once when wakeDescriptor (-1: none)
    // becomes readable, as on a termination signal.
    bool waitAcquire(qint64 timeoutMs, int wakeDescriptor);
    QString lockPath() const { return m_path; }
    // Why the lock folder could not be used, or empty.
    QString problem() const { return m_problem; }
    // The folder that holds the locks of this user: the same for every environment the
    // user's programs start in (a desktop session, cron, a batch system's job), as it is
    // derived from the user id alone.
    static QString lockFolder();

private:
    QString m_name;
    QString m_path;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
};
