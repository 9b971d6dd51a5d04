#include "JobCheck.h"

#include "AutomationClient.h"
#include "ClassRegistry.h"
#include "CommandLine.h"
#include "DefaultPrinter.h"
#include "FileChecks.h"
#include "JobDocument.h"
#include "JobFileReader.h"
#include "JobView.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "Platform.h"
#include "PublishRecord.h"
#include "Registration.h"
#include "SettingsStore.h"
#include "StartOptions.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
constexpr int NotAJobFile = 38; // "is not a valid Jobwright file. ..."

// A syntax file must be a regular file the run can read: a folder or a file without read
// permission would be left out of the run copy without a word.
bool readableFile(const QString &path)
{
    return FileChecks::fileExists(path) && FileChecks::isReadableFile(path);
}

// Whether the application would start: the run registers it anew when the registered class
// identifier is not this program's, then starts the registered server's command line.
bool applicationCanStart()
{
    bool ok = true;
    if (!Registration::isCurrent()) {
        if (QFileInfo(Registration::registerProgram(Platform::programFolder())).isExecutable())
            return true;
        MessageReporter::report(QString(), MessageId::CannotRegister);
        ok = false;
    }
    QString commandLine;
    if (!AutoApplication::lookUpServer(QLatin1String(ClassRegistry::ProgId), &commandLine).ok) {
        MessageReporter::report(QString(), MessageId::CannotStartApplication);
        return false;
    }
    const QStringList command = QProcess::splitCommand(commandLine);
    const QString program = command.value(0);
    if (program.isEmpty() || QStandardPaths::findExecutable(program).isEmpty()) {
        MessageReporter::report(program, MessageId::CannotStartApplication);
        return false;
    }
    return ok;
}
} // namespace

bool JobCheck::skipsSyntax(const JobDocument &job)
{
    return job.comments.left(10).contains(QLatin1String("Test Me!!!"));
}

bool JobCheck::beforeRun(const JobDocument &job, Mode mode)
{
    bool ok = true;
    // Notes a problem; true when the check goes on. The first problem of a run ends it,
    // with the job's window pointed at the control that holds the fault.
    const auto found = [&](auto focus) {
        ok = false;
        if (mode == Mode::EveryProblem)
            return true;
        if (JobView *view = job.view())
            focus(*view);
        return false;
    };
    const auto nothing = [](JobView &) {};

    if (!skipsSyntax(job)) {
        if (job.syntaxFiles.isEmpty()) {
            MessageReporter::report(QString(), MessageId::NoSyntaxFiles);
            if (!found(nothing))
                return false;
        }
        for (int i = 0; i < job.syntaxFiles.size(); ++i) {
            const QString &path = job.syntaxFiles.at(i);
            if (readableFile(path))
                continue;
            MessageReporter::report(path, MessageId::FileNotFound);
            if (!found([i](JobView &view) { view.focusSyntaxFile(i); }))
                return false;
        }
    }

    if (!FileChecks::outputFolderCheck(job.outputFolder.trimmed())) {
        if (!found([](JobView &view) { view.selectOutputFolder(); }))
            return false;
    }

    if (job.printOutput == 1 &&
        !DefaultPrinter::check(mode == Mode::FirstProblem ? job.view() : nullptr)) {
        ok = false;
        if (mode == Mode::FirstProblem)
            return false;
    }
    return ok;
}

bool JobCheck::checkJobFile(const QString &path, const MacroOverrides::Values &values)
{
    if (!FileChecks::fileExists(path)) {
        MessageReporter::report(path, MessageId::FileNotFound);
        return false;
    }
    JobDocument job;
    PublishRecord publish;
    QString error;
    switch (JobFileReader::readInto(path, job, publish, &error)) {
    case JobFileReader::Outcome::NotAJobFile:
        MessageReporter::report(path, NotAJobFile);
        return false;
    case JobFileReader::Outcome::Unreadable:
        MessageReporter::reportText(QStringLiteral("Error! ") + error);
        return false;
    case JobFileReader::Outcome::Read:
        break;
    }
    bool ok = beforeRun(job, Mode::EveryProblem);
    ok = applicationCanStart() && ok;
    ok = MacroOverrides::reportUndefined(job.macros, values) && ok;
    return ok;
}

int JobCheck::runCheckCommand(const QStringList &arguments)
{
    StartOptions state;
    state.checkOnly = true;
    SettingsStore::refuseWrites(true);
    CommandLine::parse(arguments, state);
    if (MessageReporter::reportCount() > 0)
        return 2; // a bad switch or "--set"
    if (state.fileNames.size() != 1) {
        MessageReporter::reportText(QStringLiteral("--check takes exactly one job file."));
        return 2;
    }
    return checkJobFile(state.fileNames.first(), state.macroValues) ? 0 : 1;
}
