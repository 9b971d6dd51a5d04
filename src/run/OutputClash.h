#pragma once

#include <QString>

class JobDocument;

// A run writes its output as the job's name with the output's extension in the output
// folder. When such a name is the job file or one of its syntax files, the run would
// replace its own input.
class OutputClash
{
public:
    // The job's own file that an output of the run would replace, or empty.
    static QString find(const JobDocument &job);
    // The message that refuses such a run, naming the file.
    static QString message(const QString &file);
};
