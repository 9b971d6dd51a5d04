/*
 * Tests darerur end to end through its automation interface. Session checks the registration,
 * creates the application by its ProgID, logs on to the local machine and fetches the viewer
 * document, the draft document and the options. Each test then runs syntax files written into its
 * TestEnvironment, works with the output, and ends with Quit. Only after that does it inspect the
 * saved and exported files, the collected diagnostics or the requests captured by a
 * ScriptedHttpServer. runChartJob starts a session itself and adds a job that produces two charts.
 */
#include "AutomationClient.h"
#include "ClassRegistry.h"
#include "OutputDocument.h"
#include "Registration.h"
#include "ScriptedHttpServer.h"
#include "ServerConnection.h"
#include "SettingsStore.h"
#include "StatsApplication.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QImageReader>
#include <QtTest>
#include <QXmlStreamReader>

namespace {

// darerur registered in the test's own settings store, created through its ProgID and logged
// on to the local machine.
struct Session
{
    // Owns the automation application. viewer, draft and options are filled from it in start.
    std::unique_ptr<AutoApplication> app;
    AutoDocument viewer;
    AutoDocument draft;
    AutoOptions options;

    // Stops at the first failing step and returns false. The registration check comes first, and
    // creation must come before any use of app. Success needs both an ok log-on result and
    // loggedOn set to true.
    bool start()
    {
        QString error;
        if (!Registration::check(qEnvironmentVariable("QORV_PROGRAM_DIR"), &error)) {
            qWarning() << error;
            return false;
        }
        if (!AutoApplication::create(QLatin1String(ClassRegistry::ProgId), &app).ok)
            return false;
        // Diagnostics can still be read afterwards through connection()->diagnostics(), as
        // acceptsOnlyTheLocalMachine does.
        app->connection()->setForwardDiagnostics(false);
        bool loggedOn = false;
        // A default ServerRecord has an empty server name, which gives an empty connection string,
        // the local case.
        return ServerConnection::connectAndLogOn(*app, ServerRecord(), &loggedOn).ok && loggedOn &&
               app->GetViewerDocument(&viewer).ok && app->GetDraftDocument(&draft).ok &&
               app->GetOptions(&options).ok;
    }
};

} // namespace

// Every test builds its own TestEnvironment and Session, so no output or settings carry over
// between tests.
class TestDarerurAutomation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeSession();
    void draftOutput();
    void acceptsOnlyTheLocalMachine();
    void runSyntaxResults_data();
    void runSyntaxResults();
    void failuresKeepTheirCodes();
    void publishingCalls();
    void chartsOnlyLeavesImageFiles_data();
    void chartsOnlyLeavesImageFiles();
    void exportsCarryTheirCharts();
};

// The macro @year expands to 2027 in the logged command. The saved .qvo must keep that log line
// and the title.
void TestDarerurAutomation::wholeSession()
{
    TestEnvironment env;
    const QString syntax =
        env.writeFile(QStringLiteral("job.qsy"),
                      "DEFINE @year () 2027 !ENDDEFINE.\nTITLE 'Report'.\nFREQ VARIABLES=@year.\n");
    Session s;
    QVERIFY(s.start());
    AutoWindow editor;
    QVERIFY(s.app->GetDataEditorWindow(&editor).ok);
    QVERIFY(editor.SetVisible(false).ok);
    QVERIFY(s.options.SetOutputType(0).ok);
    QVERIFY(s.app->RunSyntax(syntax, true, true, 0, true).ok);
    QVERIFY(s.viewer.SetVisible(false).ok);
    const QString base = env.path(QStringLiteral("weekly"));
    QVERIFY(s.viewer.SaveAs(base + QStringLiteral(".qvo")).ok);
    QVERIFY(s.options.SetChartFormat(QStringLiteral("Portable Network Graphics")).ok);
    // Export types 0 through 4 each write one file, giving the five export extensions in the
    // listing below.
    for (int type = 0; type <= 4; ++type)
        QVERIFY(s.viewer.Export(1, base, type, true).ok);
    // The job has no charts, so this call succeeds but writes no image files, as the listing
    // shows.
    QVERIFY(s.viewer.ExportCharts(1, base, QStringLiteral("Portable Network Graphics")).ok);
    QVERIFY(s.viewer.Close().ok);
    QVERIFY(s.app->Quit().ok);
    QCOMPARE(s.app->connection()->exitStatus(), 0);

    OutputDocument saved;
    QString error;
    QVERIFY2(OutputDocument::loadViewer(base + QStringLiteral(".qvo"), &saved, &error),
             qPrintable(error));
    QVERIFY(
        saved.items.contains(OutputItem{OutputItem::Log, QStringLiteral("FREQ VARIABLES=2027.")}));
    QVERIFY(saved.items.contains(OutputItem{OutputItem::Title, QStringLiteral("Report")}));
    // The document exports and nothing else: there are no charts.
    QCOMPARE(QDir(env.root()).entryList({QStringLiteral("weekly*")}, QDir::Files),
             (QStringList{"weekly.htm", "weekly.pptx", "weekly.qvo", "weekly.rtf", "weekly.txt",
                          "weekly.xlsx"}));
    // The text export ends lines with CRLF.
    QVERIFY(TestEnvironment::readFile(base + QStringLiteral(".txt"))
                .contains("FREQ VARIABLES=2027.\r\n"));
}

