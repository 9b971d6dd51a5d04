#pragma once

#include "AutomationCodes.h"

#include <QJsonValue>
#include <QString>

// The result of one automation call, on both ends of the protocol. Codes are the result codes
// of the original platform, so a caller can tell the generic failure E_FAIL from every other
// failure.
struct CallResult
{
    bool ok = true;
    quint32 code = 0;
    QString text;
    QJsonValue value;

    static constexpr quint32 E_FAIL = AutomationCodes::Fail;
    bool isEFail() const { return !ok && code == E_FAIL; }

    static CallResult success(const QJsonValue &value = {});
    static CallResult failure(quint32 code, const QString &text);
};
