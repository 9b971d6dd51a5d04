/*
 * Tests SettingsStore, which keeps registry keys and values in a text file in the registry
 * editor's export format, and ProductInfo and ProgramSettings, which read through it. Most tests
 * write through one store, then check the exact file bytes and read back through a fresh store, so
 * results come from the file and not from memory. The cases cover case-insensitive lookup, subkey
 * order, value length limits, kept non-string values, UTF-16 input, damaged files, refused writes,
 * file modes and two processes writing at once. For the last case, the test starts this same
 * executable again: initMain runs before the tests and, when QORV_SETTINGS_WRITER is set, turns
 * the process into a writer that exits without testing. initTestCase sets QORV_PROGRAM_DIR first,
 * because the base path is formed once per process from the product file there.
 */
#include "Platform.h"
#include "ProductInfo.h"
#include "ProgramSettings.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QtTest>

#include <cstdlib>
#include <sys/stat.h>

using Hive = SettingsStore::Hive;

namespace {

// Every file the store writes starts with these bytes, with CRLF line ends and a blank line.
const QByteArray kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// A whole file as the store writes it: the header, then the given sections.
QByteArray regFile(const QByteArray &sections)
{
    return kHeader + sections;
}
// Each child writes this many values, and the parent expects twice as many, one set per child.
constexpr int kWritesPerChild = 50;

// The child side of the two-writer test: waits for the go file, then writes its values.
void runWriterChild(const QString &id)
{
    const QString go = qEnvironmentVariable("QORV_SETTINGS_GO");
    QFile out;
    // "ready" tells the parent this process is up. The wait then polls the go file every
    // millisecond for at most 30 seconds, so both children start writing at about the same moment.
    out.open(stdout, QIODevice::WriteOnly);
    out.write("ready\n");
    out.flush();
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(go) && !deadline.hasExpired())
        QThread::msleep(1);
    // QORV_REGISTRY is inherited from the parent's environment, so the children and the parent's
    // checking store use the same file.
    SettingsStore store(qEnvironmentVariable("QORV_REGISTRY"));
    int failures = 0;
    // Even i goes to the child's own key and odd i to the shared one. For example, child A writes
    // "A0"="0" under Race\A and "A1"="1" under Race.
    for (int i = 0; i < kWritesPerChild; ++i) {
        // Half of the values go to a key both children share, half to one each creates.
        const QString key = i % 2 ? QStringLiteral("Software\\Qorv\\Race")
                                  : QStringLiteral("Software\\Qorv\\Race\\") + id;
        if (!store.write(Hive::CurrentUser, key, id + QString::number(i), QString::number(i)))
            ++failures;
    }
    // Exits here so that QTest never runs in the child; any failed write gives exit code 1, which
    // the parent checks.
    std::exit(failures == 0 ? 0 : 1);
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    // Returns 0 when stat fails. A file replaced by another one shows a different inode, while one
    // left alone keeps its inode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QString fixture(const QString &name)
{
    // Fixtures live under core/data in the source folder named by QORV_TEST_SOURCE_DIR.
    return qEnvironmentVariable("QORV_TEST_SOURCE_DIR") + QStringLiteral("/core/data/") + name;
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // Empty in the normal test run, so only the children started by concurrentWriters take the
        // writer path.
        const QString writer = qEnvironmentVariable("QORV_SETTINGS_WRITER");
        if (!writer.isEmpty())
            runWriterChild(writer);
    }

private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void caseInsensitiveNames();
    void subKeyEnumeration();
    void keyWithoutValues();
    void valueLength_data();
    void valueLength();
    void nonStringValuesKept();
    void utf16Export();
    void openWithCreate_data();
    void openWithCreate();
    void classDefault();
    void externalChangeSeen();
    void damagedFile_data();
    void damagedFile();
    void refusedWrites();
    void fileModes();
    void concurrentWriters();
    void instanceFollowsEnvironment();
    void productInfo_data();
    void productInfo();
    void basePath();
    void qorvVisible_data();
    void qorvVisible();
    void textEditor();
};

void TestSettingsStore::initTestCase()
{
    // The base path is formed once per process: take it from the fixture's product file.
    const QString inf = fixture(QStringLiteral("qorvprod.inf"));
    QVERIFY(!inf.isEmpty());
    // ProductInfo::infPath is expected to be this folder plus qorvprod.inf, which basePath checks.
    qputenv("QORV_PROGRAM_DIR", QFile::encodeName(QFileInfo(inf).absolutePath()));
}

