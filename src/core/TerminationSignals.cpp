/*
 * Turns SIGTERM, SIGINT and SIGHUP into a stored signal number and a byte written to a
 * non-blocking pipe (the self-pipe pattern). The handler does nothing more. The read end of the
 * pipe is watched by a QSocketNotifier in the event loop and handed to poll-based waits through
 * wakeDescriptor. File-scope globals carry the signal, the pipe, the run flag and the started
 * child processes between the handler, install and endInOrder.
 */
#include "TerminationSignals.h"

#include "MessageReporter.h"
#include "Platform.h"
#include "StringTable.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
volatile std::sig_atomic_t g_signal = 0;
// Both ends stay -1 until pipe2 succeeds, and install() takes a valid read end as the sign that it
// already ran.
int g_pipe[2] = {-1, -1};
bool g_runInProgress = false;
// Never destroyed: applications kept open until the program ends are ended by destructors
// that run during exit, after ordinary statics are gone.
std::vector<pid_t> &children()
{
    static auto *list = new std::vector<pid_t>;
    return *list;
}

// How long an application may take to end after SIGTERM before it is killed.
constexpr int ChildGraceMs = 2000;

extern "C" void onSignal(int signal)
{
    // Only the first signal is kept; later ones just write another byte.
    if (g_signal == 0)
        g_signal = signal;
    // write() may change errno, which the interrupted code could be reading, so errno is saved and
    // restored.
    const int saved = errno;
    const char byte = 1;
    // On a full non-blocking pipe, write fails instead of blocking the handler; one byte is
    // already enough to make the read end readable.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

void sleepMs(int ms)
{
    const timespec pause{0, long(ms) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

// SIGTERM first, so the application can end in order; SIGKILL when it takes too long.
void endChild(pid_t pid)
{
    ::kill(pid, SIGTERM);
    // Checks every 10 ms, at most 200 times, before the 2000 ms grace runs out.
    for (int waited = 0; waited < ChildGraceMs; waited += 10) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        // ECHILD means there is no such child left to wait for.
        if (r == pid || (r < 0 && errno == ECHILD))
            return;
        sleepMs(10);
    }
    ::kill(pid, SIGKILL);
    pid_t r;
    // After SIGKILL, a blocking wait, repeated when interrupted, collects the process so that no
    // zombie stays behind.
    do {
        r = ::waitpid(pid, nullptr, 0);
    } while (r < 0 && errno == EINTR);
}
} // namespace

void TerminationSignals::install()
{
    if (g_pipe[0] >= 0)
        return;
    // O_CLOEXEC keeps the pipe out of started applications; O_NONBLOCK serves the handler's write.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets most interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, app);
        QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
            // A run answers the signal itself, through its own return path.
            if (pending() && !g_runInProgress)
                finish();
        });
    }
}

int TerminationSignals::wakeDescriptor()
{
    return g_pipe[0];
}

int TerminationSignals::pending()
{
    return int(g_signal);
}

void TerminationSignals::addChild(pid_t pid)
{
    children().push_back(pid);
}

void TerminationSignals::removeChild(pid_t pid)
{
    std::vector<pid_t> &list = children();
    list.erase(std::remove(list.begin(), list.end(), pid), list.end());
}

void TerminationSignals::setRunInProgress(bool running)
{
    g_runInProgress = running;
}

QString TerminationSignals::message(int signal)
{
    return QStringLiteral("The program was ended by %1.").arg(QLatin1String(signalName(signal)));
}

void TerminationSignals::finish()
{
    ::_exit(endInOrder());
}

int TerminationSignals::endInOrder()
{
    for (const pid_t pid : children())
        endChild(pid);
    children().clear();
    // Runs only after every child has been ended and collected.
    Platform::removePrivateTempFolder();
    const QString text = message(pending());
    if (g_runInProgress || MessageReporter::mode().runMode)
        MessageReporter::appendToLog(MessageReporter::logFilePath(), text);
    const QByteArray line =
        (StringTable::title() + QLatin1String(": ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return 1;
}
