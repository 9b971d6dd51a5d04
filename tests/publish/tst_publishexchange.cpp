// The program's requests to the publishing server, against a scripted HTTP server and the
// scripted statistics application (whose credential text is its input unchanged).
#include "HttpClient.h"
#include "MessageReporter.h"
#include "PublishExchange.h"
#include "PublishRecord.h"
#include "ScriptedHttpServer.h"
#include "ScriptedServer.h"
#include "SettingsStore.h"
#include "StartOptions.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QRegularExpression>
#include <QtTest>

namespace {
// Password holds an ampersand, a space, a hash, a plus and a percent sign, each with a meaning in
// a URL query. The tests can then see whether it reaches the server unaltered and whether any of
// it leaks into a box or the log.
const QString Password = QStringLiteral("p&ss word#1+%");
const QString Guid = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// One test's world: settings pointing at the scripted HTTP server, the scripted statistics
// application registered, and a publish record with a password full of query characters.
struct World
{
    // Members are built in declaration order, so env exists before app takes its path from it;
    // putting app first would hand it an environment not yet built.
    TestEnvironment env;
    ScriptedServer app{env.path(QStringLiteral("app"))};
    ScriptedHttpServer http;
    PublishRecord record;

    World()
    {
        // Proxy variables are cleared so that no proxy named in the environment stands between the
        // client and the scripted server on the loopback address.
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        app.registerServer();
        // The flag "True" together with the scripted server's address as the only user-level
        // address makes GetPublisherURL return that address, as the first publisherUrl row shows.
        setPlugin(QStringLiteral("True"));
        setUrls(http.baseUrl(), QString());
        record.objectsCode = 3;
        record.configGuid = Guid;
        // The user ID also holds query characters; its encoded form ann%20%26%20bob is what the
        // raw request target and the reported display address are checked against.
        record.userId = QStringLiteral("ann & bob");
        record.password = Password;
    }

    static void setPlugin(const QString &flag)
    {
        SettingsStore::instance().write(SettingsStore::Hive::CurrentUser,
                                        QStringLiteral("Software\\Qorv\\Publish to Web"),
                                        QStringLiteral("PublishtoWeb"), flag);
    }
    // The user-level address is written through writeValue under the viewer's key and the
    // maker-level one into the current-user hive; publisherUrl shows that the user-level address
    // wins when both are set.
    static void setUrls(const QString &userLevel, const QString &makerLevel)
    {
        SettingsStore &store = SettingsStore::instance();
        store.writeValue(QStringLiteral("OutputViewer\\Publish to Web"),
                         QStringLiteral("PublisherURL"), userLevel);
        store.write(SettingsStore::Hive::CurrentUser,
                    QStringLiteral("Software\\Qorv\\Publish to Web"),
                    QStringLiteral("PublisherURL"), makerLevel);
    }

    QStringList boxes() { return env.interaction().boxTexts(); }
    // Every box and the log, to look for the password in.
    QString everythingReported()
    {
        return boxes().join(QLatin1Char('\n')) +
               QString::fromUtf8(TestEnvironment::readFile(MessageReporter::logFilePath()));
    }
};

// Builds the expected box text: the string-table entry alone, or the lead, one space, then the
// entry. For example, message(313, "hello\r\n\r\n") gives "hello", two line ends, a space, then
// text 313.
QString message(int id, const QString &lead = QString())
{
    return lead.isEmpty() ? StringTable::text(id) : lead + QLatin1Char(' ') + StringTable::text(id);
}
} // namespace

class TestPublishExchange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void publisherUrl_data();
    void publisherUrl();
    void guid();
    void authenticate_data();
    void authenticate();
    void authenticateRequest();
    void confirm_data();
    void confirm();
    void unreachable_data();
    void unreachable();
    void redirectOnlyToHttp();
    void credentialsFail();
    void noServerMakesNoRequest();
};

void TestPublishExchange::publisherUrl_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("userUrl");
    QTest::addColumn<QString>("makerUrl");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("reported");

    const QString u = QStringLiteral("http://user.example/");
    const QString m = QStringLiteral("http://maker.example/");
    // The flags "True", "-1" and "1" all count as the plug-in being set. An empty flag or "False"
    // yields an empty address, with message 306 shown only when the context is non-empty.
    QTest::newRow("user-level address first") << "True" << u << m << "x" << u << false;
    QTest::newRow("maker-level address") << "-1"
                                         << "" << m << "x" << m << false;
    QTest::newRow("plug-in flag set, no address: quiet") << "1"
                                                         << ""
                                                         << ""
                                                         << "x"
                                                         << "" << false;
    QTest::newRow("no plug-in flag: 306") << "" << u << m << "PtwSetup"
                                          << "" << true;
    QTest::newRow("flag false: 306") << "False" << u << m << "&Configure"
                                     << "" << true;
    // With an empty context the same missing flag still returns an empty address, but no box is
    // shown.
    QTest::newRow("no context: quiet") << "" << u << m << ""
                                       << "" << false;
}

