#pragma once

#include <QString>

// The document commands: the untitled first job, File New, File Open, Save, Save As and the
// Save As menu, and the working copy every job is edited through. They work on the job
// records of the open-job table; windows are made and closed through the JobWindowHost
// when one is installed, and every question and message goes through the interaction and
// the message reporter, so the commands run without any window.
class DocumentFlows
{
public:
    enum class SaveResult
    {
        Saved,
        Cancelled, // the user cancelled the file dialog or the replace question
        Failed     // the file could not be written (the failure was reported)
    };

    // The name of the next working copy: "newfile" + (entries in the table + 1) + ".qpj"
    // in the private temporary folder.
    static QString nextWorkingCopyName();
    // Copies the file at path to the next working copy name, atomically, and makes the copy
    // writable. A path that does not exist yet (Save As to a new name) is not copied: a
    // stale file of that name is removed. Returns the working copy, or "" on failure.
    static QString makeWorkingCopy(const QString &path);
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
    static CopyOutcome copyForOpening(const QString &path, QString *workingCopy);
    // A name whose fourth character from the end is not a period gets ".qpj".
    static QString withJobExtension(const QString &name);

    // The untitled job made at start-up, titled "QORVJob1", with the working copy name
    // "newfile1.qpj". Returns its job number.
    static int makeFirstJob();
    // A new job titled "QORVJob" + its number, without working copy. Returns its number.
    static int fileNew();
    // Asks for a job file and opens it (the two-copies rule applies). Returns the new job
    // number, or 0 when cancelled or refused.
    static int fileOpen();
    // Saves the job through its working copy, or asks for a name (Save As) when it has no
    // file or is a "COPY OF" window. Copies the job's macro table to the exchange first.
    // Returns true when saved.
    static bool save(int jobNumber);
    // Asks for a name and saves there. Unless Saved, nothing about the job changes.
    static SaveResult saveAs(int jobNumber);
    // The job window's Save As menu: checks the output folder first (42, and selects the
    // folder text), then Save As. Returns true when saved.
    static bool saveAsMenu(int jobNumber);
    // The question before a job's window closes: an unchanged job closes at once; a changed
    // one is brought to the front and asks "Save Changes to <title>?" with Yes, No and
    // Cancel. Yes saves (and keeps the window when the save fails), No closes without
    // saving, Cancel keeps the window. Returns true when the window may close.
    static bool queryClose(int jobNumber);
};
