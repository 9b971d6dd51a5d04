#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

// A child process whose standard input, output and error are ours: input is a socket (a write
// to a child that went away fails instead of raising SIGPIPE), output is gathered into lines,
// standard error is drained separately and kept as its diagnostics. The child dies with its
// parent; destroying the object closes its input, then kills and reaps it. While it runs it
// is known to TerminationSignals, and a termination signal that arrives during a wait here
// ends the program in order.
class ChildProcess
{
public:
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts the program (first element) with its arguments; nullptr with the reason when it
    // could not be started.
    static std::unique_ptr<ChildProcess> start(const QStringList &command, QString *error);

    // True while the child has not been seen to end and its output is open.
    bool isOpen() const;
    bool inputOpen() const { return m_in >= 0; }
    bool outputClosed() const { return m_outClosed || m_out < 0; }
    bool reaped() const { return m_reaped; }

    // Waits up to timeoutMs for the child: writes what is pending, reads its output and its
    // standard error. False when nothing more can happen (output closed).
    bool pump(int timeoutMs, const QByteArray *pendingWrite, qsizetype *written);
    // Takes the next complete line of output (without its line feed); false when none waits.
    bool takeLine(QByteArray *line);
    bool hasLine() const { return m_outBuffer.contains('\n'); }
    // Reads whatever output is waiting without blocking (after the child ended).
    void drainOutput();

    // Reaps the child when it has ended; true when it has.
    bool reapNoHang();
    // Gives the child a moment to be reaped, so an error can say how it ended.
    void awaitReaping();
    // Waits up to waitMs for the child to end by itself; true when it ended.
    bool waitForExit(int waitMs);
    // Closes the child's input, waits up to waitMs for it to end, kills it if it has not,
    // and reaps it. Idempotent.
    void close(int waitMs);

    // How the child ended: exit status, or -1 when killed by a signal / still running.
    int exitStatus() const { return m_exitStatus; }
    bool crashed() const { return m_crashed; }
    // The signal that ended the child, or 0.
    int termSignal() const { return m_termSignal; }
    // Output received but not yet taken as lines.
    qsizetype pendingOutput() const { return m_outBuffer.size(); }
    void discardOutput();
    pid_t pid() const { return m_pid; }
    // What the child wrote to its standard error (the last 64 KiB).
    QByteArray diagnostics() const { return m_diagnostics; }
    // Whether the child's standard error is also copied to ours (on by default). Only the
    // first 64 KiB are copied, so a chatty child cannot flood a scheduler's mail; how much
    // was left out is noted on our standard error when the child is closed.
    void setForwardDiagnostics(bool forward) { m_forward = forward; }
    static constexpr qint64 DiagnosticsPassLimit = 64 * 1024;

private:
    ChildProcess() = default;
    void readStderr();
    // Waits until the child ends or the time is up.
    void waitForEnd(int timeoutMs);
    void markEnded(int waitStatus);
    void noteDroppedDiagnostics();

    pid_t m_pid = -1;
    int m_pidfd = -1; // readable once the child has ended (-1 where the system has none)
    int m_in = -1;    // our end of the child's standard input (a socket: no SIGPIPE)
    int m_out = -1;   // the child's standard output
    int m_err = -1;   // the child's standard error
    bool m_reaped = false;
    bool m_outClosed = false;
    bool m_crashed = false;
    int m_exitStatus = -1;
    int m_termSignal = 0;
    bool m_forward = true;
    QByteArray m_outBuffer;
    qsizetype m_scanned = 0; // bytes at the start of m_outBuffer known to hold no line feed
    QByteArray m_diagnostics;
    qint64 m_passedOn = 0; // bytes of standard error copied to ours
    qint64 m_dropped = 0;  // bytes of standard error not copied
};
