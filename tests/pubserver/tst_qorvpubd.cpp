// qorvpubd as an attacker meets it: the real server on a loopback port, each case with a data
// folder of its own holding one confirmed configuration and one published document.
#include "Credentials.h"
#include "HttpClient.h"
#include "ProgramRunner.h"
#include "ScriptedHttpServer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/resource.h>

namespace {
// Runs the built qorvpubd program as a child process for each case and speaks raw HTTP to it over
// loopback, judging status, headers, body and the program's standard output. Each Server takes an
// unused port and a data folder under a temporary directory. prepare() must come first wherever a
// request needs a confirmed configuration and document 1. Every answer passes through exchange(),
// so each check sees a lower-cased head and a body read up to Content-Length. The data-driven
// slots start a fresh server for each row, so no row sees the state another row left behind.
const QString Guid = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90");
const QString User = QStringLiteral("ann");
const QString Password = QStringLiteral("pa&ss word");
// Header value for ann's Basic login, with the raw password, '&' and space included, inside the
// base64 text, so it needs no escaping in any request.
const QByteArray AnnLogin = "Basic " + (User + QLatin1Char(':') + Password).toUtf8().toBase64();
// The script tag tests the sandbox header, and the marker text "total 4711" shows whether document
// content leaked into an answer.
const QByteArray Document = "<html><body><script>alert(1)</script><p>total 4711</p></body></html>";

struct Answer
{
    // Stays 0 when the connection fails or no complete head ("\r\n\r\n") arrives before the
    // timeout.
    int status = 0;  // 0: no answer
    // Header names and values are lower-cased in exchange(), so checks such as "x-frame-options:
    // deny" do not depend on the server's casing.
    QByteArray head; // lower case
    QByteArray body;
};

// Sends raw bytes and reads one answer (its head only after a HEAD request).
Answer exchange(quint16 port, const QByteArray &raw, int timeoutMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    Answer a;
    if (!socket.waitForConnected(timeoutMs))
        return a;
    socket.write(raw);
    QByteArray in;
    QElapsedTimer clock;
    clock.start();
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (clock.elapsed() < timeoutMs) {
        // The head is parsed only once: after headEnd is set, the assignment inside the condition
        // no longer runs.
        if (headEnd < 0 && (headEnd = in.indexOf("\r\n\r\n")) >= 0) {
            a.head = in.left(headEnd).toLower();
            static const QRegularExpression lengthLine(QStringLiteral("content-length: (\\d+)"));
            const auto m = lengthLine.match(QString::fromLatin1(a.head));
            // A HEAD answer announces the GET body size but sends no body, so its length is forced
            // to 0 and reading stops right after the head. With no Content-Length the length stays
            // -1, and reading goes on until the server closes or the timeout passes.
            length = raw.startsWith("HEAD") ? 0 : (m.hasMatch() ? m.captured(1).toLongLong() : -1);
        }
        // Example: a head ending at index 100 puts the body at 104, so a Content-Length of 20 is
        // complete once 124 bytes are in.
        if (headEnd >= 0 && length >= 0 && in.size() - headEnd - 4 >= length)
            break;
        // Polls in 100 ms steps and stops early only when no data came and the socket is no longer
        // connected.
        if (!socket.waitForReadyRead(100) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        in += socket.readAll();
    }
    in += socket.readAll();
    if (headEnd < 0)
        return a;
    // The status is read from bytes 9 to 11, as in "HTTP/1.1 404 Not Found" giving 404, so it
    // assumes the 9-byte "HTTP/1.1 " prefix.
    a.status = in.mid(9, 3).toInt();
    a.body = in.mid(headEnd + 4);
    return a;
}

// Builds an autoclient request target for the fixed Guid. The user and password pass through
// Credentials::credentialText before they go into the query.
QByteArray autoclientTarget(const QString &type, const QString &user, const QString &password)
{
    return "/autoclient?type=" + type.toLatin1() + "&configid=" + Guid.toLatin1() +
           "&username=" + Credentials::credentialText(user).toLatin1() +
           "&password=" + Credentials::credentialText(password).toLatin1();
}

// The function-local static computes the string once per test process and reuses it for every
// publish request.
const QString &authentication()
{
    static const QString value = Credentials::authenticationString(Guid, Password);
    return value;
}

// The title "Weekly" ends where the request line's " HTTP/1.1" begins. Content-Length comes from
// the body, so "<p>again</p>" sends 12.
QByteArray publishRequest(const QByteArray &body)
{
    return "POST /autoclient?type=publish&configid=" + Guid.toLatin1() +
           "&username=" + Credentials::credentialText(User).toLatin1() +
           "&auth=" + authentication().toLatin1() +
           "&title=Weekly HTTP/1.1\r\nContent-Type: text/html\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One qorvpubd process with its own data folder.
class Server
{
public:
    // The process starts right in the constructor with two accounts: ann, who owns the
    // configuration, and bob, who gives the cross-user cases a second valid login. The extra
    // arguments follow the defaults.
    explicit Server(const QString &data, const QStringList &extra = {},
                    const QString &shellPrefix = QString())
        : m_data(data), m_port(ScriptedHttpServer::unusedPort())
    {
        const QString program = ProgramRunner::programFolder() + QStringLiteral("/qorvpubd");
        QStringList args{QStringLiteral("--port"), QString::number(m_port),
                         QStringLiteral("--data"), data,
                         QStringLiteral("--user"), User + QLatin1Char(':') + Password,
                         QStringLiteral("--user"), QStringLiteral("bob:other")};
        args += extra;
        if (shellPrefix.isEmpty()) {
            m_process.start(program, args);
        } else {
            // exec keeps the process id, so terminate() reaches the server itself.
            m_process.start(QStringLiteral("/bin/sh"),
                            QStringList{QStringLiteral("-c"),
                                        shellPrefix + QStringLiteral(" && exec \"$0\" \"$@\""),
                                        program} +
                                args);
        }
    }
    // QProcess::kill sends SIGKILL on Unix, so the server runs no shutdown step. Durability checks
    // depend on this.
    void killHard()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Each test declares its QTemporaryDir before its Server, so the server is stopped here before
    // its data folder is removed. The server gets 5 s to exit after terminate(), then it is
    // killed.
    ~Server()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Collects standard output into m_output until the word "listening" appears. It fails if 10 s
    // pass with no new output. The collected lines stay available to log().
    bool waitUntilListening()
    {
        while (!m_output.contains("listening")) {
            if (!m_process.waitForReadyRead(10000))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    // Exit status and standard error of a start that is refused.
    int refusedStart(QByteArray *error)
    {
        m_process.waitForFinished(10000);
        *error = m_process.readAllStandardError();
        return m_process.state() == QProcess::NotRunning ? m_process.exitCode() : -1;
    }
    // Waits up to 200 ms for more output, then returns everything gathered so far, startup lines
    // included.
    QByteArray log()
    {
        m_process.waitForReadyRead(200);
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    quint16 port() const { return m_port; }
    Answer send(const QByteArray &raw, int timeoutMs = 5000)
    {
        return exchange(m_port, raw, timeoutMs);
    }

    // Registers the configuration, confirms it on the set-up page and publishes a document.
    bool prepare()
    {
        if (!waitUntilListening())
            return false;
        const Answer setup =
            send("GET " + autoclientTarget(QStringLiteral("authenticate"), User, Password) +
                 " HTTP/1.1\r\n\r\n");
        const Answer page = send("GET /setup?configid=" + Guid.toLatin1() +
                                 " HTTP/1.1\r\nAuthorization: " + AnnLogin + "\r\n\r\n");
        // If the page has no token, captured(1) is empty, the form goes out without a token, and
        // prepare() fails on the confirm status.
        static const QRegularExpression token(QStringLiteral("name=\"csrf\" value=\"(\\w+)\""));
        // "Weekly+sales" is form-encoded, with '+' standing for a space.
        const QByteArray form = "configid=" + Guid.toLatin1() + "&job=Weekly+sales&csrf=" +
                                token.match(QString::fromUtf8(page.body)).captured(1).toLatin1();
        const Answer confirmed =
            send("POST /setup HTTP/1.1\r\nAuthorization: " + AnnLogin +
                 "\r\nContent-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form);
        const Answer published = send(publishRequest(Document));
        return setup.status == 200 && confirmed.status == 200 &&
               published.body.contains("successful publish: document 1");
    }

private:
    QString m_data;
    quint16 m_port;
    // Read only through these methods; m_output holds all standard output read so far.
    QProcess m_process;
    QByteArray m_output;
};

// Returns the path only. The tests that need modes or links under it create the folder themselves.
QString dataFolder(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("data"));
}
} // namespace

// Each slot starts its own server or servers on its own temporary folder, so cases share nothing
// but the built program.
class TestQorvpubd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void attacks_data();
    void attacks();
    void wrongPasswordsSlowDown();
    void refusedStarts_data();
    void refusedStarts();
    void plantedLinkIsNotWrittenThrough();
    void replayAfterRevokeIsRefused();
    void acknowledgedDocumentsSurviveKill();
    void idleConnectionsAreClosed();
    void tlsWithTestAuthority();
};

void TestQorvpubd::attacks_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    // Any non-empty value must appear in at least one of the two parts.
    QTest::addColumn<QByteArray>("shows"); // in the lower-case head or the body
    // An empty value skips this check in attacks().
    QTest::addColumn<QByteArray>("hides"); // in neither

    const QByteArray login = "\r\nAuthorization: " + AnnLogin;
    // The wrong-password and unknown-user rows expect this exact text, so the two failures cannot
    // be told apart.
    const QByteArray refused = "401 Unauthorized: invalid user ID or password";
    QTest::newRow("script in a document does not run")
        << "GET /documents/1 HTTP/1.1" + login + "\r\n\r\n"
        << 200 << QByteArray("content-security-policy: sandbox") << QByteArray();
    QTest::newRow("documents are not sniffed")
        << "GET /documents/1 HTTP/1.1" + login + "\r\n\r\n"
        << 200 << QByteArray("x-content-type-options: nosniff") << QByteArray();
    QTest::newRow("reading needs a login")
        << QByteArray("GET /documents/1 HTTP/1.1\r\n\r\n") << 401
        << QByteArray("www-authenticate: basic") << QByteArray("total 4711");
    QTest::newRow("the index is not framed")
        << "GET / HTTP/1.1" + login + "\r\n\r\n"
        << 200 << QByteArray("x-frame-options: deny") << QByteArray();
    QTest::newRow("HEAD answers as GET")
        << "HEAD / HTTP/1.1" + login + "\r\n\r\n"
        << 200 << QByteArray("x-frame-options: deny") << QByteArray("<html");
    QTest::newRow("wrong password")
        << "GET " + autoclientTarget(QStringLiteral("authenticate"), User, QStringLiteral("x")) +
               " HTTP/1.1\r\n\r\n"
        << 401 << refused << QByteArray();
    QTest::newRow("unknown user answers alike")
        << "GET " +
               autoclientTarget(QStringLiteral("authenticate"), QStringLiteral("zed"), Password) +
               " HTTP/1.1\r\n\r\n"
        << 401 << refused << QByteArray();
    // bob's login is valid but he does not own the configuration, so the page must answer 404 and
    // must not show the confirm form.
    QTest::newRow("set-up page of another user")
        << "GET /setup?configid=" + Guid.toLatin1() + " HTTP/1.1\r\nAuthorization: Basic " +
               QByteArray("bob:other").toBase64() + "\r\n\r\n"
        << 404 << QByteArray() << QByteArray("Confirm");
    const QByteArray tokenless = "configid=" + Guid.toLatin1() + "&job=Evil";
    QTest::newRow("set-up form without its token")
        << "POST /setup HTTP/1.1" + login +
               "\r\nContent-Length: " + QByteArray::number(tokenless.size()) + "\r\n\r\n" +
               tokenless
        << 403 << QByteArray() << QByteArray();
    QTest::newRow("the Host header does not make the set-up address")
        << "GET " + autoclientTarget(QStringLiteral("authenticate"), User, Password) +
               " HTTP/1.1\r\nHost: evil.example\r\n\r\n"
        << 200 << QByteArray("http://127.0.0.1:") << QByteArray("evil");
    // No body bytes follow, so the 413 must come from the header alone.
    QTest::newRow("huge Content-Length refused before its body")
        << QByteArray("POST /autoclient?type=publish HTTP/1.1\r\nContent-Length: "
                      "68719476736\r\n\r\n")
        << 413 << QByteArray() << QByteArray();
    // The chunked body carries no Content-Length, and 411 is expected.
    QTest::newRow("body without Content-Length")
        << QByteArray("POST /setup HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n")
        << 411 << QByteArray() << QByteArray();
    // %2f is an encoded slash, so the path aims at state.sqlite beside the documents folder. The
    // answer must be 404 and must not mention SQLite.
    QTest::newRow("a path out of the documents")
        << "GET /documents/..%2fstate.sqlite HTTP/1.1" + login + "\r\n\r\n"
        << 404 << QByteArray() << QByteArray("SQLite");
}

// Starts a fresh, prepared server for each row, sends that row's raw request, and then checks the
// answer and the log.
void TestQorvpubd::attacks()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, shows);
    QFETCH(QByteArray, hides);

    QTemporaryDir dir;
    Server server(dataFolder(dir));
    QVERIFY(server.prepare());
    const Answer a = server.send(request);
    QCOMPARE(a.status, status);
    QVERIFY2(a.head.contains(shows) || a.body.contains(shows),
             QByteArray(a.head + "\n\n" + a.body).constData());
    if (!hides.isEmpty())
        QVERIFY2(!a.head.contains(hides) && !a.body.contains(hides), a.body.constData());
    // One log line for the request, and no password in the log.
    QVERIFY(server.log().contains(QByteArray(' ' + QByteArray::number(status))));
    // The raw password, with its '&' and space, must never appear in the output.
    QVERIFY(!server.log().contains(Password.toUtf8()));
}

// No prepare() here: the index login works against the --user accounts alone.
void TestQorvpubd::wrongPasswordsSlowDown()
{
    QTemporaryDir dir;
    Server server(dataFolder(dir));
    QVERIFY(server.waitUntilListening());
    const auto index = [&](const QByteArray &login) {
        return server.send("GET / HTTP/1.1\r\nAuthorization: Basic " + login.toBase64() +
                           "\r\n\r\n");
    };
    // A password typed into the name field must not reach the log.
    const QByteArray typedPassword = "hunter2-typed-as-name";
    // Four failures alternate: i = 0 and 2 send the name "hunter2-typed-as-name" with password
    // "x", and i = 1 and 3 send ann with a wrong password.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(index(i % 2 ? QByteArray("ann:wrong") : QByteArray(typedPassword + ":x")).status,
                 401);
    const Answer locked = index((User + QLatin1Char(':') + Password).toUtf8());
    // The fifth login is correct and still gets 429, so the lock-out holds even against the right
    // password.
    QCOMPARE(locked.status, 429);
    QVERIFY(locked.head.contains("retry-after: "));
    QVERIFY(!server.log().contains(typedPassword));
    // One notice in the log for the whole run of failures, not one per failed login.
    QCOMPARE(server.log().count("slowing them down"), 1);
    // The lock-out ends.
    QTRY_COMPARE_WITH_TIMEOUT(index((User + QLatin1Char(':') + Password).toUtf8()).status, 200,
                              5000);
}

