/*
 * Runs the automation client end to end against a scripted child-process server. The tests check
 * that call arguments and results come back unchanged, that server error codes and texts reach the
 * caller, and that activation gives its own code for each registry problem. Each test builds a
 * fresh TestEnvironment and ScriptedServer, then gets an AutoApplication either by ProgID lookup
 * through the settings store or straight from the server's command line. Several tests also watch
 * the child process itself: how fast calls fail once it has ended, whether its standard error is
 * read apart from replies, and whether quitting or destroying the client leaves it reaped.
 */
#include "AutomationClient.h"
#include "ScriptedServer.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

namespace {

// True when the process is gone and reaped: no zombie is left behind.
bool reaped(pid_t pid)
{
    // waitpid with WNOHANG fails with ECHILD only when pid is no longer an unwaited child of this
    // process, and kill with signal 0 fails when no such process exists. A zombie makes waitpid
    // succeed, so the result is false for it, even though this very call then reaps it.
    return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD && ::kill(pid, 0) < 0;
}

} // namespace

// Each slot is one QtTest case. A slot ending in _data fills the rows for the slot of the same
// name without the suffix, and QtTest runs that slot once per row.
class TestAutomationClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripsTextAndValues_data();
    void roundTripsTextAndValues();
    void defaultAnswersAndTranscript();
    void serverErrorsKeepTheirCodes();
    void replyThatIsNotJson();
    void activationFailures_data();
    void activationFailures();
    void childEndingMidCallIsAnImmediateError_data();
    void childEndingMidCallIsAnImmediateError();
    void standardErrorIsDrainedSeparately();
    void quitReapsTheChild();
    void destructorKillsAChildThatStays();
    void objectsWithoutHandleFail();
};

void TestAutomationClient::roundTripsTextAndValues_data()
{
    QTest::addColumn<QJsonArray>("args");
    // Mixes a string, both booleans, zero, a negative integer and a fraction, so every JSON value
    // kind must come back equal.
    QTest::newRow("values") << QJsonArray{
        QStringLiteral("/tmp/qorvprod.qpj"), true, false, 0, -32768, 2.5};
    QTest::newRow("non-ASCII") << QJsonArray{QStringLiteral("Zürich — 東京 \U0001F600"),
                                             QStringLiteral("quote \" backslash \\ tab\t")};
    QTest::newRow("line breaks") << QJsonArray{QStringLiteral("one\ntwo\r\nthree")};
    // Far larger than a pipe holds, and it ends with a character that takes two bytes in UTF-8, so
    // the reply has to be read in full and decoded across its tail.
    QTest::newRow("one megabyte") << QJsonArray{
        QString(QString(1024 * 1024, QLatin1Char('x')) + QStringLiteral("é"))};
}

void TestAutomationClient::roundTripsTextAndValues()
{
    QFETCH(QJsonArray, args);
    TestEnvironment env;
    ScriptedServer server(env.path(QStringLiteral("server")));
    // Sets up an Echo method whose reply value this test expects to equal the arguments sent.
    server.echo(QStringLiteral("Echo"));
    std::unique_ptr<AutoApplication> app;
    // Starts the server straight from its command line, so no ProgID or class entry is needed,
    // unlike the create call in the next test.
    QVERIFY(AutoApplication::createFromCommandLine(server.commandLine(), &app).ok);
    const CallResult r = app->call(QStringLiteral("Echo"), args);
    QVERIFY2(r.ok, qPrintable(r.text));
    QCOMPARE(r.value.toArray(), args);
    // The next call on the same connection still works: framing is intact.
    QVERIFY(app->call(QStringLiteral("Echo"), {1}).ok);
}

