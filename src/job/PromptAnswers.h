#pragma once

#include <QStringList>

// The values answered for the current run, program-wide: answer i (index i - 1) belongs to
// row i of the job's macro table. Filled by the run-time prompts, read by the job file
// writer for the DEFINE blocks, cleared at the end of every run.
class PromptAnswers
{
public:
    static QStringList &list();
    static void clear() { list().clear(); }
};
