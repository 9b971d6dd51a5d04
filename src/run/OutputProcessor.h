#pragma once

#include "AutomationClient.h"

#include <QString>
#include <QStringList>

class JobDocument;

// Shows, prints, saves and exports the output of a finished run as the job says.
class OutputProcessor
{
public:
    // The output name: the last component of the window caption, without a four-character
    // extension (".qpj").
    static QString outputName(const QString &caption);
    // The output folder joined with a file name.
    static QString outputPath(const QString &folder, const QString &name);

    // Runs the output steps in order. A failing step is skipped and described in *skipped;
    // the generic failure E_FAIL ends the processing at once and is returned. *taken
    // receives the document of the output type when it could be taken (for publishing).
    static CallResult process(AutoApplication &app, AutoOptions &options, const JobDocument &job,
                              bool visible, AutoDocument *taken, QStringList *skipped);
};
