// Whole-program runs: the built qorvprod started as a scheduler would, against the scripted
// automation server (and once against darerur), checked through the server's transcript,
// the files left behind, the activity log and the exit status.
#include "JobSpec.h"
#include "ProgramRunner.h"
#include "ScriptedServer.h"
#include "SettingsStore.h"
#include "SingleInstance.h"
#include "TestEnvironment.h"

#include <functional>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Wraps text in double quotes without escaping anything inside, to build expected transcript lines
// from paths.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

// One test's world: settings, temporary folder, output folder, a job file with one syntax
// file and the scripted server registered as the statistics application.
class World
{
public:
    // As in the other worlds, env comes before server among the members so env.path is usable
    // here; syntaxFile is kept so tests can put other syntax files around it.
    World() : server(env.path(QStringLiteral("server")))
    {
        QDir().mkpath(env.path(QStringLiteral("runtime")));
        QFile::setPermissions(env.path(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(outputFolder());
        syntaxFile = env.writeFile(QStringLiteral("jobs/tables.qsy"), "FREQUENCIES VARIABLES=x.\n");
        job.syntax = {syntaxFile};
        job.folder = outputFolder();
        server.registerServer();
        runner.useCurrentTestWorld();
        runner.setEnv(QStringLiteral("XDG_RUNTIME_DIR"), env.path(QStringLiteral("runtime")));
        runner.unsetEnv(QStringLiteral("QORV_PRINT_TO_PDF"));
        runner.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    QString outputFolder() const { return env.path(QStringLiteral("out")); }
    QString jobPath() const { return env.path(QStringLiteral("jobs/weekly.qpj")); }
    // The run copy the application was given (in the run's private temporary folder).
    QString runCopy() const
    {
        // Returns the first argument of the first RunSyntax call, the run copy's path; empty if
        // the program never ran syntax.
        static const QRegularExpression given(
            QStringLiteral("^Application\\.RunSyntax\\(\"([^\"]+)\""));
        for (const QString &call : server.calls()) {
            if (const QRegularExpressionMatch m = given.match(call); m.hasMatch())
                return m.captured(1);
        }
        return {};
    }
    // Whatever the program left in the temporary folder.
    QStringList tempLeftovers() const
    {
        // Lists the temporary folder's top level only, hidden and system entries included; a
        // private run folder that was not removed shows up here.
        return QDir(env.tempFolder())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    QString log() const
    {
        return QString::fromUtf8(
            TestEnvironment::readFile(outputFolder() + QStringLiteral("/qorvprod.log")));
    }

    // Rewrites the job before each run; with no switches given the run is unattended with -s.
    ProgramRun run(const QStringList &switches = {QStringLiteral("-s")})
    {
        env.writeFile(jobPath(), job.text());
        return runner.run(QStringList(switches) << jobPath());
    }

    TestEnvironment env;
    ScriptedServer server;
    ProgramRunner runner;
    JobSpec job;
    QString syntaxFile;
};

class TestUnattended : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void successfulLocalRun();
    void serverChoice_data();
    void serverChoice();
    void outputAndExport_data();
    void outputAndExport();
    void printOnCompletion();
    void failures_data();
    void failures();
    void testMeRunsNoSyntax();
    void silentMacroDefaultsAreQuoted();
    void completion_data();
    void completion();
    void startFailures_data();
    void startFailures();
    void secondInstance();
    void realRunAgainstDarerur();
};

void TestUnattended::successfulLocalRun()
{
    World w;
    const ProgramRun run = w.run();
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardError, QString());
    const QString base = w.outputFolder() + QStringLiteral("/weekly");
    // The whole transcript in order: an empty connection string and log-on when no server is
    // chosen, output type 0 for the viewer, the editor hidden before the syntax runs, RunSyntax
    // given the run copy rather than the job, then save, chart format, close and quit.
    const QStringList expected = {
        QStringLiteral("Application.GetServerManager()"),
        QStringLiteral("ServerManager.SetConnectionString(\"\")"),
        QStringLiteral("ServerManager.GetConnection()"),
        QStringLiteral("Connection.LogOn(\"\", \"\", 0)"),
        QStringLiteral("Application.GetDataEditorWindow()"),
        QStringLiteral("Application.GetOptions()"),
        QStringLiteral("Options.SetOutputType(0)"),
        QStringLiteral("DataEditorWindow.SetVisible(false)"),
        QStringLiteral("Application.RunSyntax(%1, true, true, 0, true)").arg(quoted(w.runCopy())),
        QStringLiteral("Application.GetViewerDocument()"),
        QStringLiteral("ViewerDocument.SetVisible(false)"),
        QStringLiteral("ViewerDocument.SaveAs(%1)").arg(quoted(base + QStringLiteral(".qvo"))),
        QStringLiteral("Options.SetChartFormat(\"Portable Network Graphics\")"),
        QStringLiteral("ViewerDocument.Close()"),
        QStringLiteral("Application.Quit()"),
    };
    QCOMPARE(w.server.calls(), expected);
    // A fresh private folder held the run copy; nothing is left behind.
    QVERIFY2(QRegularExpression(QStringLiteral("^%1/qorvprod-[0-9]+-[A-Za-z0-9]{6}/qorvprod\\.qpj$")
                                    .arg(QRegularExpression::escape(w.env.tempFolder())))
                 .match(w.runCopy())
                 .hasMatch(),
             qPrintable(w.runCopy()));
    QCOMPARE(w.tempLeftovers(), QStringList());
    // A successful run writes no log.
    QVERIFY(!QFile::exists(w.outputFolder() + QStringLiteral("/qorvprod.log")));
}

void TestUnattended::serverChoice_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("fromSettings");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("logOn");

    // -x names the server and /N sets the port, the slash and capital form accepted; with no user
    // the log-on values are empty.
    QTest::newRow("command line -x and -n")
        << QStringList{QStringLiteral("-s"), QStringLiteral("-x=stats.example"),
                       QStringLiteral("/N=4000")}
        << false << "inet:stats.example:4000"
        << "\"\", \"\", 0";
    // Without a port 3013 is used; domain and user are joined with a backslash, which the
    // transcript shows escaped.
    QTest::newRow("command line with domain and user")
        << QStringList{QStringLiteral("-x=stats.example"), QStringLiteral("-d=corp"),
                       QStringLiteral("-u=ann"), QStringLiteral("-p=secret"), QStringLiteral("-s")}
        << false << "inet:stats.example:3013"
        << "\"corp\\\\ann\", \"secret\", 0";
    // With no server switch the settings' default is used: DefaultServerID 7 selects
    // ServerLogin\Server7, whose values give the ssl connection and a log-on ending in 1 rather
    // than 0.
    QTest::newRow("default server of the settings")
        << QStringList{QStringLiteral("-s")} << true << "ssl:remote2:5000"
        << "\"corp\\\\bob\", \"stored\", 1";
}

void TestUnattended::serverChoice()
{
    QFETCH(QStringList, switches);
    QFETCH(bool, fromSettings);
    QFETCH(QString, connection);
    QFETCH(QString, logOn);
    World w;
    // Only server 7 gets its own key, although the list also names 3.
    if (fromSettings) {
        SettingsStore &s = SettingsStore::instance();
        s.writeValue(QStringLiteral("ServerLogin"), QStringLiteral("DefaultServerID"),
                     QStringLiteral("7"));
        s.writeValue(QStringLiteral("ServerLogin"), QStringLiteral("ServersList"),
                     QStringLiteral("3,7,"));
        const QString key = QStringLiteral("ServerLogin\\Server7");
        s.writeValue(key, QStringLiteral("ServerName"), QStringLiteral("remote2"));
        s.writeValue(key, QStringLiteral("PortNumber"), QStringLiteral("5000"));
        s.writeValue(key, QStringLiteral("Domain"), QStringLiteral("corp"));
        s.writeValue(key, QStringLiteral("UserID"), QStringLiteral("bob"));
        s.writeValue(key, QStringLiteral("Password"), QStringLiteral("stored"));
    }
    const ProgramRun run = w.run(switches);
    QCOMPARE(run.exitCode, 0);
    const QStringList calls = w.server.calls();
    QVERIFY(calls.contains(
        QStringLiteral("ServerManager.SetConnectionString(%1)").arg(quoted(connection))));
    QVERIFY2(calls.contains(QStringLiteral("Connection.LogOn(%1)").arg(logOn)),
             qPrintable(calls.join('\n')));
}

// outputType 0 is the viewer and 1 draft; exportWhat 0 is the document with charts, 1 without
// charts, 2 charts only, 3 nothing; fileType 0 is HTML and 1 text. Export takes the base path, the
// file type and whether charts go along; %BASE% stands for the output folder plus "/weekly".
void TestUnattended::outputAndExport_data()
{
    QTest::addColumn<int>("outputType");
    QTest::addColumn<int>("exportWhat");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QString base = QStringLiteral("%BASE%");
    QTest::newRow("viewer, document with charts, HTML")
        << 0 << 0 << 0
        << QStringList{QStringLiteral("ViewerDocument.SaveAs(\"%BASE%.qvo\")"),
                       QStringLiteral("ViewerDocument.Export(1, \"%BASE%\", 0, true)")}
        << QStringList{QStringLiteral("ViewerDocument.ExportCharts")};
    QTest::newRow("viewer, document without charts, text")
        << 0 << 1 << 1
        << QStringList{QStringLiteral("ViewerDocument.Export(1, \"%BASE%\", 1, false)")}
        << QStringList{QStringLiteral("ViewerDocument.ExportCharts")};
    // Charts only calls ExportCharts with the chart format and no Export.
    QTest::newRow("viewer, charts only")
        << 0 << 2 << 0
        << QStringList{QStringLiteral(
               "ViewerDocument.ExportCharts(1, \"%BASE%\", \"Portable Network Graphics\")")}
        << QStringList{QStringLiteral("ViewerDocument.Export(")};
    // With nothing to export the document is still saved.
    QTest::newRow("viewer, nothing")
        << 0 << 3 << 0 << QStringList{QStringLiteral("ViewerDocument.SaveAs")}
        << QStringList{QStringLiteral("Export")};
    // A draft job exports text whatever file type it carried: opening it maps the choices.
    QTest::newRow("draft, document without charts, text")
        << 1 << 1 << 3
        << QStringList{QStringLiteral("Options.SetOutputType(1)"),
                       QStringLiteral("DraftDocument.SaveAs(\"%BASE%.rtf\")"),
                       QStringLiteral("DraftDocument.Export(1, \"%BASE%\", 1, false)")}
        << QStringList{QStringLiteral("ViewerDocument")};
    // A draft job saves as .rtf; with charts only it exports nothing.
    QTest::newRow("draft, charts only exports nothing")
        << 1 << 2 << 0 << QStringList{QStringLiteral("DraftDocument.SaveAs(\"%BASE%.rtf\")")}
        << QStringList{QStringLiteral("Export")};
    Q_UNUSED(base);
}

void TestUnattended::outputAndExport()
{
    QFETCH(int, outputType);
    QFETCH(int, exportWhat);
    QFETCH(int, fileType);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    World w;
    w.job.outputType = outputType;
    w.job.exportWhat = exportWhat;
    w.job.fileType = fileType;
    const ProgramRun run = w.run();
    QCOMPARE(run.exitCode, 0);
    const QString calls = w.server.calls().join(QLatin1Char('\n'));
    const QString base = w.outputFolder() + QStringLiteral("/weekly");
    // Taken by value so replacing %BASE% leaves the row's data unchanged.
    for (QString line : present)
        QVERIFY2(calls.contains(line.replace(QStringLiteral("%BASE%"), base)), qPrintable(calls));
    // Searched as substrings, so "Export" also rules out ExportCharts.
    for (const QString &text : absent)
        QVERIFY2(!calls.contains(text), qPrintable(calls));
}

void TestUnattended::printOnCompletion()
{
    World w;
    // With QORV_PRINT_TO_PDF set the print has somewhere to go; without it the "print wanted, no
    // printer" row fails.
    w.job.print = true;
    w.runner.setEnv(QStringLiteral("QORV_PRINT_TO_PDF"), w.env.path(QStringLiteral("printed.pdf")));
    const ProgramRun run = w.run();
    QCOMPARE(run.exitCode, 0);
    const QStringList methods = w.server.methods();
    const int prepare = methods.indexOf(QStringLiteral("ViewerDocument.PrintPrepare"));
    // Other calls come first, so the index is above 0; a missing call gives -1 and fails here
    // before at() is reached.
    QVERIFY(prepare > 0);
    // Printing comes before saving: PrintPrepare, Print and SaveAs back to back.
    QCOMPARE(methods.at(prepare + 1), QStringLiteral("ViewerDocument.Print"));
    QCOMPARE(methods.at(prepare + 2), QStringLiteral("ViewerDocument.SaveAs"));
    QVERIFY(w.server.calls().contains(QStringLiteral("ViewerDocument.PrintPrepare(0)")));
}

using Setup = std::function<void(World &)>;
// Registers the functor type so it can be a QTest data column.
Q_DECLARE_METATYPE(Setup)

void TestUnattended::failures_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("lastCalls"); // the transcript's end; empty: no call at all

