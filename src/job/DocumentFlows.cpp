#include "DocumentFlows.h"

#include "ChartFormats.h"
#include "FileChecks.h"
#include "Interaction.h"
#include "JobFileReader.h"
#include "JobFileWriter.h"
#include "JobRecord.h"
#include "JobView.h"
#include "JobWindowHost.h"
#include "MacroExchange.h"
#include "MessageReporter.h"
#include "OpenJobTable.h"
#include "Platform.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>

namespace {
// Values a job made by start-up or File New starts with.
void fillNewJob(JobRecord &job)
{
    OpenJobTable::instance().resetPublishSettings(job.jobNumber);
    job.outputFolder = QDir::currentPath();
    job.owner = Platform::logonName();
    job.strImgFileType = ChartFormats::defaultFormat();
    job.intExpFileType = 0;
    job.intExportWhat = 3;
    job.intOutputType = 0;
}

void showNewJob(int number)
{
    OpenJobTable &table = OpenJobTable::instance();
    if (JobWindowHost *host = JobWindowHost::current()) {
        host->openWindow(number, true);
        host->showJobButtons();
    }
    table.record(number)->notifyChanged();
    table.state(number).changed = false;
}

void makeWritable(const QString &path)
{
    if (FileChecks::fileExists(path) && !FileChecks::fileWritable(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
}

Interaction::FileDialog jobFileDialog(int titleId, const QString &fileName, bool mustExist)
{
    Interaction::FileDialog request;
    request.title = StringTable::text(titleId);
    request.filter = StringTable::text(102);
    request.fileName = fileName;
    request.mustExist = mustExist;
    return request;
}
} // namespace

QString DocumentFlows::nextWorkingCopyName()
{
    return Platform::privateTempFolder() + QStringLiteral("newfile") +
           QString::number(OpenJobTable::instance().count() + 1) + QStringLiteral(".qpj");
}

DocumentFlows::CopyOutcome DocumentFlows::copyForOpening(const QString &path, QString *workingCopy)
{
    if (!FileChecks::fileExists(path))
        return CopyOutcome::Missing;
    if (!FileChecks::isRegularFile(path))
        return CopyOutcome::NotAFile;
    const QString copy = makeWorkingCopy(path);
    if (copy.isEmpty())
        return CopyOutcome::CopyFailed;
    if (workingCopy)
        *workingCopy = copy;
    return CopyOutcome::Copied;
}

QString DocumentFlows::makeWorkingCopy(const QString &path)
{
    const QString name = nextWorkingCopyName();
    if (!FileChecks::fileExists(path)) {
        // Nothing to copy; a file left from before must not pass for this job's copy.
        if (QFile::exists(name) && !QFile::remove(name))
            return {};
        return name;
    }
    makeWritable(name);
    if (!FileChecks::copyReplacing(path, name))
        return {};
    makeWritable(name);
    return name;
}

QString DocumentFlows::withJobExtension(const QString &name)
{
    if (name.size() >= 4 && name.at(name.size() - 4) == QLatin1Char('.'))
        return name;
    return name + QStringLiteral(".qpj");
}

int DocumentFlows::makeFirstJob()
{
    OpenJobTable &table = OpenJobTable::instance();
    const int number = table.addEntry(std::make_unique<JobRecord>(), JobState{false, false, true});
    JobRecord &job = *table.record(number);
    job.setTitle(StringTable::text(101));
    fillNewJob(job);
    job.strTempFileName = Platform::privateTempFolder() + QStringLiteral("newfile1.qpj");
    job.strRealFileName.clear();
    showNewJob(number);
    return number;
}

int DocumentFlows::fileNew()
{
    OpenJobTable &table = OpenJobTable::instance();
    const int number = table.addEntry(std::make_unique<JobRecord>(), JobState{false, false, true});
    JobRecord &job = *table.record(number);
    job.setTitle(StringTable::text(94) + QString::number(number));
    fillNewJob(job);
    showNewJob(number);
    return number;
}

int DocumentFlows::fileOpen()
{
    OpenJobTable &table = OpenJobTable::instance();
    JobWindowHost *host = JobWindowHost::current();
    const Interaction::FileDialog request = jobFileDialog(95, QString(), true);
    for (;;) {
        const QString chosen = Interaction::current().openFileName(request);
        if (chosen.isEmpty())
            return 0;
        QString workingCopy;
        const CopyOutcome outcome = copyForOpening(chosen, &workingCopy);
        if (outcome == CopyOutcome::NotAFile) {
            MessageReporter::report(chosen, 38);
            continue;
        }
        if (outcome != CopyOutcome::Copied) {
            MessageReporter::report(chosen, 36);
            continue;
        }
        const int copies =
            table.countOpenCopies(chosen, host ? host->otherWindowTitles() : QStringList());
        QString prefix;
        if (copies == 1) {
            prefix = StringTable::text(96);
        } else if (copies >= 2) {
            MessageReporter::report(QString(), 37);
            return 0;
        }
        const int number = JobFileReader::read(workingCopy, prefix, chosen);
        if (number && host)
            host->showJobButtons();
        return number;
    }
}

bool DocumentFlows::save(int jobNumber)
{
    OpenJobTable &table = OpenJobTable::instance();
    JobRecord *job = table.record(jobNumber);
    if (!job)
        return false;
    // Whatever reads the exchange next (the prompts dialog, a run) sees this job's rows.
    MacroExchange::copyTo(job->macros);

    const QString real = job->strRealFileName;
    if (!FileChecks::fileWritable(real)) {
        MessageReporter::report(real, 121);
        return false;
    }
    const QString folder = FileChecks::folderOf(real);
    if (!folder.isEmpty() && !FileChecks::folderWritable(folder)) {
        MessageReporter::report(folder, 122);
        return false;
    }
    if (!table.state(jobNumber).hasFile || job->title().contains(StringTable::text(96)))
        return saveAs(jobNumber) == SaveResult::Saved;

    if (!JobFileWriter::write(job->strTempFileName, *job, job->macros, table.publish(jobNumber),
                              false, false))
        return false;
    // A copy that fails leaves the job file as it was and the job changed.
    if (!FileChecks::copyReplacing(job->strTempFileName, real)) {
        MessageReporter::report(real, 45);
        return false;
    }
    JobState &state = table.state(jobNumber);
    state.changed = false;
    state.hasFile = true;
    return true;
}

DocumentFlows::SaveResult DocumentFlows::saveAs(int jobNumber)
{
    OpenJobTable &table = OpenJobTable::instance();
    JobRecord *job = table.record(jobNumber);
    if (!job)
        return SaveResult::Failed;
    MacroExchange::copyTo(job->macros);

    const QString copyOf = StringTable::text(96);
    const Interaction::FileDialog request =
        jobFileDialog(100, job->title().contains(copyOf) ? QString() : job->title(), false);
    QString name;
    for (;;) {
        const QString chosen = Interaction::current().saveFileName(request);
        if (chosen.isEmpty())
            return SaveResult::Cancelled;
        // The extension is settled first, so that the checks and the replace question
        // concern the file that is actually written.
        name = withJobExtension(chosen);
        const QString folder = FileChecks::folderOf(name);
        if (!folder.isEmpty()) {
            if (!FileChecks::fileExists(folder)) {
                MessageReporter::report(QString(), 42);
                continue;
            }
            if (!FileChecks::folderWritable(folder)) {
                MessageReporter::report(folder, 122);
                continue;
            }
        }
        if (FileChecks::fileExists(name)) {
            if (!FileChecks::fileWritable(name)) {
                MessageReporter::report(name, 164);
                continue;
            }
            if (MessageReporter::report(name, 44, Interaction::YesNo) == Interaction::No)
                return SaveResult::Cancelled;
        }
        break;
    }

    const QString workingCopy = makeWorkingCopy(name);
    if (workingCopy.isEmpty()) {
        MessageReporter::report(name, 46);
        return SaveResult::Failed;
    }
    const QString oldTemp = job->strTempFileName;
    const QString oldReal = job->strRealFileName;
    const QString oldTitle = job->title();
    const auto restore = [&] {
        job->strTempFileName = oldTemp;
        job->strRealFileName = oldReal;
        job->setTitle(oldTitle);
    };
    job->strTempFileName = workingCopy;
    job->strRealFileName = name;
    if (!JobFileWriter::write(workingCopy, *job, job->macros, table.publish(jobNumber), false,
                              false)) {
        restore();
        return SaveResult::Failed;
    }
    if (!FileChecks::copyReplacing(workingCopy, name)) {
        MessageReporter::report(name, 45);
        restore();
        return SaveResult::Failed;
    }
    JobState &state = table.state(jobNumber);
    state.hasFile = true;
    state.changed = false;
    job->notifyChanged();
    return SaveResult::Saved;
}

bool DocumentFlows::saveAsMenu(int jobNumber)
{
    OpenJobTable &table = OpenJobTable::instance();
    JobRecord *job = table.record(jobNumber);
    if (!job)
        return false;
    if (!FileChecks::folderExists(job->outputFolder.trimmed(), job)) {
        MessageReporter::report(QString(), 42);
        if (job->view())
            job->view()->selectOutputFolder();
        return false;
    }
    MacroExchange::copyTo(job->macros);
    if (saveAs(jobNumber) != SaveResult::Saved)
        return false;
    JobState &state = table.state(jobNumber);
    state.changed = false;
    state.hasFile = true;
    return true;
}

bool DocumentFlows::queryClose(int jobNumber)
{
    OpenJobTable &table = OpenJobTable::instance();
    JobRecord *job = table.record(jobNumber);
    if (!job || !table.state(jobNumber).changed)
        return true;
    if (job->view())
        job->view()->bringToFront();
    const QString question =
        StringTable::text(47) + QLatin1Char(' ') + job->title() + QLatin1Char('?');
    // The question has no leading text: it is shown as it stands, under the program's title.
    const int answer =
        Interaction::current().messageBox(question, StringTable::title(), Interaction::YesNoCancel);
    if (answer == Interaction::Cancel)
        return false;
    if (answer == Interaction::Yes)
        return save(jobNumber);
    return true;
}