void TestAutomationClient::defaultAnswersAndTranscript()
{
    TestEnvironment env;
    ScriptedServer server(env.path(QStringLiteral("server")));
    // Writes the ProgID and class entries that AutoApplication::create looks up. No answer rules
    // are set, so every method below gets the server's default answer.
    QVERIFY(server.registerServer());
    std::unique_ptr<AutoApplication> app;
    // The ProgID is looked up without regard to case.
    const CallResult created = AutoApplication::create(QStringLiteral("QORV.CS_Application"), &app);
    QVERIFY2(created.ok, qPrintable(created.text));

    AutoServerManager manager;
    QVERIFY(app->GetServerManager(&manager).ok);
    QVERIFY(manager.isValid());
    // An empty string is still sent as an argument, and it appears in the transcript as "".
    QVERIFY(manager.SetConnectionString(QString()).ok);
    AutoConnection connection;
    QVERIFY(manager.GetConnection(&connection).ok);
    bool loggedOn = false;
    // The transcript escapes the backslash in the user name once more, which is why the expected
    // C++ literal below needs four backslashes.
    QVERIFY(connection.LogOn(QStringLiteral("dom\\ann"), QStringLiteral("pw"), 1, &loggedOn).ok);
    QVERIFY(loggedOn);
    QVERIFY(app->RunSyntax(QStringLiteral("/tmp/qorvprod.qpj"), true, true, 0, true).ok);
    AutoDocument viewer;
    QVERIFY(app->GetViewerDocument(&viewer).ok);
    QVERIFY(viewer.Export(1, QStringLiteral("/out/weekly"), 0, true).ok);
    QString text;
    QVERIFY(viewer.CredentialText(QStringLiteral("ann"), &text).ok);
    // The default answer to CredentialText returns the name it was given.
    QCOMPARE(text, QStringLiteral("ann"));
    QVERIFY(app->Quit().ok);

    // The transcript logs each call as Object.Method(arguments), in the order made. Strings are
    // quoted and escaped, and numbers and booleans are written as is, so the whole list must match
    // exactly and in order.
    QCOMPARE(server.calls(),
             (QStringList{QStringLiteral("Application.GetServerManager()"),
                          QStringLiteral("ServerManager.SetConnectionString(\"\")"),
                          QStringLiteral("ServerManager.GetConnection()"),
                          QStringLiteral("Connection.LogOn(\"dom\\\\ann\", \"pw\", 1)"),
                          QStringLiteral(
                              "Application.RunSyntax(\"/tmp/qorvprod.qpj\", true, true, 0, true)"),
                          QStringLiteral("Application.GetViewerDocument()"),
                          QStringLiteral("ViewerDocument.Export(1, \"/out/weekly\", 0, true)"),
                          QStringLiteral("ViewerDocument.CredentialText(\"ann\")"),
                          QStringLiteral("Application.Quit()")}));
}

void TestAutomationClient::serverErrorsKeepTheirCodes()
{
    TestEnvironment env;
    ScriptedServer server(env.path(QStringLiteral("server")));
    // Each rule returns the server, so rules chain. SaveAs fails with E_FAIL, Print fails with
    // another failure code, and LogOn succeeds with a false answer.
    server.fail(QStringLiteral("SaveAs"), CallResult::E_FAIL, QStringLiteral("disk full"))
        .fail(QStringLiteral("Print"), 0x80070709u, QStringLiteral("no printer"))
        .answer(QStringLiteral("LogOn"), false);
    std::unique_ptr<AutoApplication> app;
    QVERIFY(AutoApplication::createFromCommandLine(server.commandLine(), &app).ok);
    AutoDocument doc;
    QVERIFY(app->GetDraftDocument(&doc).ok);

    const CallResult saved = doc.SaveAs(QStringLiteral("/out/x.rtf"));
    QVERIFY(!saved.ok);
    QCOMPARE(saved.code, CallResult::E_FAIL);
    // isEFail is true for the E_FAIL code alone. Print's failure below fails without it.
    QVERIFY(saved.isEFail());
    QCOMPARE(saved.text, QStringLiteral("disk full"));

    const CallResult printed = doc.Print();
    QVERIFY(!printed.ok);
    QCOMPARE(printed.code, 0x80070709u);
    QVERIFY(!printed.isEFail());

    AutoServerManager manager;
    AutoConnection connection;
    QVERIFY(app->GetServerManager(&manager).ok);
    QVERIFY(manager.GetConnection(&connection).ok);
    // Starts as true so the check proves the call wrote false, rather than leaving the variable as
    // it was.
    bool loggedOn = true;
    const CallResult logOn = connection.LogOn(QString(), QString(), 0, &loggedOn);
    // ok only means the server answered; whether the logon passed comes through the out-parameter.
    QVERIFY(logOn.ok);
    QVERIFY(!loggedOn);
}

