// The run driver in-process, against the scripted automation server: the interactive paths
// (prompts, run alert, what is focused on a failed check, the main window) that whole-program
// runs without a display cannot reach.
#include "JobView.h"
#include "MacroTable.h"
#include "MessageReporter.h"
#include "OpenJobTable.h"
#include "RunDriver.h"
#include "RunHost.h"
#include "ScriptedServer.h"
#include "ServerTable.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// Records each focus request as text, so a test can compare which control a failed check pointed
// at. refreshFromRecord does nothing.
class RecordingView : public JobView
{
public:
    QStringList calls;
    void focusSyntaxFile(int index) override { calls << QStringLiteral("syntax %1").arg(index); }
    void selectOutputFolder() override { calls << QStringLiteral("folder"); }
    void focusPrintCheck() override { calls << QStringLiteral("print"); }
    void refreshFromRecord() override {}
};

// Logs the host's window and busy-state calls in the order they came. The bool in setRunning is
// formatted as a number, so a run shows "running 1".
class RecordingHost : public RunHost
{
public:
    QStringList calls;
    void rememberWindowState() override { calls << QStringLiteral("remember"); }
    void minimizeMainWindow() override { calls << QStringLiteral("minimize"); }
    void restoreMainWindow() override { calls << QStringLiteral("restore"); }
    void setBusyNotice(const QString &title, const QString &text) override
    {
        calls << QStringLiteral("busy %1 / %2").arg(title, text);
    }
    void setRunning(bool running) override { calls << QStringLiteral("running %1").arg(running); }
};
} // namespace

class TestRunDriver : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before each test function and each data row, and cleanup after, so every
    // row gets a fresh environment, a registered server and a new job.
    void init();
    void cleanup();
    void interactiveRunAsksAndRestores();
    void promptsCancelledStops();
    void givenValuesReplaceDefaults_data();
    void givenValuesReplaceDefaults();
    void alert_data();
    void alert();
    void failedChecksFocusTheControl_data();
    void failedChecksFocusTheControl();

private:
    JobDocument *makeJob();
    QStringList serverCalls() const { return m_server->calls(); }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<ScriptedServer> m_server;
    RecordingView m_view;
    RecordingHost m_host;
    RunOptions m_options;
    JobDocument *m_job = nullptr;
};

void TestRunDriver::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_server = std::make_unique<ScriptedServer>(m_env->path(QStringLiteral("server")));
    QVERIFY(m_server->registerServer());
    // m_view and m_host outlive the rows, so their logs are emptied here.
    m_view.calls.clear();
    m_host.calls.clear();
    m_options = RunOptions();
    m_options.host = &m_host;
    m_options.server = ServerTable::instance().chooseForRun();
    m_job = makeJob();
}

void TestRunDriver::cleanup()
{
    // Reset in reverse order of creation: the server before the environment whose folder holds it.
    m_server.reset();
    m_env.reset();
}

JobDocument *TestRunDriver::makeJob()
{
    // The environment's document list takes ownership. m_job keeps a raw pointer that stays valid
    // until cleanup resets the environment.
    auto record = std::make_unique<JobDocument>();
    JobDocument *job = record.get();
    m_env->documents().addEntry(std::move(record));
    job->setHasFile(true);
    job->owner = QStringLiteral("tester");
    job->syntaxFiles = {m_env->writeFile(QStringLiteral("jobs/a.qsy"), "ECHO 'a'.\n")};
    QDir().mkpath(m_env->path(QStringLiteral("out")));
    job->outputFolder = m_env->path(QStringLiteral("out"));
    job->setTitle(m_env->path(QStringLiteral("jobs/weekly.qpj")));
    // Each macro row is name, label, default and a flag. The run copy below shows that @region's
    // "Yes" makes its value quoted and @year's "No" leaves it bare.
    job->macros = {{QStringLiteral("@year"), QStringLiteral("Year"), QStringLiteral("2026"),
                    QStringLiteral("No")},
                   {QStringLiteral("@region"), QStringLiteral("Region"), QStringLiteral("North"),
                    QStringLiteral("Yes")}};
    job->setView(&m_view);
    return job;
}

