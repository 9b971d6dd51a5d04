#pragma once

#include <QString>

class JobDocument;
struct PublishRecord;

// Reads a job file into a document: its values, macro rows and publish settings.
class JobFileReader
{
public:
    // The file's first line names a job file's creator.
    static bool isJobFile(const QString &path);

    enum class Outcome
    {
        Read,
        NotAJobFile, // also anything that is not a regular file
        Unreadable   // error holds the description
    };
    // Reads a job file into the document and its publish record, with no window or working
    // copy, and reports nothing: the caller says what went wrong.
    static Outcome readInto(const QString &path, JobDocument &job, PublishRecord &publish,
                            QString *error);
};
