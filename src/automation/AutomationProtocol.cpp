/*
 * Turns automation requests and replies into compact JSON lines and back. Compact output holds no
 * line feed of its own, so the appended '\n' is the only one on each line, and a reader can split
 * the stream there. Each parse function takes one such line. On failure a parser returns false
 * with the reason in *error, and it may leave its outputs partly set.
 */
#include "AutomationProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray AutomationProtocol::encodeRequest(const AutomationRequest &request)
{
    const QJsonObject o{{QStringLiteral("id"), request.id},
                        {QStringLiteral("object"), request.object},
                        {QStringLiteral("method"), request.method},
                        {QStringLiteral("args"), request.args}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// The fields are stored before the method check, so a request rejected for having no method still
// has its id, object and args filled in.
bool AutomationProtocol::parseRequest(QByteArrayView line, AutomationRequest *request,
                                      QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("request is not a JSON object: ") + parseError.errorString();
        return false;
    }
    const QJsonObject o = doc.object();
    request->id = o.value(QStringLiteral("id"));
    // A missing, fractional or non-numeric "object" becomes -1, never 0, which is the
    // application's handle.
    request->object = o.value(QStringLiteral("object")).toInt(-1);
    request->method = o.value(QStringLiteral("method")).toString();
    // A missing or non-array "args" becomes an empty array.
    request->args = o.value(QStringLiteral("args")).toArray();
    if (request->method.isEmpty()) {
        *error = QStringLiteral("request without a method");
        return false;
    }
    return true;
}

// The id goes back exactly as the request carried it, whatever its JSON type.
QByteArray AutomationProtocol::encodeReply(const QJsonValue &id, const CallResult &result)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    if (result.ok) {
        o.insert(QStringLiteral("result"), result.value);
    } else {
        // The code is widened to qint64 so that codes above 0x7FFFFFFF stay positive in JSON; for
        // example, 0x80004005 is written as 2147500037.
        o.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), qint64(result.code)},
                                                      {QStringLiteral("text"), result.text}});
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

bool AutomationProtocol::parseReply(QByteArrayView line, int *id, CallResult *result,
                                    QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = parseError.errorString();
        return false;
    }
    const QJsonObject reply = doc.object();
    *id = reply.value(QStringLiteral("id")).toInt(-1);
    if (reply.contains(QStringLiteral("error"))) {
        const QJsonObject err = reply.value(QStringLiteral("error")).toObject();
        // JSON numbers come in as doubles. A code from 0 to 4294967295 converts back to the same
        // quint32, so 2147500037 gives 0x80004005; a missing code reads as 0 and stays 0. A
        // negative or larger number becomes InvalidReply.
        const double code = err.value(QStringLiteral("code")).toDouble();
        *result =
            CallResult::failure(code >= 0 && code <= 4294967295.0 ? quint32(qint64(code))
                                                                  : AutomationCodes::InvalidReply,
                                err.value(QStringLiteral("text")).toString());
    } else {
        *result = CallResult::success(reply.value(QStringLiteral("result")));
    }
    return true;
}