void TestSettingsStore::roundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");

    // Each row: key below the test key, value name, value, and the value's line in the file.
    QTest::newRow("plain") << "Jobwright"
                           << "Top"
                           << "120" << QByteArray(R"("Top"="120")");
    // In the file, only backslash and double quote are escaped, with a backslash. Blanks, '=',
    // '@', brackets and ';' stay as they are inside the quotes, and an empty name is written as @
    // without quotes.
    QTest::newRow("blanks") << "Server List"
                            << "Text Editor"
                            << "  two  blanks " << QByteArray(R"("Text Editor"="  two  blanks ")");
    QTest::newRow("backslashes") << "Paths"
                                 << "C:\\dir\\"
                                 << "\\\\server\\share\\"
                                 << QByteArray(R"("C:\\dir\\"="\\\\server\\share\\")");
    QTest::newRow("quotes") << "Say \"so\""
                            << "say \"hi\""
                            << "\"quoted\"" << QByteArray(R"("say \"hi\""="\"quoted\"")");
    QTest::newRow("equals") << "a=b"
                            << "a=b"
                            << "=x==" << QByteArray(R"("a=b"="=x==")");
    QTest::newRow("at sign name") << "At"
                                  << "@"
                                  << "@" << QByteArray(R"("@"="@")");
    QTest::newRow("default value") << "Default"
                                   << ""
                                   << "dflt" << QByteArray(R"(@="dflt")");
    QTest::newRow("empty value") << "Empty"
                                 << "Empty"
                                 << "" << QByteArray(R"("Empty"="")");
    QTest::newRow("brackets and semicolon")
        << "[x]"
        << "[x]"
        << ";not a comment" << QByteArray(R"("[x]"=";not a comment")");
    QTest::newRow("unicode") << "Größe"
                             << "Größe"
                             << "東京 – ü" << QStringLiteral(R"("Größe"="東京 – ü")").toUtf8();
}

void TestSettingsStore::roundTrip()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QByteArray, line);

    TestEnvironment env;
    // Each row uses its own key under RoundTrip, so the section in the file holds only this value
    // and the value line follows the header directly.
    const QString path = QStringLiteral("Software\\Qorv\\RoundTrip\\") + key;
    SettingsStore store(env.registryPath());
    QVERIFY(store.write(Hive::CurrentUser, path, name, value));
    QCOMPARE(store.read(Hive::CurrentUser, path, name), value);

    const QByteArray bytes = TestEnvironment::readFile(env.registryPath());
    QVERIFY(bytes.startsWith(kHeader));
    QVERIFY2(bytes.contains(
                 QByteArray("[HKEY_CURRENT_USER\\" + path.toUtf8() + "]\r\n" + line + "\r\n")),
             bytes.constData());

    SettingsStore fresh(env.registryPath());
    QCOMPARE(fresh.read(Hive::CurrentUser, path, name), value);
    // valueNames returns the name as written; the "default value" row gives "" here.
    QCOMPARE(fresh.valueNames(Hive::CurrentUser, path), QStringList{name});
    QVERIFY(fresh.lastError().isEmpty());
}

void TestSettingsStore::caseInsensitiveNames()
{
    TestEnvironment env;
    SettingsStore store(env.registryPath());
    QVERIFY(store.write(Hive::CurrentUser, "Software\\Qorv\\Case\\MixedKey", "Value Name", "one"));
    QCOMPARE(store.read(Hive::CurrentUser, "SOFTWARE\\qorv\\case\\mixedkey", "VALUE NAME"), "one");
    // Writing in other case replaces the value but keeps the first spelling of the key and the
    // name in the file.
    QVERIFY(store.write(Hive::CurrentUser, "software\\QORV\\CASE\\MIXEDKEY", "value name", "two"));
    // The new key's existing ancestors keep their stored spelling, so the file shows
    // "Software\Qorv\Case\Other" and not the case used in this call.
    QVERIFY(store.write(Hive::CurrentUser, "SOFTWARE\\QORV\\CASE\\Other", "x", "1"));

    const QByteArray expected = regFile("[HKEY_CURRENT_USER\\Software\\Qorv\\Case\\MixedKey]\r\n"
                                        "\"Value Name\"=\"two\"\r\n\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\Qorv\\Case\\Other]\r\n"
                                        "\"x\"=\"1\"\r\n\r\n");
    QCOMPARE(TestEnvironment::readFile(env.registryPath()), expected);
    SettingsStore fresh(env.registryPath());
    QCOMPARE(fresh.read(Hive::CurrentUser, "software\\qorv\\case\\MIXEDKEY", "VALUE name"), "two");
    // subKeys reports the stored spelling, whatever case was asked for.
    QCOMPARE(fresh.subKeys(Hive::CurrentUser, "software\\qorv\\CASE"),
             QStringList({"MixedKey", "Other"}));
}

