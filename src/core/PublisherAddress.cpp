/*
 * Finds the publishing server address in the settings store. The user's address is consulted only
 * when the maker-level plug-in flag reads true.
 */
#include "PublisherAddress.h"

#include "SettingsStore.h"

bool PublisherAddress::toBoolean(const QString &value)
{
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool isNumber = false;
    // Text such as "1" or "0.5" reads true; "0", "false" or non-numeric text reads false.
    const double number = text.toDouble(&isNumber);
    return isNumber && number != 0;
}

PublisherAddress::Lookup PublisherAddress::lookUp()
{
    SettingsStore &store = SettingsStore::instance();
    const QString makerKey = QStringLiteral("Publish to Web");
    const QString urlName = QStringLiteral("PublisherURL");
    Lookup lookup;
    lookup.pluginFlag = toBoolean(store.readMakerValue(makerKey, QStringLiteral("PublishtoWeb")));
    if (lookup.pluginFlag) {
        lookup.address = store.readValue(QStringLiteral("OutputViewer\\Publish to Web"), urlName);
        // An empty user entry falls back to the maker-level value of the same name.
        if (lookup.address.isEmpty())
            lookup.address = store.readMakerValue(makerKey, urlName);
    }
    return lookup;
}