void TestRunDriver::interactiveRunAsksAndRestores()
{
    ScriptedInteraction &ui = m_env->interaction();
    // The first answer has spaces around it; the run copy must show it trimmed, as 2027.
    ui.setNextPromptAnswers(QStringList{QStringLiteral(" 2027 "), QStringLiteral("South")});
    const QString kept = m_env->path(QStringLiteral("kept.qpj"));
    // Saves a copy of the run copy the server received, because the driver deletes its own.
    m_server->keepRunCopy(kept);
    // E_FAIL is the generic failure, which the tests below show ends the run without restoring the
    // window.
    m_server->fail(QStringLiteral("SaveAs"), ScriptedServer::E_FAIL);
    RunDriver::run(*m_job, m_options);

    QCOMPARE(ui.shown().size(), 3); // prompts, alert, message 163
    QCOMPARE(ui.shown().at(0).kind, QStringLiteral("prompts"));
    QCOMPARE(ui.shown().at(0).text, QStringLiteral("User Prompts for ") + m_job->title());
    QCOMPARE(ui.shown().at(0).rows.size(), 2);
    QCOMPARE(ui.shown().at(0).rows.at(1).value, QStringLiteral("North"));
    QCOMPARE(ui.shown().at(1).kind, QStringLiteral("alert"));
    QVERIFY(ui.shown().at(2).text.startsWith(QStringLiteral("Unable to save Qorv output file.")));
    const QByteArray copy = TestEnvironment::readFile(kept);
    // The generic failure leaves no run copy behind.
    QVERIFY(!QFile::exists(RunDriver::runCopyPath()));
    QVERIFY2(copy.contains("DEFINE @year ()\r\n  2027.\r\n") &&
                 copy.contains("DEFINE @region ()\r\n  \"South\".\r\n"),
             copy.constData());
    // The generic failure ends the run where it is: the main window is not restored.
    QCOMPARE(m_host.calls.mid(0, 4),
             (QStringList{QStringLiteral("running 1"),
                          QStringLiteral("busy Application Busy / The Qorv Jobwright is disabled "
                                         "while a job is running"),
                          QStringLiteral("remember"), QStringLiteral("minimize")}));
    QVERIFY(!m_host.calls.contains(QStringLiteral("restore")));

    // A run that goes through restores the main window and deletes the run copy.
    m_server.reset(new ScriptedServer(m_env->path(QStringLiteral("server2"))));
    QVERIFY(m_server->registerServer());
    m_host.calls.clear();
    ui.clear();
    RunDriver::run(*m_job, m_options);
    QVERIFY(m_host.calls.contains(QStringLiteral("restore")));
    QVERIFY(serverCalls().contains(QStringLiteral("Application.Quit()")));
    QVERIFY(!QFile::exists(RunDriver::runCopyPath()));
}

void TestRunDriver::promptsCancelledStops()
{
    // No answers means the prompts were cancelled. The run stops before any server call or window
    // change.
    m_env->interaction().setNextPromptAnswers(std::nullopt);
    RunDriver::run(*m_job, m_options);
    QCOMPARE(m_env->interaction().shown().size(), 1);
    QVERIFY(serverCalls().isEmpty());
    QVERIFY(!QFile::exists(RunDriver::runCopyPath()));
    QVERIFY(m_host.calls.filter(QStringLiteral("minimize")).isEmpty());
}

void TestRunDriver::givenValuesReplaceDefaults_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("interactive: the prompts show them") << false;
    QTest::newRow("silent: taken as they are") << true;
}

void TestRunDriver::givenValuesReplaceDefaults()
{
    QFETCH(bool, silent);
    m_options.silent = silent;
    MessageReporter::setMode({.silent = silent});
    // @region is given twice and the later value wins: the prompt shows " South Sea ".
    m_options.macroValues = {{QStringLiteral("@region"), QStringLiteral("West \"Fjord\"")},
                             {QStringLiteral("@region"), QStringLiteral(" South Sea ")}};
    const QString kept = m_env->path(QStringLiteral("run-copy.qpj"));
    m_server->keepRunCopy(kept);
    RunDriver::run(*m_job, m_options);

    const auto &shown = m_env->interaction().shown();
    if (!silent) {
        QCOMPARE(shown.first().kind, QStringLiteral("prompts"));
        QCOMPARE(shown.first().rows.at(0).value, QStringLiteral("2026"));
        // @year has no given value, so its prompt keeps the job's default.
        QCOMPARE(shown.first().rows.at(1).value, QStringLiteral(" South Sea "));
    }
    // The value is quoted by the row's flag and trimmed, as a typed answer is.
    const QByteArray copy = TestEnvironment::readFile(kept);
    QVERIFY2(copy.contains("DEFINE @year ()\r\n  2026.\r\n") &&
                 copy.contains("DEFINE @region ()\r\n  \"South Sea\".\r\n"),
             copy.constData());
    // The job keeps its own defaults.
    QCOMPARE(m_job->macros.at(1).defaultValue, QStringLiteral("North"));
}

