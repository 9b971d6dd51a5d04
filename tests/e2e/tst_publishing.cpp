// Whole-program publishing: an unattended run of a job with publishing set, against darerur
// and the reference publishing server started here, leaves the document on the server, also
// through a redirect; a server that refuses it or is gone makes the run report the failure,
// with darerur's reason, and end with status 1.
#include "Credentials.h"
#include "HttpClient.h"
#include "ProgramRunner.h"
#include "ScriptedHttpServer.h"
#include "SettingsStore.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <QUrl>

#include <memory>

namespace {
// The configuration identifier: it goes into the job's PublishToWeb block, into every credential
// request and into the set-up address the server hands back, and together with the password it
// yields Credentials::authenticationString.
const QString Guid = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90");
// The one user the server is started with; the same name goes into the job, the credential
// requests and the login that withLogin adds.
const QString User = QStringLiteral("ann");
// Holds an ampersand and a blank, which would end or split a query parameter if sent raw, so each
// request passes it through credentialText or QUrl encoding; the server's output is later searched
// for it.
const QString Password = QStringLiteral("pa&ss word");

// Builds a job file in the layout the program reads: header comments, a SET and an INSERT of the
// syntax with ERROR=STOP, the output settings with the given folder, and a PublishToWeb block
// carrying the identifier, the user and the given authentication string.
QByteArray jobText(const QString &syntax, const QString &folder, const QString &authentication)
{
    const QStringList lines = {
        QStringLiteral("*Creator/owner: tester."),
        QStringLiteral("*Date: 12/12/2026."),
        QString(),
        QStringLiteral("SET MXCELLS=AUTOMATIC ."),
        QStringLiteral("INSERT FILE='%1' SYNTAX=BATCH ERROR=STOP.").arg(syntax),
        QString(),
        QStringLiteral("*Comments:"),
        QStringLiteral("* ."),
        QString(),
        QStringLiteral("*Output Folder: %1.").arg(folder),
        QStringLiteral("*Exported Chart Format: Portable Network Graphics."),
        QStringLiteral("*Exported File Format: 0."),
        QStringLiteral("*Export Objects: 3."),
        QStringLiteral("*Output Type: 0."),
        QStringLiteral("*Print output on completion: Off."),
        QString(),
        QStringLiteral("*PublishToWeb Cfg GUID: %1.").arg(Guid),
        QStringLiteral("*PublishToWeb Objects: 1."),
        QStringLiteral("*PublishToWeb Table: 0."),
        QStringLiteral("*PublishToWeb UsrID: %1.").arg(User),
        QStringLiteral("*PublishToWeb Authentication: %1.").arg(authentication),
        QString()};
    // The last of the 22 entries is empty, so joining with CRLF gives 21 line ends and the text
    // itself ends in CRLF.
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

// The reference publishing server on a loopback port, with one user.
class PublishingServer
{
public:
    // The port is taken before the process starts and passed on its command line; m_port is
    // declared before m_process, so it is set when the body runs. The constructor only starts the
    // server: callers must call waitUntilListening before any request.
    explicit PublishingServer(const QString &dataFolder) : m_port(ScriptedHttpServer::unusedPort())
    {
        m_process.setProgram(ProgramRunner::programFolder() + QStringLiteral("/qorvpubd"));
        m_process.setArguments({QStringLiteral("--port"), QString::number(m_port),
                                QStringLiteral("--data"), dataFolder, QStringLiteral("--user"),
                                User + QLatin1Char(':') + Password});
        // Only standard output is read into m_output, so the "listening" search and log() never
        // see what the server writes on standard error.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    // Asks the server to stop, waits up to five seconds, then kills it and waits again; the
    // "server gone" row relies on this to have the port closed before the program runs.
    ~PublishingServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Waits for the server's "listening" line.
    bool waitUntilListening()
    {
        // Output is gathered across reads because the line may arrive in pieces; each wait allows
        // ten seconds, and false comes back if nothing arrives in that time or the process has
        // ended.
        while (!m_output.contains("listening")) {
            if (!m_process.waitForReadyRead(10000))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    // Ends in a slash, so callers append "setup", "autoclient?..." or "documents/1" directly.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // Collects anything still unread, then returns all standard output seen since the start.
    QByteArray log()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

private:
    quint16 m_port;
    QProcess m_process;
    QByteArray m_output;
};

// Returns only the body as UTF-8 text; the status is not looked at, so every check rests on what
// the body contains.
QString get(const QString &url)
{
    return QString::fromUtf8(HttpClient::get(url.toUtf8(), 1 << 20).body);
}

// The server's pages need the user's login, given here in the address.
QString withLogin(const QString &url)
{
    // Putting the user and password into the address's user part lets plain GET calls through
    // get() reach pages that need the login; FullyEncoded gives the percent-encoded form, so the
    // blank in the password is not left raw.
    QUrl u(url);
    u.setUserName(User);
    u.setPassword(Password);
    return u.toString(QUrl::FullyEncoded);
}

// With type "authenticate" the server answers with the set-up address for this identifier; with
// "confirm", once the set-up form was sent, it answers with text containing "exists".
QString credentialRequest(const QString &server, const QString &type)
{
    return server + QStringLiteral("autoclient?type=") + type + QStringLiteral("&configid=") +
           Guid + QStringLiteral("&username=") + Credentials::credentialText(User) +
           QStringLiteral("&password=") + Credentials::credentialText(Password);
}
} // namespace

class TestPublishing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runPublishesToTheServer_data();
    void runPublishesToTheServer();
    void redirectedUploadStaysAPost();
};

// "published" and "server gone" use the right authentication string and "refused" a wrong one;
// "server gone" stops the server after configuration and before the run.
void TestPublishing::runPublishesToTheServer_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("published") << "published";
    QTest::newRow("refused") << "refused";
    QTest::newRow("server gone") << "gone";
}

void TestPublishing::runPublishesToTheServer()
{
    QFETCH(QString, scenario);
    // Only "refused" gets the wrong string, so a failure in "server gone" can come only from the
    // missing server.
    const bool rightAuthentication = scenario != u"refused";

    TestEnvironment env;
    const QString data = env.path(QStringLiteral("serverdata"));
    // Held through a pointer so the "server gone" row can destroy it mid-test; the reference below
    // is used only on paths where the server still exists.
    auto running = std::make_unique<PublishingServer>(data);
    PublishingServer &server = *running;
    QVERIFY(server.waitUntilListening());
    // Copied now because in the "server gone" row the server object no longer exists when the log
    // is checked.
    const QString serverUrl = server.url();
    SettingsStore &store = SettingsStore::instance();
    // Switches publishing on for the current user and points the publisher address at this server;
    // the run reads both.
    store.write(SettingsStore::Hive::CurrentUser, QStringLiteral("Software\\Qorv\\Publish to Web"),
                QStringLiteral("PublishtoWeb"), QStringLiteral("True"));
    store.writeValue(QStringLiteral("OutputViewer\\Publish to Web"), QStringLiteral("PublisherURL"),
                     server.url());

    // Configure as a person would: register, confirm on the set-up page, ask.
    const QString setup = get(credentialRequest(server.url(), QStringLiteral("authenticate")));
    // The server keys its set-up page by the identifier, so the answer must be exactly the set-up
    // address with this configid.
    QCOMPARE(setup, server.url() + QStringLiteral("setup?configid=") + Guid);
    const QString page = get(withLogin(setup));
    QVERIFY(page.contains(QStringLiteral("Confirm configuration")));
    // Captures the value of the page's csrf field, which is sent back with the form.
    static const QRegularExpression token(QStringLiteral("name=\"csrf\" value=\"(\\w+)\""));
    HttpClient::Request form;
    form.url = withLogin(server.url() + QStringLiteral("setup")).toUtf8();
    // "Weekly+sales" is the form encoding of "Weekly sales", the job name the index page must list
    // after a successful run.
    form.postBody = "configid=" + Guid.toLatin1() +
                    "&job=Weekly+sales&csrf=" + token.match(page).captured(1).toLatin1();
    form.postContentType = "application/x-www-form-urlencoded";
    QVERIFY(HttpClient::perform(form).body.contains("confirmed"));
    // Asking again with type "confirm" now finds the configuration; only after this is the program
    // run.
    QVERIFY(get(credentialRequest(server.url(), QStringLiteral("confirm")))
                .contains(QStringLiteral("exists")));

    const QString output = env.path(QStringLiteral("out"));
    QDir().mkpath(output);
    // The title and the echoed text are what the published index and document must show after a
    // successful run.
    const QString syntax = env.writeFile(QStringLiteral("jobs/sales.qsy"),
                                         "TITLE 'Weekly figures'.\nECHO 'total 4711'.\n");
    // The right string comes from the identifier and the password; "0BAD" is any other, which the
    // server answers with 401, as the refused branch checks.
    const QString authentication = rightAuthentication
                                       ? Credentials::authenticationString(Guid, Password)
                                       : QStringLiteral("0BAD");
    const QString job =
        env.writeFile(QStringLiteral("jobs/weekly.qpj"), jobText(syntax, output, authentication));

    // Destroying the server closes its port, so the program finds nothing at the configured
    // address.
    if (scenario == u"gone")
        running.reset();

    ProgramRunner runner;
    runner.useCurrentTestWorld();
    // The run's XDG_RUNTIME_DIR is a fresh folder that only its owner may read, write or enter.
    QDir().mkpath(env.path(QStringLiteral("runtime")));
    QFile::setPermissions(env.path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    runner.setEnv(QStringLiteral("XDG_RUNTIME_DIR"), env.path(QStringLiteral("runtime")));
    // The offscreen platform lets the program run without a display.
    runner.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProgramRun run = runner.run({QStringLiteral("-s"), job});
    // A timeout or crash fails here with the program's standard error shown.
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));

    const QString log =
        QString::fromUtf8(TestEnvironment::readFile(output + QStringLiteral("/qorvprod.log")));
    if (scenario == u"gone") {
        QCOMPARE(run.exitCode, 1);
        // The message, then darerur's reason on the next line.
        const QStringList lines = log.split(QLatin1Char('\n'));
        // indexOf needs a whole line equal to the table's message; the reason must be the very
        // next line, and message + 1 < lines.size() keeps at() in range when the message is the
        // last line.
        const qsizetype message = lines.indexOf(StringTable::text(316));
        QVERIFY2(message >= 0 && message + 1 < lines.size() &&
                     lines.at(message + 1)
                         .startsWith(QStringLiteral("the publishing server ") + serverUrl +
                                     QStringLiteral(" did not answer")),
                 qPrintable(log));
        // With the server gone there is no index to fetch.
        return;
    }
    const QString index = get(withLogin(server.url()));
    if (rightAuthentication) {
        QCOMPARE(run.exitCode, 0);
        // A successful run leaves the log empty.
        QCOMPARE(log, QString());
        // The index shows the job name from the set-up form and the title from the syntax; the
        // first document holds the echoed text.
        QVERIFY2(index.contains(QStringLiteral("Weekly sales")) &&
                     index.contains(QStringLiteral("Weekly figures")),
                 qPrintable(index));
        QVERIFY(get(withLogin(server.url() + QStringLiteral("documents/1")))
                    .contains(QStringLiteral("total 4711")));
    } else {
        QCOMPARE(run.exitCode, 1);
        // The program's message and the server's 401 both reach the log, and the server has
        // published nothing.
        QVERIFY2(log.contains(StringTable::text(316)) && log.contains(QStringLiteral("401")),
                 qPrintable(log));
        QVERIFY(index.contains(QStringLiteral("Nothing has been published")));
    }
    // For every row that still has a server, the password never appears in what the server
    // printed.
    QVERIFY(!server.log().contains(Password.toUtf8()));
}

// The publisher address answers 302; many HTTP clients repeat a redirected POST as a GET without
// its body, so the target must receive exactly one POST that still carries the output.
void TestPublishing::redirectedUploadStaysAPost()
{
    TestEnvironment env;
    ScriptedHttpServer moved;
    ScriptedHttpServer target;
    moved.redirect((target.baseUrl() + QStringLiteral("autoclient?type=publish")).toUtf8(), 302);
    target.reply("200 successful publish: document 1");
    SettingsStore &store = SettingsStore::instance();
    store.write(SettingsStore::Hive::CurrentUser, QStringLiteral("Software\\Qorv\\Publish to Web"),
                QStringLiteral("PublishtoWeb"), QStringLiteral("True"));
    // The publisher address is the redirecting server, not the target.
    store.writeValue(QStringLiteral("OutputViewer\\Publish to Web"), QStringLiteral("PublisherURL"),
                     moved.baseUrl());

    const QString output = env.path(QStringLiteral("out"));
    QDir().mkpath(output);
    const QString syntax = env.writeFile(QStringLiteral("jobs/sales.qsy"), "ECHO 'total 4711'.\n");
    // The scripted target checks no authentication, so any string will do.
    const QString job = env.writeFile(QStringLiteral("jobs/weekly.qpj"),
                                      jobText(syntax, output, QStringLiteral("00")));
    ProgramRunner runner;
    runner.useCurrentTestWorld();
    QDir().mkpath(env.path(QStringLiteral("runtime")));
    QFile::setPermissions(env.path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    runner.setEnv(QStringLiteral("XDG_RUNTIME_DIR"), env.path(QStringLiteral("runtime")));
    runner.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProgramRun run = runner.run({QStringLiteral("-s"), job});
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 0);
    // One request only: the redirect was followed once and nothing was sent twice.
    QCOMPARE(target.received().size(), 1);
    QCOMPARE(target.received().first().method, QByteArray("POST"));
    QVERIFY(target.received().first().body.contains("total 4711"));
}

QTEST_GUILESS_MAIN(TestPublishing)
#include "tst_publishing.moc"
