/*
 * Success keeps the defaults, ok true and code 0; failure clears ok and sets the code and text.
 */
#include "CallResult.h"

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
