#pragma once

#include "AutomationRequest.h"
#include "CallResult.h"

#include <QByteArray>
#include <QByteArrayView>

// The wire form of the protocol: one JSON object per line.
// Request {"id":n,"object":h,"method":"Name","args":[...]}; reply {"id":n,"result":value}
// or {"id":n,"error":{"code":hresult,"text":"..."}}.
class AutomationProtocol
{
public:
    // The request line, ending in a line feed.
    static QByteArray encodeRequest(const AutomationRequest &request);
    // Parses a request line; false with the reason when it is not one.
    static bool parseRequest(QByteArrayView line, AutomationRequest *request, QString *error);

    // The reply line for the request with the given id, ending in a line feed.
    static QByteArray encodeReply(const QJsonValue &id, const CallResult &result);
    // Parses a reply line into its id (-1 when it has none) and result; false with the
    // reason when the line is not a JSON object.
    static bool parseReply(QByteArrayView line, int *id, CallResult *result, QString *error);
};
