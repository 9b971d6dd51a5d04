/*
 * Carries out the document's own state changes and hands its file work to the job file reader,
 * writer and file checks. The title and changed flag emit their signals only when the value really
 * differs. The output type and syntax choice methods accept only index 0 or 1 and report whether
 * the stored value moved. Saving writes the working copy first and then copies it over the job
 * file, so the copy always starts from a complete file.
 */
#include "JobDocument.h"

#include "FileChecks.h"
#include "JobFileReader.h"
#include "JobFileWriter.h"
#include "JobView.h"
#include "MacroRowParser.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "StringTable.h"

#include <QFile>

JobDocument::JobDocument(QObject *parent) : QObject(parent) {}

void JobDocument::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged(m_title);
}

void JobDocument::notifyChanged()
{
    if (m_view)
        m_view->refreshFromRecord();
    Q_EMIT valuesChanged();
}

bool JobDocument::selectOutputType(int index)
{
    // Any other index is refused before anything is stored, so the export choices stay as they
    // were.
    if (index != 0 && index != 1)
        return false;
    const bool changed = index != intOutputType;
    intOutputType = qint16(index);
    if (index == 1) {
        // The Zavod Idezuv lists offer only "document without charts" and "nothing".
        if (intExportWhat == 0 || intExportWhat == 1)
            intExportWhat = 1;
        else if (intExportWhat == 2 || intExportWhat == 3)
            intExportWhat = 3;
        intExpFileType = 1;
    } else {
        // Back on the Viewer list, 1 becomes 0 and every other value becomes 3. For example, 2
        // turns into 3 on the Zavod Idezuv side and stays 3 when switched back.
        intExportWhat = intExportWhat == 1 ? 0 : 3;
        intExpFileType = 0;
    }
    return changed;
}

int JobDocument::syntaxInputIndex() const
{
    return strSyntaxInput == QLatin1String("INTERACTIVE") ? 0 : 1;
}

int JobDocument::syntaxErrorIndex() const
{
    return strSyntaxError == QLatin1String("CONTINUE") ? 0 : 1;
}

bool JobDocument::selectSyntaxInput(int index)
{
    if (index != 0 && index != 1)
        return false;
    // The comparison runs before the store; any stored text other than "INTERACTIVE" counts as
    // index 1.
    const bool changed = index != syntaxInputIndex();
    strSyntaxInput = index == 1 ? QStringLiteral("BATCH") : QStringLiteral("INTERACTIVE");
    return changed;
}

bool JobDocument::selectSyntaxError(int index)
{
    if (index != 0 && index != 1)
        return false;
    const bool changed = index != syntaxErrorIndex();
    strSyntaxError = index == 1 ? QStringLiteral("STOP") : QStringLiteral("CONTINUE");
    return changed;
}

void JobDocument::addMacroRow(const QString &line)
{
    if (MacroRowParser::isEndLine(line))
        return;
    macros.append(MacroRowParser::parse(line));
}

void JobDocument::setExportSettings(const ExportSettings &settings)
{
    intExpFileType = settings.intExpFileType;
    strImgFileType = settings.strImgFileType;
    intExportWhat = settings.intExportWhat;
}

void JobDocument::setChanged(bool changed)
{
    if (changed == m_changed)
        return;
    m_changed = changed;
    Q_EMIT modifiedChanged(changed);
}

void JobDocument::close()
{
    m_inUse = false;
    // The working copy is removed only when a name was ever set.
    if (!strTempFileName.isEmpty())
        QFile::remove(strTempFileName);
}

bool JobDocument::open(const QString &path, QString *error)
{
    // A path that is not a job file returns false and leaves error untouched.
    return JobFileReader::readInto(path, *this, publish, error) == JobFileReader::Outcome::Read;
}

bool JobDocument::writeJobFile(const QString &path, bool keepTitle)
{
    // Empty answers write no DEFINE blocks, and syntax files stay as INSERT FILE lines.
    return JobFileWriter::write(path, *this, macros, {}, keepTitle, false);
}

bool JobDocument::save()
{
    // The writer has already reported its own failure.
    if (!writeJobFile(strTempFileName, false))
        return false;
    // A copy that fails leaves the job file as it was and the job changed.
    if (QString cause;
        !FileChecks::copyReplacing(strTempFileName, strRealFileName, &cause, savedPermissions())) {
        MessageReporter::reportWithCause(strRealFileName, MessageId::CannotWriteFile, cause);
        return false;
    }
    setChanged(false);
    m_hasFile = true;
    return true;
}

QFileDevice::Permissions JobDocument::savedPermissions() const
{
    if (publish.authentication.isEmpty())
        return {};
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

bool JobDocument::writeRunCopy(const QString &path, const QStringList &answers) const
{
    // The run copy keeps the job's title: writing it changes nothing of the document.
    return JobFileWriter::write(path, const_cast<JobDocument &>(*this), macros, answers, true,
                                true);
}
