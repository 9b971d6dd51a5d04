/*
 * Applies command-line macro values to a copy of a job's rows and reports values that name no row;
 * symbols match the row's trimmed symbol, case included.
 */
#include "MacroOverrides.h"

#include "MessageReporter.h"

#include <QSet>

namespace {
bool defines(const MacroTable &rows, const QString &symbol)
{
    for (const MacroRow &row : rows)
        if (row.symbol.trimmed() == symbol)
            return true;
    return false;
}
} // namespace

MacroTable MacroOverrides::applied(const MacroTable &rows, const Values &values)
{
    MacroTable result = rows;
    // Each value rewrites every matching row in turn, so for two values of @a, "1" then "2", the
    // rows end with "2".
    for (const StartOptions::MacroValue &given : values)
        for (MacroRow &row : result)
            if (row.symbol.trimmed() == given.symbol)
                row.defaultValue = given.value;
    return result;
}

bool MacroOverrides::reportUndefined(const MacroTable &rows, const Values &values)
{
    // Symbols already reported are skipped, so a repeated undefined symbol gives one message.
    QSet<QString> reported;
    for (const StartOptions::MacroValue &given : values) {
        if (defines(rows, given.symbol) || reported.contains(given.symbol))
            continue;
        reported.insert(given.symbol);
        MessageReporter::reportText(
            QStringLiteral("--set %1: the job defines no macro symbol of that name (the case "
                           "must match the job's).")
                .arg(given.symbol));
    }
    return reported.isEmpty();
}