void TestSettingsStore::subKeyEnumeration()
{
    TestEnvironment env;
    QVERIFY(QFile::copy(fixture("enumeration.reg"), env.registryPath()));
    SettingsStore store(env.registryPath());
    const QString options = "Software\\Qorv\\Qorv9\\Darerur\\Export Options";

    // Upper-case order as the registry sorts ("AB" before "a_b"); implied keys count; a key
    // listed twice in other case is one key.
    QCOMPARE(store.subKeys(Hive::CurrentUser, options),
             QStringList({"AB", "a_b", "JPEG File", "portable Network Graphics",
                          "Scalable Vector Graphics", "Windows Bitmap"}));
    // Only direct children are listed, not deeper descendants.
    QCOMPARE(store.subKeys(Hive::CurrentUser, "Software\\Qorv\\Qorv9\\Darerur"),
             QStringList{"Export Options"});
    QCOMPARE(store.subKeys(Hive::CurrentUser, "Software\\Qorv\\Qorv9\\Nothing"), QStringList());
    QVERIFY(store.keyExists(Hive::CurrentUser, options + "\\scalable vector graphics"));
    QVERIFY(!store.keyExists(Hive::CurrentUser, options + "\\Missing"));
    QCOMPARE(store.read(Hive::CurrentUser, options + "\\JPEG FILE", "Extension"), "jpg");
    QCOMPARE(store.read(Hive::CurrentUser, options + "\\JPEG FILE", "Quality"), "90");
    QCOMPARE(store.read(Hive::CurrentUser, options, "ChartFormat"), "1");
}

void TestSettingsStore::keyWithoutValues()
{
    TestEnvironment env;
    // A section header followed only by a blank line is still a key with no values.
    env.writeFile("registry.reg", regFile("[HKEY_CURRENT_USER\\Software\\Qorv\\Empty]\r\n\r\n"));
    SettingsStore store(env.registryPath());
    QVERIFY(store.keyExists(Hive::CurrentUser, "Software\\Qorv\\Empty"));
    QCOMPARE(store.valueNames(Hive::CurrentUser, "Software\\Qorv\\Empty"), QStringList());
    QVERIFY(store.write(Hive::CurrentUser, "Software\\Qorv\\Full", "v", "1"));
    // The empty key survives the rewrite, and new keys come after the existing ones in file order.
    QCOMPARE(TestEnvironment::readFile(env.registryPath()),
             regFile("[HKEY_CURRENT_USER\\Software\\Qorv\\Empty]\r\n\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Qorv\\Full]\r\n\"v\"=\"1\"\r\n\r\n"));
}

void TestSettingsStore::valueLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("readsWhole");

    // Reading gives the whole value up to 254 characters; from 255 on, it gives an empty string.
    QTest::newRow("253") << 253 << true;
    QTest::newRow("254") << 254 << true;
    QTest::newRow("255") << 255 << false;
    QTest::newRow("1000") << 1000 << false;
}

void TestSettingsStore::valueLength()
{
    QFETCH(int, length);
    QFETCH(bool, readsWhole);

    TestEnvironment env;
    const QString value(length, QLatin1Char('v'));
    SettingsStore store(env.registryPath());
    QVERIFY(store.write(Hive::CurrentUser, "Software\\Qorv\\Long", "Value", value));
    // A fresh store reads from the file, so the limit is the one applied when loading and not on
    // the store's own copy.
    QCOMPARE(
        SettingsStore(env.registryPath()).read(Hive::CurrentUser, "Software\\Qorv\\Long", "Value"),
        readsWhole ? value : QString());
    // Only the read is limited; the file keeps what was written.
    QVERIFY(TestEnvironment::readFile(env.registryPath()).contains(value.toUtf8()));
}

