// The publish settings dialog and its login: the enable rules, Configure against a scripted
// publishing server and OK, which contacts the server only after a Configure.
#include "frmPubToWeb.h"
#include "ModalDriver.h"
#include "OpenJobTable.h"
#include "PublishDialogs.h"
#include "PublishExchange.h"
#include "ScriptedHttpServer.h"
#include "ScriptedServer.h"
#include "SettingsStore.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
// A job in the open documents with the given publish record, the scripted statistics
// application and the scripted publishing server configured. The dialog opens on the job's
// record; what it left is applied to the job as its opener does, before the job is looked at.
struct World
{
    // Declared first because app is built from env.path, and members are initialised in
    // declaration order.
    TestEnvironment env;
    ScriptedServer app{env.path(QStringLiteral("app"))};
    ScriptedHttpServer http;
    // Index of the job in env.documents(), set by the constructor.
    int job = 0;

    // Registers the scripted application, turns publishing on for the current user, points
    // PublisherURL at the scripted HTTP server, then adds a job holding the given record, by
    // default an empty PublishRecord.
    explicit World(const PublishRecord &record = PublishRecord())
    {
        app.registerServer();
        SettingsStore &store = SettingsStore::instance();
        store.write(SettingsStore::Hive::CurrentUser,
                    QStringLiteral("Software\\Qorv\\Publish to Web"),
                    QStringLiteral("PublishtoWeb"), QStringLiteral("True"));
        store.writeValue(QStringLiteral("OutputViewer\\Publish to Web"),
                         QStringLiteral("PublisherURL"), http.baseUrl());
        job = env.documents().addEntry();
        document().publish = record;
    }
    // Looked up through the table on each call, so it always reaches the entry at index job.
    JobDocument &document() { return *env.documents().record(job); }
    // Each call builds a new dialog from the job's publish record and replaces any earlier one.
    frmPubToWeb &dialog()
    {
        m_dialog = std::make_unique<frmPubToWeb>(document().publish);
        return *m_dialog;
    }
    PublishRecord &stored()
    {
        applyDialog();
        return document().publish;
    }
    bool changed()
    {
        applyDialog();
        return document().isChanged();
    }
    // Only a dialog that exists and is no longer visible is applied; one still shown is left
    // alone, so stored() and changed() can be called mid-edit. When apply returns true the dialog
    // is released, so it is not applied twice.
    void applyDialog()
    {
        if (m_dialog && !m_dialog->isVisible() && PublishDialogs::apply(document(), *m_dialog))
            m_dialog.reset();
    }
    // Holds the last dialog from dialog() until applyDialog releases it.
    std::unique_ptr<frmPubToWeb> m_dialog;
    // Collects, in the order shown, the texts of the environment's shown items of kind "url".
    QStringList urlsOpened()
    {
        QStringList urls;
        for (const auto &s : env.interaction().shown())
            if (s.kind == QLatin1String("url"))
                urls << s.text;
        return urls;
    }
};

// A missing control stops the run through qFatal instead of yielding null, so a misspelt object
// name fails at once.
template <typename T> T *control(QWidget *dialog, const char *name)
{
    T *found = child<T>(dialog, name);
    if (!found)
        qFatal("no control %s", name);
    return found;
}

void click(QWidget *dialog, const char *name)
{
    QTest::mouseClick(control<QPushButton>(dialog, name), Qt::LeftButton);
}

// Answers the next login with a user name and password, or cancels it.
void answerLogin(const QString &user, const QString &password, bool ok = true)
{
    // The handler waits for the next modal window, so each caller sets it up before the click that
    // opens the login. It fills both fields, checks that OK is enabled only with a user name, then
    // presses OK or Cancel.
    driveNextModal([=](QWidget *login) {
        QCOMPARE(login->objectName(), QStringLiteral("frmPubLogin"));
        control<QLineEdit>(login, "txtUserName")->setText(user);
        control<QLineEdit>(login, "txtPassword")->setText(password);
        QCOMPARE(control<QPushButton>(login, "cmdOk")->isEnabled(), !user.isEmpty());
        click(login, ok ? "cmdOk" : "cmdCancel");
    });
}

