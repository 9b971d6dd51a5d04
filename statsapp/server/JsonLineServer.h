#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <functional>

// One request of the automation protocol: {"id":n,"object":h,"method":"Name","args":[...]}.
struct AutomationRequest
{
    QJsonValue id;
    int object = 0;
    QString method;
    QJsonArray args;
};

// The answer to one request: a result or an error with the platform's result code.
struct AutomationReply
{
    bool ok = true;
    QJsonValue result;
    quint32 code = 0;
    QString text;
    bool quitAfter = false; // end the session once the reply is written
    QByteArray raw;         // when set, written instead of the encoded reply (test servers)

    static AutomationReply value(const QJsonValue &result = {});
    static AutomationReply error(quint32 code, const QString &text);
};

// The server side of the protocol: reads one JSON object per line from a file descriptor,
// hands each request to the handler and writes one reply line for it.
class JsonLineServer
{
public:
    using Handler = std::function<AutomationReply(const AutomationRequest &)>;

    // Serves until the input ends or a reply asks to quit; returns the exit status
    // (0, or 1 when a reply could not be written).
    static int serve(int inFd, int outFd, const Handler &handler);

    static QByteArray encode(const QJsonValue &id, const AutomationReply &reply);
    // Parses a request line; false with the reason when it is not one.
    static bool parse(const QByteArray &line, AutomationRequest *request, QString *error);
    static bool writeAll(int fd, const QByteArray &data);
};
