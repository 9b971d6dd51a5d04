#pragma once

#include <QString>
#include <QStringList>

class OutputDocument;

// Writes an output document as an Office Open XML workbook through libxlsxwriter. The first
// sheet, "Output", lists the items in order (titles, texts, notes, errors, chart titles; a
// table as its title with a link to its sheet); each table follows on a sheet of its own, its
// numbers stored as numbers with the decimals the table shows, labels and headers as text.
// Charts are never drawn into the workbook.
class SpreadsheetWriter
{
public:
    // The sheet names used, in order; valid and unique as a workbook needs them.
    static QStringList sheetNames(const OutputDocument &doc);
    // Writes path whole or not at all: the old file stays when anything fails, and error says
    // why, naming the path.
    static bool write(const OutputDocument &doc, const QString &path, QString *error);
};
