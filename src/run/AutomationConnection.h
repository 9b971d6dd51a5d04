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

    // The largest reply taken; a longer one ends the call and the application.
    static constexpr qsizetype ReplyLimit = 64 * 1024 * 1024;
    // The bound on the waits that need no work from the application: its first answer, every
    // answer but those to the syntax run, saving, exporting and printing, the answer to Quit
    // and its end after that. A minute, or QORV_AUTOMATION_TIMEOUT_MS.
    static int waitBoundMs();

    // Calls a method; waits at most timeoutMs for the answer (-1: the bound, or as long as it
    // takes for the syntax run, saving, exporting and printing, as a statistics run may take
    // hours). The first call of a session always has the bound: a started program that never
    // answers is no automation server. Past the bound the application is ended.
    CallResult call(int object, const QString &method, const QJsonArray &args, int timeoutMs = -1);
    // Asks the application to end (Quit on object 0) and reaps it; its answer and its end
    // each have the bound, past which it is ended. An application that ended cleanly while
    // answering counts as quit.
    CallResult quit();
    // Why the session failed when the application misbehaved: it ended (exit status or
    // signal), closed its output, sent a bad or too large reply, or did not answer or end
    // in time. Empty while the session is sound.
    QString failureCause() const { return m_failureCause; }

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
    CallResult endedError();
    // Records the first cause (later failures follow from it) and returns a failure.
    CallResult failWith(quint32 code, const QString &cause);
    // Ends the child now and records why.
    CallResult endWith(quint32 code, const QString &cause);

    std::unique_ptr<ChildProcess> m_child;
    int m_nextId = 1;
    QString m_failureCause;
};