void TestSettingsStore::nonStringValuesKept()
{
    TestEnvironment env;
    QVERIFY(QFile::copy(fixture("mixed-types.reg"), env.registryPath()));
    // Makes the copy writable by its owner, so the store can rewrite it whatever mode the fixture
    // file has.
    QFile::setPermissions(env.registryPath(), QFile::ReadOwner | QFile::WriteOwner);
    SettingsStore store(env.registryPath());
    const QString key = "Software\\Qorv\\Qorv9\\Types";

    QCOMPARE(store.read(Hive::CurrentUser, key, "Label"), "C:\\Program Files\\Qorv");
    // Values that are not strings read as empty, but they stay in the key.
    for (const char *name : {"Count", "Path", "Blob", "Gone"})
        QCOMPARE(store.read(Hive::CurrentUser, key, name), QString());
    QCOMPARE(store.read(Hive::CurrentUser, key, ""), "default text");
    // All names are listed in file order, including the non-string ones and "" for the default
    // value.
    QCOMPARE(store.valueNames(Hive::CurrentUser, key),
             QStringList({"Label", "Count", "Path", "Blob", "Gone", ""}));
    QVERIFY(store.lastError().isEmpty());

    QVERIFY(store.write(Hive::CurrentUser, key, "Added", "new \"one\""));
    // The rewrite keeps non-string values and other lines exactly, adding only the new value as in
    // the expected fixture.
    QCOMPARE(TestEnvironment::readFile(env.registryPath()),
             TestEnvironment::readFile(fixture("mixed-types.expected.reg")));

    // A string written over a value of another type takes its place.
    QVERIFY(store.write(Hive::CurrentUser, key, "count", "42"));
    // "count" replaces "Count" in place: it keeps the stored spelling and position, and the
    // comment line that follows stays.
    QVERIFY(
        TestEnvironment::readFile(env.registryPath())
            .contains("\"Label\"=\"C:\\\\Program Files\\\\Qorv\"\r\n\"Count\"=\"42\"\r\n; the"));
}

void TestSettingsStore::utf16Export()
{
    TestEnvironment env;
    QVERIFY(QFile::copy(fixture("utf16-export.reg"), env.registryPath()));
    QFile::setPermissions(env.registryPath(), QFile::ReadOwner | QFile::WriteOwner);
    const QString base = "Software\\Qorv\\Qorv9\\";
    // QCOMPARE inside the lambda returns only from the lambda, so the caller checks
    // currentTestFailed to stop the test.
    const auto check = [&](SettingsStore &store) {
        QCOMPARE(store.read(Hive::CurrentUser, base + "Jobwright", "Text Editor"), "/usr/bin/kate");
        QCOMPARE(store.read(Hive::CurrentUser, base + "ServerLogin\\Server1", "ServerName"),
                 "Größe – 東京");
        QCOMPARE(store.subKeys(Hive::CurrentUser, base + "ServerLogin"), QStringList{"Server1"});
        // readClassDefault reads the default value of the key under HKEY_CLASSES_ROOT.
        QCOMPARE(store.readClassDefault("Qorv.CS_Application\\CLSID"),
                 "{6F1C0A52-33D1-4B0E-9B64-0E1C7D5AA001}");
        QVERIFY(store.lastError().isEmpty());
    };
    SettingsStore store(env.registryPath());
    check(store);
    if (QTest::currentTestFailed())
        return;

    // Rewritten as UTF-8 without a byte order mark, with everything it held.
    QVERIFY(store.write(Hive::CurrentUser, base + "Jobwright", "Top", "10"));
    const QByteArray bytes = TestEnvironment::readFile(env.registryPath());
    QVERIFY(bytes.startsWith(kHeader));
    QVERIFY(bytes.contains(QStringLiteral("\"ServerName\"=\"Größe – 東京\"\r\n").toUtf8()));
    SettingsStore fresh(env.registryPath());
    check(fresh);
    QCOMPARE(fresh.read(Hive::CurrentUser, base + "Jobwright", "Top"), "10");
}

