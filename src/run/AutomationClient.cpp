#include "AutomationClient.h"

#include "SettingsStore.h"
#include "StringTable.h"
#include "TerminationSignals.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qsizetype DiagnosticsLimit = 64 * 1024;

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 4) + QStringLiteral(" s");
}

// The first bytes of a bad reply, as text that fits on one log line.
QString preview(const QByteArray &bytes)
{
    QByteArray shown = bytes.left(80);
    for (char &c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return QString::fromUtf8(shown) + (bytes.size() > 80 ? QStringLiteral("...") : QString());
}

} // namespace

CallResult CallResult::success(const QJsonValue &value)
{
    CallResult r;
    r.value = value;
    return r;
}

CallResult CallResult::failure(quint32 code, const QString &text)
{
    CallResult r;
    r.ok = false;
    r.code = code;
    r.text = text;
    return r;
}

std::unique_ptr<AutomationConnection> AutomationConnection::start(const QStringList &command,
                                                                  CallResult *error)
{
    auto fail = [error](quint32 code, const QString &text) {
        if (error)
            *error = CallResult::failure(code, text);
        return nullptr;
    };
    if (command.isEmpty() || command.first().isEmpty())
        return fail(AutomationCodes::ServerExecFailure, QStringLiteral("empty server command"));

    // Everything the child needs is prepared before fork: only async-signal-safe calls after.
    QList<QByteArray> argStore;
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
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inPair) != 0 ||
        ::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
        ::pipe2(execPipe, O_CLOEXEC) != 0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        closeAll();
        return fail(AutomationCodes::ServerExecFailure, reason);
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        closeAll();
        return fail(AutomationCodes::ServerExecFailure, reason);
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(inPair[1], STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        const int e = errno;
        [[maybe_unused]] ssize_t n = ::write(execPipe[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(inPair[1]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(execPipe[1]);

    std::unique_ptr<AutomationConnection> conn(new AutomationConnection);
    conn->m_pid = pid;
#ifdef SYS_pidfd_open
    // A descriptor that becomes readable when the child ends: waiting for its end is then
    // exact instead of a sleep-and-retry loop.
    conn->m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (conn->m_pidfd >= 0)
        ::fcntl(conn->m_pidfd, F_SETFD, FD_CLOEXEC);
#endif
    TerminationSignals::addChild(pid);
    conn->m_in = inPair[0];
    conn->m_out = outPipe[0];
    conn->m_err = errPipe[0];

    // The exec pipe closes on a successful exec, or carries errno when exec failed.
    int execErrno = 0;
    ssize_t n;
    do {
        n = ::read(execPipe[0], &execErrno, sizeof execErrno);
    } while (n < 0 && errno == EINTR);
    ::close(execPipe[0]);
    if (n == sizeof execErrno) {
        conn->close(0);
        return fail(AutomationCodes::ServerExecFailure,
                    QStringLiteral("cannot start %1: %2")
                        .arg(command.first(), QString::fromLocal8Bit(strerror(execErrno))));
    }
    return conn;
}

AutomationConnection::~AutomationConnection()
{
    close();
}

bool AutomationConnection::isOpen() const
{
    return !m_reaped && !m_outClosed && m_pid > 0;
}

int AutomationConnection::waitBoundMs()
{
    bool ok = false;
    const int configured = qEnvironmentVariableIntValue("QORV_AUTOMATION_TIMEOUT_MS", &ok);
    return ok && configured > 0 ? configured : 60000;
}

void AutomationConnection::markEnded(int waitStatus)
{
    m_reaped = true;
    TerminationSignals::removeChild(m_pid);
    if (WIFEXITED(waitStatus)) {
        m_exitStatus = WEXITSTATUS(waitStatus);
    } else {
        m_exitStatus = -1;
        m_crashed = true;
        if (WIFSIGNALED(waitStatus))
            m_termSignal = WTERMSIG(waitStatus);
    }
}

void AutomationConnection::noteCause(const QString &cause)
{
    // The first cause explains the rest: later calls fail because of it.
    if (m_failureCause.isEmpty())
        m_failureCause = cause;
}

void AutomationConnection::endWithCause(const QString &cause)
{
    noteCause(cause);
    close(0);
}

void AutomationConnection::waitForEnd(int timeoutMs)
{
    if (m_pidfd >= 0) {
        pollfd p{m_pidfd, POLLIN, 0};
        ::poll(&p, 1, timeoutMs);
    } else {
        ::usleep(1000);
    }
}

bool AutomationConnection::reapNoHang()
{
    if (m_reaped || m_pid <= 0)
        return true;
    int status = 0;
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

void AutomationConnection::readStderr()
{
    if (m_err < 0)
        return;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(m_err, buf, sizeof buf);
        if (n > 0) {
            m_diagnostics.append(buf, n);
            if (m_diagnostics.size() > DiagnosticsLimit)
                m_diagnostics.remove(0, m_diagnostics.size() - DiagnosticsLimit);
            if (m_forward) {
                // Passed on up to a limit, so a chatty application cannot flood a
                // scheduler's mail; the rest is counted and noted at the end.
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
        if (n == 0 || errno != EAGAIN)
            closeFd(m_err);
        return;
    }
}

// Waits up to timeoutMs for the child: writes what is pending, reads its output into the
// buffer and its standard error into the diagnostics. False when nothing more can happen
// (output closed).
bool AutomationConnection::pump(int timeoutMs, const QByteArray *pendingWrite, qsizetype *written)
{
    pollfd fds[4];
    int count = 0;
    int outIndex = -1;
    int errIndex = -1;
    int inIndex = -1;
    // A termination signal ends the program from here: these waits can last for hours.
    if (const int wake = TerminationSignals::wakeDescriptor(); wake >= 0)
        fds[count++] = {wake, POLLIN, 0};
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
    if (count == 0 || (count == 1 && TerminationSignals::wakeDescriptor() >= 0))
        return false;
    const int r = ::poll(fds, nfds_t(count), timeoutMs);
    if (TerminationSignals::pending())
        TerminationSignals::finish();
    if (r < 0)
        return errno == EINTR;
    if (r == 0)
        return true;
    if (errIndex >= 0 && fds[errIndex].revents)
        readStderr();
    if (inIndex >= 0 && fds[inIndex].revents) {
        if (fds[inIndex].revents & (POLLERR | POLLHUP)) {
            closeFd(m_in);
        } else {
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

CallResult AutomationConnection::endedError()
{
    QString cause;
    if (!m_reaped)
        cause = QStringLiteral("The application closed its output.");
    else if (m_termSignal > 0)
        cause = QStringLiteral("The application was ended by signal %1 (%2).")
                    .arg(m_termSignal)
                    .arg(QString::fromLocal8Bit(::strsignal(m_termSignal)));
    else if (m_crashed)
        cause = QStringLiteral("The application ended abnormally.");
    else
        cause = QStringLiteral("The application ended with exit status %1.").arg(m_exitStatus);
    noteCause(cause);
    return CallResult::failure(AutomationCodes::ServerUnavailable, cause);
}

CallResult AutomationConnection::call(int object, const QString &method, const QJsonArray &args,
                                      int timeoutMs)
{
    if (m_pid <= 0 || m_reaped || m_outClosed || m_in < 0)
        return CallResult::failure(AutomationCodes::Disconnected,
                                   QStringLiteral("the application is no longer running"));
    const int id = m_nextId++;
    if (id == 1 && timeoutMs < 0)
        timeoutMs = waitBoundMs();
    QElapsedTimer timer;
    timer.start();
    QJsonObject request{{QStringLiteral("id"), id},
                        {QStringLiteral("object"), object},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("args"), args}};
    QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact);
    line.append('\n');
    qsizetype written = 0;

    for (;;) {
        // A complete line may already be waiting from an earlier read.
        // The search goes on where the last one ended, so a long reply arriving in many
        // reads costs time in proportion to its size.
        qsizetype nl;
        while ((nl = m_outBuffer.indexOf('\n', m_scanned)) >= 0) {
            const QByteArray replyLine = m_outBuffer.left(nl);
            m_outBuffer.remove(0, nl + 1);
            m_scanned = 0;
            if (replyLine.trimmed().isEmpty())
                continue;
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(replyLine, &parseError);
            if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
                if (written < line.size())
                    continue; // not ours: we have not finished asking
                const QString cause =
                    QStringLiteral("The application sent a reply that is not valid: ") +
                    preview(replyLine);
                noteCause(cause);
                return CallResult::failure(AutomationCodes::InvalidReply, cause);
            }
            const QJsonObject reply = doc.object();
            if (reply.value(QStringLiteral("id")).toInt(-1) != id)
                continue; // a late answer to an earlier, abandoned call
            if (reply.contains(QStringLiteral("error"))) {
                const QJsonObject err = reply.value(QStringLiteral("error")).toObject();
                const double code = err.value(QStringLiteral("code")).toDouble();
                return CallResult::failure(code >= 0 && code <= 4294967295.0
                                               ? quint32(qint64(code))
                                               : AutomationCodes::InvalidReply,
                                           err.value(QStringLiteral("text")).toString());
            }
            return CallResult::success(reply.value(QStringLiteral("result")));
        }
        m_scanned = m_outBuffer.size();
        if (m_outBuffer.size() > ReplyLimit) {
            const QString cause = QStringLiteral("The application's reply is larger than %1 MB.")
                                      .arg(ReplyLimit / (1024 * 1024));
            m_outBuffer.clear();
            m_scanned = 0;
            endWithCause(cause);
            return CallResult::failure(AutomationCodes::ReplyTooLarge, cause);
        }
        if (m_outClosed || m_out < 0) {
            // Give the child a moment to be reaped, so the error says how it ended.
            for (int i = 0; i < 50 && !reapNoHang(); ++i)
                waitForEnd(10);
            return endedError();
        }
        int wait = 100;
        if (timeoutMs >= 0) {
            const qint64 left = timeoutMs - timer.elapsed();
            if (left <= 0) {
                const QString cause =
                    QStringLiteral("The application did not answer within %1; it was ended.")
                        .arg(seconds(timeoutMs));
                endWithCause(cause);
                return CallResult::failure(AutomationCodes::Timeout, cause);
            }
            wait = int(qMin<qint64>(wait, left));
        }
        if (!pump(wait, &line, &written))
            continue; // output closed: the loop reports it
        if (written < line.size() && m_in < 0) {
            for (int i = 0; i < 50 && !reapNoHang(); ++i)
                waitForEnd(10);
            return endedError();
        }
        if (reapNoHang()) {
            // Drain what it wrote before it ended; a reply may still be in the pipe.
            while (m_out >= 0 && pump(0, nullptr, nullptr) && m_out >= 0) {
                pollfd p{m_out, POLLIN, 0};
                if (::poll(&p, 1, 0) <= 0)
                    break;
            }
            if (m_outBuffer.contains('\n'))
                continue;
            return endedError();
        }
    }
}

bool AutomationConnection::waitForExit(int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!reapNoHang()) {
        if (TerminationSignals::pending())
            TerminationSignals::finish();
        if (timer.elapsed() >= waitMs)
            return false;
        if (m_out >= 0 || m_err >= 0)
            pump(20, nullptr, nullptr);
        else
            waitForEnd(10);
    }
    return true;
}

CallResult AutomationConnection::quit()
{
    const int bound = waitBoundMs();
    const QString before = m_failureCause;
    CallResult r = call(0, QStringLiteral("Quit"), {}, bound);
    if (!r.ok) {
        // An application that ended cleanly while answering has done what Quit asks.
        if (r.code != AutomationCodes::Timeout && waitForExit(2000) && !m_crashed &&
            m_exitStatus == 0) {
            m_failureCause = before;
            r = CallResult::success();
        }
    } else if (!waitForExit(bound)) {
        const QString cause =
            QStringLiteral("The application did not end within %1 after Quit; it was ended.")
                .arg(seconds(bound));
        endWithCause(cause);
        r = CallResult::failure(AutomationCodes::Timeout, cause);
    }
    close(0);
    return r;
}

void AutomationConnection::reportDroppedDiagnostics()
{
    if (m_dropped <= 0)
        return;
    const QByteArray note =
        (StringTable::title() + QStringLiteral(": %1 bytes of the application's "
                                               "standard error were not "
                                               "shown.\n")
                                    .arg(m_dropped))
            .toUtf8();
    [[maybe_unused]] auto w = ::write(STDERR_FILENO, note.constData(), size_t(note.size()));
    m_dropped = 0;
}

void AutomationConnection::close(int waitMs)
{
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
            m_reaped = true;
            TerminationSignals::removeChild(m_pid);
        }
    }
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
    reportDroppedDiagnostics();
}

CallResult AutoObject::call(const QString &method, const QJsonArray &args) const
{
    if (!isValid())
        return CallResult::failure(AutomationCodes::NoObject,
                                   QStringLiteral("object not set: ") + method);
    return m_conn->call(m_handle, method, args);
}

CallResult AutoObject::callForObject(const QString &method, AutoObject *out) const
{
    CallResult r = call(method);
    if (!r.ok)
        return r;
    if (!r.value.isDouble() || r.value.toDouble() < 0)
        return CallResult::failure(AutomationCodes::InvalidReply,
                                   method + QStringLiteral(" did not return an object"));
    if (out) {
        out->m_conn = m_conn;
        out->m_handle = r.value.toInt();
    }
    return r;
}

CallResult AutoConnection::LogOn(const QString &user, const QString &password, qint16 flag,
                                 bool *success)
{
    CallResult r = call(QStringLiteral("LogOn"), {user, password, int(flag)});
    if (success)
        *success = r.ok && r.value.toBool();
    return r;
}

CallResult AutoServerManager::SetConnectionString(const QString &connectionString)
{
    return call(QStringLiteral("SetConnectionString"), {connectionString});
}

CallResult AutoServerManager::GetConnection(AutoConnection *out)
{
    return callForObject(QStringLiteral("GetConnection"), out);
}

CallResult AutoWindow::SetVisible(bool visible)
{
    return call(QStringLiteral("SetVisible"), {visible});
}

CallResult AutoOptions::SetOutputType(int outputType)
{
    return call(QStringLiteral("SetOutputType"), {outputType});
}

CallResult AutoOptions::SetChartFormat(const QString &formatName)
{
    return call(QStringLiteral("SetChartFormat"), {formatName});
}

CallResult AutoDocument::SetVisible(bool visible)
{
    return call(QStringLiteral("SetVisible"), {visible});
}

CallResult AutoDocument::PrintPrepare(int flag)
{
    return call(QStringLiteral("PrintPrepare"), {flag});
}

CallResult AutoDocument::Print()
{
    return call(QStringLiteral("Print"));
}

CallResult AutoDocument::SaveAs(const QString &path)
{
    return call(QStringLiteral("SaveAs"), {path});
}

CallResult AutoDocument::Export(int lead, const QString &basePath, int fileType, bool charts)
{
    return call(QStringLiteral("Export"), {lead, basePath, fileType, charts});
}

CallResult AutoDocument::ExportCharts(int lead, const QString &basePath, const QString &format)
{
    return call(QStringLiteral("ExportCharts"), {lead, basePath, format});
}

CallResult AutoDocument::Close()
{
    return call(QStringLiteral("Close"));
}

static CallResult textResult(CallResult r, QString *out)
{
    if (out)
        *out = r.ok ? r.value.toString() : QString();
    return r;
}

CallResult AutoDocument::CredentialText(const QString &in, QString *out)
{
    return textResult(call(QStringLiteral("CredentialText"), {in}), out);
}

CallResult AutoDocument::AuthenticationString(const QString &guid, const QString &password,
                                              QString *out)
{
    return textResult(call(QStringLiteral("AuthenticationString"), {guid, password}), out);
}

CallResult AutoDocument::Publish(int selector, int tableMode, int allLayers, const QString &guid,
                                 const QString &user, const QString &auth, int last,
                                 QString *result)
{
    return textResult(
        call(QStringLiteral("Publish"), {selector, tableMode, allLayers, guid, user, auth, last}),
        result);
}

AutoApplication::AutoApplication(std::unique_ptr<AutomationConnection> conn)
    : AutoObject(conn.get(), 0), m_owned(std::move(conn))
{
}

AutoApplication::~AutoApplication() = default;

CallResult AutoApplication::lookUpServer(const QString &progId, QString *commandLine)
{
    const QString id = progId.trimmed();
    if (id.isEmpty())
        return CallResult::failure(AutomationCodes::InvalidClassString,
                                   QStringLiteral("empty ProgID"));
    SettingsStore &store = SettingsStore::instance();
    using Hive = SettingsStore::Hive;
    // Looked up without creating keys: an activation attempt leaves the registry as it was.
    if (!store.keyExists(Hive::ClassesRoot, id + QStringLiteral("\\CLSID")))
        return CallResult::failure(AutomationCodes::InvalidClassString,
                                   QStringLiteral("ProgID not registered: ") + id);
    const QString clsid = store.readClassDefault(id + QStringLiteral("\\CLSID")).trimmed();
    if (clsid.isEmpty())
        return CallResult::failure(AutomationCodes::InvalidClassString,
                                   QStringLiteral("no class identifier for ") + id);
    const QString serverKey = QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\LocalServer32");
    QString command;
    if (store.keyExists(Hive::ClassesRoot, serverKey))
        command = store.readClassDefault(serverKey).trimmed();
    if (command.isEmpty())
        return CallResult::failure(AutomationCodes::ClassNotRegistered,
                                   QStringLiteral("class not registered: ") + clsid);
    if (commandLine)
        *commandLine = command;
    return CallResult::success();
}

CallResult AutoApplication::create(const QString &progId, std::unique_ptr<AutoApplication> *out)
{
    QString commandLine;
    CallResult r = lookUpServer(progId, &commandLine);
    if (!r.ok)
        return r;
    return createFromCommandLine(commandLine, out);
}

CallResult AutoApplication::createFromCommandLine(const QString &commandLine,
                                                  std::unique_ptr<AutoApplication> *out)
{
    QStringList command = QProcess::splitCommand(commandLine);
    if (command.isEmpty())
        return CallResult::failure(AutomationCodes::ClassNotRegistered,
                                   QStringLiteral("empty server command line"));
    command.append(QStringLiteral("-Automation"));
    CallResult error;
    std::unique_ptr<AutomationConnection> conn = AutomationConnection::start(command, &error);
    if (!conn)
        return error;
    if (out)
        out->reset(new AutoApplication(std::move(conn)));
    return CallResult::success();
}

CallResult AutoApplication::GetServerManager(AutoServerManager *out)
{
    return callForObject(QStringLiteral("GetServerManager"), out);
}

CallResult AutoApplication::GetDataEditorWindow(AutoWindow *out)
{
    return callForObject(QStringLiteral("GetDataEditorWindow"), out);
}

CallResult AutoApplication::GetOptions(AutoOptions *out)
{
    return callForObject(QStringLiteral("GetOptions"), out);
}

CallResult AutoApplication::RunSyntax(const QString &path, bool batch, bool stopOnError, int zero,
                                      bool last)
{
    return call(QStringLiteral("RunSyntax"), {path, batch, stopOnError, zero, last});
}

CallResult AutoApplication::GetViewerDocument(AutoDocument *out)
{
    return callForObject(QStringLiteral("GetViewerDocument"), out);
}

CallResult AutoApplication::GetDraftDocument(AutoDocument *out)
{
    return callForObject(QStringLiteral("GetDraftDocument"), out);
}

CallResult AutoApplication::Quit()
{
    if (!m_owned)
        return CallResult::failure(AutomationCodes::NoObject, QStringLiteral("no application"));
    return m_owned->quit();
}