void TestAutomationClient::replyThatIsNotJson()
{
    TestEnvironment env;
    ScriptedServer server(env.path(QStringLiteral("server")));
    // Makes the server's reply to GetOptions something that does not parse as JSON.
    server.garbleReply(QStringLiteral("GetOptions"));
    std::unique_ptr<AutoApplication> app;
    QVERIFY(AutoApplication::createFromCommandLine(server.commandLine(), &app).ok);
    AutoOptions options;
    const CallResult r = app->GetOptions(&options);
    QVERIFY(!r.ok);
    QCOMPARE(r.code, AutomationCodes::InvalidReply);
    QVERIFY(!r.isEFail());
    // On a bad reply the out-object gets no handle.
    QVERIFY(!options.isValid());
    // The connection goes on with the next call.
    AutoWindow window;
    // The garbled reply did not throw the connection out of step: the next request and its reply
    // still match.
    QVERIFY(app->GetDataEditorWindow(&window).ok);
    QVERIFY(window.SetVisible(true).ok);
}

void TestAutomationClient::activationFailures_data()
{
    // Either "server", "progid", "missing", "folder" or empty, each chosen in the if chain of
    // activationFailures.
    QTest::addColumn<QString>("registry"); // what is registered; "server" = the scripted one
    QTest::addColumn<QString>("progId");
    QTest::addColumn<quint32>("code");
    // An empty ProgID, a ProgID with no key, and a ProgID other than the registered one all give
    // InvalidClassString.
    QTest::newRow("empty ProgID") << "server"
                                  << "" << AutomationCodes::InvalidClassString;
    QTest::newRow("no ProgID key") << ""
                                   << "Qorv.CS_Application" << AutomationCodes::InvalidClassString;
    QTest::newRow("other ProgID only") << "server"
                                       << "Qorv.Other" << AutomationCodes::InvalidClassString;
    // The ProgID names a class id, but that class has no LocalServer32 entry, so activation stops
    // with ClassNotRegistered.
    QTest::newRow("no CLSID key") << "progid"
                                  << "Qorv.CS_Application" << AutomationCodes::ClassNotRegistered;
    // The class entry exists but its command cannot be run: a program that is not there, or a
    // folder in its place. Both give ServerExecFailure.
    QTest::newRow("program missing") << "missing"
                                     << "Qorv.CS_Application" << AutomationCodes::ServerExecFailure;
    QTest::newRow("not a program") << "folder"
                                   << "Qorv.CS_Application" << AutomationCodes::ServerExecFailure;
}

void TestAutomationClient::activationFailures()
{
    QFETCH(QString, registry);
    QFETCH(QString, progId);
    QFETCH(quint32, code);
    TestEnvironment env;
    SettingsStore &store = SettingsStore::instance();
    const QString clsid = QLatin1String(ScriptedServer::DefaultClassId);
    // The default value of this key holds the command line used to start the server.
    const QString serverKey = QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\LocalServer32");
    ScriptedServer server(env.path(QStringLiteral("server")));
    if (registry == u"server")
        QVERIFY(server.registerServer());
    if (registry == u"progid" || registry == u"missing" || registry == u"folder")
        QVERIFY(store.writeClassDefault(QStringLiteral("Qorv.CS_Application\\CLSID"), clsid));
    if (registry == u"missing")
        QVERIFY(store.writeClassDefault(serverKey, QStringLiteral("\"") + env.path("nothere") +
                                                       QStringLiteral("\" --flag")));
    if (registry == u"folder")
        QVERIFY(store.writeClassDefault(serverKey, env.root()));

    std::unique_ptr<AutoApplication> app;
    const CallResult r = AutoApplication::create(progId, &app);
    QVERIFY(!r.ok);
    QCOMPARE(r.code, code);
    QVERIFY(!r.text.isEmpty());
    // On failure the out-pointer stays empty, and the test server received no call.
    QVERIFY(!app);
    QVERIFY(server.calls().isEmpty());
}

void TestAutomationClient::childEndingMidCallIsAnImmediateError_data()
{
    QTest::addColumn<QString>("how");
    // The first two rows end the child as soon as it starts. The rest end it only when RunSyntax
    // arrives, through a rule whose action is the row's value.
    QTest::newRow("exits at once") << "start-exit";
    QTest::newRow("crashes at once") << "start-crash";
    QTest::newRow("exits mid-call") << "exit";
    QTest::newRow("crashes mid-call") << "crash";
    QTest::newRow("closes its output mid-call") << "closeOutput";
}