void TestQorvpubd::refusedStarts_data()
{
    // Each damage name chooses a branch in refusedStarts. The message must appear in standard
    // error.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged database") << "database"
                                      << "damaged";
    QTest::newRow("data folder writable by others") << "mode"
                                                    << "written by other users";
    QTest::newRow("data is a file") << "file"
                                    << "cannot open the data folder";
    QTest::newRow("documents folder is a link") << "link"
                                                << "a link is not accepted";
    QTest::newRow("unreadable state files") << "json"
                                            << "cannot import";
}

// Damages a data folder in one chosen way and expects the server to exit with code 2 and the row's
// message.
void TestQorvpubd::refusedStarts()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString data = dataFolder(dir);
    QDir().mkpath(data);
    // Owner-only mode, so only the chosen damage can be the cause of the refusal. The "mode" row
    // then adds write access for others.
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto write = [](const QString &path, const QByteArray &content) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    };
    if (damage == u"database") {
        {
            // The inner scope stops the first server before the database file is changed.
            Server first(data);
            QVERIFY(first.prepare());
        }
        QFile db(data + QStringLiteral("/state.sqlite"));
        QVERIFY(db.open(QIODevice::ReadWrite));
        // Overwrites bytes in the middle and the start of the file, so the start check and the
        // table pages both meet damaged data.
        db.seek(db.size() / 2 + 100); // into the tables' pages, past the header
        db.write(QByteArray(2048, '\xA5'));
        db.seek(0);
        db.write("not a database, really");
        db.close();
    } else if (damage == u"mode") {
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::WriteOther | QFile::ExeOther);
    } else if (damage == u"file") {
        // The data path becomes a regular file, not a folder.
        QDir(data).removeRecursively();
        QVERIFY(write(data, "x"));
    } else if (damage == u"link") {
        QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")),
                            data + QStringLiteral("/documents")));
    } else if (damage == u"journal") {
        QVERIFY(write(dir.filePath(QStringLiteral("victim")), "keep me"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("victim")),
                            data + QStringLiteral("/state.sqlite-wal")));
    } else {
        QVERIFY(write(data + QStringLiteral("/documents.json"), "[{\"id\":1,"));
    }
    Server server(data);
    QByteArray error;
    // Exit code 2 is expected for every kind of damage.
    QCOMPARE(server.refusedStart(&error), 2);
    QVERIFY2(error.contains(message.toUtf8()), error.constData());
}

