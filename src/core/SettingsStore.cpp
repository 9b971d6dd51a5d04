/*
 * Offers registry-style reads and writes of named values under a user or classes hive, all kept in
 * one RegistryFile. Every call clears lastError, refreshes the file, then reads the parsed
 * document or goes through mutate(). read() may also create the key it names, and noteProblem()
 * turns a damaged or unreadable file into an error text while the read still returns what the
 * empty document gives. The helper methods only prefix key paths with the product's base path, the
 * fixed maker path or a hive.
 */
#include "SettingsStore.h"

#include "ProductInfo.h"
#include "RegistryFile.h"
#include "RegistryFileFormat.h"

#include <QMutex>
#include <QStandardPaths>

#include <map>

namespace {

constexpr qsizetype kMaxValueLength = 254; // longer values did not fit the 255-character buffer
const QString kMakerPath = QStringLiteral("Software\\Qorv\\");

RegistryDocument::KeyRef keyRef(SettingsStore::Hive hive, const QString &keyPath)
{
    RegistryDocument::KeyRef ref;
    // The hive name becomes the first part, so an empty key path still gives one part and stands
    // for the hive itself.
    ref.parts.append(hive == SettingsStore::Hive::CurrentUser
                         ? QStringLiteral("HKEY_CURRENT_USER")
                         : QStringLiteral("HKEY_CLASSES_ROOT"));
    ref.parts += RegistryDocument::splitKeyPath(keyPath);
    // Folding the joined parts gives the same string reindex() builds, since empty parts are
    // already gone.
    ref.folded = RegistryDocument::fold(ref.parts.join(QLatin1Char('\\')));
    return ref;
}

} // namespace

SettingsStore::SettingsStore(const QString &filePath) : d(std::make_unique<RegistryFile>(filePath))
{
}

SettingsStore::~SettingsStore() = default;

SettingsStore &SettingsStore::instance()
{
    // Stores are kept per file path. The path is read again on every call, so a changed
    // QORV_REGISTRY switches the current store without destroying the old one.
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<SettingsStore>> stores;
    static SettingsStore *current = nullptr;
    const QString path = defaultFilePath();
    QMutexLocker locker(&mutex);
    if (current && current->d->path == path)
        return *current;
    // Stores for earlier paths stay alive: a caller may still hold a reference.
    std::unique_ptr<SettingsStore> &slot = stores[path];
    if (!slot)
        slot = std::make_unique<SettingsStore>(path);
    current = slot.get();
    return *current;
}

void SettingsStore::deferKeyCreation()
{
    d->keysDeferred = true;
}

void SettingsStore::createDeferredKeys()
{
    d->createDeferredKeys();
}

void SettingsStore::refuseWrites(bool refuse)
{
    // The flag is static, so it affects every store at once, including those made later.
    RegistryFile::writesRefused = refuse;
}

QString SettingsStore::defaultFilePath()
{
    // A non-empty QORV_REGISTRY names the file directly; otherwise it lives in a Qorv folder under
    // the generic config location.
    const QString fromEnvironment = qEnvironmentVariable("QORV_REGISTRY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Qorv/registry.reg");
}

QString SettingsStore::filePath() const
{
    return d->path;
}

QString SettingsStore::read(Hive hive, const QString &keyPath, const QString &valueName)
{
    d->lastError.clear();
    const RegistryDocument::KeyRef key = keyRef(hive, keyPath);
    d->refresh();
    // ensureKey() may re-read the file under the lock, so the document is looked up only after it.
    d->ensureKey(key);
    d->noteProblem();
    RegistryDocument::Section *section = d->doc.section(key.folded);
    const RegistryDocument::Entry *entry = section ? section->find(valueName) : nullptr;
    // Missing values, non-string values and values over 254 characters all read as "", the same as
    // an empty string.
    if (!entry || entry->kind != RegistryDocument::Entry::String ||
        entry->text.size() > kMaxValueLength)
        return {};
    return entry->text;
}

