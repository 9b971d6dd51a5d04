/*
 * Checks how a server for a run is found and reached. ServerTable loads server entries from
 * "ServerLogin" keys in the settings store, takes start options from the command line and picks
 * one record for the run. ServerConnection turns a record into a connection string and user text
 * and drives the log-on calls against a ScriptedServer, which records each call. Most tests are
 * data-driven, with one row per case. Tests that write settings or start a server create a
 * TestEnvironment before doing anything else.
 */
#include "ScriptedServer.h"
#include "ServerConnection.h"
#include "ServerTable.h"
#include "SettingsStore.h"
#include "StartOptions.h"
#include "TestEnvironment.h"

#include <QtTest>

using Values = QList<QStringList>; // key below "ServerLogin" ("" for itself), name, value

// Each slot pair is a Qt data function followed by the test that reads its rows through QFETCH or
// QTEST.
class TestServerConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsTheServerTable_data();
    void loadsTheServerTable();
    void chooseForRun_data();
    void chooseForRun();
    void connectionStringAndUserText_data();
    void connectionStringAndUserText();
    void message302PrefixHoldsNoPassword();
    void connectAndLogOnCallSequence_data();
    void connectAndLogOnCallSequence();
};

// The rows show the parse rules. Only ServersList entries followed by a comma are read, so "1,2"
// loads just alpha. Ids must be positive integers. DefaultServerID must match an id's text
// exactly, so "02" never matches "2". defaultIndex counts table positions from 1, with 0 for the
// local machine and -1 for no match.
void TestServerConnection::loadsTheServerTable_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QStringList>("names"); // ServerName of each entry, in table order
    QTest::addColumn<int>("defaultIndex");

    const QStringList s1 = {QStringLiteral("Server1"), QStringLiteral("ServerName"),
                            QStringLiteral("alpha")};
    const QStringList s2 = {QStringLiteral("Server2"), QStringLiteral("ServerName"),
                            QStringLiteral("beta")};
    // An empty first element addresses the "ServerLogin" key itself rather than a key below it.
    auto login = [](const QString &name, const QString &value) {
        return QStringList{QString(), name, value};
    };
    QTest::newRow("no settings") << Values{} << QStringList{} << -1;
    QTest::newRow("two servers, default the second")
        << Values{login("ServersList", "1,2,"), login("DefaultServerID", "2"), s1, s2}
        << QStringList{"alpha", "beta"} << 2;
    // The "2" is dropped with its missing comma, so no entry matches the default and the index is
    // -1.
    QTest::newRow("list without its final comma")
        << Values{login("ServersList", "1,2"), login("DefaultServerID", "2"), s1, s2}
        << QStringList{"alpha"} << -1;
    QTest::newRow("default id with a leading zero does not match")
        << Values{login("ServersList", "1,2,"), login("DefaultServerID", "02"), s1, s2}
        << QStringList{"alpha", "beta"} << -1;
    QTest::newRow("default id 0 is the local machine")
        << Values{login("ServersList", "1,"), login("DefaultServerID", "0"), s1}
        << QStringList{"alpha"} << 0;
    // Only "2" survives, so beta becomes the first entry and default id 2 maps to index 1. The
    // Server0, Server-1 and Serverx entries exist in the store but are never loaded.
    QTest::newRow("zero, negative and non-numeric ids are skipped")
        << Values{login("ServersList", "0,-1,x,2,"),
                  login("DefaultServerID", "2"),
                  s2,
                  {"Server0", "ServerName", "zero"},
                  {"Server-1", "ServerName", "neg"},
                  {"Serverx", "ServerName", "x"}}
        << QStringList{"beta"} << 1;
    QTest::newRow("non-numeric default")
        << Values{login("ServersList", "1,"), login("DefaultServerID", "one"), s1}
        << QStringList{"alpha"} << -1;
    QTest::newRow("negative default")
        << Values{login("ServersList", "1,"), login("DefaultServerID", "-3"), s1}
        << QStringList{"alpha"} << -1;
    // Empty entries between commas are skipped, and the "1," entry still counts because a comma
    // follows it.
    QTest::newRow("empty entries between commas")
        << Values{login("ServersList", ",1,,"), login("DefaultServerID", "1"), s1}
        << QStringList{"alpha"} << 1;
}

