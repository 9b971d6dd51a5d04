/*
 * Checks Registration::check, which succeeds as it is when the application's ProgID already names
 * the expected class id. Otherwise it registers again by running darerur from the given program
 * folder. Afterwards the tests read the class and export-option entries back from the settings
 * store that TestEnvironment prepares.
 */
#include "ClassRegistry.h"
#include "Registration.h"
#include "ScriptedServer.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QtTest>

class TestRegistration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameClassIdAsTheTestServer();
    void registeredNeedsNoProgram();
    void reRegistersWithDarerur();
    void reRegistrationFailures_data();
    void reRegistrationFailures();
};

namespace {

QString programDir()
{
    return qEnvironmentVariable("QORV_PROGRAM_DIR");
}

QString registeredClassId()
{
    return SettingsStore::instance().readClassDefault(QStringLiteral("Qorv.CS_Application\\CLSID"));
}

} // namespace

void TestRegistration::sameClassIdAsTheTestServer()
{
    // Both ids must agree, so that registering the scripted server satisfies the same lookup the
    // client and the registration check use.
    QCOMPARE(QLatin1String(ScriptedServer::DefaultClassId), QLatin1String(ClassRegistry::ClassId));
    QCOMPARE(QLatin1String(ScriptedServer::DefaultProgId), QLatin1String(ClassRegistry::ProgId));
}

void TestRegistration::registeredNeedsNoProgram()
{
    TestEnvironment env;
    // Registered with the same identifier (case aside): nothing is started, so an empty
    // program folder does not matter.
    QVERIFY(SettingsStore::instance().writeClassDefault(
        QStringLiteral("Qorv.CS_Application\\CLSID"),
        QString::fromLatin1(ClassRegistry::ClassId).toLower()));
    QString error;
    QVERIFY2(Registration::check(env.path(QStringLiteral("empty")), &error), qPrintable(error));
}

void TestRegistration::reRegistersWithDarerur()
{
    TestEnvironment env;
    QVERIFY(SettingsStore::instance().writeClassDefault(
        QStringLiteral("Qorv.CS_Application\\CLSID"), QStringLiteral("{00000000-old}")));
    QString error;
    // The environment's program folder holds a darerur that runs, so the old class id gets
    // replaced.
    QVERIFY2(Registration::check(programDir(), &error), qPrintable(error));
    QCOMPARE(registeredClassId(), QLatin1String(ClassRegistry::ClassId));
    SettingsStore &store = SettingsStore::instance();
    QCOMPARE(store.readClassDefault(QStringLiteral("CLSID\\") +
                                    QLatin1String(ClassRegistry::ClassId) +
                                    QStringLiteral("\\LocalServer32")),
             QLatin1Char('"') + programDir() + QStringLiteral("/darerur\""));
    QCOMPARE(store.subKeysOf(QStringLiteral("Darerur\\Export Options")),
             (QStringList{"JPEG File", "Portable Network Graphics", "Scalable Vector Graphics",
                          "Windows Bitmap"}));
    QCOMPARE(
        store.readValue(QStringLiteral("Darerur\\Export Options"), QStringLiteral("ChartFormat")),
        QStringLiteral("1"));
    QCOMPARE(store.readValue(QStringLiteral("Darerur\\Export Options\\Windows Bitmap"),
                             QStringLiteral("Extension")),
             QStringLiteral("bmp"));
}

void TestRegistration::reRegistrationFailures_data()
{
    QTest::addColumn<QByteArray>("script"); // the "darerur" put into the program folder
    // An empty script means no file is written, so there is no darerur to run.
    QTest::newRow("no program") << QByteArray();
    QTest::newRow("fails") << QByteArray("#!/bin/sh\nexit 4\n");
    QTest::newRow("crashes") << QByteArray("#!/bin/sh\nkill -KILL $$\n");
}

void TestRegistration::reRegistrationFailures()
{
    QFETCH(QByteArray, script);
    TestEnvironment env;
    const QString folder = env.path(QStringLiteral("bin"));
    if (!script.isEmpty()) {
        const QString path = env.writeFile(QStringLiteral("bin/darerur"), script);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString error;
    QVERIFY(!Registration::check(folder, &error));
    QVERIFY(error.contains(QStringLiteral("darerur")));
    // After any failure the ProgID names no class id.
    QVERIFY(registeredClassId().isEmpty());
}

QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