// Builds a record from objects code, table mode, layers flag and GUID; the other fields keep their
// defaults.
PublishRecord record(qint16 code, const QString &mode, qint16 layers, const QString &guid)
{
    PublishRecord r;
    r.objectsCode = code;
    r.tableMode = mode;
    r.allLayers = layers;
    r.configGuid = guid;
    return r;
}
} // namespace

// Needed for QTest::addColumn<PublishRecord> and for QFETCH of that type.
Q_DECLARE_METATYPE(PublishRecord)

class TestPublishDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initState_data();
    void initState();
    void changesFollowTheRules();
    void okWithoutConfigureContactsNobody();
    void cancelledLoginChangesNothing();
    void configureThenOk();
    void noGuidCanBeMade();
    void failedConfirmationKeepsTheDialogOpen();
};

// The rows show the enable rules: the tables-as frame and Configure are off only for code 6, the
// layers frame also needs table mode "0", and OK is off in the code 3 row with no GUID but on for
// code 6 without one. Code 5 matches none of the five entries, so the combo shows an empty text.
void TestPublishDialogs::initState_data()
{
    QTest::addColumn<PublishRecord>("publish");
    QTest::addColumn<QString>("entry");
    // tables-as frame, layers frame, Configure, OK, interactive, separate layers
    QTest::addColumn<QList<bool>>("state");

    QTest::newRow("new job: Nothing") << PublishRecord() << StringTable::text(185)
                                      << QList<bool>{false, false, false, true, false, false};
    QTest::newRow("tables, static, no GUID") << record(3, "0", 0, "") << StringTable::text(182)
                                             << QList<bool>{true, true, true, false, false, false};
    QTest::newRow("document, interactive, GUID")
        << record(1, "1", 1, "G") << StringTable::text(180)
        << QList<bool>{true, false, true, true, true, true};
    QTest::newRow("no notes, static, all layers, GUID")
        << record(2, "0", 1, "G") << StringTable::text(181)
        << QList<bool>{true, true, true, true, false, true};
    QTest::newRow("Nothing with interactive tables")
        << record(6, "1", 0, "") << StringTable::text(185)
        << QList<bool>{false, false, false, true, true, false};
    QTest::newRow("code 5 is not offered")
        << record(5, "0", 0, "G") << QString() << QList<bool>{true, true, true, true, false, false};
}

void TestPublishDialogs::initState()
{
    QFETCH(PublishRecord, publish);
    QFETCH(QString, entry);
    QFETCH(QList<bool>, state);

    World w(publish);
    frmPubToWeb &dialog = w.dialog();
    QCOMPARE(dialog.windowTitle(), StringTable::text(171));
    auto *objects = control<QComboBox>(&dialog, "cbPubObj");
    QCOMPARE(objects->count(), 5);
    QCOMPARE(objects->itemData(4).toInt(), 6);
    QCOMPARE(objects->currentText(), entry);
    // A frame and the radio button inside it count as enabled only together.
    const QList<bool> actual = {control<QGroupBox>(&dialog, "frmPubTblAs")->isEnabled() &&
                                    control<QRadioButton>(&dialog, "optStatic")->isEnabled(),
                                control<QGroupBox>(&dialog, "frmTblLayers")->isEnabled() &&
                                    control<QRadioButton>(&dialog, "optAsSepTbls")->isEnabled(),
                                control<QPushButton>(&dialog, "cmdCfg")->isEnabled(),
                                control<QPushButton>(&dialog, "cmdOk")->isEnabled(),
                                control<QRadioButton>(&dialog, "optInteract")->isChecked(),
                                control<QRadioButton>(&dialog, "optAsSepTbls")->isChecked()};
    QCOMPARE(actual, state);
}

