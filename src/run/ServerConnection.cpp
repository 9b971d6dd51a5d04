/*
 * Builds the texts used to reach and name a server, and logs the application on through its server
 * manager.
 */
#include "ServerConnection.h"

QString ServerConnection::connectionString(const ServerRecord &server)
{
    // No server name means the local machine, whatever the port; otherwise, for example, SSL off
    // with "stats" and "8080" gives "inet:stats:8080".
    if (server.ServerName.isEmpty())
        return QString();
    return (server.SSLEnabled ? QStringLiteral("ssl:") : QStringLiteral("inet:")) +
           server.ServerName + QLatin1Char(':') + server.PortNumber;
}

QString ServerConnection::userText(const ServerRecord &server)
{
    if (server.Domain.isEmpty())
        return server.UserID;
    return server.Domain + QLatin1Char('\\') + server.UserID;
}

QString ServerConnection::message302Prefix(const QString &connectionString, const QString &userText)
{
    return QStringLiteral("Qorv Server=\"") + connectionString + QStringLiteral("\"\r\n") +
           QStringLiteral("User ID=\"") + userText + QStringLiteral("\"\r\n");
}

CallResult ServerConnection::connectAndLogOn(AutoApplication &app, const ServerRecord &server,
                                             bool *loggedOn)
{
    // Cleared first so that any early return below leaves it false; each failing call's result is
    // returned as it stands.
    if (loggedOn)
        *loggedOn = false;
    AutoServerManager manager;
    CallResult r = app.GetServerManager(&manager);
    if (!r.ok)
        return r;
    r = manager.SetConnectionString(connectionString(server));
    if (!r.ok)
        return r;
    AutoConnection connection;
    r = manager.GetConnection(&connection);
    if (!r.ok)
        return r;
    return connection.LogOn(userText(server), server.Password, server.storedPassword, loggedOn);
}