void TestPublishExchange::publisherUrl()
{
    QFETCH(QString, flag);
    QFETCH(QString, userUrl);
    QFETCH(QString, makerUrl);
    QFETCH(QString, context);
    QFETCH(QString, address);
    QFETCH(bool, reported);

    // Each row builds its own environment, so the box list checked below starts empty for every
    // row.
    TestEnvironment env;
    World::setPlugin(flag);
    World::setUrls(userUrl, makerUrl);
    QCOMPARE(PublishExchange::GetPublisherURL(context), address);
    QCOMPARE(env.interaction().boxTexts(), reported ? QStringList{message(306)} : QStringList());
}

void TestPublishExchange::guid()
{
    // The result must be exactly 32 upper-case hex digits with no braces or hyphens, and a second
    // call must give a different value.
    const QString made = PublishExchange::GetGUID();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(made).hasMatch(),
             qPrintable(made));
    QVERIFY(PublishExchange::GetGUID() != made);

    // With an injected source the result is the UUID's hex digits upper-cased, with braces and
    // hyphens dropped: {0000000a-000b-...} becomes 0000000A000B....
    PublishExchange::setUuidSource(
        [] { return QUuid(QStringLiteral("{0000000a-000b-000c-0d0e-0f1011121314}")); });
    QCOMPARE(PublishExchange::GetGUID(), QStringLiteral("0000000A000B000C0D0E0F1011121314"));
    // A null UUID yields an empty string. The empty function is passed last so that the injected
    // lambda does not stay in place for other tests.
    PublishExchange::setUuidSource([] { return QUuid(); });
    QCOMPARE(PublishExchange::GetGUID(), QString());
    PublishExchange::setUuidSource({});
}

void TestPublishExchange::authenticate_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("box");

    const QByteArray setup = "https://pub.example/setup?id=1 and more";
    QTest::newRow("https address returned whole") << setup << 200 << QString::fromUtf8(setup) << "";
    QTest::newRow("http address") << QByteArray("http://x/") << 200 << "http://x/"
                                  << "";
    // The scheme check is case-sensitive, so upper-case HTTPS falls through to 313.
    QTest::newRow("capitals not recognised")
        << QByteArray("HTTPS://pub.example/") << 200 << "-1"
        << message(313, QStringLiteral("HTTPS://pub.example/\r\n\r\n"));
    // Text containing "user ID", or a 401 answer, gives 311 with no quoted answer; a 400 answer
    // gives 312 with the answer quoted.
    QTest::newRow("user ID") << QByteArray("Bad user ID") << 200 << "-1" << message(311);
    QTest::newRow("401 in an error answer") << QByteArray("401 no") << 401 << "-1" << message(311);
    QTest::newRow("400") << QByteArray("400 malformed") << 400 << "-1"
                         << message(312, QStringLiteral("400 malformed\r\n\r\n"));
    QTest::newRow("anything else")
        << QByteArray("hello") << 200 << "-1" << message(313, QStringLiteral("hello\r\n\r\n"));
    QTest::newRow("empty answer") << QByteArray() << 200 << "-1"
                                  << message(313, QStringLiteral("\r\n\r\n"));
    const QByteArray huge = "https://big/" + QByteArray(5 * 1024 * 1024, 'x');
    QTest::newRow("5 MB: only the first 4096 bytes")
        << huge << 200 << QString::fromUtf8(huge.left(4096)) << "";
    // The 4096 y's fill the read limit, so " user ID" after them is never seen. The answer counts
    // as unrecognised (313) rather than as a user-ID error (311).
    QTest::newRow("marker after 4096 bytes is not seen")
        << QByteArray(4096, 'y') + " user ID" << 200 << "-1"
        << message(313, QString(4096, QLatin1Char('y')) + QStringLiteral("\r\n\r\n"));
}

void TestPublishExchange::authenticate()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, result);
    QFETCH(QString, box);

    World w;
    w.http.reply(answer, status);
    QCOMPARE(PublishExchange::AuthenticatePublisher(w.record), result);
    QCOMPARE(w.boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    // Exactly one request is made per call, whether the answer succeeds or fails.
    QCOMPARE(w.http.received().size(), 1);
}

