// The reference publishing server's logic: the answers the program judges, the set-up page
// behind its owner's login, published documents, the state kept in the data folder and the
// one-time import of the earlier JSON state.
#include "Credentials.h"
#include "DataFolder.h"
#include "LogText.h"
#include "PublishingService.h"
#include "PublishStore.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The GUID is 32 hex digits. Secret holds an ampersand and a space, characters a query must carry
// intact.
const QString Guid = QStringLiteral("00112233445566778899AABBCCDDEEFF");
const QString Secret = QStringLiteral("s3cr&t pass");
// Base is the public address given to the service; set-up links in its answers start with it.
const QString Base = QStringLiteral("http://127.0.0.1:8080/");

// Builds an /autoclient query. User and password are added only when not null, so passing
// QString() leaves the field out entirely; each one is first passed through credentialText, the
// form the program sends.
QUrlQuery request(const QString &type, const QString &user, const QString &password,
                  const QString &guid = Guid)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("type"), type);
    q.addQueryItem(QStringLiteral("configid"), guid);
    if (!user.isNull())
        q.addQueryItem(QStringLiteral("username"), Credentials::credentialText(user));
    if (!password.isNull())
        q.addQueryItem(QStringLiteral("password"), Credentials::credentialText(password));
    return q;
}

// A publish query carries the authentication string instead of a password. The title's angle
// brackets let the index page be checked for escaping, and the optional key lets a retry be
// recognised.
QUrlQuery publishRequest(const QString &auth, const QString &key = QString())
{
    QUrlQuery q = request(QStringLiteral("publish"), QStringLiteral("ann"), QString());
    q.addQueryItem(QStringLiteral("auth"), auth);
    q.addQueryItem(QStringLiteral("title"), QStringLiteral("Sales <2026>"));
    if (!key.isEmpty())
        q.addQueryItem(QStringLiteral("key"), key);
    return q;
}

// A login given as "user:password" becomes a Basic authorization header with the pair in Base64.
// The header name is lower-case, and the peer is always localhost.
HttpRequest http(const QByteArray &method, const QString &path, const QUrlQuery &query = {},
                 const QByteArray &body = {}, const QString &login = QString())
{
    HttpRequest r;
    r.method = method;
    r.path = path;
    r.query = query;
    r.body = body;
    r.peer = QHostAddress::LocalHost;
    if (!login.isEmpty())
        r.headers.insert("authorization", "Basic " + login.toUtf8().toBase64());
    return r;
}

// A data folder, its database and the service over them.
struct Server
{
    // ann and bob are the only users. opened is true only when both the data folder and its store
    // open, but the service is built either way.
    explicit Server(const QString &path, bool publicRead = false)
    {
        const QHash<QString, QString> users{{QStringLiteral("ann"), Secret},
                                            {QStringLiteral("bob"), QStringLiteral("other")}};
        QString error;
        opened = folder.open(path, &error) && store.open(folder, &error);
        PublishingService::Options options;
        options.users = users;
        options.publicUrl = Base;
        options.publicRead = publicRead;
        service = std::make_unique<PublishingService>(options, folder, store);
    }
    HttpResponse autoclient(const QUrlQuery &q, const QByteArray &body = {})
    {
        // Every autoclient request is sent as a POST carrying the given query and body.
        return service->handle(http("POST", QStringLiteral("/autoclient"), q, body));
    }
    DataFolder folder;
    PublishStore store;
    std::unique_ptr<PublishingService> service;
    bool opened = false;
};

QByteArray headerOf(const HttpResponse &r, const QByteArray &name)
{
    // Returns the value of the first header with that exact name, or an empty array when there is
    // none.
    for (const auto &[n, v] : r.headers)
        if (n == name)
            return v;
    return {};
}

QString csrfIn(const QByteArray &page)
{
    // The token is read from the page's hidden csrf input; a page without one yields an empty
    // string.
    static const QRegularExpression field(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\""));
    return field.match(QString::fromUtf8(page)).captured(1);
}
} // namespace

// Registers QUrlQuery so it can serve as a data column type.
Q_DECLARE_METATYPE(QUrlQuery)

class TestPublishingService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void authenticateAnswers_data();
    void authenticateAnswers();
    void wholeLoop();
    void whoMayRead_data();
    void whoMayRead();
    void importsJsonOnce();
    void usersFile();
    void authenticationStringIsSaltedAndSlow();
    void logFields_data();
    void logFields();
};

