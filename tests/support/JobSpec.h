#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The values of a job file that whole-program and check tests vary; text() writes the file
// as the job file writer does.
struct JobSpec
{
    QString owner = QStringLiteral("tester");
    QStringList syntax;
    QString comments;
    QString folder;
    int exportWhat = 3;
    int fileType = 0;
    int outputType = 0;
    bool print = false;
    QString chart = QStringLiteral("Portable Network Graphics");
    QStringList macroLines; // "* @x|prompt|default|Yes|."
    QString syntaxMode = QStringLiteral("BATCH");
    QString errorMode = QStringLiteral("STOP");

    QByteArray text() const;
};
