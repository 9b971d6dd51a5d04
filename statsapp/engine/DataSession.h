#pragma once

#include "Dataset.h"

#include <QString>

class CommandTokens;
class OutputDocument;

// The working data set of a session and the commands that read, change, save and analyse it.
// A job written for data this application cannot read (GET FILE of another program's file)
// still runs: until a data set has been read, the data commands are only recorded.
class DataSession
{
public:
    enum class Result
    {
        NotMine, // not a data command, or no data set yet: record only
        Done,
        Failed
    };

    // Runs one command (macros already expanded). folder resolves relative file names.
    Result execute(const QString &text, const QString &folder, OutputDocument *out, QString *error);

    const Dataset &data() const { return m_data; }
    bool active() const { return m_active; }

private:
    bool getData(const CommandTokens &c, qsizetype from, const QString &folder, QString *error);
    bool variableLabels(const CommandTokens &c, qsizetype from, QString *error);
    bool valueLabels(const CommandTokens &c, qsizetype from, bool add, QString *error);
    bool missingValues(const CommandTokens &c, qsizetype from, QString *error);
    bool formats(const CommandTokens &c, qsizetype from, QString *error);
    bool declare(const CommandTokens &c, qsizetype from, bool string, QString *error);
    bool weightOrFilter(const CommandTokens &c, qsizetype from, bool weight, QString *error);

    Dataset m_data;
    bool m_active = false;
};