void TestPublishExchange::authenticateRequest()
{
    // The request's form, its options as the server sees them, and a followed redirect.
    World w;
    // The first request is answered with a redirect to /elsewhere and the second with the address.
    // Following the redirect is what makes two requests appear in the received list.
    w.http.redirect("/elsewhere");
    w.http.reply("https://pub.example/setup");
    QCOMPARE(PublishExchange::AuthenticatePublisher(w.record), "https://pub.example/setup");

    const QList<ScriptedHttpServer::Received> got = w.http.received();
    QCOMPARE(got.size(), 2);
    const ScriptedHttpServer::Received &first = got.first();
    QCOMPARE(first.method, QByteArray("GET"));
    QCOMPARE(first.path, QByteArray("/autoclient"));
    QCOMPARE(first.header("User-Agent"), QByteArray("QorvProdAgent"));
    // No Authorization header is sent; the credentials travel only in the query.
    QVERIFY(first.header("Authorization").isEmpty());
    QCOMPARE(first.queryValue(QStringLiteral("type")), QStringLiteral("authenticate"));
    QCOMPARE(first.queryValue(QStringLiteral("configid")), Guid);
    // Query characters in a credential reach the server intact.
    QCOMPARE(first.queryValue(QStringLiteral("username")), QStringLiteral("ann & bob"));
    QCOMPARE(first.queryValue(QStringLiteral("password")), Password);
    // On the raw target the field order is type, configid, username, password, with the user
    // name's spaces sent as %20 and its ampersand as %26. Only the start is compared, because the
    // password is checked through its decoded value.
    const QByteArray expectedStart = "/autoclient?type=authenticate&configid=" + Guid.toLatin1() +
                                     "&username=ann%20%26%20bob&password=";
    QVERIFY2(first.target.startsWith(expectedStart), first.target.constData());
    QCOMPARE(got.at(1).path, QByteArray("/elsewhere"));
    // CredentialText is asked for twice, once for the user ID and once for the password, and the
    // scripted application also receives Application.Quit.
    QCOMPARE(w.app.methods().filter(QStringLiteral("CredentialText")).size(), 2);
    QVERIFY(w.app.methods().contains(QStringLiteral("Application.Quit")));
}

void TestPublishExchange::confirm_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("box");

    // "exists" anywhere confirms, even beside 404. "does not" or a bare 404 gives 310; 401 or
    // "user ID" gives 311; 400 gives 312 and anything else 313, both with the answer quoted.
    // GetConfirmation returns true on failure.
    QTest::newRow("exists") << QByteArray("configuration exists") << false << "";
    QTest::newRow("200") << QByteArray("200 OK") << false << "";
    QTest::newRow("exists and 404: confirmed") << QByteArray("404 exists") << false << "";
    QTest::newRow("does not") << QByteArray("does not exist") << true << message(310);
    QTest::newRow("404") << QByteArray("404") << true << message(310);
    QTest::newRow("401") << QByteArray("401") << true << message(311);
    QTest::newRow("user ID") << QByteArray("wrong user ID") << true << message(311);
    QTest::newRow("400") << QByteArray("400 bad") << true
                         << message(312, QStringLiteral("400 bad\r\n\r\n"));
    QTest::newRow("other") << QByteArray("maybe") << true
                           << message(313, QStringLiteral("maybe\r\n\r\n"));
}

void TestPublishExchange::confirm()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, failed);
    QFETCH(QString, box);

    World w;
    w.http.reply(answer);
    QCOMPARE(PublishExchange::GetConfirmation(w.record, QStringLiteral("&Configure")), failed);
    QCOMPARE(w.boxes(), box.isEmpty() ? QStringList() : QStringList{box});
    // value(0) returns an empty Received if no request arrived, so this compare fails instead of
    // reading past the list.
    QCOMPARE(w.http.received().value(0).queryValue(QStringLiteral("type")),
             QStringLiteral("confirm"));
    // Only a confirmed configuration asks for the authentication string and keeps it.
    QCOMPARE(w.record.authentication,
             failed ? QString() : QStringLiteral("scripted-authentication"));
    // The authentication call receives the configuration GUID and the plain password, in that
    // order.
    QCOMPARE(w.app.calls().filter(QStringLiteral("AuthenticationString")),
             failed ? QStringList()
                    : QStringList{QStringLiteral("ViewerDocument.AuthenticationString(\"") + Guid +
                                  QStringLiteral("\", \"") + Password + QStringLiteral("\")")});
}

