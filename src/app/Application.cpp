#include "Application.h"

#include "CommandLine.h"
#include "DefaultPrinter.h"
#include "DocumentFlows.h"
#include "EditorHandOver.h"
#include "FileChecks.h"
#include "FormSetup.h"
#include "frmMDI.h"
#include "frmProject.h"
#include "Interaction.h"
#include "JobCheck.h"
#include "JobFileReader.h"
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
#include "ServerConnection.h"
#include "ServerTable.h"
#include "SettingsStore.h"
#include "SingleInstance.h"
#include "StringTable.h"
#include "TerminationSignals.h"

#include <cstdio>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

Application::Application(const QStringList &arguments) : m_arguments(arguments) {}

Application::~Application()
{
    Interaction::install(nullptr);
}

DocumentFlows &Application::flows()
{
    return m_frame ? m_frame->flows() : m_windowlessFlows;
}

RunOptions Application::runOptions(bool handOff) const
{
    RunOptions options;
    options.silent = m_options.silent;
    options.hidden = m_options.hidden;
    options.keepOpen = m_options.keepOpen;
    // "--set" is for the run of the one job named with a run switch.
    if (handOff)
        options.macroValues = m_options.macroValues;
    options.server = ServerTable::instance().chooseForRun();
    options.logFolder = MessageReporter::logFolder();
    options.printerAvailable = &DefaultPrinter::available;
    return options;
}

int Application::exec()
{
    // A check runs nothing: no lock, no window, no start-up.
    if (CommandLine::asksForCheck(m_arguments))
        return JobCheck::runCheckCommand(m_arguments, &DefaultPrinter::available);
    // The keys start-up reads are made in one write of the settings file, not one each.
    SettingsStore::instance().deferKeyCreation();
    const bool started = startUp();
    SettingsStore::instance().createDeferredKeys();
    if (started && !m_quitRequest) {
        // A run mode that ran nothing (several files, or a file that could not be read) would
        // wait for a user who is not there when nobody can answer: end instead.
        if (m_options.runMode && !m_ranJob && !Interaction::current().canAnswer()) {
            std::fprintf(stderr, "%s: no job was run.\n", qPrintable(StringTable::title()));
            m_couldNotStart = true;
            m_quitRequest = true;
        }
    }
    if (started && !m_quitRequest) {
        m_startedUp = true;
        openHandedOver();
        QApplication::exec();
    }
    m_handOver.reset();
    if (m_staleSweep)
        m_staleSweep->wait();
    if (m_frame) {
        m_frame->close();
        m_frame.reset();
    }
    // Jobs that lived without a window still leave no working copy behind.
    m_documents.closeAll();
    // A run ended by a termination signal returned through its steps; the program ends in
    // order here.
    if (TerminationSignals::pending())
        return TerminationSignals::endInOrder();
    return exitStatus();
}

bool Application::startUp()
{
    const bool windows = installInteraction();
    ProductInfo::basePath();
    if (!acquireSingleInstance())
        return false;
    // Only file work, and nothing start-up needs: it goes on beside the start.
    m_staleSweep.reset(QThread::create(&Platform::removeStaleTempFolders));
    m_staleSweep->start(QThread::LowPriority);
    // An editor takes the files that later starts hand over; a run does not.
    if (windows && !CommandLine::asksForRun(m_arguments)) {
        m_handOver = std::make_unique<EditorHandOver>();
        QObject::connect(m_handOver.get(), &EditorHandOver::filesHandedOver,
                         [this](const QStringList &paths) {
                             m_handedOver += paths;
                             m_handOverPending = true;
                             openHandedOver();
                         });
        m_handOver->listen();
    }
    RunDriver::setPublishHook(&PublishJobOutput);
    // Without windows nobody can see or use one: jobs then live without them, and an
    // unattended run neither pays for building windows nor writes an offscreen window's
    // placement over the user's.
    if (windows)
        makeMainWindow();
    // The frame has asked the toolkit for its bus connections by now.
    Platform::endBusAutolaunchHoldOff();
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
    // "--wait" waits for the other copy to end instead of refusing; a termination signal
    // ends the wait and the program.
    const std::optional<qint64> wait = CommandLine::waitTime(m_arguments);
    const bool acquired = wait
                              ? m_instance->waitAcquire(*wait, TerminationSignals::wakeDescriptor())
                              : m_instance->tryAcquire();
    if (TerminationSignals::pending())
        TerminationSignals::finish();
    if (!m_instance->problem().isEmpty())
        std::fprintf(stderr, "%s: no other copy can be detected, as %s cannot be used: %s.\n",
                     qPrintable(StringTable::title()), qPrintable(SingleInstance::lockFolder()),
                     qPrintable(m_instance->problem()));
    if (acquired)
        return true;
    if (CommandLine::asksForHandOver(m_arguments) && handOverToRunningEditor())
        return false;
    MessageReporter::showBox(StringTable::text(MessageId::AlreadyRunning));
    m_couldNotStart = true;
    return false;
}

bool Application::handOverToRunningEditor()
{
    StartOptions options;
    CommandLine::parse(m_arguments, options);
    // The names are read here, so they are sent as full paths; what is missing or no file
    // is reported here, as an editor start would.
    QStringList paths;
    for (const QString &name : std::as_const(options.fileNames)) {
        const QFileInfo file(name);
        if (!file.exists() || file.absoluteFilePath().toUtf8().size() > 4096)
            MessageReporter::report(name, MessageId::FileNotFound);
        else if (!file.isFile())
            MessageReporter::report(name, MessageId::NotAJobFile);
        else
            paths.append(file.absoluteFilePath());
    }
    return EditorHandOver::send(paths);
}