// Output type 1 sends output to the draft document. The saved viewer is expected to stay empty.
void TestDarerurAutomation::draftOutput()
{
    TestEnvironment env;
    const QString syntax = env.writeFile(QStringLiteral("job.qsy"), "ECHO 'in draft'.\n");
    // The child inherits the PDF printer.
    const QString pdf = env.path(QStringLiteral("printed.pdf"));
    qputenv("QORV_PRINT_TO_PDF", pdf.toUtf8());
    Session s;
    // The result is kept before unsetenv so that the variable is removed even when start fails and
    // QVERIFY returns early. Otherwise it would leak into later tests.
    const bool started = s.start();
    qunsetenv("QORV_PRINT_TO_PDF");
    QVERIFY(started);
    QVERIFY(s.options.SetOutputType(1).ok);
    QVERIFY(s.app->RunSyntax(syntax, false, false, 0, true).ok);
    // PrintPrepare is called before Print. The printed result is read back from the PDF path set
    // above.
    QVERIFY(s.draft.PrintPrepare(0).ok);
    const CallResult printed = s.draft.Print();
    QVERIFY2(printed.ok, qPrintable(printed.text));
    QVERIFY(TestEnvironment::readFile(pdf).startsWith("%PDF"));
    QVERIFY(s.draft.SaveAs(env.path(QStringLiteral("weekly.rtf"))).ok);
    QVERIFY(s.viewer.SaveAs(env.path(QStringLiteral("viewer.qvo"))).ok);
    QVERIFY(s.app->Quit().ok);
    const QByteArray rtf = TestEnvironment::readFile(env.path(QStringLiteral("weekly.rtf")));
    QVERIFY(rtf.startsWith("{\\rtf1"));
    QVERIFY(rtf.contains("in draft"));
    OutputDocument viewer;
    QVERIFY(OutputDocument::loadViewer(env.path(QStringLiteral("viewer.qvo")), &viewer, nullptr));
    // An empty viewer shows the run's output went only to the draft.
    QVERIFY(viewer.items.isEmpty());
}

// darerur answers a remote log-on with an ok call but loggedOn false. Its diagnostics name the
// connection string built from server and port, and they must not contain the password.
void TestDarerurAutomation::acceptsOnlyTheLocalMachine()
{
    TestEnvironment env;
    Session s;
    QVERIFY(s.start());
    ServerRecord remote;
    remote.ServerName = QStringLiteral("stats.example");
    remote.PortNumber = QStringLiteral("3013");
    remote.UserID = QStringLiteral("ann");
    remote.Password = QStringLiteral("s3cret-pw");
    bool loggedOn = true;
    const CallResult r = ServerConnection::connectAndLogOn(*s.app, remote, &loggedOn);
    QVERIFY(r.ok);
    QVERIFY(!loggedOn);
    QVERIFY(s.app->Quit().ok);
    // Diagnostics are read after Quit, once the application has finished writing them.
    const QByteArray diagnostics = s.app->connection()->diagnostics();
    QVERIFY2(diagnostics.contains("only the local machine is served") &&
                 diagnostics.contains("inet:stats.example:3013"),
             diagnostics.constData());
    QVERIFY(!diagnostics.contains("s3cret-pw"));
}

// stop is passed as RunSyntax's third argument. An error, whether an unclosed quote or a missing
// INSERT file with ERROR=STOP, fails the call only when stop is true. With stop false the run
// still reports success.
void TestDarerurAutomation::runSyntaxResults_data()
{
    QTest::addColumn<QByteArray>("syntax");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("ok");
    QTest::newRow("clean") << QByteArray("ECHO 'x'.") << true << true;
    QTest::newRow("error, continue") << QByteArray("ECHO 'x.\nECHO 'y'.") << false << true;
    QTest::newRow("error, stop") << QByteArray("ECHO 'x.\nECHO 'y'.") << true << false;
    QTest::newRow("missing insert, stop")
        << QByteArray("INSERT FILE='gone.qsy' SYNTAX=BATCH ERROR=STOP.") << true << false;
    QTest::newRow("missing insert, continue")
        << QByteArray("INSERT FILE='gone.qsy' SYNTAX=BATCH ERROR=STOP.") << false << true;
}