void TestSettingsStore::openWithCreate_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("deferred"); // the keys are made together, as at start-up

    // Rows with exists false write no file. "No file" and "empty file" share the empty initial
    // bytes and differ only there. Every initial content here counts as holding no keys.
    QTest::newRow("no file") << QByteArray() << false << false;
    QTest::newRow("empty file") << QByteArray() << true << false;
    QTest::newRow("blank lines") << QByteArray("\r\n  \n\r\n") << true << false;
    QTest::newRow("header only") << QByteArray("Windows Registry Editor Version 5.00\n") << true
                                 << false;
    QTest::newRow("no file, deferred") << QByteArray() << false << true;
    QTest::newRow("header only, deferred")
        << QByteArray("Windows Registry Editor Version 5.00\n") << true << true;
}

void TestSettingsStore::openWithCreate()
{
    QFETCH(QByteArray, initial);
    QFETCH(bool, exists);
    QFETCH(bool, deferred);

    TestEnvironment env;
    // The store may live in a folder that does not exist yet.
    const QString file = env.path("config/Qorv/registry.reg");
    if (exists)
        env.writeFile(file, initial);
    SettingsStore store(file);
    if (deferred)
        store.deferKeyCreation();
    // Reads through the base path make the Jobwright and ServerLogin keys under it when missing.
    // QorvTest comes from the product file's RegistryRoot, as expected below shows.
    QCOMPARE(store.readProgramSetting("Top"), QString());
    QCOMPARE(store.readValue("ServerLogin", "DefaultServerID"), QString());
    QCOMPARE(store.readProgramSetting("Width"), QString());
    if (deferred) {
        // Nothing is written until the keys are made, then all in one write.
        QCOMPARE(QFileInfo::exists(file), exists);
        QCOMPARE(TestEnvironment::readFile(file), initial);
        store.createDeferredKeys();
    }
    const QByteArray expected =
        regFile("[HKEY_CURRENT_USER\\Software\\Qorv\\QorvTest\\Jobwright]\r\n\r\n"
                "[HKEY_CURRENT_USER\\Software\\Qorv\\QorvTest\\ServerLogin]\r\n\r\n");
    // Each key is written once, even though Jobwright was read twice.
    QCOMPARE(TestEnvironment::readFile(file), expected);
    QVERIFY(store.lastError().isEmpty());

    // Reading again, also through another store, leaves the file alone.
    const ino_t inode = inodeOf(file);
    QCOMPARE(store.readProgramSetting("Left"), QString());
    QCOMPARE(SettingsStore(file).readValue("serverlogin", "ServersList"), QString());
    // An unchanged inode shows the file was not replaced by reads from this store or a new one,
    // including readValue with other case.
    QCOMPARE(inodeOf(file), inode);
}

void TestSettingsStore::classDefault()
{
    TestEnvironment env;
    SettingsStore store(env.registryPath());
    const QString id = "{6F1C0A52-33D1-4B0E-9B64-0E1C7D5AA001}";
    QVERIFY(store.writeClassDefault("Qorv.CS_Application\\CLSID", id));
    // The class key is found in any case.
    QCOMPARE(store.readClassDefault("QORV.CS_APPLICATION\\clsid"), id);
    // The class default sits in the classes hive, so reading the same path in the user hive gives
    // nothing.
    QCOMPARE(store.read(Hive::CurrentUser, "Qorv.CS_Application\\CLSID", ""), QString());
    QCOMPARE(store.readClassDefault("Missing.App\\CLSID"), QString());
    // The file shows that reads create keys that are missing: an empty user-hive key and an empty
    // class key for the missing app.
    QCOMPARE(TestEnvironment::readFile(env.registryPath()),
             regFile("[HKEY_CLASSES_ROOT\\Qorv.CS_Application\\CLSID]\r\n@=\"" + id.toLatin1() +
                     "\"\r\n\r\n[HKEY_CURRENT_USER\\Qorv.CS_Application\\CLSID]\r\n\r\n"
                     "[HKEY_CLASSES_ROOT\\Missing.App\\CLSID]\r\n\r\n"));
}

void TestSettingsStore::externalChangeSeen()
{
    TestEnvironment env;
    const QByteArray before = regFile("[HKEY_CURRENT_USER\\K]\r\n\"V\"=\"aaa\"\r\n");
    QByteArray after = before;
    after.replace("aaa", "bbb");
    env.writeFile("registry.reg", before);
    SettingsStore store(env.registryPath());
    QCOMPARE(store.read(Hive::CurrentUser, "K", "V"), "aaa");
    // Rewritten in place with the same size: the change time still tells.
    env.writeFile("registry.reg", after);
    // The store rereads the file when it changes on disk, and does so without being told.
    QCOMPARE(store.read(Hive::CurrentUser, "K", "V"), "bbb");
    // Replaced by another writer.
    QVERIFY(SettingsStore(env.registryPath()).write(Hive::CurrentUser, "K", "V", "ccc"));
    // Seen also when another store rewrites the file.
    QCOMPARE(store.read(Hive::CurrentUser, "K", "V"), "ccc");
}