void Application::openHandedOver()
{
    if (!m_frame || !m_handOverPending || m_handOverRetry)
        return;
    // Start-up is not over, or a question or message of the editor is open: the files wait
    // until it is answered.
    if (!m_startedUp || QApplication::activeModalWidget()) {
        m_handOverRetry = true;
        QTimer::singleShot(250, m_frame.get(), [this] {
            m_handOverRetry = false;
            openHandedOver();
        });
        return;
    }
    m_handOverPending = false;
    const QStringList paths = std::exchange(m_handedOver, {});
    DocumentFlows &documents = flows();
    for (const QString &path : paths) {
        if (m_frame->activateJobWindowOf(path))
            continue;
        // The sender checked the files, but they may have gone since.
        QString workingCopy;
        if (documents.copyForOpening(path, &workingCopy) != DocumentFlows::CopyOutcome::Copied)
            continue;
        if (documents.openJobFile(workingCopy, QString(), path) > 0)
            m_frame->showJobButtons();
    }
    m_frame->bringForward();
}

void Application::makeMainWindow()
{
    // Invisible until the command line has been read.
    m_frame = std::make_unique<frmMDI>(m_documents);
    m_frame->setRunOptionsSource([this] { return runOptions(false); });
    m_frame->setPublisherUrlLookup([] { return PublishExchange::GetPublisherURL(QString()); });
    m_frame->applySavedPlacement();
}

void Application::prepareSession()
{
    FormSetup::SetHelpFilePath(Platform::programFolder() + QStringLiteral("/Qorvprod.Hlp"));
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->clear();
    // Read for their effect on a first start (the keys are made); each use reads them afresh,
    // so a value the options change later is seen.
    ProgramSettings::textEditor();
    ProgramSettings::qorvVisible();
    MessageReporter::setLogFolder(QDir::currentPath());
    if (m_frame)
        m_frame->showJobButtons();
    ServerTable::instance().load();
}

bool Application::followCommandLine()
{
    StartOptions &state = m_options;
    const int before = MessageReporter::reportCount();
    CommandLine::parse(m_arguments, state);
    ServerTable::instance().takeCommandLine(state);
    if (MessageReporter::reportCount() > before)
        m_couldNotStart = true; // a bad switch
    if (state.droppedFileNames > 0)
        MessageReporter::reportText(
            QStringLiteral("Only the first %1 job files named on the command line are "
                           "opened; %2 further names were ignored.")
                .arg(StartOptions::MaxFileNames)
                .arg(state.droppedFileNames));
    if (state.badMacroValue || state.badWaitValue || (state.handOver && state.runMode)) {
        m_couldNotStart = true;
        m_quitRequest = true;
        return true;
    }
    if (state.runMode && state.fileNames.isEmpty()) {
        MessageReporter::report(QString(), MessageId::RunNeedsFileName);
        m_couldNotStart = true;
        m_quitRequest = true;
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
            m_quitRequest = true;
            return true;
        }
    }
    if (!state.hidden && m_frame)
        m_frame->show();
    openNamedFiles();
    return m_documents.count() > 0 && m_documents.anyInUse();
}

void Application::endWithoutWindows()
{
    if (!m_options.runMode) {
        std::fprintf(stderr,
                     "%s: no display is available for the editor; run a job unattended "
                     "with: qorvprod -s job.qpj\n",
                     qPrintable(StringTable::title()));
        m_couldNotStart = true;
    }
    m_quitRequest = true;
}

void Application::openNamedFiles()
{
    const StartOptions &state = m_options;
    const QStringList names = state.fileNames;
    const bool runHandOff = state.runMode && names.size() == 1;
    DocumentFlows &documents = flows();
    for (const QString &name : names) {
        QString workingCopy;
        const DocumentFlows::CopyOutcome outcome = documents.copyForOpening(name, &workingCopy);
        if (outcome != DocumentFlows::CopyOutcome::Copied) {
            if (outcome == DocumentFlows::CopyOutcome::Missing) {
                if (state.silent)
                    m_quitRequest = true;
                MessageReporter::report(name, MessageId::FileNotFound);
            } else if (outcome == DocumentFlows::CopyOutcome::NotAFile) {
                if (state.runMode)
                    m_quitRequest = true;
                MessageReporter::report(name, MessageId::NotAJobFile);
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
        const bool wasJobFile = JobFileReader::isJobFile(workingCopy);
        const int job = documents.openJobFile(workingCopy, QString(), name, !state.hidden);
        if (job <= 0) {
            // A file that is not a job file ends a run mode.
            if (!wasJobFile && state.runMode)
                m_quitRequest = true;
            m_couldNotStart = m_couldNotStart || state.runMode;
            continue;
        }
        JobDocument &document = *m_documents.record(job);
        if (runHandOff && !MacroOverrides::reportUndefined(document.macros, state.macroValues)) {
            m_couldNotStart = true;
            m_quitRequest = true;
        } else if (runHandOff) {
            // The run hand-off: the job runs at once and the program ends after it.
            m_ranJob = true;
            RunOptions options = runOptions(true);
            if (m_frame)
                options.host = m_frame.get();
            RunDriver::run(document, options);
            m_quitRequest = true;
        }
    }
}

int Application::exitStatus() const
{
    if (m_couldNotStart)
        return CouldNotStart;
    if (!m_options.runMode)
        return Success;
    return MessageReporter::reportCount() > 0 ? Reported : Success;
}
