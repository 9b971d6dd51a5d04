#pragma once

#include "MacroTable.h"
#include "PublishRecord.h"

#include <QFileDevice>
#include <QObject>
#include <QString>
#include <QStringList>

class JobView;

// The export choices of a job, as the export options dialog edits them.
struct ExportSettings
{
    qint16 intExpFileType = 0;
    QString strImgFileType;
    qint16 intExportWhat = 3;
    qint16 intOutputType = 0; // shown, not edited

    bool operator==(const ExportSettings &other) const = default;
};

// One production job as a document: every value of the job, its macro rows, its publish
// settings, both file names and its changed, has-file and in-use state. The job window is a
// view of it; the reader, writer, file flows and run driver work on it without any window.
// The list of open documents (OpenJobTable) owns it.
class JobDocument : public QObject
{
    Q_OBJECT
public:
    explicit JobDocument(QObject *parent = nullptr);

    // Values kept in the original window's controls.
    QString owner;           // `owner`
    QStringList syntaxFiles; // `syntaxfilenames`, in run order
    QString comments;        // `Comments`, lines separated by "\r\n"
    QString outputFolder;    // `FolderforOutput`
    int printOutput = 0;     // `chkPrintoutput`: 1 checked, 0 unchecked

    // Values kept as the original window's members.
    qint16 intExpFileType = 0; // 0 HTML, 1 text, 2 spreadsheet, 3 RTF, 4 presentation
    QString strImgFileType;    // chart image format name
    qint16 intExportWhat = 3;  // 0 document, 1 document without charts, 2 charts, 3 nothing
    QString strTempFileName;   // working copy
    QString strRealFileName;   // job file as the user knows it
    qint16 intOutputType = 0;  // 0 Viewer, 1 Zavod Idezuv
    QString strSyntaxInput = QStringLiteral("BATCH");
    QString strSyntaxError = QStringLiteral("STOP");

    MacroTable macros;     // the job's own macro table
    PublishRecord publish; // the job's publish settings (defaults until read or edited)

    int jobNumber = 0; // the window's `Tag`

    // Changed since it was last read or saved. setChanged is the one writer of the flag: it
    // signals modifiedChanged when the value flips.
    bool isChanged() const { return m_changed; }
    void setChanged(bool changed);
    void markChanged() { setChanged(true); }
    // The job has a job file of its own (it was read from or saved to one).
    bool hasFile() const { return m_hasFile; }
    void setHasFile(bool hasFile) { m_hasFile = hasFile; }
    // The job's window is open (or, without windows, the job is still open).
    bool inUse() const { return m_inUse; }
    // The job was closed: clears the in-use flag and deletes the working copy (failures
    // ignored).
    void close();

    // Reads the job file at path into this document (the values, macro rows and publish
    // settings); false with the reason in error when it is not a job file or cannot be read.
    bool open(const QString &path, QString *error);
    // Writes the job file to its working copy and copies that over strRealFileName; false
    // with the failure reported. The changed flag is cleared on success.
    bool save();
    // Writes the job file to path as this job's working copy (strTempFileName) and titles the
    // job with strRealFileName; the macro rows written are the document's own.
    bool writeJobFile(const QString &path, bool keepTitle);
    // The run copy: the syntax files' lines in place of their INSERT FILE lines, and a DEFINE
    // block per macro row with answers[i] as the value of row i.
    bool writeRunCopy(const QString &path, const QStringList &answers) const;
    // The permissions a job file is saved with: owner only when it holds an authentication
    // string (it stands in for the publishing password), else whatever the file has.
    QFileDevice::Permissions savedPermissions() const;

    ExportSettings exportSettings() const
    {
        return {intExpFileType, strImgFileType, intExportWhat, intOutputType};
    }
    // Takes the file type, image format and export choice (the output type stays).
    void setExportSettings(const ExportSettings &settings);

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // The window showing this job, or nullptr.
    JobView *view() const { return m_view; }
    void setView(JobView *view) { m_view = view; }

    // Tells the view that values were changed from outside it: calls the view's
    // refreshFromRecord() and emits valuesChanged().
    void notifyChanged();

    // What a change of the selected output type button to `index` (0 or 1) does: stores the
    // type and maps the export choices between the Viewer and the Zavod Idezuv lists.
    // Returns true when the stored type differed (the caller then marks the job changed).
    // The mapping is idempotent, so a window may call it from its button handler as well.
    bool selectOutputType(int index);
    // What selecting the syntax input button `index` does: 0 stores "INTERACTIVE", 1
    // "BATCH". The stored index is 0 for "INTERACTIVE" and 1 for anything else; returns true
    // when it differed.
    bool selectSyntaxInput(int index);
    // The same for the error behaviour: 0 "CONTINUE", 1 "STOP".
    bool selectSyntaxError(int index);
    // The button index that shows the stored value.
    int syntaxInputIndex() const;
    int syntaxErrorIndex() const;

    // The macro row entry point: parses one line of a job file's macro symbol block into
    // the job's table (the end line adds nothing).
    void addMacroRow(const QString &line);

Q_SIGNALS:
    void titleChanged(const QString &title);
    void valuesChanged();
    void modifiedChanged(bool changed);

private:
    friend class OpenJobTable;
    QString m_title;
    bool m_changed = false;
    bool m_hasFile = false;
    bool m_inUse = true;
    JobView *m_view = nullptr;
};
