#pragma once

#include "MacroTable.h"

#include <QString>
#include <QStringList>

class JobDocument;

// Writes a job as a job file: the saved job file (the working copy), the print copy, and
// the run copy that holds a DEFINE block per macro symbol and the syntax files' lines in
// place of their INSERT FILE lines. The macro rows written are passed in; answers holds the
// values of the run copy's DEFINE blocks (answer i for row i; none: no DEFINE blocks).
// Every file is written as UTF-8 with CR LF line ends. A save (keep title false) writes the
// working copy under a temporary name and renames it over the old one when complete; the
// print and run copies are scratch files written fresh in place.
class JobFileWriter
{
public:
    // Checks the target (121 read-only file, 122 read-only or missing folder), writes it
    // (45 when it cannot be written whole) and, unless keepTitle, titles the job with its
    // strRealFileName. Returns true on success.
    static bool write(const QString &target, JobDocument &record, const MacroTable &rows,
                      const QStringList &answers, bool keepTitle, bool inlineSyntax);

    // The path written on a syntax file line: a relative path gets the current directory
    // in front. Paths written on Windows ("C:\..." and "\\server\...") are kept as text.
    static QString syntaxFilePath(const QString &path);
    // The output folder as written: trimmed, one final "/" removed ("/" itself stays).
    static QString outputFolderText(const QString &folder);

    // The text of the date line; empty restores the current date in the short format.
    // Tests use it to compare whole files.
    static void setDateOverride(const QString &date);
};