void TestRunDriver::alert_data()
{
    QTest::addColumn<QString>("hideAlert");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("acknowledge");
    QTest::addColumn<bool>("dontShowAgain");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("ran");

    // Columns: the HideAlert setting, the hidden option, whether OK is pressed, whether
    // don't-show-again is ticked, and the expected alert count and run. Either HideAlert or the
    // hidden option skips the alert, and closing it without OK stops the run.
    QTest::newRow("OK") << "" << false << true << false << true << true;
    QTest::newRow("OK, don't show again") << "" << false << true << true << true << true;
    QTest::newRow("closed by its frame") << "" << false << false << false << true << false;
    QTest::newRow("HideAlert set") << "1" << false << false << false << false << true;
    QTest::newRow("hidden (-i)") << "" << true << false << false << false << true;
}

void TestRunDriver::alert()
{
    QFETCH(QString, hideAlert);
    QFETCH(bool, hidden);
    QFETCH(bool, acknowledge);
    QFETCH(bool, dontShowAgain);
    QFETCH(bool, shown);
    QFETCH(bool, ran);
    if (!hideAlert.isEmpty())
        SettingsStore::instance().writeProgramSetting(QStringLiteral("HideAlert"), hideAlert);
    m_options.hidden = hidden;
    // Without macros there are no prompts, so the alert is the only box that can be shown.
    m_job->macros.clear();
    m_env->interaction().setNextRunAlert(acknowledge, dontShowAgain);
    RunDriver::run(*m_job, m_options);

    QCOMPARE(m_env->interaction().shown().size(), shown ? 1 : 0);
    QCOMPARE(serverCalls().contains(QStringLiteral("Application.Quit()")), ran);
    // The setting becomes "1" only when don't-show-again is ticked; otherwise it keeps what the
    // row wrote.
    QCOMPARE(SettingsStore::instance().readProgramSetting(QStringLiteral("HideAlert")),
             dontShowAgain ? QStringLiteral("1") : hideAlert);
    // An alert that was not acknowledged leaves the run copy behind; a finished run does not.
    QCOMPARE(QFile::exists(RunDriver::runCopyPath()), !ran);
}

void TestRunDriver::failedChecksFocusTheControl_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");

    // b.qsy and c.qsy are both missing, yet only one box appears and index 1 is focused. The
    // driver stops at the first failed check, unlike JobCheck, which reports them all.
    QTest::newRow("second syntax file missing") << 0 << "b.qsy file cannot be found."
                                                << "syntax 1";
    QTest::newRow("output folder missing") << 1 << "The path does not exist."
                                           << "folder";
    QTest::newRow("no printer") << 2 << "There is no default printer."
                                << "print";
}

void TestRunDriver::failedChecksFocusTheControl()
{
    QFETCH(int, which);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    qunsetenv("QORV_PRINT_TO_PDF");
    if (which == 0)
        m_job->syntaxFiles << m_env->path(QStringLiteral("jobs/b.qsy"))
                           << m_env->path(QStringLiteral("jobs/c.qsy"));
    else if (which == 1)
        m_job->outputFolder = m_env->path(QStringLiteral("missing"));
    else
        m_job->printOutput = 1;
    RunDriver::run(*m_job, m_options);
    QCOMPARE(m_env->interaction().boxTexts().size(), 1);
    QVERIFY2(m_env->interaction().boxTexts().first().contains(message),
             qPrintable(m_env->interaction().boxTexts().first()));
    QCOMPARE(m_view.calls, QStringList{focused});
    // A failed check ends the run before any server call or run copy.
    QVERIFY(serverCalls().isEmpty());
    QVERIFY(!QFile::exists(RunDriver::runCopyPath()));
}

QTEST_MAIN(TestRunDriver)
#include "tst_rundriver.moc"
