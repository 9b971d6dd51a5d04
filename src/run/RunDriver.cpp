#include "RunDriver.h"

#include "AppState.h"
#include "AutomationClient.h"
#include "ClassRegistry.h"
#include "DefaultPrinter.h"
#include "FileChecks.h"
#include "Interaction.h"
#include "JobFileWriter.h"
#include "JobRecord.h"
#include "JobView.h"
#include "MacroExchange.h"
#include "MacroTable.h"
#include "MessageReporter.h"
#include "OpenJobTable.h"
#include "OutputProcessor.h"
#include "Platform.h"
#include "ProgramSettings.h"
#include "PromptAnswers.h"
#include "Registration.h"
#include "RunHost.h"
#include "ServerConnection.h"
#include "ServerTable.h"
#include "SettingsStore.h"
#include "StringTable.h"
#include "TerminationSignals.h"

#include <memory>
#include <QFile>

namespace {
RunDriver::PublishHook g_publish;
bool g_running = false;
// Applications left running at completion ("Qorv Visible" 2 or "-o") stay alive with the
// program; their sessions end when it ends.
std::vector<std::unique_ptr<AutoApplication>> g_keptOpen;

struct RunningGuard
{
    RunningGuard()
    {
        g_running = true;
        TerminationSignals::setRunInProgress(true);
        if (RunHost *host = RunHost::current())
            host->setRunning(true);
    }
    ~RunningGuard()
    {
        g_running = false;
        TerminationSignals::setRunInProgress(false);
        if (RunHost *host = RunHost::current())
            host->setRunning(false);
    }
};

// Asks for the macro values into PromptAnswers; false when the user cancelled.
bool askMacroValues(const JobRecord &job, const MacroTable &rows)
{
    QStringList &answers = PromptAnswers::list();
    answers.clear();
    QList<Interaction::PromptRow> prompts;
    for (const MacroRow &row : rows)
        prompts.append({row.prompt, row.defaultValue});

    // Silent runs, and runs nobody can answer, take the defaults without showing anything.
    if (AppState::instance().silent || !MessageReporter::displayAvailable()) {
        for (const auto &prompt : prompts)
            answers.append(prompt.value);
        return true;
    }
    const QString caption = StringTable::text(25) + QLatin1Char(' ') + job.title();
    QStringList typed;
    if (!Interaction::current().promptValues(caption, prompts, &typed)) {
        answers.clear();
        return false;
    }
    answers = typed;
    return true;
}

// The run alert; true when the run may go on.
bool acknowledgeAlert()
{
    const AppState &state = AppState::instance();
    if (state.silent || state.hidden)
        return true;
    if (SettingsStore::instance().readProgramSetting(QStringLiteral("HideAlert")) ==
        QLatin1String("1"))
        return true;
    if (!MessageReporter::displayAvailable())
        return true;
    bool dontShowAgain = false;
    if (!Interaction::current().runAlert(&dontShowAgain))
        return false;
    if (dontShowAgain)
        SettingsStore::instance().writeProgramSetting(QStringLiteral("HideAlert"),
                                                      QStringLiteral("1"));
    return true;
}

void finish()
{
    QFile::remove(RunDriver::runCopyPath());
    if (RunHost *host = RunHost::current())
        host->restoreMainWindow();
    PromptAnswers::clear();
}

// Reports message id after text; when the application misbehaved, the cause follows on
// the next line, so the log says what the message alone cannot.
void reportWithCause(const QString &text, int id, const QString &cause)
{
    if (cause.isEmpty()) {
        MessageReporter::report(text, id);
        return;
    }
    const QString message =
        (text.isEmpty() ? QString() : text + QLatin1Char(' ')) + StringTable::text(id);
    MessageReporter::reportText(message + QLatin1Char('\n') + cause);
}

QString causeOf(const AutoApplication &app)
{
    return app.connection() ? app.connection()->failureCause() : QString();
}

// The generic failure outside the application steps: message 163 and the run ends where it
// is, without the finishing steps.
void endWithGenericFailure()
{
    MessageReporter::report(QString(), 163);
    QFile::remove(RunDriver::runCopyPath());
    PromptAnswers::clear();
}
} // namespace

void RunDriver::setPublishHook(PublishHook hook)
{
    g_publish = std::move(hook);
}

QString RunDriver::runCopyPath()
{
    return Platform::privateTempFolder() + QStringLiteral("qorvprod.qpj");
}

bool RunDriver::isRunning()
{
    return g_running;
}

void RunDriver::runJob(JobRecord *job)
{
    if (!job)
        return;
    MacroExchange::copyTo(job->macros);
    run(job);
}