// On failure, the error text names the syntax file and the line where the error was found.
void TestDarerurAutomation::runSyntaxResults()
{
    QFETCH(QByteArray, syntax);
    QFETCH(bool, stop);
    QFETCH(bool, ok);
    TestEnvironment env;
    const QString path = env.writeFile(QStringLiteral("job.qsy"), syntax);
    Session s;
    QVERIFY(s.start());
    const CallResult r = s.app->RunSyntax(path, false, stop, 0, true);
    QCOMPARE(r.ok, ok);
    if (!ok) {
        // A syntax error is not the generic failure that would end a run as a disk error.
        QCOMPARE(r.code, AutomationCodes::Exception);
        QVERIFY(!r.isEFail());
        QVERIFY(r.text.contains(QStringLiteral("job.qsy, line 1")));
    }
    QVERIFY(s.app->Quit().ok);
}

// Each kind of failure keeps its own code. A missing syntax file gives Exception, and an
// unwritable path in SaveAs or Export gives E_FAIL. Export type 9 and output type 2 give
// InvalidArgument. An unknown method gives UnknownName, a wrong argument type gives TypeMismatch,
// and a document made on the arbitrary handle 42 gives BadHandle.
void TestDarerurAutomation::failuresKeepTheirCodes()
{
    TestEnvironment env;
    Session s;
    QVERIFY(s.start());
    const CallResult missingRun =
        s.app->RunSyntax(env.path(QStringLiteral("none.qsy")), true, false, 0, true);
    QCOMPARE(missingRun.code, AutomationCodes::Exception);
    const CallResult save = s.viewer.SaveAs(env.path(QStringLiteral("no/dir/x.qvo")));
    QVERIFY(save.isEFail());
    const CallResult exportFailed =
        s.viewer.Export(1, env.path(QStringLiteral("no/dir/x")), 0, true);
    QVERIFY(exportFailed.isEFail());
    QCOMPARE(s.viewer.Export(1, env.path(QStringLiteral("x")), 9, true).code,
             AutomationCodes::InvalidArgument);
    QCOMPARE(s.options.SetOutputType(2).code, AutomationCodes::InvalidArgument);
    QCOMPARE(s.viewer.call(QStringLiteral("Frobnicate")).code, AutomationCodes::UnknownName);
    QCOMPARE(s.viewer.call(QStringLiteral("SaveAs"), {1}).code, AutomationCodes::TypeMismatch);
    QCOMPARE(AutoDocument(s.app->connection(), 42).Close().code, AutomationCodes::BadHandle);
    QVERIFY(s.app->Quit().ok);
}

