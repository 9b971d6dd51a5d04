#include "Application.h"

#include "AppState.h"
#include "CommandLine.h"
#include "DocumentFlows.h"
#include "FileChecks.h"
#include "FormSetup.h"
#include "frmMDI.h"
#include "frmProject.h"
#include "Interaction.h"
#include "JobCheck.h"
#include "JobFileReader.h"
#include "JobWindowHost.h"
#include "MacroOverrides.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "OpenJobTable.h"
#include "Platform.h"
#include "ProductInfo.h"
#include "ProgramSettings.h"
#include "PublishExchange.h"
#include "PublishJobOutput.h"
#include "QtInteraction.h"
#include "RunDriver.h"
#include "RunHost.h"
#include "ServerConnection.h"
#include "ServerTable.h"
#include "SettingsStore.h"
#include "SingleInstance.h"
#include "StringTable.h"

#include <cstdio>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>

Application::Application(const QStringList &arguments) : m_arguments(arguments) {}

Application::~Application()
{
    RunHost::install(nullptr);
    JobWindowHost::install(nullptr);
    Interaction::install(nullptr);
}

int Application::exec()
{
    // A check runs nothing: no lock, no window, no start-up.
    if (CommandLine::asksForCheck(m_arguments))
        return JobCheck::runCheckCommand(m_arguments);
    const bool started = startUp();
    AppState &state = AppState::instance();
    if (started && !state.quitRequest) {
        // A run mode that ran nothing (several files, or a file that could not be read) would
        // wait for a user who is not there when nobody can answer: end instead.
        if (state.runMode && !m_ranJob && !Interaction::current().canAnswer()) {
            std::fprintf(stderr, "%s: no job was run.\n", qPrintable(StringTable::title()));
            m_couldNotStart = true;
            state.quitRequest = true;
        }
    }
    if (started && !state.quitRequest)
        QApplication::exec();
    if (m_frame) {
        m_frame->close();
        m_frame.reset();
    }
    // Jobs that lived without a window still leave no working copy behind.
    OpenJobTable &table = OpenJobTable::instance();
    for (int job = 1; job <= table.count(); ++job) {
        if (table.state(job).inUse)
            table.close(job);
    }
    return exitStatus();
}

bool Application::startUp()
{
    const bool windows = installInteraction();
    ProductInfo::basePath();
    if (!acquireSingleInstance())
        return false;
    RunDriver::setPublishHook(&PublishJobOutput);
    frmProject::setPublisherUrlLookup([] { return PublishExchange::GetPublisherURL(QString()); });
    // Without windows nobody can see or use one: jobs then live without them, and an
    // unattended run neither pays for building windows nor writes an offscreen window's
    // placement over the user's.
    if (windows)
        makeMainWindow();
    prepareSession();
    if (!m_arguments.isEmpty() && followCommandLine())
        return true;
    if (!m_frame) {
        endWithoutWindows();
        return true;
    }
    m_frame->LoadFirstChild();
    return true;
}

bool Application::installInteraction()
{
    if (!Platform::hasDisplay())
        return false;
    static QtInteraction interaction;
    Interaction::install(&interaction);
    return true;
}

bool Application::acquireSingleInstance()
{
    // The command line has not been read yet, so this message is always a box (or standard
    // error and the log when nobody can answer).
    m_instance = std::make_unique<SingleInstance>();
    if (m_instance->tryAcquire())
        return true;
    MessageReporter::showBox(StringTable::text(MessageId::AlreadyRunning));
    m_couldNotStart = true;
    return false;
}

void Application::makeMainWindow()
{
    // Invisible until the command line has been read.
    m_frame = std::make_unique<frmMDI>();
    JobWindowHost::install(m_frame.get());
    RunHost::install(m_frame.get());
    m_frame->applySavedPlacement();
}

void Application::prepareSession()
{
    AppState &state = AppState::instance();
    FormSetup::SetHelpFilePath(Platform::programFolder() + QStringLiteral("/Qorvprod.Hlp"));
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->clear();
    // Read for their effect on a first start (the keys are made); each use reads them afresh,
    // so a value the options change later is seen.
    ProgramSettings::textEditor();
    ProgramSettings::qorvVisible();
    state.logFolder = QDir::currentPath();
    if (m_frame)
        m_frame->showJobButtons();
    ServerTable::instance().load();
}

