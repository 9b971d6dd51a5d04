#pragma once

#include "MacroTable.h"
#include "StartOptions.h"

// The macro values given on the command line ("--set @name=value"). A value stands in for
// the default of the rows whose symbol it names, for one run; the job keeps its own table.
// Symbols match as the job file writes them, case included.
class MacroOverrides
{
public:
    using Values = QList<StartOptions::MacroValue>;

    // The rows with the given values in place of their defaults; a later value for the
    // same symbol wins, and rows that no value names keep their defaults.
    static MacroTable applied(const MacroTable &rows, const Values &values);
    // Reports each given symbol that no row defines, once; true when every one is defined.
    static bool reportUndefined(const MacroTable &rows, const Values &values);
};