void TestAutomationClient::childEndingMidCallIsAnImmediateError()
{
    QFETCH(QString, how);
    TestEnvironment env;
    ScriptedServer server(env.path(QStringLiteral("server")));
    if (how == u"start-exit")
        server.onStart(QStringLiteral("exit"));
    else if (how == u"start-crash")
        server.onStart(QStringLiteral("crash"));
    else
        server.addRule({{QStringLiteral("method"), QStringLiteral("RunSyntax")},
                        {QStringLiteral("action"), how}});
    std::unique_ptr<AutoApplication> app;
    QVERIFY(AutoApplication::createFromCommandLine(server.commandLine(), &app).ok);
    // Taken now, because the pid is still needed after the client is destroyed.
    const pid_t pid = app->connection()->pid();

    QElapsedTimer timer;
    timer.start();
    const CallResult r = app->RunSyntax(QStringLiteral("/tmp/x.qsy"), true, true, 0, true);
    QVERIFY(!r.ok);
    QCOMPARE(r.code, AutomationCodes::ServerUnavailable);
    QVERIFY(!r.isEFail());
    // The call has to notice the ended child, not wait out some longer limit.
    QVERIFY2(timer.elapsed() < 3000, "an ended child must not make the call wait");

    // Later calls fail at once too, and nothing is left running or unreaped.
    const CallResult later = app->GetOptions(nullptr);
    QVERIFY(!later.ok);
    // Destroying the client must leave the child waited for, which reaped then checks.
    app.reset();
    QVERIFY(reaped(pid));
}

void TestAutomationClient::standardErrorIsDrainedSeparately()
{
    TestEnvironment env;
    ScriptedServer server(env.path(QStringLiteral("server")));
    // Far more than a pipe holds: a client that did not drain it would wait forever.
    const QString noise = QString(300 * 1024, QLatin1Char('e')) + QStringLiteral("{\"id\":1}\n");
    server.writeToStderrAtStart(noise);
    std::unique_ptr<AutoApplication> app;
    QVERIFY(AutoApplication::createFromCommandLine(server.commandLine(), &app).ok);
    // Keeps the noise out of the test's own output; diagnostics() still collects it for the check
    // at the end.
    app->connection()->setForwardDiagnostics(false);
    AutoOptions options;
    const CallResult r = app->GetOptions(&options);
    QVERIFY2(r.ok, qPrintable(r.text));
    QCOMPARE(options.handle(), 4);
    QVERIFY(app->Quit().ok);
    // The collected diagnostics end with the last line written, so the whole standard error stream
    // was read to its end by the time Quit returned.
    QVERIFY(app->connection()->diagnostics().endsWith("{\"id\":1}\n"));
}

void TestAutomationClient::quitReapsTheChild()
{
    TestEnvironment env;
    ScriptedServer server(env.path(QStringLiteral("server")));
    std::unique_ptr<AutoApplication> app;
    QVERIFY(AutoApplication::createFromCommandLine(server.commandLine(), &app).ok);
    const pid_t pid = app->connection()->pid();
    QVERIFY(app->Quit().ok);
    // Quit itself waits for the child and reaps it, with exit status 0.
    QVERIFY(reaped(pid));
    QCOMPARE(app->connection()->exitStatus(), 0);
    const CallResult after = app->GetOptions(nullptr);
    QVERIFY(!after.ok);
    // After a clean Quit, calls fail with Disconnected, which is not the ServerUnavailable that a
    // child dying mid-call gives.
    QCOMPARE(after.code, AutomationCodes::Disconnected);
}

void TestAutomationClient::destructorKillsAChildThatStays()
{
    TestEnvironment env;
    // A server that ignores the end of its input: the destructor must still end it.
    std::unique_ptr<AutoApplication> app;
    // exec makes the pid that of sleep itself, which never reads its input and so never sees it
    // close. The destructor has to end it well within the 60 seconds.
    QVERIFY(
        AutoApplication::createFromCommandLine(QStringLiteral("/bin/sh -c \"exec sleep 60\""), &app)
            .ok);
    const pid_t pid = app->connection()->pid();
    QElapsedTimer timer;
    timer.start();
    app.reset();
    QVERIFY(timer.elapsed() < 10000);
    QVERIFY(reaped(pid));
}

void TestAutomationClient::objectsWithoutHandleFail()
{
    // A default-built object has no handle, so its calls fail with NoObject without any
    // connection.
    AutoDocument doc;
    QVERIFY(!doc.isValid());
    const CallResult r = doc.SaveAs(QStringLiteral("/tmp/x.qvo"));
    QVERIFY(!r.ok);
    QCOMPARE(r.code, AutomationCodes::NoObject);
    QVERIFY(!r.isEFail());
}

QTEST_MAIN(TestAutomationClient)
#include "tst_automationclient.moc"