void TestSettingsStore::damagedFile_data()
{
    QTest::addColumn<QByteArray>("content");

    const QByteArray header = "Windows Registry Editor Version 5.00\r\n\r\n";
    const QByteArray key = "[HKEY_CURRENT_USER\\Software\\Qorv\\Damaged]\r\n";
    const QByteArray value = "\"Name\"=\"old\"\r\n";
    QTest::newRow("other header") << "REGEDIT4\r\n\r\n" + key + value;
    QTest::newRow("no header") << key + value;
    QTest::newRow("invalid UTF-8") << header + key + value + "\"Bad\"=\"\xff\xfe\"\r\n";
    // Converts to UTF-16 in host byte order, two bytes per code unit, with no byte order mark of
    // its own.
    const auto utf16 = [](const QByteArray &utf8) {
        const QString text = QString::fromUtf8(utf8);
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    QTest::newRow("UTF-16 without mark") << utf16(header + key + value);
    // The BOM is added by hand, and a lone surrogate code unit is spliced into the value.
    QTest::newRow("UTF-16 with a lone surrogate")
        << QByteArray("\xff\xfe") + utf16(header + key + "\"Name\"=\"") +
               QByteArray("\x00\xd8", 2) + utf16("\"\r\n");
    // One extra byte makes the UTF-16 data an odd number of bytes long.
    QTest::newRow("UTF-16 of odd length")
        << QByteArray("\xff\xfe") + utf16(header + key + value) + "x";
    QTest::newRow("text outside a key") << header + value + key + value;
    QTest::newRow("unterminated string") << header + key + "\"Name\"=\"old\r\n";
    QTest::newRow("unterminated name") << header + key + "\"Name=\"old\"\r\n";
    QTest::newRow("text after string") << header + key + "\"Name\"=\"old\" x\r\n";
    QTest::newRow("unknown type") << header + key + value + "\"N\"=old\r\n";
    QTest::newRow("no equals") << header + key + value + "\"N\"\r\n";
    QTest::newRow("key deletion") << header + "[-HKEY_CURRENT_USER\\Software]\r\n" + key + value;
    QTest::newRow("open bracket") << header + "[HKEY_CURRENT_USER\\Software\r\n" + key + value;
    QTest::newRow("ends inside hex") << header + key + value + "\"Bin\"=hex:01,02,\\\r\n";
}

void TestSettingsStore::damagedFile()
{
    QFETCH(QByteArray, content);

    TestEnvironment env;
    env.writeFile("registry.reg", content);
    SettingsStore store(env.registryPath());
    // Damage anywhere makes the whole file unreadable, so even the valid value before it is not
    // returned.
    QCOMPARE(store.read(Hive::CurrentUser, "Software\\Qorv\\Damaged", "Name"), QString());
    QVERIFY(!store.lastError().isEmpty());
    QCOMPARE(store.read(Hive::CurrentUser, "Software\\Qorv\\Other", "Name"), QString());
    QVERIFY(!store.keyExists(Hive::CurrentUser, "Software\\Qorv\\Damaged"));
    // A failed read leaves the file as it was and makes no damaged copy.
    QCOMPARE(TestEnvironment::readFile(env.registryPath()), content);
    QCOMPARE(QDir(env.root()).entryList({"registry.reg.damaged-*"}), QStringList());

    // The first write starts afresh and keeps the damaged file beside it.
    QVERIFY2(store.write(Hive::CurrentUser, "Software\\Qorv\\Damaged", "Name", "new"),
             qPrintable(store.lastError()));
    QVERIFY(store.lastError().isEmpty());
    const QStringList copies = QDir(env.root()).entryList({"registry.reg.damaged-*"});
    QCOMPARE(copies.size(), 1);
    QCOMPARE(TestEnvironment::readFile(env.path(copies.first())), content);
    QCOMPARE(TestEnvironment::readFile(env.registryPath()),
             regFile("[HKEY_CURRENT_USER\\Software\\Qorv\\Damaged]\r\n\"Name\"=\"new\"\r\n\r\n"));
    QCOMPARE(SettingsStore(env.registryPath())
                 .read(Hive::CurrentUser, "Software\\Qorv\\Damaged", "Name"),
             "new");
}

void TestSettingsStore::refusedWrites()
{
    TestEnvironment env;
    SettingsStore store(env.registryPath());
    QVERIFY(store.write(Hive::CurrentUser, "K", "V", "one"));
    const QByteArray before = TestEnvironment::readFile(env.registryPath());
    // A line break would end the value's line; the write fails and says why.
    QVERIFY(!store.write(Hive::CurrentUser, "K", "V", "two\r\nlines"));
    QVERIFY(!store.lastError().isEmpty());
    QCOMPARE(TestEnvironment::readFile(env.registryPath()), before);
    QCOMPARE(store.read(Hive::CurrentUser, "K", "V"), "one");

    // A store that cannot be read is not replaced: its content could not be kept.
    SettingsStore folder(env.workFolder());
    QCOMPARE(folder.read(Hive::CurrentUser, "K", "V"), QString());
    QVERIFY(!folder.lastError().isEmpty());
    QVERIFY(!folder.write(Hive::CurrentUser, "K", "V", "x"));
    QVERIFY(!folder.lastError().isEmpty());
    QVERIFY(QFileInfo(env.workFolder()).isDir());

    // Nor is a FIFO, and reading one does not wait for a writer.
    const QString fifo = env.path("fifo.reg");
    // Reading the FIFO returns at once with an error instead of blocking for a writer.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    SettingsStore pipe(fifo);
    QCOMPARE(pipe.read(Hive::CurrentUser, "K", "V"), QString());
    QVERIFY(!pipe.lastError().isEmpty());
    QVERIFY(!pipe.write(Hive::CurrentUser, "K", "V", "x"));
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    // The path is still a FIFO afterwards, so the failed write did not replace it with a regular
    // file.
    QVERIFY(S_ISFIFO(info.st_mode));
}

// The file can hold server passwords: a new one is private to the user, and so is a folder
// made for it. An existing file keeps the mode its owner gave it.
void TestSettingsStore::fileModes()
{
    TestEnvironment env;
    const QString path = env.path("config/Qorv/registry.reg");
    SettingsStore fresh(path);
    QVERIFY(fresh.write(Hive::CurrentUser, "K", "Password", "secret"));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // A new file is readable and writable only by its owner, and the folder made for it is
    // owner-only.
    QCOMPARE(info.st_mode & 07777, 0600u);
    QCOMPARE(::stat(QFile::encodeName(env.path("config/Qorv")).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, 0700u);

    // After the owner changes the mode, the next rewrite keeps 0640 rather than resetting it to
    // 0600.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(fresh.write(Hive::CurrentUser, "K", "Password", "other"));
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, 0640u);
}

void TestSettingsStore::concurrentWriters()
{
    TestEnvironment env;
    const QString go = env.path("go");
    const QStringList ids = {"A", "B"};
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString &id : ids) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QORV_SETTINGS_WRITER", id);
        environment.insert("QORV_SETTINGS_GO", go);
        child->setProcessEnvironment(environment);
        // Child stderr is forwarded, so its messages show in the test output, while stdout carries
        // the "ready" line.
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same binary; initMain sees QORV_SETTINGS_WRITER and runs the writer instead
        // of the tests.
        child->start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child->waitForStarted());
        children.push_back(std::move(child));
    }
    // Both children are up before either writes, so their writes overlap.
    for (auto &child : children) {
        while (!child->canReadLine())
            QVERIFY(child->waitForReadyRead(30000));
        QCOMPARE(child->readLine(), QByteArray("ready\n"));
    }
    // Creating the go file releases both children at once.
    env.writeFile("go", {});
    for (auto &child : children) {
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
    }

    SettingsStore store(env.registryPath());
    int found = 0;
    for (const QString &id : ids) {
        for (int i = 0; i < kWritesPerChild; ++i) {
            const QString key = i % 2 ? QStringLiteral("Software\\Qorv\\Race")
                                      : QStringLiteral("Software\\Qorv\\Race\\") + id;
            if (store.read(Hive::CurrentUser, key, id + QString::number(i)) == QString::number(i))
                ++found;
        }
    }
    // Every value from both children must survive. A lost update from one writer overwriting the
    // other's file would make this count short.
    QCOMPARE(found, int(ids.size()) * kWritesPerChild);
    QVERIFY(store.lastError().isEmpty());
    // The shared key holds only the two per-child keys, sorted as "A", "B".
    QCOMPARE(store.subKeys(Hive::CurrentUser, "Software\\Qorv\\Race"), ids);
}

