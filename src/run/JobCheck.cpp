#include "JobCheck.h"

#include "AutomationClient.h"
#include "ClassRegistry.h"
#include "CommandLine.h"
#include "FileChecks.h"
#include "FileNames.h"
#include "Interaction.h"
#include "JobDocument.h"
#include "JobFileReader.h"
#include "JobView.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "OutputClash.h"
#include "Platform.h"
#include "PublishRecord.h"
#include "Registration.h"
#include "SettingsStore.h"
#include "StartOptions.h"
#include "StringTable.h"
#include "SyntaxPaths.h"
#include "TextDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
constexpr int NotAJobFile = 38; // "is not a valid Jobwright file. ..."

// A syntax file must be a regular file the run can read: a folder or a file without read
// permission would be left out of the run copy without a word.
bool readableFile(const QString &path)
{
    return FileChecks::fileExists(path) && FileChecks::isReadableFile(path);
}

// Why a syntax file that is there cannot be run; empty when it is not there at all.
QString syntaxFileProblem(const QString &path)
{
    const QFileInfo info(FileNames::ioPath(path));
    if (!info.exists())
        return {};
    if (info.isDir())
        return QStringLiteral("\"%1\" is a folder.").arg(path);
    QFile file;
    QString reason;
    if (!FileChecks::openRegularFile(file, path, &reason))
        return QStringLiteral("\"%1\" cannot be read (%2).").arg(path, reason);
    return QStringLiteral("\"%1\" cannot be read.").arg(path);
}

// The files a syntax file inserts, each checked as the run will read it (a relative name
// from the syntax file's folder); one message for each that cannot be read.
bool insertedFilesReadable(const QString &syntaxFile)
{
    QFile in;
    if (!FileChecks::openRegularFile(in, syntaxFile))
        return true; // reported as the syntax file's own problem
    const QByteArray bytes = in.readAll();
    const QString folder = QFileInfo(syntaxFile).absolutePath();
    const QString text = TextDecoding::hasUtf16Bom(bytes)
                             ? TextDecoding::fromUtf16WithBom(bytes)
                             : FileNames::decodeLine(TextDecoding::withoutBom(bytes), folder);
    bool ok = true;
    for (const SyntaxPaths::Inserted &inserted : SyntaxPaths::insertedFiles(text, folder)) {
        QFile file;
        if (QString reason; !FileChecks::openRegularFile(file, inserted.path, &reason)) {
            MessageReporter::reportText(
                QStringLiteral("%1, line %2: the file \"%3\" that INSERT FILE names cannot be "
                               "read (%4).")
                    .arg(syntaxFile)
                    .arg(inserted.line)
                    .arg(inserted.path, reason));
            ok = false;
        }
    }
    return ok;
}

// A run makes its private folder in the temporary folder; a check only looks whether it could.
bool privateFolderPossible()
{
    const QString temp = Platform::tempFolder();
    const QByteArray name = FileNames::encodeName(temp);
    const bool folder = QFileInfo(temp).isDir();
    if (folder && ::access(name.constData(), W_OK | X_OK) == 0)
        return true;
    const QString reason =
        folder ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("not a folder");
    MessageReporter::reportText(
        QStringLiteral("The private temporary folder cannot be made in \"%1\" (%2).")
            .arg(temp, reason));
    return false;
}

// Whether the application would start: the run registers it anew when the registered class
// identifier is not this program's, then starts the registered server's command line.
bool applicationCanStart()
{
    bool ok = true;
    const bool registered = Registration::isCurrent();
    // The run reads the settings file for the application, and writes it when it registers
    // the application anew: a file in the way (a FIFO, a folder, no permission) stops it.
    const QString settings = SettingsStore::instance().filePath();
    const QByteArray name = FileNames::encodeName(settings);
    if (QFileInfo::exists(settings)) {
        const bool regular = QFileInfo(settings).isFile();
        if (!regular || ::access(name.constData(), R_OK) != 0) {
            const QString reason = regular ? QString::fromLocal8Bit(std::strerror(errno))
                                           : QStringLiteral("not a regular file");
            MessageReporter::reportText(
                QStringLiteral("The settings file \"%1\" cannot be read (%2).")
                    .arg(settings, reason));
            return false;
        }
        if (!registered && ::access(name.constData(), W_OK) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            MessageReporter::reportText(
                QStringLiteral("The settings file \"%1\" cannot be written (%2), so the statistics "
                               "application cannot be registered.")
                    .arg(settings, reason));
            return false;
        }
    }
    if (!registered) {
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

bool JobCheck::printToPdf()
{
    return !qEnvironmentVariableIsEmpty("QORV_PRINT_TO_PDF");
}

bool JobCheck::printerCheck(const PrinterAvailable &printer, JobView *view)
{
    if (printer ? printer() : printToPdf())
        return true;
    MessageReporter::report(QString(), MessageId::NoDefaultPrinter, Interaction::OkExclamation);
    if (view)
        view->focusPrintCheck();
    return false;
}

bool JobCheck::beforeRun(const JobDocument &job, Mode mode, const PrinterAvailable &printer)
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
            if (readableFile(path)) {
                // A check also looks into the files: what they insert must be there.
                if (mode == Mode::EveryProblem && !insertedFilesReadable(path))
                    ok = false;
                continue;
            }
            if (const QString cause = syntaxFileProblem(path); cause.isEmpty())
                MessageReporter::report(path, MessageId::FileNotFound);
            else
                MessageReporter::reportText(path + QLatin1Char(' ') +
                                            StringTable::text(MessageId::FileNotFound) +
                                            QLatin1Char('\n') + cause);
            if (!found([i](JobView &view) { view.focusSyntaxFile(i); }))
                return false;
        }
    }

    if (!FileChecks::outputFolderCheck(job.outputFolder.trimmed())) {
        if (!found([](JobView &view) { view.selectOutputFolder(); }))
            return false;
    } else if (const QString own = OutputClash::find(job); !own.isEmpty()) {
        MessageReporter::reportText(OutputClash::message(own));
        if (!found([](JobView &view) { view.selectOutputFolder(); }))
            return false;
    }

    if (job.printOutput == 1 &&
        !printerCheck(printer, mode == Mode::FirstProblem ? job.view() : nullptr)) {
        ok = false;
        if (mode == Mode::FirstProblem)
            return false;
    }
    return ok;
}

bool JobCheck::checkJobFile(const QString &path, const MacroOverrides::Values &values,
                            const PrinterAvailable &printer)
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
    // As a run knows the job: its outputs are named after the job file.
    job.strRealFileName = path;
    job.setTitle(path);
    bool ok = beforeRun(job, Mode::EveryProblem, printer);
    ok = applicationCanStart() && ok;
    ok = MacroOverrides::reportUndefined(job.macros, values) && ok;
    ok = privateFolderPossible() && ok;
    return ok;
}

int JobCheck::runCheckCommand(const QStringList &arguments, const PrinterAvailable &printer)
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
    return checkJobFile(state.fileNames.first(), state.macroValues, printer) ? 0 : 1;
}