void TestPublishDialogs::changesFollowTheRules()
{
    World w;
    frmPubToWeb &dialog = w.dialog();
    auto *objects = control<QComboBox>(&dialog, "cbPubObj");
    auto *layers = control<QGroupBox>(&dialog, "frmTblLayers");
    // findData(3) picks the entry by its data value, not by its position.
    objects->setCurrentIndex(objects->findData(3));
    QVERIFY(control<QPushButton>(&dialog, "cmdCfg")->isEnabled());
    QVERIFY(control<QGroupBox>(&dialog, "frmPubTblAs")->isEnabled());
    // With no GUID yet, OK stays off; configureThenOk shows Configure turning it on.
    QVERIFY(!control<QPushButton>(&dialog, "cmdOk")->isEnabled());
    control<QRadioButton>(&dialog, "optInteract")->click();
    QVERIFY(!layers->isEnabled());
    // Edits go to the editor's working record, not to the job.
    QCOMPARE(dialog.editor().working().tableMode, QStringLiteral("1"));
    control<QRadioButton>(&dialog, "optStatic")->click();
    QVERIFY(layers->isEnabled());
    control<QRadioButton>(&dialog, "optAsSepTbls")->click();
    QCOMPARE(dialog.editor().working().allLayers, qint16(1));
    QCOMPARE(dialog.editor().working().objectsCode, qint16(3));
    // Nothing is stored before OK.
    QCOMPARE(w.stored().objectsCode, qint16(6));
}

void TestPublishDialogs::okWithoutConfigureContactsNobody()
{
    // The record already has a GUID and a user, so OK can be pressed without a Configure.
    PublishRecord before = record(3, "0", 0, "KEPTGUID");
    before.userId = QStringLiteral("ann");
    World w(before);
    frmPubToWeb &dialog = w.dialog();
    dialog.show();
    control<QRadioButton>(&dialog, "optAsSepTbls")->click();
    click(&dialog, "cmdOk");
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // OK stores the layers change and keeps KEPTGUID, while neither the HTTP server nor the
    // application sees a single call.
    QVERIFY(w.changed());
    QCOMPARE(w.stored().allLayers, qint16(1));
    QCOMPARE(w.stored().configGuid, QStringLiteral("KEPTGUID"));
    QVERIFY(w.http.received().isEmpty());
    QVERIFY(w.app.calls().isEmpty());
}

void TestPublishDialogs::cancelledLoginChangesNothing()
{
    World w(record(3, "0", 0, ""));
    frmPubToWeb &dialog = w.dialog();
    dialog.show();
    answerLogin(QStringLiteral("ann"), QStringLiteral("pw"), false);
    click(&dialog, "cmdCfg");
    QVERIFY(dialog.isVisible());
    // After the cancelled login the working record has no user or GUID, OK stays off, no request
    // or message box appears, and Cancel leaves the job unchanged.
    QCOMPARE(dialog.editor().working().userId, QString());
    QCOMPARE(dialog.editor().working().configGuid, QString());
    QVERIFY(!control<QPushButton>(&dialog, "cmdOk")->isEnabled());
    QVERIFY(w.http.received().isEmpty());
    QVERIFY(w.env.interaction().boxTexts().isEmpty());
    click(&dialog, "cmdCancel");
    QVERIFY(!w.changed());
}

