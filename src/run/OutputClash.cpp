/*
 * Refuses a run whose output would overwrite its own input. find builds each name the run would
 * write from the output folder and the job's title, using OutputProcessor's naming. It compares
 * each name with the job file and its syntax files by file identity, not by text. message words
 * the refusal for the file found.
 */
#include "OutputClash.h"

#include "FileNames.h"
#include "JobDocument.h"
#include "OutputProcessor.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace {
// What the saved document and every export file type may be named after the job.
const char *const OutputExtensions[] = {".qvo", ".rtf", ".htm", ".txt", ".xlsx", ".pptx"};

// True only when both paths exist and name the same device and inode, so a link or a differently
// spelled path to one file still matches; a missing output never clashes.
bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(FileNames::encodeName(a).constData(), &first) == 0 &&
           ::stat(FileNames::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
} // namespace

QString OutputClash::find(const JobDocument &job)
{
    QStringList own = job.syntaxFiles;
    if (!job.strRealFileName.isEmpty())
        own.prepend(job.strRealFileName);
    const QString base = OutputProcessor::outputPath(job.outputFolder.trimmed(),
                                                     OutputProcessor::outputName(job.title()));
    for (const char *extension : OutputExtensions) {
        const QString output = base + QLatin1String(extension);
        for (const QString &file : std::as_const(own)) {
            if (sameFile(output, file))
                return file;
        }
    }
    return {};
}

QString OutputClash::message(const QString &file)
{
    return QStringLiteral("The run's output would replace \"%1\", a file of the job itself; "
                          "the run does not start. Choose another output folder or job name.")
        .arg(file);
}
