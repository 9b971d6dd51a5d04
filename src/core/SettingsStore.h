#pragma once

#include <memory>
#include <QString>
#include <QStringList>

class RegistryFile;

// The settings store: a text file in the regedit export format holding the current-user
// hive and the class registry. Key and value names are case-insensitive and case-preserving.
// Every write locks the file, re-reads it, applies the change and replaces it atomically,
// so the program and darerur can use it at the same time.
class SettingsStore
{
public:
    enum class Hive
    {
        CurrentUser,
        ClassesRoot
    };

    explicit SettingsStore(const QString &filePath);
    ~SettingsStore();

    // The store the program uses: $QORV_REGISTRY, else the user's config folder
    // + "/Qorv/registry.reg". Re-resolved when QORV_REGISTRY changes (tests set their own).
    static SettingsStore &instance();
    static QString defaultFilePath();
    // From now on no store changes its file, not even a key a read would make ("--check").
    static void refuseWrites(bool refuse);

    QString filePath() const;

    // Generic access. Paths use "\" between key names and are relative to the hive.
    // A read opens the key with create (a missing key is created, as the registry did);
    // a missing value, a non-string value or a value longer than 254 characters reads "".
    QString read(Hive hive, const QString &keyPath, const QString &valueName);
    bool write(Hive hive, const QString &keyPath, const QString &valueName, const QString &value);
    bool keyExists(Hive hive, const QString &keyPath);
    // Sub-key names in case-insensitive alphabetical order (the registry's enumeration order).
    QStringList subKeys(Hive hive, const QString &keyPath);
    // Value names of a key, in file order.
    QStringList valueNames(Hive hive, const QString &keyPath);

    // Program-level helpers below the base path "Software\Qorv\<RegistryRoot>\".
    QString readValue(const QString &subKey, const QString &valueName);
    bool writeValue(const QString &subKey, const QString &valueName, const QString &value);
    QString readProgramSetting(const QString &valueName); // key "Jobwright"
    bool writeProgramSetting(const QString &valueName, const QString &value);
    QString readMakerValue(const QString &path, const QString &valueName); // below "Software\Qorv\"
    QStringList subKeysOf(const QString &subKey);                          // below the base path
    // Default value ("@") of a class-registry key, read with create.
    QString readClassDefault(const QString &keyPath);
    bool writeClassDefault(const QString &keyPath, const QString &value);

    // Until createDeferredKeys(), the keys reads would make wait and are made together with
    // the next change: start-up writes the file once, not once for each key it reads.
    void deferKeyCreation();
    void createDeferredKeys();

    // The last problem met (damaged file, failed write); empty when none.
    QString lastError() const;

private:
    std::unique_ptr<RegistryFile> d;
};
