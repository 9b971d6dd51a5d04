#include "RunDriver.h"

#include "AutomationClient.h"
#include "ClassRegistry.h"
#include "Interaction.h"
#include "JobCheck.h"
#include "JobDocument.h"
#include "JobFileWriter.h"
#include "MacroOverrides.h"
#include "MacroTable.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "OutputProcessor.h"
#include "Platform.h"
#include "ProgramSettings.h"
#include "Registration.h"
#include "RunCopyPlaces.h"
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

class RunningGuard
{
public:
    explicit RunningGuard(RunHost *host) : m_host(host)
    {
        g_running = true;
        TerminationSignals::setRunInProgress(true);
        if (m_host)
            m_host->setRunning(true);
    }
    ~RunningGuard()
    {
        g_running = false;
        TerminationSignals::setRunInProgress(false);
        if (m_host)
            m_host->setRunning(false);
    }

private:
    RunHost *m_host;
};

// Asks for the macro values into answers; false when the user cancelled.
bool askMacroValues(const JobDocument &job, const MacroTable &rows, bool silent,
                    QStringList *answers)
{
    answers->clear();
    QList<Interaction::PromptRow> prompts;
    for (const MacroRow &row : rows)
        prompts.append({row.prompt, row.defaultValue});

    // Silent runs take the defaults without showing anything.
    if (silent) {
        for (const auto &prompt : prompts)
            answers->append(prompt.value);
        return true;
    }
    const QString caption =
        StringTable::text(MessageId::PromptsCaption) + QLatin1Char(' ') + job.title();
    QStringList typed;
    if (!Interaction::current().promptValues(caption, prompts, &typed))
        return false;
    *answers = typed;
    return true;
}

// The run alert; true when the run may go on.
bool acknowledgeAlert(const RunOptions &options)
{
    if (options.silent || options.hidden)
        return true;
    if (SettingsStore::instance().readProgramSetting(QStringLiteral("HideAlert")) ==
        QLatin1String("1"))
        return true;
    bool dontShowAgain = false;
    if (!Interaction::current().runAlert(&dontShowAgain))
        return false;
    if (dontShowAgain)
        SettingsStore::instance().writeProgramSetting(QStringLiteral("HideAlert"),
                                                      QStringLiteral("1"));
    return true;
}

void finish(RunHost *host)
{
    QFile::remove(RunDriver::runCopyPath());
    if (host)
        host->restoreMainWindow();
}

// When the application misbehaved or gave its reason, the cause follows the message on the
// next line, so the log says what the message alone cannot.
void reportWithCause(const QString &text, int id, const QString &cause)
{
    MessageReporter::reportWithCause(text, id, cause);
}

// The generic failure outside the application steps: message 163 (with the application's
// reason) and the run ends where it is, without the finishing steps.
void endWithGenericFailure(const QString &cause = QString())
{
    reportWithCause(QString(), MessageId::CannotSaveOutput, cause);
    QFile::remove(RunDriver::runCopyPath());
}

QString causeOf(const AutoApplication &app)
{
    return app.connection() ? app.connection()->failureCause() : QString();
}

// One run of one job. Each step returns false when the run ends there, after it has reported
// why and cleaned up what it started.
class JobRun
{
public:
    JobRun(JobDocument &job, const RunOptions &options)
        : m_job(job), m_state(options), m_skipRun(JobCheck::skipsSyntax(job))
    {
    }

    void perform()
    {
        if (!checkJob() || !askValues() || !writeRunCopy() || !stepAside() || !startAndLogOn() ||
            !prepareApplication() || !runSyntax() || !processOutput())
            return;
        publish();
        leaveOrQuit();
    }

private:
    // The syntax files (in list order), the output folder, and a printer when the output is
    // to be printed; the first problem ends the run with the job's window pointed at it.
    bool checkJob()
    {
        return JobCheck::beforeRun(m_job, JobCheck::Mode::FirstProblem, m_state.printerAvailable);
    }

    bool askValues()
    {
        // Values given with "--set" stand in for the defaults.
        const MacroTable rows = MacroOverrides::applied(m_job.macros, m_state.macroValues);
        return rows.isEmpty() || askMacroValues(m_job, rows, m_state.silent, &m_answers);
    }

    bool writeRunCopy() { return m_job.writeRunCopy(RunDriver::runCopyPath(), m_answers); }

    // The busy notice, the run alert, and the main window out of the way while the
    // application works.
    bool stepAside()
    {
        m_host = m_state.host;
        if (m_host) {
            m_host->setBusyNotice(StringTable::text(MessageId::BusyCaption),
                                  StringTable::text(MessageId::BusyText));
            m_host->rememberWindowState();
        }
        if (!acknowledgeAlert(m_state))
            return false;
        if (m_host)
            m_host->minimizeMainWindow();
        return true;
    }

