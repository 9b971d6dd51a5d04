#pragma once

#include "MacroTable.h"

#include <QObject>
#include <QString>
#include <QStringList>

class JobView;

// Every value of one production job. The job window is a view of it; the reader, writer,
// file flows and run driver work on it without any window.
class JobRecord : public QObject
{
    Q_OBJECT
public:
    explicit JobRecord(QObject *parent = nullptr);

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

    MacroTable macros; // the job's own macro table

    int jobNumber = 0; // the window's `Tag`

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
    // the job's table (the end line adds nothing) and copies the table to the exchange.
    void addMacroRow(const QString &line);

Q_SIGNALS:
    void titleChanged(const QString &title);
    void valuesChanged();

private:
    QString m_title;
    JobView *m_view = nullptr;
};