    // Rows with no calls stop before the application starts: the syntax files, output folder and
    // printer are checked first.
    QTest::newRow("no syntax file") << Setup([](World &w) { w.job.syntax.clear(); })
                                    << "At least one syntax file must be given" << QStringList();
    QTest::newRow("a syntax file missing")
        << Setup([](World &w) { w.job.syntax << w.env.path(QStringLiteral("jobs/gone.qsy")); })
        << "gone.qsy file cannot be found." << QStringList();
    // The owner may read and enter the folder but not write to it.
    QTest::newRow("output folder read-only") << Setup([](World &w) {
        QFile::setPermissions(w.outputFolder(), QFile::ReadOwner | QFile::ExeOwner);
    }) << "out is a read-only directory." << QStringList();
    QTest::newRow("print wanted, no printer") << Setup([](World &w) { w.job.print = true; })
                                              << "There is no default printer." << QStringList();
    // A folder bearing the syntax file's name counts as a missing file.
    QTest::newRow("a syntax file is a folder") << Setup([](World &w) {
        w.job.syntax << w.env.path(QStringLiteral("jobs/folder.qsy"));
        QDir().mkpath(w.job.syntax.last());
    }) << "folder.qsy file cannot be found." << QStringList();
    // A failed re-registration is logged and gives status 1, yet the run goes on to close the
    // document and quit.
    QTest::newRow("re-registration failed, the run goes on")
        << Setup([](World &w) {
               // Registered under another class identifier, so the check runs the program
               // folder's darerur -register, which here fails.
               QFile::remove(w.env.registryPath());
               w.server.registerServer(QLatin1String(ScriptedServer::DefaultProgId),
                                       QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
               // QORV_PROGRAM_DIR points at a folder holding a copy of qorvprod.inf and a darerur
               // script that exits with 3.
               const QString folder = w.env.path(QStringLiteral("program"));
               QDir().mkpath(folder);
               QFile::copy(ProgramRunner::programFolder() + QStringLiteral("/qorvprod.inf"),
                           folder + QStringLiteral("/qorvprod.inf"));
               const QString fake =
                   w.env.writeFile(QStringLiteral("program/darerur"), "#!/bin/sh\nexit 3\n");
               QFile::setPermissions(fake, QFile::ReadOwner | QFile::ExeOwner);
               w.runner.setEnv(QStringLiteral("QORV_PROGRAM_DIR"), folder);
           })
        << "Error re-registering Qorv type libraries for this version of Runwright."
        << QStringList{QStringLiteral("ViewerDocument.Close()"),
                       QStringLiteral("Application.Quit()")};
    // The class's local server path names a file that does not exist, so the application is never
    // started and no call is made.
    QTest::newRow("application not created") << Setup([](World &w) {
        SettingsStore::instance().writeClassDefault(
            QStringLiteral("CLSID\\%1\\LocalServer32")
                .arg(QLatin1String(ScriptedServer::DefaultClassId)),
            w.env.path(QStringLiteral("no-such-server")));
    }) << "Unable to start DARERUR.EXE application."
                                             << QStringList();
    // The logged message spans three lines, the empty server and user, then the reason; standard
    // error need only contain the last line.
    QTest::newRow("log-on refused")
        << Setup([](World &w) { w.server.answer(QStringLiteral("LogOn"), false); })
        << "Qorv Server=\"\"\nUser ID=\"\"\n Unable to connect to Qorv server."
        << QStringList{QStringLiteral("Connection.LogOn(\"\", \"\", 0)"),
                       QStringLiteral("Application.Quit()")};
    // After the failed call the program only quits.
    QTest::newRow("editor window failed")
        << Setup(
               [](World &w) { w.server.fail(QStringLiteral("GetDataEditorWindow"), 0x80020009u); })
        << "Unable to load Qorv Data Editor document window."
        << QStringList{QStringLiteral("Application.GetDataEditorWindow()"),
                       QStringLiteral("Application.Quit()")};
    // A failed syntax run ends with Quit and no save.
    QTest::newRow("syntax run failed") << Setup([](World &w) {
        w.server.fail(QStringLiteral("RunSyntax"), 0x80020009u, QStringLiteral("stopped"));
    }) << "Error occurred while executing syntax."
                                       << QStringList{QStringLiteral("Application.Quit()")};
    // A save failure with another code names the file, the code and its text, skips the save and
    // carries on with chart format, close and quit; the status is still 1.
    QTest::newRow("other failure while saving: step skipped, run goes on")
        << Setup([](World &w) {
               w.server.fail(QStringLiteral("SaveAs"), 0x80070005u, QStringLiteral("disk says no"));
           })
        << "weekly.qvo failed (error 0x80070005: disk says no)."
        << QStringList{QStringLiteral("Options.SetChartFormat(\"Portable Network Graphics\")"),
                       QStringLiteral("ViewerDocument.Close()"),
                       QStringLiteral("Application.Quit()")};
    // The generic code gives the disk message and the transcript ends at the failed SaveAs itself,
    // with no close or quit after it; %OUT% becomes the output folder.
    QTest::newRow("generic failure while saving")
        << Setup([](World &w) { w.server.fail(QStringLiteral("SaveAs"), ScriptedServer::E_FAIL); })
        << "Unable to save Qorv output file. Make sure disk is not full and disk is loaded."
        << QStringList{QStringLiteral("ViewerDocument.SaveAs(\"%OUT%/weekly.qvo\")")};
}

void TestUnattended::failures()
{
    QFETCH(Setup, setup);
    QFETCH(QString, message);
    QFETCH(QStringList, lastCalls);
    World w;
    setup(w);
    const ProgramRun run = w.run();
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    // Every row ends with status 1.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(w.log().contains(message), qPrintable(w.log()));
    // section(-1) takes the message's last line and trimmed() drops its leading blank, so for the
    // log-on row only the reason itself is required on standard error.
    QVERIFY2(run.standardError.contains(message.section(QLatin1Char('\n'), -1).trimmed()),
             qPrintable(run.standardError));
    const QStringList calls = w.server.calls();
    // Empty lastCalls demands an empty transcript; otherwise the transcript's tail, from
    // calls.size() - lastCalls.size() on, must equal lastCalls.
    if (lastCalls.isEmpty()) {
        QVERIFY2(calls.isEmpty(), qPrintable(calls.join('\n')));
    } else {
        QVERIFY(calls.size() >= lastCalls.size());
        for (int i = 0; i < lastCalls.size(); ++i)
            QCOMPARE(calls.at(calls.size() - lastCalls.size() + i),
                     QString(lastCalls.at(i)).replace(QStringLiteral("%OUT%"), w.outputFolder()));
    }
    // Whichever way the run ended, the run copy and the working copy are gone.
    QCOMPARE(w.tempLeftovers(), QStringList());
}

void TestUnattended::testMeRunsNoSyntax()
{
    World w;
    w.job.syntax.clear();
    // With "Test Me!!!" in its comments a job without syntax files ends with 0 instead of failing:
    // it logs on and saves but runs no syntax.
    w.job.comments = QStringLiteral("Test Me!!! connection check");
    const ProgramRun run = w.run();
    QCOMPARE(run.exitCode, 0);
    const QStringList methods = w.server.methods();
    QVERIFY(methods.contains(QStringLiteral("Connection.LogOn")));
    QVERIFY(!methods.contains(QStringLiteral("Application.RunSyntax")));
    QVERIFY(methods.contains(QStringLiteral("ViewerDocument.SaveAs")));
}

// Each symbol becomes a DEFINE block in job order, before the job's SET line and the syntax text,
// all with CRLF though the syntax file used LF. Only the flag "Yes" quotes: "North Sea" is quoted,
// kg under "yes" is not.
void TestUnattended::silentMacroDefaultsAreQuoted()
{
    World w;
    w.job.macroLines = {QStringLiteral("* @year|Report year|2026|No|."),
                        QStringLiteral("* @region|Region|North Sea|Yes|."),
                        QStringLiteral("* @unit|Unit|kg|yes|.")};
    const QString kept = w.env.path(QStringLiteral("kept.qpj"));
    // The run copy is kept at this path, since its private folder is removed after the run.
    w.server.keepRunCopy(kept);
    const ProgramRun run = w.run();
    QCOMPARE(run.exitCode, 0);
    const QByteArray copy = TestEnvironment::readFile(kept);
    QVERIFY2(copy.contains(
                 "DEFINE @year ()\r\n  2026.\r\n  !END DEFINE.\r\n\r\n"
                 "DEFINE @region ()\r\n  \"North Sea\".\r\n  !END DEFINE.\r\n\r\n"
                 "DEFINE @unit ()\r\n  kg.\r\n  !END DEFINE.\r\n\r\nSET MXCELLS=AUTOMATIC .\r\n"
                 "FREQUENCIES VARIABLES=x.\r\n"),
             copy.constData());
}

void TestUnattended::completion_data()
{
    QTest::addColumn<QString>("visible");
    QTest::addColumn<bool>("keepOpen");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("quit");

    // 1 hides everything and quits, 2 shows and stays open, 3 shows and quits, a missing setting
    // acts as 1, and -o keeps the program open and shown even with 1.
    QTest::newRow("Qorv Visible 1") << "1" << false << false << true;
    QTest::newRow("Qorv Visible 2") << "2" << false << true << false;
    QTest::newRow("Qorv Visible 3") << "3" << false << true << true;
    QTest::newRow("missing counts as 1") << "" << false << false << true;
    QTest::newRow("-o keeps it open") << "1" << true << true << false;
}

void TestUnattended::completion()
{
    QFETCH(QString, visible);
    QFETCH(bool, keepOpen);
    QFETCH(bool, shown);
    QFETCH(bool, quit);
    World w;
    // An empty row value writes nothing, so the setting is absent.
    if (!visible.isEmpty())
        SettingsStore::instance().writeProgramSetting(QStringLiteral("Qorv Visible"), visible);
    QStringList switches = {QStringLiteral("-s")};
    if (keepOpen)
        switches << QStringLiteral("-o");
    const ProgramRun run = w.run(switches);
    QCOMPARE(run.exitCode, 0);
    const QStringList calls = w.server.calls();
    const QString shownText = shown ? QStringLiteral("true") : QStringLiteral("false");
    // The editor's visibility is set right after the output type, before the syntax runs.
    QCOMPARE(calls.at(calls.indexOf(QStringLiteral("Options.SetOutputType(0)")) + 1),
             QStringLiteral("DataEditorWindow.SetVisible(%1)").arg(shownText));
    QVERIFY(calls.contains(QStringLiteral("ViewerDocument.SetVisible(%1)").arg(shownText)));
    QCOMPARE(calls.contains(QStringLiteral("Application.Quit()")), quit);
    // Close and Quit come together or not at all.
    QCOMPARE(calls.contains(QStringLiteral("ViewerDocument.Close()")), quit);
    // A run that stays open ends by showing the editor window.
    if (!quit)
        QCOMPARE(calls.last(), QStringLiteral("DataEditorWindow.SetVisible(true)"));
    QCOMPARE(w.tempLeftovers(), QStringList());
}

void TestUnattended::startFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("content"); // the job file's content; empty: no file
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ran");

