#pragma once

#include <QString>
#include <QStringList>

// The chart image formats the statistics application offers: the sub-keys of
// "Darerur\Export Options" in the settings, in enumeration order.
class ChartFormats
{
public:
    static QStringList names();
    // True when a sub-key's trimmed name equals the name (case-sensitive).
    static bool isKnown(const QString &name);
    // The sub-key at the index held by "ChartFormat" (0 when unreadable); "" when none.
    static QString defaultFormat();
    // A job's format as a run uses it: kept when known, or when no formats are registered yet
    // (the application registers them only when a run starts it); otherwise the default.
    static QString resolved(const QString &name);
};
