#pragma once

#include <memory>
#include <QLockFile>
#include <QString>

// A per-user lock that tells whether another copy of the program is running.
// Stale locks left by a dead process are taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name = QStringLiteral("qorvprod"));
    ~SingleInstance();
    // True when this process now holds the lock.
    bool tryAcquire();
    QString lockPath() const { return m_path; }

private:
    QString m_name;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