void TestPublishingService::authenticateAnswers_data()
{
    QTest::addColumn<QUrlQuery>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("begins");

    const QString a = QStringLiteral("authenticate");
    // Only correct credentials get 200 and the set-up address for the GUID. A wrong password and
    // an unknown user get the same 401 text, and malformed requests get 400.
    QTest::newRow("set-up page") << request(a, QStringLiteral("ann"), Secret) << 200
                                 << Base + QStringLiteral("setup?configid=") + Guid;
    QTest::newRow("wrong password") << request(a, QStringLiteral("ann"), QStringLiteral("x")) << 401
                                    << "401 Unauthorized: invalid user ID or password";
    QTest::newRow("unknown user") << request(a, QStringLiteral("eve"), Secret) << 401
                                  << "401 Unauthorized: invalid user ID or password";
    QTest::newRow("no password") << request(a, QStringLiteral("ann"), QString()) << 400 << "400";
    QTest::newRow("bad configid") << request(a, QStringLiteral("ann"), Secret, QStringLiteral("x"))
                                  << 400 << "400";
    // A GUID followed by a newline is refused, not trimmed.
    QTest::newRow("configid with a line end")
        << request(a, QStringLiteral("ann"), Secret, Guid + QLatin1Char('\n')) << 400 << "400";
    QUrlQuery plain;
    plain.addQueryItem(QStringLiteral("type"), a);
    plain.addQueryItem(QStringLiteral("configid"), Guid);
    plain.addQueryItem(QStringLiteral("username"), QStringLiteral("ann"));
    plain.addQueryItem(QStringLiteral("password"), Secret);
    // A user and password sent as plain text, instead of through credentialText, are refused with
    // 400.
    QTest::newRow("credentials not encoded") << plain << 400 << "400";
    QTest::newRow("unknown type") << request(QStringLiteral("x"), QStringLiteral("ann"), Secret)
                                  << 400 << "400";
}

void TestPublishingService::authenticateAnswers()
{
    QFETCH(QUrlQuery, query);
    QFETCH(int, status);
    QFETCH(QString, begins);

    QTemporaryDir dir;
    Server server(dir.path());
    QVERIFY(server.opened);
    const HttpResponse r = server.autoclient(query);
    QCOMPARE(r.status, status);
    QVERIFY2(QString::fromUtf8(r.body).startsWith(begins), r.body.constData());
    // The log note must hold neither the password nor a user name that was not recognised.
    QVERIFY(!r.logNote.contains(Secret));
    QVERIFY(!r.logNote.contains(QStringLiteral("eve")));
}