void TestSettingsStore::instanceFollowsEnvironment()
{
    {
        TestEnvironment env;
        // instance() follows the current TestEnvironment's registry path, and lookups are
        // case-insensitive.
        QCOMPARE(SettingsStore::instance().filePath(), env.registryPath());
        QVERIFY(SettingsStore::instance().writeProgramSetting("HideAlert", "1"));
        QCOMPARE(SettingsStore::instance().readProgramSetting("hidealert"), "1");
    }
    TestEnvironment other;
    // A value written under the earlier environment is not visible in the next one.
    QCOMPARE(SettingsStore::instance().filePath(), other.registryPath());
    QCOMPARE(SettingsStore::instance().readProgramSetting("HideAlert"), QString());

    const QByteArray saved = qgetenv("QORV_REGISTRY");
    // Unset only while defaultFilePath is called, then restored, so later tests keep their path.
    qunsetenv("QORV_REGISTRY");
    const QString fallback = SettingsStore::defaultFilePath();
    qputenv("QORV_REGISTRY", saved);
    QCOMPARE(fallback, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/Qorv/registry.reg");
}

void TestSettingsStore::productInfo_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString inf = fixture("qorvprod.inf");
    // The fixture has the key in another section first, blanks and other case around it.
    QTest::newRow("registry root") << inf << "RegistryRoot"
                                   << "QorvTest";
    QTest::newRow("key case") << inf << "VERSION"
                              << "2.5.1";
    QTest::newRow("backslashes kept") << inf << "Path"
                                      << "C:\\Qorv\\Bin";
    // Values up to 254 characters are read; one of 255 gives an empty string, as does a missing
    // key or file.
    QTest::newRow("254 characters") << inf << "Just" << QString(254, QLatin1Char('y'));
    QTest::newRow("255 characters") << inf << "Long" << QString();
    QTest::newRow("missing key") << inf << "Missing" << QString();
    QTest::newRow("missing file") << inf + ".none"
                                  << "RegistryRoot" << QString();
}

