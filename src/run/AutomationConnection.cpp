/*
 * A line-based request and reply channel to a child process. call encodes one request with a fresh
 * id and then loops: it takes any complete reply lines already buffered, and between short pump
 * slices that write the request and read output it checks for termination signals, an oversized
 * reply, closed output, child exit and the time bound. Replies carrying another id are skipped as
 * late answers to abandoned calls. Every failure records the first cause in m_failureCause, and
 * endWith also closes the child. quit sends Quit under the bound, waits for the child to exit and
 * closes it on every path.
 */
#include "AutomationConnection.h"

#include "AutomationProtocol.h"
#include "ChildProcess.h"
#include "TerminationSignals.h"

#include <QElapsedTimer>

#include <cstring>

namespace {

// Four significant digits with trailing zeros dropped: 60000 gives "60 s", 1500 gives "1.5 s".
QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 4) + QStringLiteral(" s");
}

// The first bytes of a bad reply, as text that fits on one log line.
QString preview(QByteArrayView bytes)
{
    // At most 80 bytes are shown; control bytes and DEL become '?', so a reply cannot break the
    // log line, and "..." marks a cut.
    QByteArray shown = bytes.first(qMin<qsizetype>(bytes.size(), 80)).toByteArray();
    for (char &c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return QString::fromUtf8(shown) + (bytes.size() > 80 ? QStringLiteral("...") : QString());
}

// The calls that do the application's real work: a statistics run, saving, exporting or
// printing can take hours. Every other call only answers and gets the bound.
bool mayTakeLong(const QString &method)
{
    static const QStringList unbounded = {
        QStringLiteral("RunSyntax"),    QStringLiteral("SaveAs"),       QStringLiteral("Export"),
        QStringLiteral("ExportCharts"), QStringLiteral("PrintPrepare"), QStringLiteral("Print")};
    // The match is exact and case-sensitive, so any other spelling receives the bound.
    return unbounded.contains(method);
}

} // namespace

int AutomationConnection::waitBoundMs()
{
    bool ok = false;
    // A positive value is used as given, e.g. 5000 gives 5000; an unset, non-numeric, zero or
    // negative value gives 60000.
    const int configured = qEnvironmentVariableIntValue("QORV_AUTOMATION_TIMEOUT_MS", &ok);
    return ok && configured > 0 ? configured : 60000;
}

AutomationConnection::AutomationConnection(std::unique_ptr<ChildProcess> child)
    : m_child(std::move(child))
{
}

AutomationConnection::~AutomationConnection() = default;

std::unique_ptr<AutomationConnection> AutomationConnection::start(const QStringList &command,
                                                                  CallResult *error)
{
    QString reason;
    std::unique_ptr<ChildProcess> child = ChildProcess::start(command, &reason);
    if (!child) {
        if (error)
            *error = CallResult::failure(AutomationCodes::ServerExecFailure, reason);
        return nullptr;
    }
    return std::unique_ptr<AutomationConnection>(new AutomationConnection(std::move(child)));
}

bool AutomationConnection::isOpen() const
{
    return m_child->isOpen();
}

void AutomationConnection::close(int waitMs)
{
    m_child->close(waitMs);
}

bool AutomationConnection::waitForExit(int waitMs)
{
    return m_child->waitForExit(waitMs);
}

int AutomationConnection::exitStatus() const
{
    return m_child->exitStatus();
}

bool AutomationConnection::crashed() const
{
    return m_child->crashed();
}

pid_t AutomationConnection::pid() const
{
    return m_child->pid();
}

QByteArray AutomationConnection::diagnostics() const
{
    return m_child->diagnostics();
}

void AutomationConnection::setForwardDiagnostics(bool forward)
{
    m_child->setForwardDiagnostics(forward);
}

CallResult AutomationConnection::failWith(quint32 code, const QString &cause)
{
    // Only the first cause is kept; later failures still return their own cause to their caller.
    if (m_failureCause.isEmpty())
        m_failureCause = cause;
    return CallResult::failure(code, cause);
}

CallResult AutomationConnection::endWith(quint32 code, const QString &cause)
{
    const CallResult r = failWith(code, cause);
    // The child is closed with a zero wait, so a call ended here leaves nothing running.
    m_child->close(0);
    return r;
}

CallResult AutomationConnection::endedError()
{
    QString cause;
    // Output closed before the child was reaped is reported as such; otherwise the cause is
    // checked in the order signal, abnormal end, then exit status.
    if (!m_child->reaped())
        cause = QStringLiteral("The application closed its output.");
    else if (m_child->termSignal() > 0)
        cause = QStringLiteral("The application was ended by signal %1 (%2).")
                    .arg(m_child->termSignal())
                    .arg(QString::fromLocal8Bit(::strsignal(m_child->termSignal())));
    else if (m_child->crashed())
        cause = QStringLiteral("The application ended abnormally.");
    else
        cause =
            QStringLiteral("The application ended with exit status %1.").arg(m_child->exitStatus());
    return failWith(AutomationCodes::ServerUnavailable, cause);
}

