#include "AutomationConnection.h"

#include "AutomationProtocol.h"
#include "ChildProcess.h"

namespace {

QString describeStatus(int exitStatus, bool crashed)
{
    if (crashed)
        return QStringLiteral("the application crashed");
    return QStringLiteral("the application ended (exit status %1)").arg(exitStatus);
}

} // namespace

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

CallResult AutomationConnection::endedError() const
{
    if (m_child->reaped())
        return CallResult::failure(AutomationCodes::ServerUnavailable,
                                   describeStatus(m_child->exitStatus(), m_child->crashed()) +
                                       QStringLiteral(" before it answered"));
    return CallResult::failure(AutomationCodes::ServerUnavailable,
                               QStringLiteral("the application closed its output"));
}

CallResult AutomationConnection::call(int object, const QString &method, const QJsonArray &args)
{
    if (m_child->pid() <= 0 || m_child->reaped() || m_child->outputClosed() ||
        !m_child->inputOpen())
        return CallResult::failure(AutomationCodes::Disconnected,
                                   QStringLiteral("the application is no longer running"));
    const int id = m_nextId++;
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
                if (written < line.size())
                    continue; // not ours: we have not finished asking
                return CallResult::failure(AutomationCodes::InvalidReply,
                                           QStringLiteral("the application sent a reply that "
                                                          "is not a JSON object: ") +
                                               error);
            }
            if (replyId != id)
                continue; // a late answer to an earlier, abandoned call
            return result;
        }
        if (m_child->outputClosed()) {
            m_child->awaitReaping();
            return endedError();
        }
        if (!m_child->pump(100, &line, &written))
            continue; // output closed: the loop reports it
        if (written < line.size() && !m_child->inputOpen()) {
            m_child->awaitReaping();
            return endedError();
        }
        if (m_child->reapNoHang()) {
            // Drain what it wrote before it ended; a reply may still be in the pipe.
            m_child->drainOutput();
            if (m_child->hasLine())
                continue;
            return endedError();
        }
    }
}
