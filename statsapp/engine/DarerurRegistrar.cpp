/*
 * Writes the registration into the settings store. First come three class entries that tie the
 * ProgID, the class ID and the quoted program path together. Next, one key per chart format holds
 * its extension, and last comes the position of the default format among those keys. Every write
 * is attempted even after one fails, and the results are folded into one flag.
 */
#include "DarerurRegistrar.h"

#include "ClassRegistry.h"
#include "SettingsStore.h"

// The order of this list is the order in which the formats are written here and named in the
// exporter's unknown-format message.
QList<std::pair<QString, QString>> DarerurRegistrar::chartFormats()
{
    return {{QStringLiteral("Portable Network Graphics"), QStringLiteral("png")},
            {QStringLiteral("Windows Bitmap"), QStringLiteral("bmp")},
            {QStringLiteral("JPEG File"), QStringLiteral("jpg")},
            {QStringLiteral("Scalable Vector Graphics"), QStringLiteral("svg")}};
}

QString DarerurRegistrar::defaultChartFormat()
{
    return QStringLiteral("Portable Network Graphics");
}

bool DarerurRegistrar::registerApplication(const QString &programPath, QString *error)
{
    SettingsStore &store = SettingsStore::instance();
    const QString classId = QLatin1String(ClassRegistry::ClassId);
    const QString progId = QLatin1String(ClassRegistry::ProgId);
    bool ok = store.writeClassDefault(ClassRegistry::classIdKey(progId), classId);
    // ok sits after && so that each write still runs when an earlier one has failed.
    ok = store.writeClassDefault(ClassRegistry::localServerKey(classId),
                                 QLatin1Char('"') + programPath + QLatin1Char('"')) &&
         ok;
    ok = store.writeClassDefault(ClassRegistry::progIdKey(classId), progId) && ok;

    const QString formatsKey = QStringLiteral("Darerur\\Export Options");
    for (const auto &[description, extension] : chartFormats())
        ok = store.writeValue(formatsKey + QLatin1Char('\\') + description,
                              QStringLiteral("Extension"), extension) &&
             ok;
    // The default is an index in enumeration order, which other formats already there shift.
    const QStringList names = store.subKeysOf(formatsKey);
    // The default's position is looked up among all subkeys now under the formats key, not in
    // chartFormats(). It stays 0 when no subkey matches the default's description.
    int index = 0;
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(defaultChartFormat(), Qt::CaseInsensitive) == 0)
            index = i;
    }
    ok = store.writeValue(formatsKey, QStringLiteral("ChartFormat"), QString::number(index)) && ok;
    // The store's own last error is preferred; otherwise the message names the store's file.
    if (!ok && error) {
        *error = store.lastError().isEmpty()
                     ? QStringLiteral("cannot write the settings store ") + store.filePath()
                     : store.lastError();
    }
    return ok;
}
