#pragma once

#include "MacroTable.h"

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
