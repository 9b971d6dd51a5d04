/*
 * Carries out the document commands on entries of the open-job table: each command adds or looks
 * up an entry, fills its JobDocument and works through a working copy in the private temporary
 * folder, named from the table's entry count. Opening first copies the chosen file to a working
 * copy and then reads that copy. Save As writes the job into a fresh working copy and copies it
 * over the chosen file, putting the job's names back when either step fails. Windows and buttons
 * change only through the host when one is set, so each command also runs without one.
 */
#include "DocumentFlows.h"

#include "ChartFormats.h"
#include "FileChecks.h"
#include "Interaction.h"
#include "JobDocument.h"
#include "JobFileReader.h"
#include "JobFileWriter.h"
#include "JobView.h"
#include "JobWindowHost.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "OpenJobTable.h"
#include "Platform.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>

namespace {
// Values a job made by start-up or File New starts with.
void fillNewJob(JobDocument &job)
{
    job.publish = PublishRecord::defaults();
    job.outputFolder = QDir::currentPath();
    job.owner = Platform::logonName();
    // The chart format is the settings' default, so it is "" when no formats are registered yet.
    job.strImgFileType = ChartFormats::defaultFormat();
    job.intExpFileType = 0;
    job.intExportWhat = 3;
    job.intOutputType = 0;
}

// Only an existing file that the user may not write gets the owner's write bit added. A missing
// file is left for the copy to create.
void makeWritable(const QString &path)
{
    if (FileChecks::fileExists(path) && !FileChecks::fileWritable(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
}

// The title is a string table number: the callers pass 95 for Open and 100 for Save As. mustExist
// separates opening from saving.
Interaction::FileDialog jobFileDialog(int titleId, const QString &fileName, bool mustExist)
{
    Interaction::FileDialog request;
    request.title = StringTable::text(titleId);
    request.filter = StringTable::text(MessageId::JobFileFilter);
    request.fileName = fileName;
    request.mustExist = mustExist;
    return request;
}
} // namespace

void DocumentFlows::showNewJob(JobDocument &job)
{
    // Without a host the job is a document only. With one, its window opens visible under the job
    // number.
    if (m_host) {
        m_host->openWindow(job.jobNumber, true);
        m_host->showJobButtons();
    }
    // notifyChanged fills whatever shows the job, which marks it changed. Clearing the flag
    // afterwards leaves a new job unchanged, so closing it asks no question.
    job.notifyChanged();
    job.setChanged(false);
}

QString DocumentFlows::nextWorkingCopyName() const
{
    // With three entries in the table, the next name is newfile4.qpj.
    return Platform::privateTempFolder() + QStringLiteral("newfile") +
           QString::number(m_table.count() + 1) + QStringLiteral(".qpj");
}

DocumentFlows::CopyOutcome DocumentFlows::copyForOpening(const QString &path,
                                                         QString *workingCopy) const
{
    // A missing path and a path that is not a regular file are told apart, so File Open can give
    // different messages. A folder, FIFO or device never reaches the copy.
    if (!FileChecks::fileExists(path))
        return CopyOutcome::Missing;
    if (!FileChecks::isRegularFile(path))
        return CopyOutcome::NotAFile;
    const QString copy = makeWorkingCopy(path);
    if (copy.isEmpty())
        return CopyOutcome::CopyFailed;
    // workingCopy may be null when the caller needs the outcome only.
    if (workingCopy)
        *workingCopy = copy;
    return CopyOutcome::Copied;
}

QString DocumentFlows::makeWorkingCopy(const QString &path) const
{
    const QString name = nextWorkingCopyName();
    // A path that does not exist yet, as in Save As to a new name, only gets a free name.
    if (!FileChecks::fileExists(path)) {
        // Nothing to copy; a file left from before must not pass for this job's copy.
        if (QFile::exists(name) && !QFile::remove(name))
            return {};
        return name;
    }
    // Two calls are needed: the first lets the copy replace a read-only leftover of the same name,
    // the second makes sure the job can write the fresh copy.
    makeWritable(name);
    if (!FileChecks::copyToScratch(path, name))
        return {};
    makeWritable(name);
    return name;
}

QString DocumentFlows::withJobExtension(const QString &name)
{
    // Any name with a period fourth from the end keeps its ending: "a.txt" stays as it is, while
    // "report" becomes "report.qpj".
    if (name.size() >= 4 && name.at(name.size() - 4) == QLatin1Char('.'))
        return name;
    return name + QStringLiteral(".qpj");
}

int DocumentFlows::makeFirstJob()
{
    const int number = m_table.addEntry();
    JobDocument &job = *m_table.record(number);
    job.setTitle(StringTable::text(MessageId::FirstJobTitle));
    fillNewJob(job);
    // The first job gets the fixed working copy name newfile1.qpj and an empty real file name.
    job.strTempFileName = Platform::privateTempFolder() + QStringLiteral("newfile1.qpj");
    job.strRealFileName.clear();
    showNewJob(job);
    return number;
}

int DocumentFlows::fileNew()
{
    const int number = m_table.addEntry();
    JobDocument &job = *m_table.record(number);
    // The job numbered 2 is titled with the new-job text followed by 2.
    job.setTitle(StringTable::text(MessageId::NewJobTitle) + QString::number(number));
    fillNewJob(job);
    showNewJob(job);
    return number;
}

int DocumentFlows::fileOpen()
{
    const Interaction::FileDialog request = jobFileDialog(95, QString(), true);
    // A refused choice leads back to the dialog. Only an empty name, meaning the user cancelled,
    // ends the loop with 0.
    for (;;) {
        const QString chosen = Interaction::current().openFileName(request);
        if (chosen.isEmpty())
            return 0;
        QString workingCopy;
        const CopyOutcome outcome = copyForOpening(chosen, &workingCopy);
        if (outcome == CopyOutcome::NotAFile) {
            MessageReporter::report(chosen, MessageId::NotAJobFile);
            continue;
        }
        // Both Missing and CopyFailed are reported as file not found.
        if (outcome != CopyOutcome::Copied) {
            MessageReporter::report(chosen, MessageId::FileNotFound);
            continue;
        }
        // Counts how often this file is already open, including in other windows' titles. With
        // none it opens plainly, with one it opens with the copy-of prefix, and with two or more
        // it is refused.
        const int copies =
            m_table.countOpenCopies(chosen, m_host ? m_host->otherWindowTitles() : QStringList());
        QString prefix;
        if (copies == 1) {
            prefix = StringTable::text(MessageId::CopyOf);
        } else if (copies >= 2) {
            MessageReporter::report(QString(), MessageId::ThirdCopy);
            return 0;
        }
        // The chosen path, not the working copy, becomes the real file name and the title.
        const int number = openJobFile(workingCopy, prefix, chosen);
        if (number && m_host)
            m_host->showJobButtons();
        return number;
    }
}

int DocumentFlows::openJobFile(const QString &workingCopy, const QString &titlePrefix,
                               const QString &realPath, bool visible)
{
    // This check comes before a table entry is added, so a refused file leaves the table
    // unchanged.
    if (!JobFileReader::isJobFile(workingCopy)) {
        MessageReporter::report(realPath, MessageId::NotAJobFile);
        return 0;
    }

    // The host shows busy during the read, and both later returns clear it again.
    if (m_host)
        m_host->setBusy(true);
    const int number = m_table.addEntry();
    JobDocument &job = *m_table.record(number);
    if (m_host)
        m_host->openWindow(number, visible);
    job.strTempFileName = workingCopy;
    job.strRealFileName = realPath;
    job.setHasFile(true);
    job.publish = PublishRecord::defaults();
    QString error;
    // open reads the working copy into the document, and error receives the description for the
    // message box.
    const bool read = job.open(workingCopy, &error);
    // The activity log follows the output folder of the first job.
    if (number == 1 && !job.outputFolder.isEmpty())
        MessageReporter::setLogFolder(job.outputFolder);

    if (!read) {
        if (m_host)
            m_host->setBusy(false);
        MessageReporter::showBox(QStringLiteral("Error! ") + error);
        // The window is closed through the host first, then the document itself.
        if (m_host)
            m_host->closeWindow(number);
        job.close();
        return 0;
    }

    // An empty prefix with "/jobs/a.qpj" gives " /jobs/a.qpj", trimmed to "/jobs/a.qpj". With the
    // copy prefix, the title is that prefix, a blank and the path.
    job.setTitle(QString(titlePrefix + QLatin1Char(' ') + realPath).trimmed());
    // The fresh window shows the Viewer; selecting the Zavod Idezuv maps the export choices.
    if (job.intOutputType == 1) {
        // The type is set back to 0 before selectOutputType(1), so the selection starts from the
        // Viewer state that the fresh window shows.
        job.intOutputType = 0;
        job.selectOutputType(1);
    }
    job.notifyChanged();
    // Filling the window's controls marks the job changed; a job just read is unchanged.
    job.setChanged(false);
    if (m_host)
        m_host->setBusy(false);
    return number;
}

bool DocumentFlows::save(int jobNumber)
{
    JobDocument *job = m_table.record(jobNumber);
    if (!job)
        return false;

    const QString real = job->strRealFileName;
    // These checks come before Save As, so a read-only real file or folder stops the save even
    // when a new name would be asked for. An empty real name passes both, because a missing file
    // and an empty folder count as writable.
    if (!FileChecks::fileWritable(real)) {
        MessageReporter::report(real, MessageId::ReadOnlyFile);
        return false;
    }
    const QString folder = FileChecks::folderOf(real);
    if (!folder.isEmpty() && !FileChecks::folderWritable(folder)) {
        MessageReporter::report(folder, MessageId::ReadOnlyFolder);
        return false;
    }
    // A title containing the copy-of text marks a second window on the same file, so such a job is
    // saved only under a name chosen in Save As.
    if (!job->hasFile() || job->title().contains(StringTable::text(MessageId::CopyOf)))
        return saveAs(jobNumber) == SaveResult::Saved;
    return job->save();
}

DocumentFlows::SaveResult DocumentFlows::saveAs(int jobNumber)
{
    JobDocument *job = m_table.record(jobNumber);
    if (!job)
        return SaveResult::Failed;

    const QString copyOf = StringTable::text(MessageId::CopyOf);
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
        // A bare name without a slash has no folder and skips both folder checks.
        if (!folder.isEmpty()) {
            // A missing or read-only folder sends the user back to the dialog rather than ending
            // Save As.
            if (!FileChecks::fileExists(folder)) {
                MessageReporter::report(QString(), MessageId::PathMissing);
                continue;
            }
            if (!FileChecks::folderWritable(folder)) {
                MessageReporter::report(folder, MessageId::ReadOnlyFolder);
                continue;
            }
        }
        // Only an existing target brings the replace question, and No cancels the whole Save As
        // instead of asking again.
        if (FileChecks::fileExists(name)) {
            if (!FileChecks::fileWritable(name)) {
                MessageReporter::report(name, MessageId::ReadOnlyExists);
                continue;
            }
            if (MessageReporter::report(name, MessageId::ReplaceFile, Interaction::YesNo) ==
                Interaction::No)
                return SaveResult::Cancelled;
        }
        break;
    }

    // For a name that does not exist yet, makeWorkingCopy only frees the scratch name. For an
    // existing file it copies it, and writeJobFile then writes over that copy.
    const QString workingCopy = makeWorkingCopy(name);
    if (workingCopy.isEmpty()) {
        MessageReporter::report(name, MessageId::CannotOpenFile);
        return SaveResult::Failed;
    }
    const QString oldTemp = job->strTempFileName;
    const QString oldReal = job->strRealFileName;
    const QString oldTitle = job->title();
    // restore puts back both names and the title, so every failure below leaves the job as it was,
    // as SaveResult promises.
    const auto restore = [&] {
        job->strTempFileName = oldTemp;
        job->strRealFileName = oldReal;
        job->setTitle(oldTitle);
    };
    // The job points to the new working copy and real name while it is written.
    job->strTempFileName = workingCopy;
    job->strRealFileName = name;
    if (!job->writeJobFile(workingCopy, false)) {
        restore();
        return SaveResult::Failed;
    }
    // copyReplacing writes through a staging file beside the target, and cause gives the reason
    // shown after the message.
    if (QString cause;
        !FileChecks::copyReplacing(workingCopy, name, &cause, job->savedPermissions())) {
        MessageReporter::reportWithCause(name, MessageId::CannotWriteFile, cause);
        restore();
        return SaveResult::Failed;
    }
    // Only a successful save marks the job as having a file and being unchanged.
    job->setHasFile(true);
    job->setChanged(false);
    job->notifyChanged();
    return SaveResult::Saved;
}

bool DocumentFlows::saveAsMenu(int jobNumber)
{
    JobDocument *job = m_table.record(jobNumber);
    if (!job)
        return false;
    // folderExists may itself report a device that is not ready and move the output folder to the
    // current folder. A missing folder stops before any dialog opens.
    if (!FileChecks::folderExists(job->outputFolder.trimmed(), job)) {
        MessageReporter::report(QString(), MessageId::PathMissing);
        if (job->view())
            job->view()->selectOutputFolder();
        return false;
    }
    return saveAs(jobNumber) == SaveResult::Saved;
}

bool DocumentFlows::queryClose(int jobNumber)
{
    JobDocument *job = m_table.record(jobNumber);
    // A missing or unchanged job closes without any question.
    if (!job || !job->isChanged())
        return true;
    if (job->view())
        job->view()->bringToFront();
    const QString question = StringTable::text(MessageId::SaveChanges) + QLatin1Char(' ') +
                             job->title() + QLatin1Char('?');
    // The question has no leading text: it is shown as it stands, under the program's title.
    const int answer =
        Interaction::current().messageBox(question, StringTable::title(), Interaction::YesNoCancel);
    if (answer == Interaction::Cancel)
        return false;
    // Yes closes only when the save succeeds, so a Save As cancelled inside it keeps the window
    // open.
    if (answer == Interaction::Yes)
        return save(jobNumber);
    return true;
}
