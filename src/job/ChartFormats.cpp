/*
 * Lists the chart formats as the sub-keys of one settings key and picks the default by the index
 * stored under "ChartFormat", so that a job's format can be checked and replaced.
 */
#include "ChartFormats.h"

#include "SettingsStore.h"

namespace {
const QString exportOptionsKey()
{
    return QStringLiteral("Darerur\\Export Options");
}
} // namespace

QStringList ChartFormats::names()
{
    return SettingsStore::instance().subKeysOf(exportOptionsKey());
}

bool ChartFormats::isKnown(const QString &name)
{
    const QStringList formats = names();
    for (const QString &format : formats)
        if (format.trimmed() == name)
            return true;
    return false;
}

QString ChartFormats::defaultFormat()
{
    const QString value =
        SettingsStore::instance().readValue(exportOptionsKey(), QStringLiteral("ChartFormat"));
    bool ok = false;
    // An empty or unreadable value counts as index 0, the first sub-key; " 2 " gives index 2.
    int index = value.trimmed().toInt(&ok);
    if (!ok)
        index = 0;
    const QStringList formats = names();
    // An index past the list, such as 5 with three formats, gives "".
    if (index < 0 || index >= formats.size())
        return {};
    return formats.at(index).trimmed();
}

QString ChartFormats::resolved(const QString &name)
{
    // With no formats registered, any name is kept, even an empty one.
    if (names().isEmpty() || isKnown(name))
        return name;
    return defaultFormat();
}