CallResult AutomationConnection::call(int object, const QString &method, const QJsonArray &args,
                                      int timeoutMs)
{
    // A dead or half-closed child fails at once with Disconnected, before an id is used or
    // anything is written.
    if (m_child->pid() <= 0 || m_child->reaped() || m_child->outputClosed() ||
        !m_child->inputOpen())
        return CallResult::failure(AutomationCodes::Disconnected,
                                   QStringLiteral("the application is no longer running"));
    // A negative timeout means use the default rule: request id 1 always gets the bound, even for
    // a long method, and other requests get it unless their method is one of the long ones.
    // RunSyntax as request 2 therefore waits without limit.
    const int id = m_nextId++;
    if (timeoutMs < 0 && (id == 1 || !mayTakeLong(method)))
        timeoutMs = waitBoundMs();
    QElapsedTimer timer;
    timer.start();
    // The request is encoded once; pump writes it in pieces and advances written, which the loop
    // uses to tell whether asking has finished.
    const QByteArray line = AutomationProtocol::encodeRequest({id, object, method, args});
    qsizetype written = 0;

    for (;;) {
        // A complete line may already be waiting from an earlier read.
        QByteArray replyLine;
        while (m_child->takeLine(&replyLine)) {
            if (replyLine.trimmed().isEmpty())
                continue;
            int replyId = -1;
            CallResult result;
            QString error;
            if (!AutomationProtocol::parseReply(replyLine, &replyId, &result, &error)) {
                // An unparsable line before the request is fully written is skipped; afterwards it
                // fails the call with InvalidReply, while the child is left running.
                if (written < line.size())
                    continue; // not ours: we have not finished asking
                return failWith(AutomationCodes::InvalidReply,
                                QStringLiteral("The application sent a reply that is not "
                                               "valid: ") +
                                    preview(replyLine));
            }
            if (replyId != id)
                continue; // a late answer to an earlier, abandoned call
            return result;
        }
        // A termination signal ends the call and the application; the run returns through
        // its own steps and the program ends in order after it.
        if (TerminationSignals::pending())
            return endWith(AutomationCodes::Disconnected, QString());
        // Pending output beyond ReplyLimit is dropped and the child ended; the message gives the
        // limit in whole mebibytes.
        if (m_child->pendingOutput() > ReplyLimit) {
            m_child->discardOutput();
            return endWith(AutomationCodes::ReplyTooLarge,
                           QStringLiteral("The application's reply is larger than %1 MB.")
                               .arg(ReplyLimit / (1024 * 1024)));
        }
        // With output closed, the loop waits for the child to be reaped so endedError can name a
        // signal, crash or exit status.
        if (m_child->outputClosed()) {
            m_child->awaitReaping();
            return endedError();
        }
        // Waiting in slices of at most 100 ms keeps the checks above running; near the bound the
        // slice shrinks, e.g. 59950 ms elapsed of 60000 leaves a 50 ms slice.
        int wait = 100;
        if (timeoutMs >= 0) {
            const qint64 left = timeoutMs - timer.elapsed();
            if (left <= 0)
                return endWith(AutomationCodes::Timeout,
                               QStringLiteral("The application did not answer within %1; it "
                                              "was ended.")
                                   .arg(seconds(timeoutMs)));
            wait = int(qMin<qint64>(wait, left));
        }
        // pump returns false when output closed; the next pass of the loop reports it.
        if (!m_child->pump(wait, &line, &written))
            continue; // output closed: the loop reports it
        // Input closed before the whole request was written means the child stopped reading, so
        // its exit is awaited and reported.
        if (written < line.size() && !m_child->inputOpen()) {
            m_child->awaitReaping();
            return endedError();
        }
        // An exited child may still have a reply in the pipe; it is drained, and a complete line
        // sends the loop back to parse it.
        if (m_child->reapNoHang()) {
            // Drain what it wrote before it ended; a reply may still be in the pipe.
            m_child->drainOutput();
            if (m_child->hasLine())
                continue;
            return endedError();
        }
    }
}

CallResult AutomationConnection::quit()
{
    const int bound = waitBoundMs();
    // The earlier cause is saved so a failure that still counts as a successful Quit does not
    // leave its own cause behind.
    const QString before = m_failureCause;
    CallResult r = call(0, QStringLiteral("Quit"), {}, bound);
    if (!r.ok) {
        // An application that ended cleanly while answering has done what Quit asks.
        if (r.code != AutomationCodes::Timeout && m_child->waitForExit(2000) &&
            !m_child->crashed() && m_child->exitStatus() == 0) {
            m_failureCause = before;
            r = CallResult::success();
        }
    } else if (!m_child->waitForExit(bound)) {
        r = endWith(AutomationCodes::Timeout,
                    QStringLiteral("The application did not end within %1 after Quit; it was "
                                   "ended.")
                        .arg(seconds(bound)));
    }
    // Closed on every path, so whatever the result the child is not left running after quit.
    m_child->close(0);
    return r;
}
