// Publishing after a run: which calls reach the Viewer document, and how a failed
// publication is reported (box, log, the full answer with message 318).
#include "AutomationClient.h"
#include "JobDocument.h"
#include "MessageReporter.h"
#include "PublishJobOutput.h"
#include "PublishRecord.h"
#include "ScriptedServer.h"
#include "StartOptions.h"
#include "TestEnvironment.h"

#include <QtTest>

class TestPublishJobOutput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void publish_data();
    void publish();
};

void TestPublishJobOutput::publish_data()
{
    QTest::addColumn<int>("outputType");
    QTest::addColumn<int>("objectsCode");
    QTest::addColumn<QString>("answer"); // "!" makes the call fail
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("logged");

    // Every failing row expects this failure line. Boxes put it after the answer with "\r\n ",
    // while the log of a silent run uses "\n ".
    const QString failed = QStringLiteral("(Publish of documents to the Lumora Web server failed)");
    const QString longAnswer = QStringLiteral("x").repeated(300);
    // Output type 1, or objects code 6, skips publishing, so no Publish call reaches the server
    // and nothing is shown or logged.
    QTest::newRow("draft output publishes nothing")
        << 1 << 3 << "nope" << false << "" << QStringList() << QStringList();
    QTest::newRow("objects code 6 publishes nothing")
        << 0 << 6 << "nope" << false << "" << QStringList() << QStringList();
    // The first Publish argument is one less than the objects code in every row (3 gives 2, 1
    // gives 0, 4 gives 3, 2 gives 1). An answer containing "successful publish" or "200" counts as
    // success and shows nothing.
    QTest::newRow("successful") << 0 << 3 << "successful publish" << false
                                << "ViewerDocument.Publish(2, 1, 1, \"CFG\", \"ann\", \"AUTH\", 1)"
                                << QStringList() << QStringList();
    QTest::newRow("200 counts as success")
        << 0 << 1 << "HTTP 200" << false
        << "ViewerDocument.Publish(0, 1, 1, \"CFG\", \"ann\", \"AUTH\", 1)" << QStringList()
        << QStringList();
    QTest::newRow("failed call") << 0 << 4 << "!" << false << "ViewerDocument.Publish(3"
                                 << QStringList{failed} << QStringList();
    QTest::newRow("short answer") << 0 << 2 << "server said no" << false
                                  << "ViewerDocument.Publish(1"
                                  << QStringList{QStringLiteral("server said no\r\n ") + failed}
                                  << QStringList();
    // For a 300-character answer the box keeps the first 256 characters, then "..." and a failure
    // text pointing to the log. The log gets all 300 characters followed by a detail note.
    QTest::newRow("long answer: shortened, full text logged")
        << 0 << 3 << longAnswer << false << "ViewerDocument.Publish(2"
        << QStringList{QStringLiteral("x").repeated(256) +
                       QStringLiteral("...\r\n (Publish of documents to the Lumora Web server "
                                      "failed.  See output logfile for more details.)")}
        << QStringList{longAnswer + QStringLiteral(" (Detailed information about failure "
                                                   "Publishing documents to the Lumora Web)")};
    // In a silent run the same failure shows no box and is written to the log instead.
    QTest::newRow("silent: the failure is logged")
        << 0 << 3 << "server said no" << true << "ViewerDocument.Publish(2" << QStringList()
        << QStringList{QStringLiteral("server said no\n ") + failed};
}

void TestPublishJobOutput::publish()
{
    QFETCH(int, outputType);
    QFETCH(int, objectsCode);
    QFETCH(QString, answer);
    QFETCH(bool, silent);
    QFETCH(QString, call);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, logged);

    TestEnvironment env;
    MessageReporter::setMode({.silent = silent});
    ScriptedServer server(env.path(QStringLiteral("server")));
    // "!" makes the scripted Publish fail with an error code; the box then holds the failure line
    // alone, with no answer before it.
    if (answer == QLatin1String("!"))
        server.fail(QStringLiteral("Publish"), 0x80020009u);
    else
        server.answer(QStringLiteral("Publish"), answer);
    QVERIFY(server.registerServer());
    std::unique_ptr<AutoApplication> app;
    // The application is created through the scripted server registered just above, so every call
    // on the viewer document is recorded in server.calls().
    QVERIFY(AutoApplication::create(QStringLiteral("Qorv.CS_Application"), &app).ok);
    AutoDocument viewer;
    QVERIFY(app->GetViewerDocument(&viewer).ok);

    JobDocument job;
    job.intOutputType = qint16(outputType);
    PublishRecord publish;
    publish.objectsCode = qint16(objectsCode);
    publish.tableMode = QStringLiteral("1");
    publish.allLayers = 1;
    publish.configGuid = QStringLiteral("CFG");
    publish.userId = QStringLiteral("ann");
    publish.authentication = QStringLiteral("AUTH");
    PublishJobOutput(job, publish, viewer);

    const QStringList calls = server.calls();
    // For rows with no expected call, no Publish may appear at all. Otherwise only the start of
    // the last call is compared, since the failing rows give just the first argument.
    if (call.isEmpty())
        QVERIFY(calls.filter(QStringLiteral("Publish")).isEmpty());
    else
        QVERIFY2(calls.last().startsWith(call), qPrintable(calls.last()));
    QCOMPARE(env.interaction().boxTexts(), boxes);
    const QString log =
        QString::fromUtf8(TestEnvironment::readFile(MessageReporter::logFilePath()));
    for (const QString &entry : logged)
        QVERIFY2(log.contains(entry), qPrintable(log));
    // Rows that expect nothing logged require the log file to read back empty.
    if (logged.isEmpty())
        QCOMPARE(log, QString());
    // Publishing must leave the reporter's silent mode as it was set.
    QCOMPARE(MessageReporter::mode().silent, silent);
}

QTEST_GUILESS_MAIN(TestPublishJobOutput)
#include "tst_publishjoboutput.moc"