// A symlink named 1.htm already sits where document 1 will be stored. After publishing, the target
// must still hold "keep me", and document 1 must still be served with the new content.
void TestQorvpubd::plantedLinkIsNotWrittenThrough()
{
    QTemporaryDir dir;
    const QString data = dataFolder(dir);
    QVERIFY(QDir().mkpath(data + QStringLiteral("/documents")));
    // Owner-only modes, so the start is not refused for folder permissions.
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(data + QStringLiteral("/documents"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly) && v.write("keep me") == 7);
    v.close();
    QVERIFY(QFile::link(victim, data + QStringLiteral("/documents/1.htm")));

    Server server(data);
    QVERIFY(server.prepare());
    QCOMPARE(TestEnvironment::readFile(victim), QByteArray("keep me"));
    const Answer doc =
        server.send("GET /documents/1 HTTP/1.1\r\nAuthorization: " + AnnLogin + "\r\n\r\n");
    QVERIFY(doc.body.contains("total 4711"));
}

// A second process revokes the configuration in the shared data folder while the server runs. The
// same publish request must then fail with 401, and no document 3 may exist.
void TestQorvpubd::replayAfterRevokeIsRefused()
{
    QTemporaryDir dir;
    Server server(dataFolder(dir));
    QVERIFY(server.prepare());
    QVERIFY(server.send(publishRequest("<p>again</p>")).body.contains("document 2"));

    QProcess revoke;
    revoke.start(ProgramRunner::programFolder() + QStringLiteral("/qorvpubd"),
                 {QStringLiteral("--data"), dataFolder(dir), QStringLiteral("--revoke"), Guid});
    QVERIFY(revoke.waitForFinished(10000));
    QCOMPARE(revoke.exitCode(), 0);

    const Answer replay = server.send(publishRequest("<p>replayed</p>"));
    QCOMPARE(replay.status, 401);
    QVERIFY(replay.body.contains("revoked"));
    QCOMPARE(
        server.send("GET /documents/3 HTTP/1.1\r\nAuthorization: " + AnnLogin + "\r\n\r\n").status,
        404);
}