bool Application::followCommandLine()
{
    AppState &state = AppState::instance();
    const int before = state.reportCount;
    CommandLine::parse(m_arguments, state);
    if (state.reportCount > before)
        m_couldNotStart = true; // a bad switch
    if (state.droppedFileNames > 0)
        MessageReporter::reportText(
            QStringLiteral("Only the first %1 job files named on the command line are "
                           "opened; %2 further names were ignored.")
                .arg(AppState::MaxFileNames)
                .arg(state.droppedFileNames));
    if (state.badMacroValue) {
        m_couldNotStart = true;
        state.quitRequest = true;
        return true;
    }
    if (state.runMode && state.fileNames.isEmpty()) {
        MessageReporter::report(QString(), MessageId::RunNeedsFileName);
        m_couldNotStart = true;
        state.quitRequest = true;
        return true;
    }
    // Nobody could see or close an editor holding the named jobs: refuse before opening.
    if (!m_frame && !state.runMode) {
        endWithoutWindows();
        return true;
    }
    // The working copies and the run copy live in the private temporary folder: without it
    // a run does not start.
    if (state.runMode) {
        if (const QString problem = Platform::privateTempFolderProblem(); !problem.isEmpty()) {
            MessageReporter::reportText(problem);
            state.quitRequest = true;
            return true;
        }
    }
    if (!state.hidden && m_frame)
        m_frame->show();
    openNamedFiles();
    return OpenJobTable::instance().count() > 0 && OpenJobTable::instance().anyInUse();
}

void Application::endWithoutWindows()
{
    AppState &state = AppState::instance();
    if (!state.runMode) {
        std::fprintf(stderr,
                     "%s: no display is available for the editor; run a job unattended "
                     "with: qorvprod -s job.qpj\n",
                     qPrintable(StringTable::title()));
        m_couldNotStart = true;
    }
    state.quitRequest = true;
}

void Application::openNamedFiles()
{
    AppState &state = AppState::instance();
    const QStringList names = state.fileNames;
    const bool runHandOff = state.runMode && names.size() == 1;
    if (!runHandOff)
        state.macroValues.clear(); // "--set" is for the run of one job
    for (const QString &name : names) {
        QString workingCopy;
        const DocumentFlows::CopyOutcome outcome =
            DocumentFlows::copyForOpening(name, &workingCopy);
        if (outcome != DocumentFlows::CopyOutcome::Copied) {
            if (outcome == DocumentFlows::CopyOutcome::Missing) {
                if (state.silent)
                    state.quitRequest = true;
                MessageReporter::report(name, MessageId::FileNotFound);
            } else if (outcome == DocumentFlows::CopyOutcome::NotAFile) {
                if (state.runMode)
                    state.quitRequest = true;
                MessageReporter::report(name, 38);
            } else {
                // The message names no file: the next line says which and why.
                QFile job;
                QString reason;
                const QString cause =
                    FileChecks::openRegularFile(job, name, &reason)
                        ? QStringLiteral("The working copy of \"%1\" cannot be written in \"%2\".")
                              .arg(name, Platform::privateTempFolder())
                        : QStringLiteral("\"%1\" cannot be read (%2).").arg(name, reason);
                MessageReporter::reportText(StringTable::text(MessageId::CannotOpenFile) +
                                            QLatin1Char('\n') + cause);
            }
            m_couldNotStart = m_couldNotStart || state.runMode;
            continue;
        }
        const int job = JobFileReader::read(workingCopy, QString(), name);
        if (job <= 0) {
            m_couldNotStart = m_couldNotStart || state.runMode;
            continue;
        }
        if (runHandOff && !MacroOverrides::reportUndefined(
                              OpenJobTable::instance().record(job)->macros, state.macroValues)) {
            m_couldNotStart = true;
            state.quitRequest = true;
        } else if (runHandOff) {
            // The run hand-off: the job runs at once and the program ends after it.
            m_ranJob = true;
            RunDriver::run(OpenJobTable::instance().record(job));
            state.quitRequest = true;
        }
    }
}

int Application::exitStatus() const
{
    const AppState &state = AppState::instance();
    if (m_couldNotStart)
        return CouldNotStart;
    if (!state.runMode)
        return Success;
    return state.reportCount > 0 ? Reported : Success;
}