void RunDriver::run(JobRecord *job)
{
    if (!job || g_running)
        return;
    RunningGuard running;
    const AppState &state = AppState::instance();
    JobView *view = job->view();

    // 1. A job whose comments begin with "Test Me!!!" connects but runs no syntax.
    const bool skipRun = job->comments.left(10).contains(QLatin1String("Test Me!!!"));

    // 2. The syntax files, in list order.
    if (!skipRun) {
        if (job->syntaxFiles.isEmpty()) {
            MessageReporter::report(QString(), 40);
            return;
        }
        for (int i = 0; i < job->syntaxFiles.size(); ++i) {
            // A folder or a file that cannot be read would run nothing: refused as missing.
            if (!FileChecks::isReadableFile(job->syntaxFiles.at(i))) {
                MessageReporter::report(job->syntaxFiles.at(i), 36);
                if (view)
                    view->focusSyntaxFile(i);
                return;
            }
        }
    }

    // 3. The output folder.
    if (!FileChecks::outputFolderCheck(job->outputFolder.trimmed())) {
        if (view)
            view->selectOutputFolder();
        return;
    }

    // 4. A printer when the output is to be printed.
    if (job->printOutput == 1 && !DefaultPrinter::available()) {
        MessageReporter::report(QString(), 132);
        if (view)
            view->focusPrintCheck();
        return;
    }

    // 5, 6. The macro values.
    const MacroTable rows = MacroExchange::table();
    if (!rows.isEmpty() && !askMacroValues(*job, rows))
        return;

    // 7. The run copy.
    const int jobNumber = job->jobNumber;
    OpenJobTable &table = OpenJobTable::instance();
    PublishRecord fallbackPublish;
    PublishRecord &publish = table.isValid(jobNumber) ? table.publish(jobNumber) : fallbackPublish;
    if (!JobFileWriter::write(runCopyPath(), *job, publish, true, true)) {
        PromptAnswers::clear();
        return;
    }

    // 8, 9. Busy notice and the main window's state.
    RunHost *host = RunHost::current();
    if (host) {
        host->setBusyNotice(StringTable::text(98), StringTable::text(99));
        host->rememberWindowState();
    }

    // 10. The run alert.
    if (!acknowledgeAlert()) {
        PromptAnswers::clear();
        return;
    }

    // 11. Out of the way while the application works.
    if (host)
        host->minimizeMainWindow();

    // 12. Registration of the statistics application.
    if (QString error; !Registration::check(&error))
        MessageReporter::report(QString(), 305);

    // 13. The server.
    const ServerRecord server = ServerTable::instance().chooseForRun(state);

    // 14. The application.
    std::unique_ptr<AutoApplication> app;
    if (const CallResult created =
            AutoApplication::create(QLatin1String(ClassRegistry::ProgId), &app);
        !created.ok || !app) {
        reportWithCause(QString(), 301, created.text);
        finish();
        return;
    }

    // 15. Connect and log on.
    bool loggedOn = false;
    const CallResult logon = ServerConnection::connectAndLogOn(*app, server, &loggedOn);
    if (!logon.ok || !loggedOn) {
        app->Quit();
        reportWithCause(
            ServerConnection::message302Prefix(ServerConnection::connectionString(server),
                                               ServerConnection::userText(server)),
            302, causeOf(*app));
        finish();
        return;
    }
    bool applicationOpen = true;

    // 16. The data editor window and the options.
    const int visibleSetting = ProgramSettings::qorvVisible();
    const bool visible = visibleSetting != 1 || state.keepOpen;
    AutoWindow editor;
    AutoOptions options;
    if (!app->GetDataEditorWindow(&editor).ok || !app->GetOptions(&options).ok ||
        !options.SetOutputType(job->intOutputType).ok || !editor.SetVisible(visible).ok) {
        app->Quit();
        reportWithCause(QString(), 303, causeOf(*app));
        finish();
        return;
    }

    // 17. The syntax.
    if (!skipRun) {
        const CallResult ran =
            app->RunSyntax(runCopyPath(), job->strSyntaxInput == QLatin1String("BATCH"),
                           job->strSyntaxError == QLatin1String("STOP"), 0, true);
        if (!ran.ok) {
            app->Quit();
            reportWithCause(QString(), 304, causeOf(*app));
            finish();
            return;
        }
    }

    // 18. The output.
    AutoDocument document;
    QStringList skipped;
    const bool generic =
        OutputProcessor::process(*app, options, *job, visible, &document, &skipped).isEFail();
    // A skipped output step is not hidden: an unattended run that lost its output must not
    // look like a success.
    for (const QString &text : skipped)
        MessageReporter::reportText(text);
    if (generic) {
        endWithGenericFailure();
        g_keptOpen.push_back(std::move(app));
        return;
    }

    // 19. Publishing.
    if (g_publish && document.isValid())
        g_publish(*job, publish, document);

    // 20. Leave the application open or close it.
    if (visibleSetting == 2 || state.keepOpen) {
        if (editor.SetVisible(true).isEFail()) {
            endWithGenericFailure();
            g_keptOpen.push_back(std::move(app));
            return;
        }
        g_keptOpen.push_back(std::move(app));
    } else if (visibleSetting == 1 || visibleSetting == 3) {
        if (document.isValid() && document.Close().isEFail()) {
            endWithGenericFailure();
            g_keptOpen.push_back(std::move(app));
            return;
        }
        if (applicationOpen) {
            applicationOpen = false;
            const CallResult quit = app->Quit();
            if (quit.isEFail()) {
                endWithGenericFailure();
                return;
            }
            // An application that did not answer Quit or did not end after it was ended.
            if (!quit.ok && !causeOf(*app).isEmpty())
                MessageReporter::reportText(causeOf(*app));
        }
    }
    finish();
}
