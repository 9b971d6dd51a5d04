#pragma once

#include <QString>

class JobRecord;
struct PublishRecord;

// Reads a job file (a working copy) into a new entry of the open-job table and, through the
// window host when one is installed, a new job window.
class JobFileReader
{
public:
    // Returns the new job number, or 0 when the file is not a job file (message 38 after
    // realPath; in run mode the program is asked to quit) or could not be read ("Error! "
    // and a description in a box; the entry is left behind not in use and the working copy
    // is deleted). The title is titlePrefix, a blank and realPath, trimmed. Reading the
    // job numbered 1 moves the log folder to its output folder. Running the job in run
    // mode is the caller's business.
    static int read(const QString &workingCopy, const QString &titlePrefix,
                    const QString &realPath);

    enum class Outcome
    {
        Read,
        NotAJobFile, // also anything that is not a regular file
        Unreadable   // error holds the description
    };
    // Reads a job file straight into a record, with no window, working copy or entry in the
    // open-job table, and reports nothing (a check of the job file).
    static Outcome readInto(const QString &path, JobRecord &job, PublishRecord &publish,
                            QString *error);
};
