#include "JsonLineServer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <unistd.h>

AutomationReply AutomationReply::value(const QJsonValue &result)
{
    AutomationReply r;
    r.result = result;
    return r;
}

AutomationReply AutomationReply::error(quint32 code, const QString &text)
{
    AutomationReply r;
    r.ok = false;
    r.code = code;
    r.text = text;
    return r;
}

QByteArray JsonLineServer::encode(const QJsonValue &id, const AutomationReply &reply)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    if (reply.ok) {
        o.insert(QStringLiteral("result"), reply.result);
    } else {
        o.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), qint64(reply.code)},
                                                      {QStringLiteral("text"), reply.text}});
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

bool JsonLineServer::parse(const QByteArray &line, AutomationRequest *request, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("request is not a JSON object: ") + parseError.errorString();
        return false;
    }
    const QJsonObject o = doc.object();
    request->id = o.value(QStringLiteral("id"));
    request->object = o.value(QStringLiteral("object")).toInt(-1);
    request->method = o.value(QStringLiteral("method")).toString();
    request->args = o.value(QStringLiteral("args")).toArray();
    if (request->method.isEmpty()) {
        *error = QStringLiteral("request without a method");
        return false;
    }
    return true;
}

bool JsonLineServer::writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

int JsonLineServer::serve(int inFd, int outFd, const Handler &handler)
{
    QByteArray buffer;
    char chunk[65536];
    bool inputOpen = true;
    while (true) {
        qsizetype nl = buffer.indexOf('\n');
        if (nl < 0) {
            if (!inputOpen)
                return 0;
            const ssize_t n = ::read(inFd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                inputOpen = false;
                if (buffer.trimmed().isEmpty())
                    return 0;
                buffer.append('\n'); // a last request without its line end still counts
            } else {
                buffer.append(chunk, n);
            }
            continue;
        }
        const QByteArray line = buffer.left(nl);
        buffer.remove(0, nl + 1);
        if (line.trimmed().isEmpty())
            continue;
        AutomationRequest request;
        QString error;
        AutomationReply reply;
        if (!parse(line, &request, &error))
            reply = AutomationReply::error(0x80010009u, error);
        else
            reply = handler(request);
        const QByteArray out = reply.raw.isEmpty() ? encode(request.id, reply) : reply.raw;
        if (!writeAll(outFd, out))
            return 1;
        if (reply.quitAfter)
            return 0;
    }
}
