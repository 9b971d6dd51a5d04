/*
 * Two shortcuts that build a reply holding either a successful result or an error code with text,
 * with quitAfter false and raw empty.
 */
#include "AutomationReply.h"

AutomationReply AutomationReply::value(const QJsonValue &result)
{
    AutomationReply r;
    r.result = CallResult::success(result);
    return r;
}

AutomationReply AutomationReply::error(quint32 code, const QString &text)
{
    AutomationReply r;
    r.result = CallResult::failure(code, text);
    return r;
}