    // The default job text marks rows that get a valid job; startFailures writes the world's own
    // job in its place, with the world's syntax and folder.
    const QString valid = QString::fromUtf8(JobSpec().text());
    // An unknown switch after -s is reported and the status is 2, yet the syntax still runs.
    QTest::newRow("unknown switch after -s")
        << QStringList{QStringLiteral("-s"), QStringLiteral("-q"), QStringLiteral("%JOB%")} << valid
        << "Invalid command line parameter." << true;
    // Empty content means no job file is written.
    QTest::newRow("missing job file") << QStringList{QStringLiteral("-s"), QStringLiteral("%JOB%")}
                                      << QString() << "file cannot be found." << false;
    QTest::newRow("not a job file")
        << QStringList{QStringLiteral("-s"), QStringLiteral("%JOB%")}
        << "SET MXCELLS=AUTOMATIC .\r\n"
        << "is not a valid Jobwright file.  Cannot open this file." << false;
    // A FIFO must be rejected without hanging on it, which the timeout check in startFailures
    // would catch.
    QTest::newRow("job file is a FIFO")
        << QStringList{QStringLiteral("-s"), QStringLiteral("%JOB%")} << "<fifo>"
        << "weekly.qpj is not a valid Jobwright file." << false;
    QTest::newRow("job file is a folder")
        << QStringList{QStringLiteral("-s"), QStringLiteral("%JOB%")} << "<folder>"
        << "weekly.qpj is not a valid Jobwright file." << false;
    // Without a run switch the job opens in the editor, which the offscreen platform cannot show.
    QTest::newRow("editor with a job file, no display")
        << QStringList{QStringLiteral("%JOB%")} << valid << "no display is available for the editor"
        << false;
    // -s and -i both need a file after them.
    QTest::newRow("run mode without a file") << QStringList{QStringLiteral("-s")} << valid
                                             << "a filename must also be specified." << false;
    QTest::newRow("hidden run mode without a file")
        << QStringList{QStringLiteral("-i")} << valid << "a filename must also be specified."
        << false;
}

