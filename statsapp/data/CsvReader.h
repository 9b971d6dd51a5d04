#pragma once

#include "Dataset.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reads a delimited text file (RFC 4180 quoting, CR LF or LF line ends, UTF-8 with or without
// a byte order mark, or Windows-1252) into a data set. Without declared variables the first
// line names them and a column is numeric when every non-empty value in it is a number.
// A malformed line is an error naming the file, line and column; nothing is read then.
class CsvReader
{
public:
    struct Column
    {
        QString name;
        DisplayFormat format;
    };
    struct Options
    {
        QByteArray delimiters = ",";
        char qualifier = '"'; // 0 for none
        int firstCase = 0;    // line of the first case; 0: 2 with a header line, else 1
        bool windows1252 = false;
        QList<Column> columns; // declared variables; empty: names from the first line
    };

    // The longest text a string value may have.
    static constexpr qsizetype MaxFieldBytes = 32767;
    // The most variables a file may have, so that a stray line of delimiters cannot make
    // a data set that fills the memory.
    static constexpr qsizetype MaxColumns = 32768;

    static bool readFile(const QString &path, const Options &options, Dataset *out, QString *error);
    // The same on bytes in memory; sourceName names them in errors.
    static bool readBytes(const QByteArray &bytes, const QString &sourceName,
                          const Options &options, Dataset *out, QString *error);

private:
    static bool read(const char *data, qsizetype size, const QString &sourceName,
                     const Options &options, Dataset *out, QString *error, bool mapped);
};
