#pragma once

#include "CallResult.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

class ChildProcess;

// One session of the automation protocol with a child process that serves it. Calls block
// until the reply arrives or the child ends.
class AutomationConnection
{
public:
    ~AutomationConnection();
    AutomationConnection(const AutomationConnection &) = delete;
    AutomationConnection &operator=(const AutomationConnection &) = delete;

    // Starts the program (first element) with its arguments. The child dies with its parent.
    static std::unique_ptr<AutomationConnection> start(const QStringList &command,
                                                       CallResult *error);

    CallResult call(int object, const QString &method, const QJsonArray &args);

    // True while the child has not been seen to end and its output is open.
    bool isOpen() const;
    // Closes the child's input, waits up to waitMs for it to end, kills it if it has not,
    // and reaps it. Idempotent.
    void close(int waitMs = 2000);
    // Waits up to waitMs for the child to end by itself (after Quit); true when it ended.
    bool waitForExit(int waitMs);
    // How the child ended: exit status, or -1 when killed by a signal / still running.
    int exitStatus() const;
    bool crashed() const;
    pid_t pid() const;
    // What the child wrote to its standard error (the last 64 KiB).
    QByteArray diagnostics() const;
    // Whether the child's standard error is also copied to ours (on by default).
    void setForwardDiagnostics(bool forward);

private:
    explicit AutomationConnection(std::unique_ptr<ChildProcess> child);
    CallResult endedError() const;

    std::unique_ptr<ChildProcess> m_child;
    int m_nextId = 1;
};
