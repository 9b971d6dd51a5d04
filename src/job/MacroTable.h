#pragma once

#include <QList>
#include <QString>

// One macro symbol of a job: symbol, prompt, default value and quote flag ("Yes", "No" or "").
struct MacroRow
{
    QString symbol;
    QString prompt;
    QString defaultValue;
    QString quoteFlag;

    bool operator==(const MacroRow &other) const = default;
};

Q_DECLARE_TYPEINFO(MacroRow, Q_RELOCATABLE_TYPE);

// A job's macro table: an ordered list of rows (row i of the documents is index i - 1).
using MacroTable = QList<MacroRow>;

// The program-wide macro exchange table through which windows, dialogs, the run and the
// writer hand tables to each other. Its content is that of the last copy made.
class MacroExchange
{
public:
    static MacroTable &table();
    // Copy a job's table to the exchange (the exchange is emptied first).
    static void copyTo(const MacroTable &jobTable);
    // Copy the exchange into a job's table (the job table is emptied first).
    static void copyFrom(MacroTable &jobTable);
};
