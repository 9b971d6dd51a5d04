/*
 * Builds default publish settings: objects code 6, with the table mode and the layers flag read
 * from the settings.
 */
#include "PublishRecord.h"

#include "SettingsStore.h"

PublishRecord PublishRecord::defaults()
{
    const QString key = QStringLiteral("OutputViewer\\Publish to Web\\PivotTableOptions");
    SettingsStore &store = SettingsStore::instance();
    // Only a trimmed value of 1 counts as set, so " 1 " gives 1 and a missing or empty value gives
    // 0.
    const auto isOne = [](const QString &value) { return value.trimmed().toInt() == 1; };

    PublishRecord record;
    record.objectsCode = 6;
    record.tableMode = isOne(store.readValue(key, QStringLiteral("Interactive")))
                           ? QStringLiteral("1")
                           : QStringLiteral("0");
    record.allLayers = isOne(store.readValue(key, QStringLiteral("PublishAllLayers"))) ? 1 : 0;
    return record;
}