// Covers the publishing calls in three stages: no server configured, a scripted HTTP server, and a
// URL whose port has no listener.
void TestDarerurAutomation::publishingCalls()
{
    TestEnvironment env;
    Session s;
    QVERIFY(s.start());
    QString encoded;
    // CredentialText must return text that is non-empty and differs from its input.
    QVERIFY(s.viewer.CredentialText(QStringLiteral("ann"), &encoded).ok);
    QVERIFY(!encoded.isEmpty() && encoded != u"ann");
    QString auth1;
    QString auth2;
    QVERIFY(s.viewer.AuthenticationString(QStringLiteral("G"), QStringLiteral("pw"), &auth1).ok);
    QVERIFY(s.viewer.AuthenticationString(QStringLiteral("G"), QStringLiteral("pw"), &auth2).ok);
    // Two calls with the same group and password must return the same authentication string.
    QCOMPARE(auth1, auth2);
    // Without a configured server: a clear error, never a pretended success.
    QString result = QStringLiteral("unchanged");
    CallResult published =
        s.viewer.Publish(0, 0, 0, QStringLiteral("G"), QStringLiteral("ann"), auth1, 1, &result);
    QVERIFY(!published.ok);
    QVERIFY(!published.isEFail());
    QVERIFY2(published.text.contains(QStringLiteral("no publishing server")),
             qPrintable(published.text));
    QVERIFY(result.isEmpty());

    // With one: the Viewer document goes there as HTML and the answer comes back as it is.
    ScriptedHttpServer http;
    SettingsStore &store = SettingsStore::instance();
    // Publishing needs both settings: the flag under the current-user hive and the URL under the
    // viewer's settings.
    store.write(SettingsStore::Hive::CurrentUser, QStringLiteral("Software\\Qorv\\Publish to Web"),
                QStringLiteral("PublishtoWeb"), QStringLiteral("True"));
    store.writeValue(QStringLiteral("OutputViewer\\Publish to Web"), QStringLiteral("PublisherURL"),
                     http.baseUrl() + QStringLiteral("pub/"));
    const QString syntax = env.writeFile(QStringLiteral("job.qsy"),
                                         "TITLE 'Sales & costs'.\nECHO 'total 42'.\nFREQ X.\n"
                                         "GET DATA /TYPE=TXT /FILE='in.csv'.\n"
                                         "GRAPH /PIE=COUNT BY g.\n");
    env.writeFile(QStringLiteral("in.csv"), "g\na\nb\n");
    QVERIFY(s.app->RunSyntax(syntax, true, true, 0, true).ok);
    // The reply is scripted before Publish, so the request receives this exact answer.
    http.reply("200 successful publish");
    published =
        s.viewer.Publish(1, 1, 0, QStringLiteral("G1"), QStringLiteral("a&b"), auth1, 1, &result);
    QVERIFY2(published.ok, qPrintable(published.text));
    QCOMPARE(result, QStringLiteral("200 successful publish"));
    // value(0) gives a default Received when no request arrived, so the checks below fail instead
    // of reading out of range.
    const ScriptedHttpServer::Received got = http.received().value(0);
    QCOMPARE(got.method, QByteArray("POST"));
    QCOMPARE(got.path, QByteArray("/pub/autoclient"));
    QCOMPARE(got.queryValue(QStringLiteral("type")), QStringLiteral("publish"));
    QCOMPARE(got.queryValue(QStringLiteral("configid")), QStringLiteral("G1"));
    // The username goes on the query already encoded with the same credentialText rule, not as raw
    // text.
    QCOMPARE(got.queryValue(QStringLiteral("username")),
             StatsApplication::credentialText(QStringLiteral("a&b")));
    QCOMPARE(got.queryValue(QStringLiteral("auth")), auth1);
    QCOMPARE(got.queryValue(QStringLiteral("title")), QStringLiteral("Sales & costs"));
    QVERIFY(got.header("Content-Type").startsWith("text/html"));
    QVERIFY(got.body.contains("total 42"));
    QVERIFY(!got.body.contains("FREQ")); // selector 1 leaves out the log of commands
    // The chart is inline, so the page on the server shows it.
    QVERIFY(got.body.contains("<img src=\"data:image/svg+xml;base64,"));

    // A server that has gone: an error naming it, within the bounded time.
    const QString gone =
        QStringLiteral("http://127.0.0.1:%1/").arg(ScriptedHttpServer::unusedPort());
    store.writeValue(QStringLiteral("OutputViewer\\Publish to Web"), QStringLiteral("PublisherURL"),
                     gone);
    published =
        s.viewer.Publish(0, 0, 0, QStringLiteral("G1"), QStringLiteral("a"), auth1, 1, &result);
    QVERIFY(!published.ok);
    QVERIFY2(published.text.contains(gone), qPrintable(published.text));
    QVERIFY(s.app->Quit().ok);
}

QTEST_MAIN(TestDarerurAutomation)
#include "tst_darerurautomation.moc"

namespace {

// A job with two charts over a small data file, run in a started session.
bool runChartJob(TestEnvironment &env, Session &s)
{
    // The CSV has two regions. FREQUENCIES adds a bar chart and GRAPH adds a pie chart whose title
    // holds angle brackets, so later checks see how exports escape them. Callers must not call
    // start themselves, because this function does it.
    env.writeFile(QStringLiteral("sales.csv"), "region,amount\nnorth,3\nsouth,5\nnorth,4\n");
    const QString syntax = env.writeFile(
        QStringLiteral("charts.qsy"), "GET DATA /TYPE=TXT /FILE='sales.csv'.\n"
                                      "FREQUENCIES region /BARCHART PERCENT.\n"
                                      "GRAPH /PIE=COUNT BY region /TITLE='Share <by> region'.\n");
    return s.start() && s.app->RunSyntax(syntax, true, true, 0, true).ok;
}

} // namespace

