/*
 * One function-local static table; each copy replaces the whole destination by assignment.
 */
#include "MacroExchange.h"

MacroTable &MacroExchange::table()
{
    static MacroTable exchange;
    return exchange;
}

void MacroExchange::copyTo(const MacroTable &jobTable)
{
    table() = jobTable;
}

void MacroExchange::copyFrom(MacroTable &jobTable)
{
    jobTable = table();
}
