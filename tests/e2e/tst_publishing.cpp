// Whole-program publishing: an unattended run of a job with publishing set, against darerur
// and the reference publishing server started here, leaves the document on the server; a
// server that refuses it makes the run report the failure and end with status 1.
#include "HttpClient.h"
#include "ProgramRunner.h"
#include "ScriptedHttpServer.h"
#include "SettingsStore.h"
#include "StatsApplication.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <QUrl>

namespace {
const QString Guid = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90");
const QString User = QStringLiteral("ann");
const QString Password = QStringLiteral("pa&ss word");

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
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

// The reference publishing server on a loopback port, with one user.
class PublishingServer
{
public:
    explicit PublishingServer(const QString &dataFolder) : m_port(ScriptedHttpServer::unusedPort())
    {
        m_process.setProgram(ProgramRunner::programFolder() + QStringLiteral("/qorvpubd"));
        m_process.setArguments({QStringLiteral("--port"), QString::number(m_port),
                                QStringLiteral("--data"), dataFolder, QStringLiteral("--user"),
                                User + QLatin1Char(':') + Password});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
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
        while (!m_output.contains("listening")) {
            if (!m_process.waitForReadyRead(10000))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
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

QString get(const QString &url)
{
    return QString::fromUtf8(HttpClient::get(url.toUtf8(), 1 << 20).body);
}

QString credentialRequest(const QString &server, const QString &type)
{
    return server + QStringLiteral("autoclient?type=") + type + QStringLiteral("&configid=") +
           Guid + QStringLiteral("&username=") + StatsApplication::credentialText(User) +
           QStringLiteral("&password=") + StatsApplication::credentialText(Password);
}
} // namespace

class TestPublishing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runPublishesToTheServer_data();
    void runPublishesToTheServer();
};

void TestPublishing::runPublishesToTheServer_data()
{
    QTest::addColumn<bool>("rightAuthentication");
    QTest::newRow("published") << true;
    QTest::newRow("refused") << false;
}

void TestPublishing::runPublishesToTheServer()
{
    QFETCH(bool, rightAuthentication);

    TestEnvironment env;
    const QString data = env.path(QStringLiteral("serverdata"));
    PublishingServer server(data);
    QVERIFY(server.waitUntilListening());
    SettingsStore &store = SettingsStore::instance();
    store.write(SettingsStore::Hive::CurrentUser, QStringLiteral("Software\\Qorv\\Publish to Web"),
                QStringLiteral("PublishtoWeb"), QStringLiteral("True"));
    store.writeValue(QStringLiteral("OutputViewer\\Publish to Web"), QStringLiteral("PublisherURL"),
                     server.url());

    // Configure as a person would: register, confirm on the set-up page, ask.
    const QString setup = get(credentialRequest(server.url(), QStringLiteral("authenticate")));
    QCOMPARE(setup, server.url() + QStringLiteral("setup?configid=") + Guid);
    QVERIFY(get(setup).contains(QStringLiteral("Confirm configuration")));
    HttpClient::Request form;
    form.url = (server.url() + QStringLiteral("setup")).toUtf8();
    form.postBody = "configid=" + Guid.toLatin1() + "&job=Weekly+sales";
    form.postContentType = "application/x-www-form-urlencoded";
    QVERIFY(HttpClient::perform(form).body.contains("confirmed"));
    QVERIFY(get(credentialRequest(server.url(), QStringLiteral("confirm")))
                .contains(QStringLiteral("exists")));

    const QString output = env.path(QStringLiteral("out"));
    QDir().mkpath(output);
    const QString syntax = env.writeFile(QStringLiteral("jobs/sales.qsy"),
                                         "TITLE 'Weekly figures'.\nECHO 'total 4711'.\n");
    const QString authentication = rightAuthentication
                                       ? StatsApplication::authenticationString(Guid, Password)
                                       : QStringLiteral("0BAD");
    const QString job =
        env.writeFile(QStringLiteral("jobs/weekly.qpj"), jobText(syntax, output, authentication));

    ProgramRunner runner;
    runner.useCurrentTestWorld();
    QDir().mkpath(env.path(QStringLiteral("runtime")));
    QFile::setPermissions(env.path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    runner.setEnv(QStringLiteral("XDG_RUNTIME_DIR"), env.path(QStringLiteral("runtime")));
    runner.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProgramRun run = runner.run({QStringLiteral("-s"), job});
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));

    const QString log =
        QString::fromUtf8(TestEnvironment::readFile(output + QStringLiteral("/qorvprod.log")));
    const QString index = get(server.url());
    if (rightAuthentication) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(log, QString());
        QVERIFY2(index.contains(QStringLiteral("Weekly sales")) &&
                     index.contains(QStringLiteral("Weekly figures")),
                 qPrintable(index));
        QVERIFY(get(server.url() + QStringLiteral("documents/1"))
                    .contains(QStringLiteral("total 4711")));
    } else {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(log.contains(StringTable::text(316)) && log.contains(QStringLiteral("401")),
                 qPrintable(log));
        QVERIFY(index.contains(QStringLiteral("Nothing has been published")));
    }
    QVERIFY(!server.log().contains(Password.toUtf8()));
}

QTEST_GUILESS_MAIN(TestPublishing)
#include "tst_publishing.moc"
