#pragma once

#include <QString>

class JobDocument;
class JobWindowHost;
class OpenJobTable;

// The document commands: the untitled first job, File New, File Open, Save, Save As and the
// Save As menu, and the working copy every job is edited through. They work on the documents
// of the open-job table they are given; windows are made and closed through the window host
// when there is one, and every question and message goes through the interaction and the
// message reporter, so the commands run without any window.
class DocumentFlows
{
public:
    explicit DocumentFlows(OpenJobTable &table, JobWindowHost *host = nullptr)
        : m_table(table), m_host(host)
    {
    }
    OpenJobTable &table() const { return m_table; }
    JobWindowHost *host() const { return m_host; }
    void setHost(JobWindowHost *host) { m_host = host; }

    enum class SaveResult
    {
        Saved,
        Cancelled, // the user cancelled the file dialog or the replace question
        Failed     // the file could not be written (the failure was reported)
    };

    // The name of the next working copy: "newfile" + (entries in the table + 1) + ".qpj"
    // in the private temporary folder.
    QString nextWorkingCopyName() const;
    // Copies the file at path to the next working copy name, atomically, and makes the copy
    // writable. A path that does not exist yet (Save As to a new name) is not copied: a
    // stale file of that name is removed. Returns the working copy, or "" on failure.
    QString makeWorkingCopy(const QString &path) const;
    // The first step of opening a named job file, shared by File Open and the command line:
    // the file must exist and be a regular file (a folder, FIFO or device could block or fill
    // the disk), then it is copied to the next working copy. Each caller reports the outcome
    // with its own message.
    enum class CopyOutcome
    {
        Copied,
        Missing,
        NotAFile,
        CopyFailed
    };
    CopyOutcome copyForOpening(const QString &path, QString *workingCopy) const;
    // A name whose fourth character from the end is not a period gets ".qpj".
    static QString withJobExtension(const QString &name);

    // The untitled job made at start-up, titled "QORVJob1", with the working copy name
    // "newfile1.qpj". Returns its job number.
    int makeFirstJob();
    // A new job titled "QORVJob" + its number, without working copy. Returns its number.
    int fileNew();
    // Asks for a job file and opens it (the two-copies rule applies). Returns the new job
    // number, or 0 when cancelled or refused.
    int fileOpen();
    // Reads a job file (a working copy) into a new document and, through the window host, a
    // new window (hidden when visible is false). Returns the job number, or 0 when the file is
    // not a job file (message 38 after realPath) or could not be read ("Error! " and the
    // description; the document is left behind not in use, its working copy deleted). The
    // title is titlePrefix, a blank and realPath, trimmed. Reading job 1 moves the activity
    // log to its output folder.
    int openJobFile(const QString &workingCopy, const QString &titlePrefix, const QString &realPath,
                    bool visible = true);
    // Saves the job through its working copy, or asks for a name (Save As) when it has no
    // file or is a "COPY OF" window. Returns true when saved.
    bool save(int jobNumber);
    // Asks for a name and saves there. Unless Saved, nothing about the job changes.
    SaveResult saveAs(int jobNumber);
    // The job window's Save As menu: checks the output folder first (42, and selects the
    // folder text), then Save As. Returns true when saved.
    bool saveAsMenu(int jobNumber);
    // The question before a job's window closes: an unchanged job closes at once; a changed
    // one is brought to the front and asks "Save Changes to <title>?" with Yes, No and
    // Cancel. Yes saves (and keeps the window when the save fails), No closes without
    // saving, Cancel keeps the window. Returns true when the window may close.
    bool queryClose(int jobNumber);

private:
    void showNewJob(JobDocument &job);

    OpenJobTable &m_table;
    JobWindowHost *m_host;
};
