#pragma once

#include <QString>

class CommandTokens;
class Dataset;

// The commands that change the cases of the working data set: COMPUTE, IF, RECODE, SELECT IF
// and SORT CASES. They run at once (EXECUTE has nothing left to do) and on every case; the
// filter applies to procedures only. On an error the data set is unchanged.
class Transformations
{
public:
    // from: the first token after the command name.
    static bool compute(const CommandTokens &c, qsizetype from, Dataset &data, QString *error);
    static bool ifCommand(const CommandTokens &c, qsizetype from, Dataset &data, QString *error);
    static bool recode(const CommandTokens &c, qsizetype from, Dataset &data, QString *error);
    static bool selectIf(const CommandTokens &c, qsizetype from, Dataset &data, QString *error);
    static bool sortCases(const CommandTokens &c, qsizetype from, Dataset &data, QString *error);
};
