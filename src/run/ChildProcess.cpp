/*
 * Starts a program by fork and exec with its standard input on a socket and its output and
 * standard error on pipes, then serves the caller's waits on it. pump is the single poll step: it
 * sends pending input, appends output to a buffer that takeLine cuts into lines, and hands
 * standard error to readStderr, which keeps the last 64 KiB and forwards a limited amount. Ending
 * goes through reapNoHang and markEnded; close closes input, waits, kills if needed, then drains
 * what standard error still holds. A closed descriptor is always -1, and the pid stays registered
 * with TerminationSignals from start until it is reaped.
 */
#include "ChildProcess.h"

#include "StringTable.h"
#include "TerminationSignals.h"

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Diagnostics keep only the newest bytes: with 70000 gathered, the first 4464 (70000 - 65536) are
// removed.
constexpr qsizetype DiagnosticsLimit = 64 * 1024;

// Setting -1 makes a second close harmless, and the rest of the code treats -1 as "closed".
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const QStringList &command, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return nullptr;
    };
    // An empty command or program name fails before any descriptor is created.
    if (command.isEmpty() || command.first().isEmpty())
        return fail(QStringLiteral("empty server command"));

    // Everything the child needs is prepared before fork: only async-signal-safe calls after.
    QList<QByteArray> argStore;
    // argStore owns the bytes that argv points into, so it must live until execvp; it lives until
    // start returns.
    for (const QString &a : command)
        argStore.append(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int inPair[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int execPipe[2] = {-1, -1};
    auto closeAll = [&] {
        for (int *fd : {&inPair[0], &inPair[1], &outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1],
                        &execPipe[0], &execPipe[1]})
            closeFd(*fd);
    };
    // Every descriptor is close-on-exec: the copies dup2 makes on 0, 1 and 2 are not, so the child
    // keeps only its standard streams, and the exec pipe's write end closing at exec signals
    // success.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inPair) != 0 ||
        ::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
        ::pipe2(execPipe, O_CLOEXEC) != 0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        closeAll();
        return fail(reason);
    }
    // Taken before fork so the child can detect a parent that died before PR_SET_PDEATHSIG took
    // effect.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        closeAll();
        return fail(reason);
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A different parent means ours is already gone, so the death signal would never come.
        if (::getppid() != parent)
            ::_exit(127);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(inPair[1], STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        // errno is saved at once; the parent reads exactly these sizeof(int) bytes as the exec
        // failure.
        const int e = errno;
        [[maybe_unused]] ssize_t n = ::write(execPipe[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(inPair[1]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(execPipe[1]);

    std::unique_ptr<ChildProcess> child(new ChildProcess);
    child->m_pid = pid;
#ifdef SYS_pidfd_open
    // A descriptor that becomes readable when the child ends: waiting for its end is then
    // exact instead of a sleep-and-retry loop.
    child->m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    // Without a pidfd, waitForEnd falls back to a 1 ms sleep.
    if (child->m_pidfd >= 0)
        ::fcntl(child->m_pidfd, F_SETFD, FD_CLOEXEC);
#endif
    // Registered before exec is known to succeed; on failure close(0) reaps the child and removes
    // it again.
    TerminationSignals::addChild(pid);
    child->m_in = inPair[0];
    child->m_out = outPipe[0];
    child->m_err = errPipe[0];

    // The exec pipe closes on a successful exec, or carries errno when exec failed.
    int execErrno = 0;
    ssize_t n;
    do {
        // Blocks until exec closes the pipe (read returns 0) or the child writes its errno; EINTR
        // retries.
        n = ::read(execPipe[0], &execErrno, sizeof execErrno);
    } while (n < 0 && errno == EINTR);
    ::close(execPipe[0]);
    // Only a full errno value counts as failure; 0 bytes means exec succeeded.
    if (n == sizeof execErrno) {
        // With 0 ms to wait, a child not yet at _exit(127) is killed and reaped by a blocking
        // waitpid.
        child->close(0);
        return fail(QStringLiteral("cannot start %1: %2")
                        .arg(command.first(), QString::fromLocal8Bit(strerror(execErrno))));
    }
    return child;
}

ChildProcess::~ChildProcess()
{
    close(2000);
}

bool ChildProcess::isOpen() const
{
    return !m_reaped && !m_outClosed && m_pid > 0;
}

void ChildProcess::markEnded(int waitStatus)
{
    m_reaped = true;
    TerminationSignals::removeChild(m_pid);
    // A normal exit keeps its code; any other end is a crash with status -1, and the signal is
    // recorded when there was one.
    if (WIFEXITED(waitStatus)) {
        m_exitStatus = WEXITSTATUS(waitStatus);
    } else {
        m_exitStatus = -1;
        m_crashed = true;
        if (WIFSIGNALED(waitStatus))
            m_termSignal = WTERMSIG(waitStatus);
    }
}

void ChildProcess::waitForEnd(int timeoutMs)
{
    // poll returns when the pidfd turns readable or the time runs out; the fallback sleeps 1 ms
    // whatever timeoutMs is.
    if (m_pidfd >= 0) {
        pollfd p{m_pidfd, POLLIN, 0};
        ::poll(&p, 1, timeoutMs);
    } else {
        ::usleep(1000);
    }
}

bool ChildProcess::reapNoHang()
{
    if (m_reaped || m_pid <= 0)
        return true;
    int status = 0;
    // With WNOHANG, 0 means the child still runs.
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        markEnded(status);
        return true;
    }
    if (r < 0 && errno == ECHILD) {
        // Someone else reaped it (SIGCHLD ignored): it has ended all the same.
        m_reaped = true;
        TerminationSignals::removeChild(m_pid);
        return true;
    }
    return false;
}

void ChildProcess::readStderr()
{
    if (m_err < 0)
        return;
    char buf[8192];
    for (;;) {
        // One chunk per call, so pump returns to poll instead of looping here.
        const ssize_t n = ::read(m_err, buf, sizeof buf);
        if (n > 0) {
            m_diagnostics.append(buf, n);
            if (m_diagnostics.size() > DiagnosticsLimit)
                m_diagnostics.remove(0, m_diagnostics.size() - DiagnosticsLimit);
            if (m_forward) {
                // The forward budget: with 60000 already passed on and n = 8192, 5536 bytes are
                // written and 2656 counted as dropped.
                const qint64 pass = qBound(qint64(0), DiagnosticsPassLimit - m_passedOn, qint64(n));
                if (pass > 0) [[maybe_unused]]
                    auto w = ::write(STDERR_FILENO, buf, size_t(pass));
                m_passedOn += pass;
                m_dropped += n - pass;
            }
            return;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or a real error closes standard error for good.
        if (n == 0 || errno != EAGAIN)
            closeFd(m_err);
        return;
    }
}

// Waits up to timeoutMs for the child: writes what is pending, reads its output into the
// buffer and its standard error into the diagnostics. False when nothing more can happen
// (output closed).
bool ChildProcess::pump(int timeoutMs, const QByteArray *pendingWrite, qsizetype *written)
{
    // At most four: output, standard error, input, and the termination wake descriptor.
    pollfd fds[4];
    int count = 0;
    int outIndex = -1;
    int errIndex = -1;
    int inIndex = -1;
    // A termination signal ends the program from here: these waits can last for hours.
    const int wake = TerminationSignals::wakeDescriptor();
    if (m_out >= 0) {
        outIndex = count;
        fds[count++] = {m_out, POLLIN, 0};
    }
    if (m_err >= 0) {
        errIndex = count;
        fds[count++] = {m_err, POLLIN, 0};
    }
    if (pendingWrite && *written < pendingWrite->size() && m_in >= 0) {
        inIndex = count;
        fds[count++] = {m_in, POLLOUT, 0};
    }
    // Checked before the wake descriptor is added: with no child stream left, nothing more can
    // happen.
    if (count == 0)
        return false;
    if (wake >= 0)
        fds[count++] = {wake, POLLIN, 0};
    const int r = ::poll(fds, nfds_t(count), timeoutMs);
    // A termination signal is the caller's to answer: the wait only ends.
    if (TerminationSignals::pending())
        return true;
    // An interrupted poll is retried by the caller; any other poll error ends pumping.
    if (r < 0)
        return errno == EINTR;
    if (r == 0)
        return true;
    if (errIndex >= 0 && fds[errIndex].revents)
        readStderr();
    if (inIndex >= 0 && fds[inIndex].revents) {
        // POLLERR or POLLHUP on the socket means the child closed its side; *written stays where
        // it was.
        if (fds[inIndex].revents & (POLLERR | POLLHUP)) {
            closeFd(m_in);
        } else {
            // MSG_NOSIGNAL stops SIGPIPE, and MSG_DONTWAIT lets a partial send return instead of
            // blocking; *written advances by what was sent.
            const ssize_t n =
                ::send(m_in, pendingWrite->constData() + *written,
                       size_t(pendingWrite->size() - *written), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                *written += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                closeFd(m_in);
        }
    }
    if (outIndex >= 0 && fds[outIndex].revents) {
        char buf[65536];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n > 0) {
            m_outBuffer.append(buf, n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            closeFd(m_out);
            m_outClosed = true;
            return false;
        }
    }
    return true;
}

// Example: "ab" leaves m_scanned 2; after "c\nd" arrives the search starts at 2, finds index 3,
// yields "abc" and leaves "d" with m_scanned 0.
bool ChildProcess::takeLine(QByteArray *line)
{
    // The search goes on where the last one ended, so a long line arriving in many reads
    // costs time in proportion to its size.
    const qsizetype nl = m_outBuffer.indexOf('\n', m_scanned);
    if (nl < 0) {
        m_scanned = m_outBuffer.size();
        return false;
    }
    *line = m_outBuffer.left(nl);
    m_outBuffer.remove(0, nl + 1);
    m_scanned = 0;
    return true;
}

void ChildProcess::discardOutput()
{
    m_outBuffer.clear();
    m_scanned = 0;
}

void ChildProcess::drainOutput()
{
    // Stops when pump reports output closed or no more output is ready at once.
    while (m_out >= 0 && pump(0, nullptr, nullptr) && m_out >= 0) {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            break;
    }
}

void ChildProcess::awaitReaping()
{
    // At most 50 rounds of waitForEnd(10).
    for (int i = 0; i < 50 && !reapNoHang(); ++i)
        waitForEnd(10);
}

bool ChildProcess::waitForExit(int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!reapNoHang()) {
        // The program is ending: no more waiting for the application to go by itself.
        if (TerminationSignals::pending() || timer.elapsed() >= waitMs)
            return false;
        // Pumping while waiting keeps reading both pipes, so a child blocked on a full pipe can
        // finish writing and end.
        if (m_out >= 0 || m_err >= 0)
            pump(20, nullptr, nullptr);
        else
            waitForEnd(10);
    }
    return true;
}

void ChildProcess::close(int waitMs)
{
    // Closing input first lets a child reading it see end of file and end by itself.
    closeFd(m_in);
    if (m_pid > 0 && !m_reaped) {
        if (!waitForExit(waitMs)) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            pid_t r;
            do {
                r = ::waitpid(m_pid, &status, 0);
            } while (r < 0 && errno == EINTR);
            if (r == m_pid)
                markEnded(status);
            // Marked reaped even when waitpid failed, so a later close does not wait again.
            m_reaped = true;
            TerminationSignals::removeChild(m_pid);
        }
    }
    // Standard error written just before the end may still sit in the pipe; it is read into
    // diagnostics before the descriptor closes.
    while (m_err >= 0) {
        pollfd p{m_err, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            break;
        readStderr();
    }
    closeFd(m_out);
    closeFd(m_err);
    closeFd(m_pidfd);
    m_outClosed = true;
    noteDroppedDiagnostics();
}

void ChildProcess::noteDroppedDiagnostics()
{
    // Reset after the note, so repeated closes note the dropped bytes only once.
    if (m_dropped <= 0)
        return;
    const QByteArray note =
        (StringTable::title() +
         QStringLiteral(": %1 bytes of the application's standard error were not shown.\n")
             .arg(m_dropped))
            .toUtf8();
    [[maybe_unused]] auto w = ::write(STDERR_FILENO, note.constData(), size_t(note.size()));
    m_dropped = 0;
}