    bool startAndLogOn()
    {
        if (QString error; !Registration::check(&error))
            MessageReporter::report(QString(), MessageId::CannotRegister);
        const ServerRecord &server = m_state.server;
        if (const CallResult created =
                AutoApplication::create(QLatin1String(ClassRegistry::ProgId), &m_app);
            !created.ok || !m_app) {
            reportWithCause(QString(), MessageId::CannotStartApplication, created.text);
            finish(m_state.host);
            return false;
        }
        bool loggedOn = false;
        const CallResult logon = ServerConnection::connectAndLogOn(*m_app, server, &loggedOn);
        if (!logon.ok || !loggedOn) {
            m_app->Quit();
            reportWithCause(
                ServerConnection::message302Prefix(ServerConnection::connectionString(server),
                                                   ServerConnection::userText(server)),
                MessageId::CannotConnect, causeOf(*m_app));
            finish(m_state.host);
            return false;
        }
        return true;
    }

    // The data editor window and the options.
    bool prepareApplication()
    {
        m_visibleSetting = ProgramSettings::qorvVisible();
        m_visible = m_visibleSetting != 1 || m_state.keepOpen;
        if (!m_app->GetDataEditorWindow(&m_editor).ok || !m_app->GetOptions(&m_options).ok ||
            !m_options.SetOutputType(m_job.intOutputType).ok ||
            !m_editor.SetVisible(m_visible).ok) {
            m_app->Quit();
            reportWithCause(QString(), MessageId::CannotLoadDataEditor, causeOf(*m_app));
            finish(m_state.host);
            return false;
        }
        return true;
    }

    bool runSyntax()
    {
        if (m_skipRun)
            return true;
        const CallResult ran = m_app->RunSyntax(
            RunDriver::runCopyPath(), m_job.strSyntaxInput == QLatin1String("BATCH"),
            m_job.strSyntaxError == QLatin1String("STOP"), 0, true);
        if (ran.ok)
            return true;
        m_app->Quit();
        // The application's own reason (its file and line) when it did not misbehave.
        const QString cause = causeOf(*m_app);
        reportWithCause(QString(), MessageId::SyntaxFailed,
                        cause.isEmpty() ? RunCopyPlaces::told(ran.text, RunDriver::runCopyPath(),
                                                              m_job.syntaxFiles)
                                        : cause);
        finish(m_state.host);
        return false;
    }

    bool processOutput()
    {
        QStringList skipped;
        const CallResult result =
            OutputProcessor::process(*m_app, m_options, m_job, m_visible, &m_document, &skipped);
        const bool generic = result.isEFail();
        // A skipped output step is not hidden: an unattended run that lost its output must
        // not look like a success.
        for (const QString &text : skipped)
            MessageReporter::reportText(text);
        if (generic) {
            endWithGenericFailure(result.text);
            keepApplication();
            return false;
        }
        return true;
    }

    void publish()
    {
        if (g_publish && m_document.isValid())
            g_publish(m_job, m_job.publish, m_document);
    }

    // "Qorv Visible" 2 or "-o" leave the application open and show its data editor; 1 and 3
    // close the document and quit it.
    void leaveOrQuit()
    {
        if (m_visibleSetting == 2 || m_state.keepOpen) {
            if (m_editor.SetVisible(true).isEFail()) {
                endWithGenericFailure();
                keepApplication();
                return;
            }
            keepApplication();
        } else if (m_visibleSetting == 1 || m_visibleSetting == 3) {
            if (m_document.isValid() && m_document.Close().isEFail()) {
                endWithGenericFailure();
                keepApplication();
                return;
            }
            const CallResult quit = m_app->Quit();
            if (quit.isEFail()) {
                endWithGenericFailure();
                return;
            }
            // An application that did not answer Quit or did not end after it was ended.
            if (!quit.ok && !causeOf(*m_app).isEmpty())
                MessageReporter::reportText(causeOf(*m_app));
        }
        finish(m_state.host);
    }

    void keepApplication() { g_keptOpen.push_back(std::move(m_app)); }

    JobDocument &m_job;
    const RunOptions &m_state;
    const bool m_skipRun;
    QStringList m_answers; // the macro values of this run, row by row
    RunHost *m_host = nullptr;
    std::unique_ptr<AutoApplication> m_app;
    int m_visibleSetting = 1;
    bool m_visible = false;
    AutoWindow m_editor;
    AutoOptions m_options;
    AutoDocument m_document;
};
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

void RunDriver::run(JobDocument &job, const RunOptions &options)
{
    if (g_running)
        return;
    if (!options.logFolder.isEmpty())
        MessageReporter::setLogFolder(options.logFolder);
    RunningGuard running(options.host);
    JobRun(job, options).perform();
}