void TestUnattended::startFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, content);
    QFETCH(QString, message);
    QFETCH(bool, ran);
    World w;
    // The job's folder is the working folder, where each row's log is looked for.
    w.job.folder = w.env.workFolder();
    QDir().mkpath(w.env.path(QStringLiteral("jobs")));
    if (content == QLatin1String("<fifo>")) {
        // A FIFO readable and writable by its owner; mkfifo must succeed for the row to mean
        // anything.
        QCOMPARE(::mkfifo(QFile::encodeName(w.jobPath()).constData(), 0600), 0);
    } else if (content == QLatin1String("<folder>")) {
        QVERIFY(QDir().mkpath(w.jobPath()));
    } else if (!content.isEmpty()) {
        w.env.writeFile(w.jobPath(), content == QString::fromUtf8(JobSpec().text())
                                         ? w.job.text()
                                         : content.toUtf8());
    }
    arguments.replaceInStrings(QStringLiteral("%JOB%"), w.jobPath());
    const ProgramRun run = w.runner.run(arguments);
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));
    const QString log = QString::fromUtf8(
        TestEnvironment::readFile(w.env.workFolder() + QStringLiteral("/qorvprod.log")));
    // Only rows starting with -s must log the message; the editor and -i rows are checked on
    // standard error alone.
    if (arguments.first() == QLatin1String("-s"))
        QVERIFY2(log.contains(message), qPrintable(log));
    QCOMPARE(w.server.methods().contains(QStringLiteral("Application.RunSyntax")), ran);
    QCOMPARE(w.tempLeftovers(), QStringList());
}

