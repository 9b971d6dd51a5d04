// The reference publishing server's logic: the answers the program judges, the set-up page,
// published documents and what is kept in the data folder.
#include "PublishingService.h"
#include "StatsApplication.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Guid = QStringLiteral("00112233445566778899AABBCCDDEEFF");
const QString Secret = QStringLiteral("s3cr&t pass");
const QString Base = QStringLiteral("http://127.0.0.1:8080/");

QUrlQuery request(const QString &type, const QString &user, const QString &password,
                  const QString &guid = Guid)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("type"), type);
    q.addQueryItem(QStringLiteral("configid"), guid);
    if (!user.isNull())
        q.addQueryItem(QStringLiteral("username"), StatsApplication::credentialText(user));
    if (!password.isNull())
        q.addQueryItem(QStringLiteral("password"), StatsApplication::credentialText(password));
    return q;
}

QUrlQuery publishRequest(const QString &auth)
{
    QUrlQuery q = request(QStringLiteral("publish"), QStringLiteral("ann"), QString());
    q.addQueryItem(QStringLiteral("auth"), auth);
    q.addQueryItem(QStringLiteral("title"), QStringLiteral("Sales <2026>"));
    return q;
}
} // namespace

Q_DECLARE_METATYPE(QUrlQuery)

class TestPublishingService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void authenticateAnswers_data();
    void authenticateAnswers();
    void wholeLoop();
    void usersFile();
};

void TestPublishingService::authenticateAnswers_data()
{
    QTest::addColumn<QUrlQuery>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("begins");

    const QString a = QStringLiteral("authenticate");
    QTest::newRow("set-up page") << request(a, QStringLiteral("ann"), Secret) << 200
                                 << Base + QStringLiteral("setup?configid=") + Guid;
    QTest::newRow("wrong password")
        << request(a, QStringLiteral("ann"), QStringLiteral("x")) << 401 << "401";
    QTest::newRow("unknown user") << request(a, QStringLiteral("bob"), Secret) << 401 << "401";
    QTest::newRow("no password") << request(a, QStringLiteral("ann"), QString()) << 400 << "400";
    QTest::newRow("bad configid") << request(a, QStringLiteral("ann"), Secret, QStringLiteral("x"))
                                  << 400 << "400";
    QUrlQuery plain;
    plain.addQueryItem(QStringLiteral("type"), a);
    plain.addQueryItem(QStringLiteral("configid"), Guid);
    plain.addQueryItem(QStringLiteral("username"), QStringLiteral("ann"));
    plain.addQueryItem(QStringLiteral("password"), Secret);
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
    PublishingService service(dir.path(), {{QStringLiteral("ann"), Secret}});
    const PublishingService::Response r = service.autoclient(query, {}, Base);
    QCOMPARE(r.status, status);
    QVERIFY2(QString::fromUtf8(r.body).startsWith(begins), r.body.constData());
    QVERIFY(!service.lastLogLine().contains(Secret));
}

void TestPublishingService::wholeLoop()
{
    QTemporaryDir dir;
    const QHash<QString, QString> users{{QStringLiteral("ann"), Secret},
                                        {QStringLiteral("bob"), QStringLiteral("other")}};
    PublishingService service(dir.path(), users);
    const QString auth = StatsApplication::authenticationString(Guid, Secret);
    const auto answer = [&](const QUrlQuery &q, const QByteArray &body = {}) {
        return QString::fromUtf8(service.autoclient(q, body, Base).body);
    };
    const QUrlQuery confirm = request(QStringLiteral("confirm"), QStringLiteral("ann"), Secret);

    // Registered but not confirmed: "does not exist", and nothing can be published.
    QVERIFY(answer(request(QStringLiteral("authenticate"), QStringLiteral("ann"), Secret))
                .startsWith(Base));
    QVERIFY(answer(confirm).contains(QStringLiteral("does not")));
    QVERIFY(answer(publishRequest(auth), "<p>x</p>").startsWith(QStringLiteral("404")));
    // Another user cannot take over the configuration.
    QVERIFY(answer(request(QStringLiteral("authenticate"), QStringLiteral("bob"),
                           QStringLiteral("other")))
                .startsWith(QStringLiteral("401")));

    QVERIFY(service.setupPage(Guid).body.contains("Confirm configuration"));
    QCOMPARE(service.confirmSetup("configid=" + Guid.toLatin1() + "&job=Monthly+sales").status,
             200);
    QVERIFY(answer(confirm).contains(QStringLiteral("exists")));
    QVERIFY(!answer(confirm).contains(QStringLiteral("does not")));

    QVERIFY(answer(publishRequest(QStringLiteral("00"))).startsWith(QStringLiteral("401")));
    const QString published = answer(publishRequest(auth), "<p>total 42</p>");
    QVERIFY2(published.contains(QStringLiteral("successful publish")), qPrintable(published));
    QCOMPARE(service.documents().size(), 1);
    QCOMPARE(service.documents().first().job, QStringLiteral("Monthly sales"));
    QCOMPARE(service.document(QStringLiteral("1")).body, QByteArray("<p>total 42</p>"));
    const QByteArray index = service.indexPage().body;
    QVERIFY(index.contains("Monthly sales") && index.contains("Sales &lt;2026&gt;") &&
            index.contains("documents/1"));

    // What the data folder keeps is read back, and holds no password anywhere.
    PublishingService again(dir.path(), users);
    QCOMPARE(again.documents().size(), 1);
    QVERIFY(again.configurations().first().confirmed);
    QDirIterator files(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QVERIFY2(!content.contains(Secret.toUtf8()), qPrintable(f.fileName()));
        QVERIFY(!content.contains(StatsApplication::credentialText(Secret).toUtf8()));
    }
}

void TestPublishingService::usersFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("users"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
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

QTEST_GUILESS_MAIN(TestPublishingService)
#include "tst_publishingservice.moc"