void TestPublishingService::wholeLoop()
{
    QTemporaryDir dir;
    // The server is held by pointer so that the same folder can be reopened by a fresh Server near
    // the end of the test.
    auto server = std::make_unique<Server>(dir.path());
    // The string a publish must carry is derived from the GUID and ann's password.
    const QString auth = Credentials::authenticationString(Guid, Secret);
    const auto answer = [&](const QUrlQuery &q, const QByteArray &body = {}) {
        return QString::fromUtf8(server->autoclient(q, body).body);
    };
    const QUrlQuery confirm = request(QStringLiteral("confirm"), QStringLiteral("ann"), Secret);
    const QString ann = QStringLiteral("ann:") + Secret;

    // Registered but not confirmed: "does not exist", and nothing can be published.
    QVERIFY(answer(request(QStringLiteral("authenticate"), QStringLiteral("ann"), Secret))
                .startsWith(Base));
    QVERIFY(answer(confirm).contains(QStringLiteral("does not")));
    QVERIFY(answer(publishRequest(auth), "<p>x</p>").startsWith(QStringLiteral("404")));
    // Another user cannot take over the configuration, nor see its set-up page.
    QVERIFY(answer(request(QStringLiteral("authenticate"), QStringLiteral("bob"),
                           QStringLiteral("other")))
                .startsWith(QStringLiteral("401")));
    QUrlQuery setupQuery;
    setupQuery.addQueryItem(QStringLiteral("configid"), Guid);
    PublishingService &service = *server->service;
    // Without a login the set-up page answers 401. bob, logged in but not the owner, gets 404 as
    // if the configuration were absent.
    QCOMPARE(service.handle(http("GET", QStringLiteral("/setup"), setupQuery)).status, 401);
    QCOMPARE(service
                 .handle(http("GET", QStringLiteral("/setup"), setupQuery, {},
                              QStringLiteral("bob:other")))
                 .status,
             404);

    const HttpResponse page =
        service.handle(http("GET", QStringLiteral("/setup"), setupQuery, {}, ann));
    QVERIFY(page.body.contains("Confirm configuration"));
    QCOMPARE(headerOf(page, "X-Frame-Options"), QByteArray("DENY"));
    const QString csrf = csrfIn(page.body);
    QVERIFY(!csrf.isEmpty());
    // The form body stops at its token field; the page's token is appended only to the requests
    // that are meant to pass.
    const QByteArray form = "configid=" + Guid.toLatin1() + "&job=Monthly+sales&csrf=";
    // A form without the page's token, or with another user's, is refused.
    QCOMPARE(service.handle(http("POST", QStringLiteral("/setup"), {}, form, ann)).status, 403);
    QCOMPARE(service
                 .handle(http("POST", QStringLiteral("/setup"), {}, form + csrf.toLatin1(),
                              QStringLiteral("bob:other")))
                 .status,
             403);
    // ann, posting with her own page's token, succeeds; only after this does confirm answer
    // "exists".
    QCOMPARE(service.handle(http("POST", QStringLiteral("/setup"), {}, form + csrf.toLatin1(), ann))
                 .status,
             200);
    QVERIFY(answer(confirm).contains(QStringLiteral("exists")));

    // A wrong authentication string is refused with 401.
    QVERIFY(answer(publishRequest(QStringLiteral("00"))).startsWith(QStringLiteral("401")));
    const QString published = answer(publishRequest(auth, QStringLiteral("run-1")),
                                     "<html><body><p>total 42</p></body></html>");
    QVERIFY2(published.contains(QStringLiteral("successful publish: document 1")),
             qPrintable(published));
    // A retry with the same key gives back the same document, not a second one.
    QCOMPARE(answer(publishRequest(auth, QStringLiteral("run-1")), "<p>again</p>"), published);
    // The store still holds a single document.
    QCOMPARE(server->store.documentCount(), 1);

    const HttpResponse doc =
        service.handle(http("GET", QStringLiteral("/documents/1"), {}, {}, ann));
    QVERIFY(doc.body.startsWith("<html><body><p>total 42</p>"));
    // The document is served with a link back to the index ("../") and a sandbox content policy.
    QVERIFY(doc.body.contains("<a href=\"../\">"));
    QCOMPARE(headerOf(doc, "Content-Security-Policy"), QByteArray("sandbox"));
    const QByteArray index = service.handle(http("GET", QStringLiteral("/"), {}, {}, ann)).body;
    // The index escapes the title, so "Sales <2026>" appears as Sales &lt;2026&gt;.
    QVERIFY(index.contains("Monthly sales") && index.contains("Sales &lt;2026&gt;") &&
            index.contains("documents/1") && index.contains(">Revoke<"));

    // Revoked: its string no longer publishes.
    QCOMPARE(
        service
            .handle(http("POST", QStringLiteral("/revoke"), {},
                         "configid=" + Guid.toLatin1() + "&csrf=" + csrfIn(index).toLatin1(), ann))
            .status,
        200);
    // The revoke form took its csrf token from the index page; once it succeeds, publishing with
    // the same string is answered with "revoked".
    QVERIFY(answer(publishRequest(auth), "<p>x</p>").contains(QStringLiteral("revoked")));

    // What the data folder keeps is read back, and holds no password anywhere.
    server = std::make_unique<Server>(dir.path());
    QCOMPARE(server->store.documentCount(), 1);
    QVERIFY(server->store.configuration(Guid)->revoked);
    QDirIterator files(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QVERIFY2(!content.contains(Secret.toUtf8()), qPrintable(f.fileName()));
        QVERIFY(!content.contains(Credentials::credentialText(Secret).toUtf8()));
        // Besides holding no password, every file in the folder must be unreadable by group and
        // others.
        QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
}

void TestPublishingService::whoMayRead_data()
{
    QTest::addColumn<bool>("publicRead");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    // Without public reading, the index and documents need a login. With it, the index is open, a
    // missing document is 404, the set-up page still needs a login, and a path naming a data file
    // is 404.
    QTest::newRow("index") << false << "/" << 401;
    QTest::newRow("document") << false << "/documents/1" << 401;
    QTest::newRow("public index") << true << "/" << 200;
    QTest::newRow("public document") << true << "/documents/1" << 404; // none published
    QTest::newRow("set-up page stays private") << true << "/setup" << 401;
    QTest::newRow("unknown path") << true << "/state.sqlite" << 404;
}

void TestPublishingService::whoMayRead()
{
    QFETCH(bool, publicRead);
    QFETCH(QString, path);
    QFETCH(int, status);
    QTemporaryDir dir;
    Server server(dir.path(), publicRead);
    const HttpResponse r = server.service->handle(http("GET", path));
    QCOMPARE(r.status, status);
    // WWW-Authenticate is sent exactly when the status is 401.
    QCOMPARE(headerOf(r, "WWW-Authenticate").isEmpty(), status != 401);
}

void TestPublishingService::importsJsonOnce()
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
    };
    // The earlier state consists of two JSON files and one document file, 7.htm, in the documents
    // folder.
    QDir(dir.path()).mkdir(QStringLiteral("documents"));
    write(QStringLiteral("configurations.json"),
          "[{\"guid\":\"" + Guid.toLatin1() +
              "\",\"user\":\"ann\",\"job\":\"Old job\",\"confirmed\":true,"
              "\"created\":\"2026-01-02T03:04:05\"}]");
    write(QStringLiteral("documents.json"),
          "[{\"id\":7,\"guid\":\"" + Guid.toLatin1() +
              "\",\"job\":\"Old job\",\"user\":\"ann\",\"title\":\"Old title\","
              "\"published\":\"2026-01-02T03:04:05\"}]");
    write(QStringLiteral("documents/7.htm"), "<p>old</p>");
    // The folder is limited to its owner before the service opens it.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        Server server(dir.path());
        QVERIFY(server.opened);
        QCOMPARE(server.store.documentCount(), 1);
        // The imported document keeps its id and title.
        QCOMPARE(server.store.documents(0, 10).first().id, 7);
        QCOMPARE(server.store.documents(0, 10).first().title, QStringLiteral("Old title"));
        QVERIFY(server.store.configuration(Guid)->confirmed);
        // The next document follows the imported ones.
        const QString auth = Credentials::authenticationString(Guid, Secret);
        QVERIFY(server.autoclient(publishRequest(auth), "<p>new</p>").body.contains("document 8"));
    }
    // After the first open, configurations.json is gone and documents.json has been renamed with
    // an .imported suffix. The second open therefore finds nothing to import, and the count stays
    // at two.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("configurations.json"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("documents.json.imported"))));
    Server again(dir.path());
    QCOMPARE(again.store.documentCount(), 2);

    // State files that cannot be read stop the start instead of starting empty.
    QTemporaryDir broken;
    QFile::setPermissions(broken.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile f(broken.filePath(QStringLiteral("documents.json")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Truncated JSON makes the open fail, and no database file is left behind.
    f.write("[{\"id\":1,");
    f.close();
    Server refused(broken.path());
    QVERIFY(!refused.opened);
    QVERIFY(!QFile::exists(broken.filePath(QString::fromLatin1(PublishStore::FileName))));
}

void TestPublishingService::usersFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("users"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file's lines are: 1 a comment, 2 ann, 3 blank, 4 bob. Comment and blank lines are
    // skipped, and a line splits at its first colon, so ann's password is "pa:ss".
    f.write("# users\nann:pa:ss\n\nbob:x\n");
    f.close();
    QHash<QString, QString> users;
    QString error;
    QVERIFY(PublishingService::readUsersFile(path, &users, &error));
    QCOMPARE(users.value(QStringLiteral("ann")), QStringLiteral("pa:ss"));
    QCOMPARE(users.size(), 2);

    QVERIFY(f.open(QIODevice::Append));
    f.write("no colon\n");
    f.close();
    QVERIFY(!PublishingService::readUsersFile(path, &users, &error));
    QVERIFY(error.contains(QStringLiteral(":5:")));
}

void TestPublishingService::authenticationStringIsSaltedAndSlow()
{
    // PBKDF2-HMAC-SHA256, the GUID as salt, 100,000 rounds (from an independent implementation).
    QCOMPARE(Credentials::authenticationString(Guid, Secret),
             QStringLiteral("FA6B015165FDFE91ECA20DB4120B36FD024FBCA3EB08308263277BAE7AF68191"));
}

void TestPublishingService::logFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("logged");
    QTest::newRow("plain") << QStringLiteral("ann") << QStringLiteral("ann");
    // Control characters and backslashes are written as \x with two hex digits, so a newline
    // cannot start a forged log line. A 500-character field is cut to FieldLimit characters
    // followed by "...".
    QTest::newRow("forged line") << QStringLiteral("a\n2026 GET / 200")
                                 << QStringLiteral("a\\x0a2026 GET / 200");
    QTest::newRow("escape and bell") << QStringLiteral("\\\x07") << QStringLiteral("\\x5c\\x07");
    QTest::newRow("too long") << QString(500, QLatin1Char('x'))
                              << QString(LogText::FieldLimit, QLatin1Char('x')) +
                                     QStringLiteral("...");
}

void TestPublishingService::logFields()
{
    QFETCH(QString, field);
    QFETCH(QString, logged);
    QCOMPARE(LogText::field(field), logged);
}

QTEST_GUILESS_MAIN(TestPublishingService)
#include "tst_publishingservice.moc"