void TestPublishExchange::unreachable_data()
{
    // silent makes the scripted server accept but never answer. logged switches the reporter to
    // silent mode, where the failure goes to the log instead of a box.
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("logged");
    QTest::newRow("server that never answers") << true << false;
    QTest::newRow("nothing listens") << false << false;
    QTest::newRow("nothing listens, silent run: logged") << false << true;
}

void TestPublishExchange::unreachable()
{
    // Both end within the (here shortened) timeouts with message 309 and the display
    // address, which carries the user but never the password.
    QFETCH(bool, silent);
    QFETCH(bool, logged);

    World w;
    // Shortened timeouts keep the never-answering case brief; they are cleared again with zeros
    // once both calls return.
    HttpClient::setTimeoutOverride(2000, 3000);
    QString base = w.http.baseUrl();
    if (silent) {
        // Two silences, matching the two requests made below (authenticate, then confirm).
        w.http.silence();
        w.http.silence();
    } else
        base = QStringLiteral("http://127.0.0.1:%1/").arg(ScriptedHttpServer::unusedPort());
    World::setUrls(base, QString());
    MessageReporter::setMode({.silent = logged});

    QCOMPARE(PublishExchange::AuthenticatePublisher(w.record), QStringLiteral("-1"));
    QCOMPARE(PublishExchange::GetConfirmation(w.record, QStringLiteral("&Configure")), true);
    HttpClient::setTimeoutOverride(0, 0);

    // QString::arg replaces only the lowest-numbered marker, %1, so the %20 and %26 escapes in the
    // user name stay as they are. The display address ends at the user name, with no password
    // field.
    const QString display = base + QStringLiteral("autoclient?type=%1&configid=") + Guid +
                            QStringLiteral("&username=ann%20%26%20bob");
    const QString reported = w.everythingReported();
    // The reported form is the display address, a colon, two spaces, then text 309.
    QVERIFY2(reported.contains(display.arg(QStringLiteral("authenticate")) + QStringLiteral(":  ") +
                               StringTable::text(309)),
             qPrintable(reported));
    QVERIFY(reported.contains(display.arg(QStringLiteral("confirm"))));
    QVERIFY(!reported.contains(QStringLiteral("password")));
    QVERIFY(!reported.contains(QStringLiteral("p&ss")) &&
            !reported.contains(QStringLiteral("p%26ss")));
    // In the reporter's silent mode no box appears; otherwise at least one box is shown.
    QCOMPARE(w.boxes().isEmpty(), logged);
}

void TestPublishExchange::redirectOnlyToHttp()
{
    // A redirect to another scheme is not followed: the answer counts as not read (309
    // without an icon), and the file is never opened.
    World w;
    // A redirect target with the file scheme is the case under test; the redirect must stop the
    // exchange before any file is read.
    w.http.redirect("file:///etc/passwd");
    QCOMPARE(PublishExchange::AuthenticatePublisher(w.record), QStringLiteral("-1"));
    const QList<ScriptedInteraction::Shown> shown = w.env.interaction().shown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.endsWith(QStringLiteral(":  ") + StringTable::text(309)),
             qPrintable(shown.first().text));
    QCOMPARE(shown.first().style, 0);
}

void TestPublishExchange::credentialsFail()
{
    World w;
    // The scripted application fails CredentialText, so there is no credential text to put into a
    // query.
    w.app.fail(QStringLiteral("CredentialText"), 0x80020009u, QString(), 2);
    w.http.reply("https://never/");
    QCOMPARE(PublishExchange::AuthenticatePublisher(w.record), QStringLiteral("-1"));
    // This failure shows 312 with no quoted answer and sends no request, yet the application is
    // still told to quit.
    QCOMPARE(w.boxes(), QStringList{message(312)});
    QVERIFY(w.http.received().isEmpty());
    QVERIFY(w.app.methods().contains(QStringLiteral("Application.Quit")));
}

void TestPublishExchange::noServerMakesNoRequest()
{
    World w;
    // With an empty plug-in flag, AuthenticatePublisher returns "0" rather than "-1" and
    // GetConfirmation returns false. Each shows 306 once, and neither the HTTP server nor the
    // application is contacted.
    World::setPlugin(QString());
    QCOMPARE(PublishExchange::AuthenticatePublisher(w.record), QStringLiteral("0"));
    QCOMPARE(PublishExchange::GetConfirmation(w.record, QStringLiteral("&Configure")), false);
    QCOMPARE(w.boxes(), (QStringList{message(306), message(306)}));
    QVERIFY(w.http.received().isEmpty());
    QVERIFY(w.app.calls().isEmpty());
}

QTEST_GUILESS_MAIN(TestPublishExchange)
#include "tst_publishexchange.moc"