void TestPublishDialogs::configureThenOk()
{
    World w(record(3, "0", 0, ""));
    // Replies are used in order: one for each Configure, then the confirmation at OK.
    w.http.reply("https://pub.example/setup?configid=1");
    w.http.reply("https://pub.example/setup?configid=1");
    w.http.reply("the configuration exists");
    frmPubToWeb &dialog = w.dialog();
    dialog.show();

    answerLogin(QStringLiteral("ann"), QStringLiteral("p&w"));
    click(&dialog, "cmdCfg");
    const QString guid = dialog.editor().working().configGuid;
    // The GUID made by Configure is 32 characters long and is sent as configid.
    QCOMPARE(guid.size(), 32);
    // At this point only the first reply's URL has been opened.
    QCOMPARE(w.urlsOpened(), QStringList{QStringLiteral("https://pub.example/setup?configid=1")});
    QVERIFY(dialog.editor().confirmationPending());
    // A pending confirmation is enough to enable OK for a record that started without a GUID.
    QVERIFY(control<QPushButton>(&dialog, "cmdOk")->isEnabled());

    // A second Configure keeps the GUID made by the first; the login shows what was typed.
    driveNextModal([](QWidget *login) {
        QCOMPARE(control<QLineEdit>(login, "txtUserName")->text(), QStringLiteral("ann"));
        QCOMPARE(control<QLineEdit>(login, "txtPassword")->echoMode(), QLineEdit::Password);
        click(login, "cmdOk");
    });
    click(&dialog, "cmdCfg");
    QCOMPARE(dialog.editor().working().configGuid, guid);

    click(&dialog, "cmdOk");
    QVERIFY(!dialog.isVisible());
    // Three requests reached the server: two configid ones from the Configure clicks and a confirm
    // at OK, whose password keeps its "&" intact.
    const QList<ScriptedHttpServer::Received> got = w.http.received();
    QCOMPARE(got.size(), 3);
    QCOMPARE(got.at(0).queryValue(QStringLiteral("configid")), guid);
    QCOMPARE(got.at(1).queryValue(QStringLiteral("configid")), guid);
    QCOMPARE(got.at(2).queryValue(QStringLiteral("type")), QStringLiteral("confirm"));
    QCOMPARE(got.at(2).queryValue(QStringLiteral("password")), QStringLiteral("p&w"));
    // Only after the confirmation at OK does the job take the GUID, user and authentication.
    QCOMPARE(w.stored().configGuid, guid);
    QCOMPARE(w.stored().userId, QStringLiteral("ann"));
    QCOMPARE(w.stored().authentication, QStringLiteral("scripted-authentication"));
    QVERIFY(w.changed());
    QVERIFY(w.env.interaction().boxTexts().isEmpty());
}

void TestPublishDialogs::noGuidCanBeMade()
{
    World w(record(1, "0", 0, ""));
    // The source returns a null QUuid, so Configure can make no GUID.
    PublishExchange::setUuidSource([] { return QUuid(); });
    frmPubToWeb &dialog = w.dialog();
    answerLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    click(&dialog, "cmdCfg");
    // Restored before any check, so a failing comparison cannot leave this source in place for
    // later tests.
    PublishExchange::setUuidSource({});
    // One message box, no request and no pending confirmation.
    QCOMPARE(w.env.interaction().boxTexts(), QStringList{StringTable::text(307)});
    QVERIFY(w.http.received().isEmpty());
    QVERIFY(!dialog.editor().confirmationPending());
}

void TestPublishDialogs::failedConfirmationKeepsTheDialogOpen()
{
    World w(record(1, "0", 0, ""));
    // The first reply answers Configure, the second turns down the confirmation at OK.
    w.http.reply("https://pub.example/setup");
    w.http.reply("the configuration does not exist");
    frmPubToWeb &dialog = w.dialog();
    dialog.show();
    answerLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    click(&dialog, "cmdCfg");
    click(&dialog, "cmdOk");
    // After the refusal the dialog stays open with one message; since it is still visible,
    // stored() applies nothing and the job keeps no GUID and no change.
    QVERIFY(dialog.isVisible());
    QCOMPARE(w.env.interaction().boxTexts(), QStringList{StringTable::text(310)});
    QCOMPARE(w.stored().configGuid, QString());
    QVERIFY(!w.changed());
}

// QTEST_MAIN creates the application object the dialogs need.
QTEST_MAIN(TestPublishDialogs)
#include "tst_publishdialogs.moc"
