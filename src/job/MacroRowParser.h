#pragma once

#include "MacroTable.h"

#include <QByteArrayView>
#include <QString>

// The one-line form of a macro row in a job file: "* " symbol "|" prompt "|" default "|"
// flag "|.". Fields are stored without escaping, so a field must not hold "|" or a line
// break: the user prompts dialog rejects such text at entry (isStorableField), which keeps
// every file in the plain format. A line with more than four fields keeps the first four.
class MacroRowParser
{
public:
    // True for the line that ends the block, "*End Macro Symbols.", which adds no row.
    static bool isEndLine(const QString &line);
    // Splits a row line into its fields; fields the line does not supply stay empty.
    static MacroRow parse(const QString &line);
    // The same on a line as it stands in the file (UTF-8, else Windows-1252): the fields are
    // decoded one by one, which spares the whole line's text when reading a big table.
    static MacroRow parse(QByteArrayView line);
    // The row line as the writer stores it, each field trimmed of blanks.
    static QString format(const MacroRow &row);
    // False when the text holds "|", a carriage return or a line feed.
    static bool isStorableField(const QString &text);
    // Removes leading and trailing blanks (spaces) only, as the file format does.
    static QString trimBlanks(const QString &text);
    static QStringView trimBlanks(QStringView text);
};