void TestUnattended::secondInstance()
{
    World w;
    // This process takes the single instance using the run's runtime folder; the run then stops
    // with status 2 before any call.
    qputenv("XDG_RUNTIME_DIR", w.env.path(QStringLiteral("runtime")).toUtf8());
    SingleInstance first;
    QVERIFY(first.tryAcquire());
    const ProgramRun run = w.run();
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.standardError.contains(QStringLiteral("Qorv Jobwright is already running.")),
             qPrintable(run.standardError));
    QVERIFY(w.server.calls().isEmpty());
}

void TestUnattended::realRunAgainstDarerur()
{
    World w;
    // No registration in the settings: the run's registration check registers darerur.
    QFile::remove(w.env.registryPath());
    // prep echoes both symbols, so their expanded values reach the HTML export.
    const QString prep =
        w.env.writeFile(QStringLiteral("jobs/prep.qsy"),
                        "TITLE 'Sales'.\nECHO 'Year' @year.\nECHO 'Region ' @region.\n");
    w.job.syntax = {prep, w.syntaxFile};
    // Document with charts, exported as HTML into weekly.htm.
    w.job.exportWhat = 0;
    w.job.fileType = 0;
    w.job.macroLines = {QStringLiteral("* @year|Year|2026|No|."),
                        QStringLiteral("* @region|Region|North|Yes|.")};
    const ProgramRun run = w.run();
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 0);
    const QString base = w.outputFolder() + QStringLiteral("/weekly");
    // The saved viewer file must not be empty.
    QVERIFY(QFileInfo(base + QStringLiteral(".qvo")).size() > 0);
    const QByteArray html = TestEnvironment::readFile(base + QStringLiteral(".htm"));
    QVERIFY2(html.contains("Sales") && html.contains("2026") && html.contains("North"),
             html.constData());
    QCOMPARE(w.tempLeftovers(), QStringList());
    // Like the scripted success, the real run leaves no temporary files and no log.
    QVERIFY(!QFile::exists(w.outputFolder() + QStringLiteral("/qorvprod.log")));
}

QTEST_GUILESS_MAIN(TestUnattended)
#include "tst_unattended.moc"