void TestSettingsStore::productInfo()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(ProductInfo::read(file, key), expected);
}

void TestSettingsStore::basePath()
{
    QCOMPARE(ProductInfo::infPath(),
             QFileInfo(fixture("qorvprod.inf")).absolutePath() + "/qorvprod.inf");
    // The base path is "Software\Qorv\" plus the RegistryRoot value, ending in a backslash.
    QCOMPARE(ProductInfo::basePath(), "Software\\Qorv\\QorvTest\\");
    QCOMPARE(ProductInfo::version(), "2.5.1");
}

void TestSettingsStore::qorvVisible_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");

    // Missing, zero and non-numeric settings all give 1; surrounding blanks are ignored, so " 3 "
    // gives 3.
    QTest::newRow("missing") << QString() << 1;
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("two") << "2" << 2;
    QTest::newRow("three with blanks") << " 3 " << 3;
    QTest::newRow("not a number") << "abc" << 1;
}

void TestSettingsStore::qorvVisible()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);

    TestEnvironment env;
    // A null stored string means nothing is written; "" would write an empty value instead.
    if (!stored.isNull())
        QVERIFY(SettingsStore::instance().writeProgramSetting("Qorv Visible", stored));
    QCOMPARE(ProgramSettings::qorvVisible(), expected);
}

void TestSettingsStore::textEditor()
{
    TestEnvironment env;
    // With no setting stored, the platform's default editor is used.
    QCOMPARE(ProgramSettings::textEditor(), Platform::defaultSyntaxEditor());
    QVERIFY(SettingsStore::instance().writeProgramSetting("Text Editor", "/opt/edit/bin/ed it"));
    // A stored path is returned unchanged, with its space and without splitting or quoting.
    QCOMPARE(ProgramSettings::textEditor(), "/opt/edit/bin/ed it");
}

QTEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