// Document 2 is acknowledged and the server is then killed with no shutdown. A new server on the
// same folder must serve it and number the next document 3, so acknowledged numbers are not
// reused.
void TestQorvpubd::acknowledgedDocumentsSurviveKill()
{
    QTemporaryDir dir;
    {
        Server server(dataFolder(dir));
        QVERIFY(server.prepare());
        QVERIFY(server.send(publishRequest("<p>second</p>")).body.contains("document 2"));
        // The destructor then calls terminate() on a process that has already ended.
        server.killHard();
    }
    Server again(dataFolder(dir));
    QVERIFY(again.waitUntilListening());
    const Answer doc =
        again.send("GET /documents/2 HTTP/1.1\r\nAuthorization: " + AnnLogin + "\r\n\r\n");
    QCOMPARE(doc.status, 200);
    QVERIFY(doc.body.startsWith("<p>second</p>"));
    QVERIFY(again.send(publishRequest("<p>third</p>")).body.contains("document 3"));
}

void TestQorvpubd::idleConnectionsAreClosed()
{
    // More idle connections than the server may hold files open.
    constexpr int Idle = 1100;
    // The test process raises its own soft limit to Idle + 200 = 1300 so it can hold 1100 client
    // sockets. The server gets 1024 through the shell ulimit, which is fewer than the number of
    // connections.
    rlimit limit = {};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The test is skipped when even the hard limit is below 1300.
    if (limit.rlim_max < rlim_t(Idle + 200))
        QSKIP("this test needs more open files than the hard limit allows");
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, Idle + 200);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);

    QTemporaryDir dir;
    // The 2-second idle timeout keeps the wait for closing short.
    Server server(dataFolder(dir), {QStringLiteral("--idle-timeout"), QStringLiteral("2")},
                  QStringLiteral("ulimit -n 1024"));
    QVERIFY(server.waitUntilListening());
    // A head that never ends is answered 408 and closed, like an idle connection.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(slow.waitForConnected(5000));
    // The head has no blank line, so it never ends.
    slow.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < Idle; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
    }
    const auto open = [&] {
        return std::count_if(sockets.begin(), sockets.end(), [](const auto &s) {
            return s->state() != QAbstractSocket::UnconnectedState;
        });
    };
    // Gives the 1100 connects time to reach the server before the timing check.
    QTest::qWait(300);
    // Still answering at once while they are open: served or refused, never left hanging.
    QElapsedTimer clock;
    clock.start();
    const Answer busy = server.send("GET / HTTP/1.1\r\nAuthorization: " + AnnLogin + "\r\n\r\n");
    QVERIFY2(busy.status == 200 || busy.status == 503, QByteArray::number(busy.status));
    // The answer must come within 3 s, so the server cannot be stuck on its full table of
    // connections.
    QVERIFY(clock.elapsed() < 3000);
    // Each one idle is closed after the idle time.
    QTRY_COMPARE_WITH_TIMEOUT(open(), 0, 15000);
    QTRY_VERIFY(slow.state() == QAbstractSocket::UnconnectedState);
    // The 408 bytes stay buffered after the disconnect.
    QVERIFY(slow.readAll().startsWith("HTTP/1.1 408"));
    // The server still serves normally once the idle connections are gone.
    QCOMPARE(server.send("GET / HTTP/1.1\r\nAuthorization: " + AnnLogin + "\r\n\r\n").status, 200);
}

