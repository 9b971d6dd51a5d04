/*
 * Loads the known servers from the "ServerLogin" settings and picks the one a run logs on to. load
 * fills the list and a default index counted from 1. takeCommandLine keeps the command-line server
 * and its source. chooseForRun returns the command-line server, a listed server or the local
 * machine record.
 */
#include "ServerTable.h"

#include "SettingsStore.h"
#include "StartOptions.h"

namespace {

// The settings keep ids as text; a number in any of its text forms counts.
bool numericValue(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

} // namespace

ServerTable &ServerTable::instance()
{
    static ServerTable table;
    return table;
}

void ServerTable::load()
{
    servers.clear();
    selectedIndex = 0;
    local = ServerRecord();
    SettingsStore &store = SettingsStore::instance();
    const QString loginKey = QStringLiteral("ServerLogin");

    QString defaultId = store.readValue(loginKey, QStringLiteral("DefaultServerID"));
    double number = 0;
    // A missing or non-numeric default, or one not greater than -1, becomes -1; exactly 0 keeps
    // index 0; any other value leaves -1 until a listed server with the same id text is found.
    if (!numericValue(defaultId, &number) || !(number > -1)) {
        defaultId = QStringLiteral("-1");
        defaultIndex = -1;
    } else if (number == 0) {
        defaultId = QStringLiteral("0");
        defaultIndex = 0;
    } else {
        defaultIndex = -1;
    }

    QString list = store.readValue(loginKey, QStringLiteral("ServersList"));
    // With no list, selectedIndex stays 0, so runs use the local machine.
    if (list.isEmpty())
        return;
    qsizetype comma;
    // Only ids followed by a comma are read, so "3,7," reads servers 3 and 7; ids that are not
    // positive numbers are passed over.
    while ((comma = list.indexOf(QLatin1Char(','))) >= 0) {
        const QString id = list.left(comma);
        double idNumber = 0;
        if (numericValue(id, &idNumber) && idNumber > 0) {
            const QString key = loginKey + QStringLiteral("\\Server") + id;
            ServerRecord record;
            record.ServerName = store.readValue(key, QStringLiteral("ServerName"));
            record.PortNumber = store.readValue(key, QStringLiteral("PortNumber"));
            record.Description = store.readValue(key, QStringLiteral("Description"));
            record.Domain = store.readValue(key, QStringLiteral("Domain"));
            record.UserID = store.readValue(key, QStringLiteral("UserID"));
            record.Password = store.readValue(key, QStringLiteral("Password"));
            record.SSLEnabled = store.readValue(key, QStringLiteral("SSLEnabled")) != u"0";
            record.storedPassword = 1;
            servers.append(record);
            // The index counts from 1 because it is the size after the append; ids match as text,
            // so a default of "3" does not match "03".
            if (defaultId == id)
                defaultIndex = int(servers.size());
        }
        list.remove(0, comma + 1);
    }
    selectedIndex = defaultIndex;
}

void ServerTable::takeCommandLine(const StartOptions &options)
{
    serverSource = options.serverSource;
    commandLine = commandLineRecord(options);
}

ServerRecord ServerTable::commandLineRecord(const StartOptions &state)
{
    ServerRecord record;
    record.ServerName = state.serverName;
    record.PortNumber = state.portNumber;
    record.Domain = state.domain;
    record.UserID = state.userId;
    record.Password = state.password;
    record.storedPassword = 0;
    record.SSLEnabled = false;
    return record;
}

ServerRecord ServerTable::chooseForRun() const
{
    if (serverSource == 1)
        return commandLine;
    // An index of 0 or -1, or any index past the end of the list, gives the local machine.
    if (selectedIndex < 1 || selectedIndex > servers.size())
        return local;
    return servers.at(selectedIndex - 1);
}