bool SettingsStore::write(Hive hive, const QString &keyPath, const QString &valueName,
                          const QString &value)
{
    d->lastError.clear();
    if (!RegistryFileFormat::storable(keyPath) || !RegistryFileFormat::storable(valueName) ||
        !RegistryFileFormat::storable(value)) {
        d->lastError =
            QStringLiteral("A setting with a line break cannot be stored (\"%1\").").arg(valueName);
        return false;
    }
    const RegistryDocument::KeyRef key = keyRef(hive, keyPath);
    // The file as last read already holds this value and has not changed since: nothing to
    // lock or write (start-up and shutdown write back mostly unchanged values).
    d->refresh();
    // Only an Ok file takes this shortcut; a missing or damaged file always goes to mutate().
    if (d->state == RegistryFile::State::Ok) {
        RegistryDocument::Section *current = d->doc.section(key.folded);
        const RegistryDocument::Entry *entry = current ? current->find(valueName) : nullptr;
        if (entry && entry->kind == RegistryDocument::Entry::String && entry->text == value)
            return true;
    }
    // fromRead is false, so a write may replace a damaged file once its copy is kept.
    return d->mutate(
        [&](RegistryDocument &doc) {
            // sectionFor() creates the key if needed. Returning false below means an equal value
            // found after re-reading causes no write.
            RegistryDocument::Section &section = doc.sectionFor(key.parts, key.folded);
            if (RegistryDocument::Entry *entry = section.find(valueName)) {
                if (entry->kind == RegistryDocument::Entry::String && entry->text == value)
                    return false;
                // A non-string entry of the same name (dword, hex, deletion) becomes a string and
                // loses its raw lines.
                entry->kind = RegistryDocument::Entry::String;
                entry->text = value;
                entry->raw.clear();
            } else {
                // A new value keeps the caller's spelling of its name.
                section.entries.append(
                    RegistryDocument::Entry{RegistryDocument::Entry::String, valueName, value, {}});
            }
            return true;
        },
        false);
}

bool SettingsStore::keyExists(Hive hive, const QString &keyPath)
{
    d->lastError.clear();
    const RegistryDocument::KeyRef key = keyRef(hive, keyPath);
    d->refresh();
    d->noteProblem();
    // Unlike read(), this never creates the key, and the hive alone always exists.
    return key.parts.size() < 2 || d->doc.exists(key.folded);
}

QStringList SettingsStore::subKeys(Hive hive, const QString &keyPath)
{
    d->lastError.clear();
    const RegistryDocument::KeyRef key = keyRef(hive, keyPath);
    d->refresh();
    d->noteProblem();
    // An unknown key gives an empty list; names keep the first spelling met and come sorted by
    // reindex().
    return d->doc.children.value(key.folded);
}

QStringList SettingsStore::valueNames(Hive hive, const QString &keyPath)
{
    d->lastError.clear();
    const RegistryDocument::KeyRef key = keyRef(hive, keyPath);
    d->refresh();
    d->noteProblem();
    QStringList names;
    if (const RegistryDocument::Section *section = d->doc.section(key.folded)) {
        for (const RegistryDocument::Entry &e : section->entries) {
            // The default value appears as "", and comments are skipped.
            if (e.kind != RegistryDocument::Entry::Comment)
                names.append(e.name);
        }
    }
    return names;
}

QString SettingsStore::readValue(const QString &subKey, const QString &valueName)
{
    return read(Hive::CurrentUser, ProductInfo::basePath() + subKey, valueName);
}

bool SettingsStore::writeValue(const QString &subKey, const QString &valueName,
                               const QString &value)
{
    return write(Hive::CurrentUser, ProductInfo::basePath() + subKey, valueName, value);
}

QString SettingsStore::readProgramSetting(const QString &valueName)
{
    // Program settings live under the "Jobwright" key of the base path.
    return readValue(QStringLiteral("Jobwright"), valueName);
}

bool SettingsStore::writeProgramSetting(const QString &valueName, const QString &value)
{
    return writeValue(QStringLiteral("Jobwright"), valueName, value);
}

QString SettingsStore::readMakerValue(const QString &path, const QString &valueName)
{
    // Maker values sit under the fixed maker path, outside the product's own RegistryRoot.
    return read(Hive::CurrentUser, kMakerPath + path, valueName);
}

QStringList SettingsStore::subKeysOf(const QString &subKey)
{
    return subKeys(Hive::CurrentUser, ProductInfo::basePath() + subKey);
}

QString SettingsStore::readClassDefault(const QString &keyPath)
{
    // The empty value name is the key's default value, written "@" in the file.
    return read(Hive::ClassesRoot, keyPath, QString());
}

bool SettingsStore::writeClassDefault(const QString &keyPath, const QString &value)
{
    return write(Hive::ClassesRoot, keyPath, QString(), value);
}

QString SettingsStore::lastError() const
{
    return d->lastError;
}
