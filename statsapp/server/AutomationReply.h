#pragma once

#include "CallResult.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// The answer to one request: the call's result, and how the session goes on.
struct AutomationReply
{
    CallResult result;
    bool quitAfter = false; // end the session once the reply is written
    QByteArray raw;         // when set, written instead of the encoded reply (test servers)

    static AutomationReply value(const QJsonValue &result = {});
    static AutomationReply error(quint32 code, const QString &text);
};