void TestServerConnection::loadsTheServerTable()
{
    QFETCH(Values, values);
    QFETCH(QStringList, names);
    QFETCH(int, defaultIndex);
    TestEnvironment env;
    SettingsStore &store = SettingsStore::instance();
    for (const QStringList &v : values) {
        // Row "Server1" becomes the key "ServerLogin\Server1", and an empty sub-key becomes
        // "ServerLogin".
        const QString key = v.at(0).isEmpty() ? QStringLiteral("ServerLogin")
                                              : QStringLiteral("ServerLogin\\") + v.at(0);
        QVERIFY(store.writeValue(key, v.at(1), v.at(2)));
    }
    ServerTable table;
    // No row expects 7, so the comparison below shows that load always overwrites the selection.
    table.selectedIndex = 7;
    table.load();
    QStringList loaded;
    for (const ServerRecord &r : table.servers)
        loaded.append(r.ServerName);
    QCOMPARE(loaded, names);
    QCOMPARE(table.defaultIndex, defaultIndex);
    // Without a server list the selection stays on the local machine.
    QCOMPARE(table.selectedIndex, values.isEmpty() ? 0 : defaultIndex);
    // Loading fills only the server list, so the local record stays default-constructed.
    QCOMPARE(table.local, ServerRecord());
}

// With source 1 the command-line server wins whatever is selected. With sources 2 and 3 the table
// selection is used, counted from 1: 2 gives beta and 1 gives alpha. Selection 0 (local), -1 and 3
// (past the two entries) all give a record with an empty name.
void TestServerConnection::chooseForRun_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("expected"); // ServerName of the chosen record
    QTest::newRow("command line") << 1 << 2 << "cmdhost";
    QTest::newRow("options, default server") << 2 << 2 << "beta";
    QTest::newRow("options dialog confirmed: command line no longer used") << 3 << 1 << "alpha";
    QTest::newRow("local selected") << 2 << 0 << "";
    QTest::newRow("none selected") << 3 << -1 << "";
    QTest::newRow("index beyond the table") << 2 << 3 << "";
}

void TestServerConnection::chooseForRun()
{
    QFETCH(int, source);
    QFETCH(int, selected);
    QFETCH(QString, expected);
    StartOptions state;
    state.serverName = QStringLiteral("cmdhost");
    state.userId = QStringLiteral("u");
    state.password = QStringLiteral("p");
    state.serverSource = source;
    ServerTable table;
    ServerRecord a;
    a.ServerName = QStringLiteral("alpha");
    ServerRecord b;
    b.ServerName = QStringLiteral("beta");
    table.servers = {a, b};
    table.selectedIndex = selected;
    // takeCommandLine must run before chooseForRun so that a source-1 run can build its record
    // from the options.
    table.takeCommandLine(state);
    const ServerRecord chosen = table.chooseForRun();
    QCOMPARE(chosen.ServerName, expected);
    // A command-line record gets port 3013, storedPassword 0 and SSL off, and it takes its
    // password from the options.
    if (source == 1) {
        QCOMPARE(chosen.PortNumber, QStringLiteral("3013"));
        QCOMPARE(chosen.storedPassword, qint16(0));
        QVERIFY(!chosen.SSLEnabled);
        QCOMPARE(chosen.Password, QStringLiteral("p"));
    }
}

// connectionString is "ssl:" or "inet:", then the server, a colon and the port. An empty server
// name gives an empty string even with SSL on. userText puts "Domain\" before the user whenever a
// domain is set, even if the user is empty.
void TestServerConnection::connectionStringAndUserText_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("userText");
    QTest::newRow("local") << ""
                           << "3013" << true << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("-x alone") << "host"
                              << "3013" << false << ""
                              << ""
                              << "inet:host:3013"
                              << "";
    QTest::newRow("ssl") << "host"
                         << "443" << true << ""
                         << "ann"
                         << "ssl:host:443"
                         << "ann";
    QTest::newRow("domain") << "h"
                            << "1" << false << "CORP"
                            << "ann"
                            << "inet:h:1"
                            << "CORP\\ann";
    QTest::newRow("domain, no user") << "h"
                                     << "1" << false << "CORP"
                                     << ""
                                     << "inet:h:1"
                                     << "CORP\\";
}

