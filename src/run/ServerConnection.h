#pragma once

#include "AutomationClient.h"
#include "ServerRecord.h"

#include <QString>

class ServerConnection
{
public:
    // "ssl:" or "inet:" + server + ":" + port; empty for the local machine.
    static QString connectionString(const ServerRecord &server);
    // Domain + "\" + UserID, or UserID alone when there is no domain.
    static QString userText(const ServerRecord &server);
    // The leading text of message 302; it never holds the password.
    static QString message302Prefix(const QString &connectionString, const QString &userText);
    // Server manager, connection string, connection, log-on with the user text, the password
    // and the stored-password flag. loggedOn is the log-on's answer (false when a call failed).
    static CallResult connectAndLogOn(AutoApplication &app, const ServerRecord &server,
                                      bool *loggedOn);
};
