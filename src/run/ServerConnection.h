#pragma once

#include "AutomationClient.h"

#include <QList>
#include <QString>

struct AppState;

// One statistics server: a known server from the settings, the command-line server or the
// local machine (all fields empty).
struct ServerRecord
{
    QString ServerName;
    QString PortNumber;
    QString Description;
    QString Domain;
    QString UserID;
    QString Password;
    // 1 when Password is the stored value read from the settings, 0 when typed or given on
    // the command line; passed to the log-on as its flag.
    qint16 storedPassword = 0;
    bool SSLEnabled = false;

    bool operator==(const ServerRecord &other) const = default;
};

// The known servers from "ServerLogin", the selected and the default one.
class ServerTable
{
public:
    static ServerTable &instance();

    // Reads "ServerLogin" from the settings store (at start-up, before the command line).
    void load();

    QList<ServerRecord> servers; // entry n of the table is servers[n - 1]
    int selectedIndex = 0;       // 0 local, n entry n, -1 none (local)
    int defaultIndex = -1;
    ServerRecord local;

    // The server a run connects to: the command line's when the server source is 1,
    // otherwise the selected entry, or the local machine.
    ServerRecord chooseForRun(const AppState &state) const;
    // The command-line server record built from the start-up state.
    static ServerRecord commandLineRecord(const AppState &state);
};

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