void TestQorvpubd::tlsWithTestAuthority()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty() || !QSslSocket::supportsSsl())
        QSKIP("needs openssl and TLS support");
    QTemporaryDir dir;
    // Runs openssl in the temporary folder. Fails on a nonzero exit or after 30 s.
    const auto run = [&](const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(openssl, args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    QFile ext(dir.filePath(QStringLiteral("san.ext")));
    QVERIFY(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    // A self-signed test authority, then a server key and request that it signs with the SAN
    // extension above.
    QVERIFY(run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 "/CN=Qorv test authority", "-keyout", "ca.key", "-out", "ca.pem"}));
    QVERIFY(run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                 "server.key", "-out", "server.csr"}));
    QVERIFY(run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-days", "2", "-extfile", "san.ext", "-out", "server.pem"}));

    Server server(dataFolder(dir),
                  {QStringLiteral("--cert"), dir.filePath(QStringLiteral("server.pem")),
                   QStringLiteral("--key"), dir.filePath(QStringLiteral("server.key"))});
    QVERIFY(server.waitUntilListening());
    // With --cert and --key the server reports an https address.
    QVERIFY(server.log().contains("https://127.0.0.1:"));

    // The program's client checks certificates: one from an authority it does not know fails.
    const QByteArray url = "https://127.0.0.1:" + QByteArray::number(server.port()) +
                           autoclientTarget(QStringLiteral("authenticate"), User, Password);
    // Uses the default trust, which lacks the test authority, so the connection must fail and the
    // error must mention certificates.
    const HttpClient::Answer untrusted = HttpClient::get(url);
    QVERIFY(!untrusted.opened);
    QVERIFY2(untrusted.error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive),
             qPrintable(untrusted.error));

    // With the test authority trusted, the server answers over TLS.
    QSslSocket socket;
    // Only the test authority is trusted here. The default configuration still checks the peer's
    // name against 127.0.0.1.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(dir.filePath(QStringLiteral("ca.pem"))));
    socket.setSslConfiguration(config);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
    QVERIFY2(socket.waitForEncrypted(10000), qPrintable(socket.errorString()));
    // "Connection: close" lets the read loop below end when the server closes.
    socket.write("GET " + autoclientTarget(QStringLiteral("authenticate"), User, Password) +
                 " HTTP/1.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000))
        answer += socket.readAll();
    QVERIFY2(
        answer.startsWith("HTTP/1.1 200") &&
            answer.contains(QByteArray("https://127.0.0.1:" + QByteArray::number(server.port()) +
                                       "/setup?configid=")),
        answer.constData());
}

// Runs the slots with no GUI, under a core event loop.
QTEST_GUILESS_MAIN(TestQorvpubd)
#include "tst_qorvpubd.moc"
