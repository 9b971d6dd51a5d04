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