void TestServerConnection::connectionStringAndUserText()
{
    QFETCH(QString, server);
    QFETCH(QString, port);
    QFETCH(bool, ssl);
    QFETCH(QString, domain);
    QFETCH(QString, user);
    ServerRecord r;
    r.ServerName = server;
    r.PortNumber = port;
    r.SSLEnabled = ssl;
    r.Domain = domain;
    r.UserID = user;
    // QTEST compares each result with the column of that name in the current row.
    QTEST(ServerConnection::connectionString(r), "connection");
    QTEST(ServerConnection::userText(r), "userText");
}

// The expected prefix ends after the quoted User ID line. Each line ends with CRLF, and no
// password field follows.
void TestServerConnection::message302PrefixHoldsNoPassword()
{
    QCOMPARE(ServerConnection::message302Prefix(QStringLiteral("inet:host:3013"),
                                                QStringLiteral("CORP\\ann")),
             QStringLiteral("Qorv Server=\"inet:host:3013\"\r\nUser ID=\"CORP\\ann\"\r\n"));
}

// calls is how many of the four expected calls the scripted server records. A failing
// GetServerManager stops after one call and SetConnectionString after two. A failing LogOn still
// makes all four. A refused log-on counts as ok but is not logged on.
void TestServerConnection::connectAndLogOnCallSequence_data()
{
    QTest::addColumn<QString>("failing"); // method that fails; "refuse" = log-on false
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("calls");
    QTest::newRow("success") << "" << true << 4;
    QTest::newRow("log-on refused") << "refuse" << true << 4;
    QTest::newRow("server manager fails") << "GetServerManager" << false << 1;
    QTest::newRow("connection string fails") << "SetConnectionString" << false << 2;
    QTest::newRow("log-on fails") << "LogOn" << false << 4;
}

void TestServerConnection::connectAndLogOnCallSequence()
{
    QFETCH(QString, failing);
    QFETCH(bool, ok);
    QFETCH(int, calls);
    TestEnvironment env;
    ScriptedServer server(env.path(QStringLiteral("server")));
    // "refuse" makes LogOn answer false instead of failing. Any other non-empty name makes that
    // method fail with code 0x80070005 and the text "denied".
    if (failing == u"refuse")
        server.answer(QStringLiteral("LogOn"), false);
    else if (!failing.isEmpty())
        server.fail(failing, 0x80070005u, QStringLiteral("denied"));
    std::unique_ptr<AutoApplication> app;
    // The application is created from the scripted server's command line, so each of its calls
    // reaches the recorder.
    QVERIFY(AutoApplication::createFromCommandLine(server.commandLine(), &app).ok);

    ServerRecord record;
    record.ServerName = QStringLiteral("host");
    record.PortNumber = QStringLiteral("3013");
    record.Domain = QStringLiteral("CORP");
    record.UserID = QStringLiteral("ann");
    record.Password = QStringLiteral("s3cret");
    // storedPassword is passed through as the third LogOn argument, seen as the 1 in the last
    // expected call.
    record.storedPassword = 1;
    bool loggedOn = true;
    const CallResult r = ServerConnection::connectAndLogOn(*app, record, &loggedOn);
    QCOMPARE(r.ok, ok);
    // loggedOn starts as true, so this check proves the call clears it both on refusal and on
    // every failure.
    QCOMPARE(loggedOn, failing.isEmpty());
    if (!ok)
        QCOMPARE(r.code, 0x80070005u);
    // In the recorded call text, backslashes inside quotes appear doubled, so the user CORP\ann
    // shows as "CORP\\ann".
    const QStringList expected = {
        QStringLiteral("Application.GetServerManager()"),
        QStringLiteral("ServerManager.SetConnectionString(\"inet:host:3013\")"),
        QStringLiteral("ServerManager.GetConnection()"),
        QStringLiteral("Connection.LogOn(\"CORP\\\\ann\", \"s3cret\", 1)")};
    // mid(0, calls) cuts the list to the calls made up to and including the failing one.
    QCOMPARE(server.calls(), expected.mid(0, calls));
}

QTEST_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"