// decodedAs is QImageReader's format name, which can differ from the extension: jpg files read as
// "jpeg".
void TestDarerurAutomation::chartsOnlyLeavesImageFiles_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("decodedAs");
    QTest::newRow("png") << "Portable Network Graphics"
                         << "png" << QByteArray("png");
    QTest::newRow("bmp") << "Windows Bitmap"
                         << "bmp" << QByteArray("bmp");
    QTest::newRow("jpg") << "JPEG File"
                         << "jpg" << QByteArray("jpeg");
    QTest::newRow("svg") << "Scalable Vector Graphics"
                         << "svg" << QByteArray("svg");
}

// ExportCharts writes one file per chart, named base_chartN.ext and numbered from 1. Each chart is
// a 640 by 480 image.
void TestDarerurAutomation::chartsOnlyLeavesImageFiles()
{
    QFETCH(QString, format);
    QFETCH(QString, extension);
    QFETCH(QByteArray, decodedAs);
    TestEnvironment env;
    Session s;
    QVERIFY(runChartJob(env, s));
    const QString base = env.path(QStringLiteral("weekly"));
    QVERIFY(s.options.SetChartFormat(format).ok);
    QVERIFY(s.viewer.ExportCharts(1, base, format).ok);
    // A format darerur does not write is a failed export, which qorvprod reports.
    const CallResult unknown = s.viewer.ExportCharts(1, base, QStringLiteral("Tagged Image"));
    QVERIFY(unknown.isEFail());
    QVERIFY(s.app->Quit().ok);

    // The listing holds only the two charts, so the failed "Tagged Image" export left no file
    // behind.
    QCOMPARE(QDir(env.root()).entryList({QStringLiteral("weekly*")}, QDir::Files),
             (QStringList{"weekly_chart1." + extension, "weekly_chart2." + extension}));
    for (int n = 1; n <= 2; ++n) {
        QImageReader reader(base + QStringLiteral("_chart%1.").arg(n) + extension);
        QCOMPARE(reader.format(), decodedAs);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(640, 480));
    }
}

// The last Export argument decides whether charts go with the output. The HTML with charts must
// parse as XML and point to sibling files with_chart1.svg and with_chart2.svg. Each image's alt
// text is "Chart: " plus the chart title. Without charts there are no img elements and no chart
// files.
void TestDarerurAutomation::exportsCarryTheirCharts()
{
    TestEnvironment env;
    Session s;
    QVERIFY(runChartJob(env, s));
    QVERIFY(s.options.SetChartFormat(QStringLiteral("Scalable Vector Graphics")).ok);
    const QString with = env.path(QStringLiteral("with"));
    const QString without = env.path(QStringLiteral("without"));
    QVERIFY(s.viewer.Export(1, with, 0, true).ok);
    QVERIFY(s.viewer.Export(1, without, 0, false).ok);
    QVERIFY(s.viewer.Export(1, with, 1, true).ok);
    QVERIFY(s.viewer.Export(1, with, 3, true).ok);
    QVERIFY(s.viewer.Export(1, without, 3, false).ok);
    QVERIFY(s.app->Quit().ok);

    QStringList sources;
    QStringList alts;
    QXmlStreamReader xml(TestEnvironment::readFile(with + QStringLiteral(".htm")));
    while (!xml.atEnd()) {
        // Collects src and alt from every img element in document order.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"img") {
            sources.append(xml.attributes().value(QLatin1String("src")).toString());
            alts.append(xml.attributes().value(QLatin1String("alt")).toString());
        }
    }
    // No parse error means the whole HTML page is well-formed XML, including the escaped brackets
    // in the pie title.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(sources, (QStringList{"with_chart1.svg", "with_chart2.svg"}));
    QCOMPARE(alts, (QStringList{"Chart: region", "Chart: Share <by> region"}));
    for (const QString &src : sources)
        QVERIFY(!QImage(env.path(src)).isNull());
    QVERIFY(!TestEnvironment::readFile(without + QStringLiteral(".htm")).contains("<img"));
    QVERIFY(QDir(env.root()).entryList({QStringLiteral("without_chart*")}).isEmpty());
    const QByteArray text = TestEnvironment::readFile(with + QStringLiteral(".txt"));
    // The text export replaces each chart with its title and a one-line description.
    QVERIFY(text.contains("Chart: Share <by> region\r\nPie chart of 2 categories.\r\n"));
    // RTF embeds each chart as a PNG picture, or leaves it out.
    QCOMPARE(TestEnvironment::readFile(with + QStringLiteral(".rtf")).count("{\\pict\\pngblip"), 2);
    const QByteArray plain = TestEnvironment::readFile(without + QStringLiteral(".rtf"));
    // Without charts the RTF holds neither pictures nor chart descriptions.
    QVERIFY(!plain.contains("pict") && !plain.contains("Pie chart"));
}
