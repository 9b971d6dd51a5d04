/*
 * Tests the options dialog (frmoptions) against a fresh TestEnvironment and the shared ServerTable
 * singleton. Before each test, init stores a real editor file as the text editor setting and fills
 * the table with three server records; cleanup then resets the singleton. Most tests build the
 * dialog directly, find its widgets by object name through child<>, press OK or Cancel, and check
 * what SettingsStore and ServerTable hold afterwards. okTakesTheServerForThisSession opens the
 * dialog modally through JobDialogs::editOptions instead, and driveNextModal scripts the clicks
 * inside it before the call returns.
 */
#include "frmoptions.h"
#include "JobDialogs.h"
#include "ModalDriver.h"
#include "ServerTable.h"
#include "SettingsStore.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
// Builds a server record with port 3013, user analyst and the description "Server " plus the name.
// The OK test expects storedPassword to stay 1 when the password is kept and to become 0 when it
// is retyped.
ServerRecord server(const char *name, const char *domain, const char *password)
{
    ServerRecord record;
    record.ServerName = QString::fromUtf8(name);
    record.PortNumber = QStringLiteral("3013");
    record.Description = QStringLiteral("Server ") + record.ServerName;
    record.Domain = QString::fromUtf8(domain);
    record.UserID = QStringLiteral("analyst");
    record.Password = QString::fromUtf8(password);
    record.storedPassword = 1;
    return record;
}
} // namespace

class TestOptionsDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void applicationModeAtLoadAndOk_data();
    void applicationModeAtLoadAndOk();
    void showCheckBoxSelectsLeave();
    void serverSourceAtLoad_data();
    void serverSourceAtLoad();
    void noServers();
    void okTakesTheServerForThisSession_data();
    void okTakesTheServerForThisSession();
    void editorMustExist_data();
    void editorMustExist();
    void browse();
    void cancelStoresNothing();

private:
    // Reads a program setting back from the store, so tests check what the dialog wrote rather
    // than what its widgets show.
    QString setting(const char *name)
    {
        return SettingsStore::instance().readProgramSetting(QString::fromUtf8(name));
    }
    void clickOk(QWidget *dialog)
    {
        QTest::mouseClick(child<QPushButton>(dialog, "cmdOk"), Qt::LeftButton);
    }

    // Recreated by each init, so every test starts with fresh files and settings. m_editor is the
    // path of the editor file written there.
    std::unique_ptr<TestEnvironment> m_env;
    QString m_editor;
};

void TestOptionsDialog::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // The editor has to be an existing file, because editorMustExist shows OK refusing other
    // paths. Writing one lets OK succeed in the tests that never touch the editor box.
    m_editor = m_env->writeFile(QStringLiteral("bin/editor"), "#!/bin/sh\n");
    SettingsStore::instance().writeProgramSetting(QStringLiteral("Text Editor"), m_editor);
    ServerTable &table = ServerTable::instance();
    table.servers = {server("alpha", "LAB", "secret1"), server("beta", "", "secret2"),
                     server("gamma", "HQ", "")};
    // Both indexes are 1-based as the tests read them. defaultIndex 2 is beta, shown at row 1 when
    // the source is 2. selectedIndex 3 is gamma, shown at row 2 when the source is 3.
    table.defaultIndex = 2;
    table.selectedIndex = 3;
}

void TestOptionsDialog::cleanup()
{
    // Assigning a default-constructed table also resets serverSource, so no test sees the server
    // changes of an earlier one.
    ServerTable::instance() = ServerTable();
    m_env.reset();
}

void TestOptionsDialog::applicationModeAtLoadAndOk_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("leave");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QString>("written");
    // Each row gives the stored value, the expected show box and radio states, and what OK writes.
    // "1" leaves the box clear and both radios disabled, "2" checks leave and "3" checks close. A
    // missing setting loads like "1", and OK writes "1".
    QTest::newRow("1") << "1" << false << false << false << "1";
    QTest::newRow("2") << "2" << true << true << false << "2";
    QTest::newRow("3") << "3" << true << false << true << "3";
    QTest::newRow("missing") << "" << false << false << false << "1";
}

void TestOptionsDialog::applicationModeAtLoadAndOk()
{
    QFETCH(QString, stored);
    QFETCH(bool, show);
    QFETCH(bool, leave);
    QFETCH(bool, close);
    QFETCH(QString, written);
    SettingsStore::instance().writeProgramSetting(QStringLiteral("Qorv Visible"), stored);
    frmoptions dialog;
    auto *chkshow = child<QCheckBox>(&dialog, "chkshow");
    auto *optLeave = child<QRadioButton>(&dialog, "optLeave");
    auto *optClose = child<QRadioButton>(&dialog, "optClose");
    QCOMPARE(chkshow->isChecked(), show);
    QCOMPARE(optLeave->isEnabled(), show);
    QCOMPARE(optClose->isEnabled(), show);
    QCOMPARE(optLeave->isChecked(), leave);
    QCOMPARE(optClose->isChecked(), close);
    clickOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // OK writes the mode even when nothing was changed, so the row with a missing setting ends
    // with "1".
    QCOMPARE(setting("Qorv Visible"), written);
    // OK also writes the unchanged editor path back.
    QCOMPARE(setting("Text Editor"), m_editor);
}

void TestOptionsDialog::showCheckBoxSelectsLeave()
{
    SettingsStore::instance().writeProgramSetting(QStringLiteral("Qorv Visible"),
                                                  QStringLiteral("3"));
    frmoptions dialog;
    dialog.show();
    // Key clicks go through focus, so the window must be shown and exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *chkshow = child<QCheckBox>(&dialog, "chkshow");
    // The dialog loaded "3" (box checked, close chosen), so this space clears the box and disables
    // both radio buttons.
    QTest::keyClick(chkshow, Qt::Key_Space);
    QVERIFY(!child<QRadioButton>(&dialog, "optLeave")->isEnabled());
    QTest::keyClick(chkshow, Qt::Key_Space);
    // Checking the box again selects leave, not the close that was loaded.
    QVERIFY(child<QRadioButton>(&dialog, "optLeave")->isChecked());
    QTest::mouseClick(child<QRadioButton>(&dialog, "optClose"), Qt::LeftButton);
    // Cleared, it stores 1 whichever button was chosen.
    QTest::keyClick(chkshow, Qt::Key_Space);
    clickOk(&dialog);
    QCOMPARE(setting("Qorv Visible"), QStringLiteral("1"));
}

void TestOptionsDialog::serverSourceAtLoad_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("line");
    // Source 1 shows no row and leaves the remote box clear. Source 2 shows the default index's
    // row and source 3 the selected index's row, one less than the 1-based index in each case.
    QTest::newRow("command line") << 1 << -1;
    QTest::newRow("settings' default") << 2 << 1;
    QTest::newRow("options") << 3 << 2;
}

void TestOptionsDialog::serverSourceAtLoad()
{
    QFETCH(int, source);
    QFETCH(int, line);
    ServerTable::instance().serverSource = source;
    frmoptions dialog;
    auto *remote = child<QCheckBox>(&dialog, "chkRmtSvr");
    auto *list = child<QListWidget>(&dialog, "lstServers");
    QVERIFY(remote->isEnabled());
    QCOMPARE(list->count(), 3);
    // Each row reads as name : port : description.
    QCOMPARE(list->item(0)->text(), QStringLiteral("alpha : 3013 : Server alpha"));
    QCOMPARE(remote->isChecked(), line >= 0);
    QCOMPARE(list->isEnabled(), line >= 0);
    QCOMPARE(child<QLineEdit>(&dialog, "txtPswd")->isEnabled(), line >= 0);
    QCOMPARE(list->currentRow(), line);
    // nOptSvrIdx holds the 1-based index of the shown row, and 0 when no row is shown.
    QCOMPARE(dialog.nOptSvrIdx, line + 1);
    QCOMPARE(child<QLineEdit>(&dialog, "txtPswd")->echoMode(), QLineEdit::Password);
    if (line >= 0) {
        const ServerRecord &shown = ServerTable::instance().servers[line];
        QCOMPARE(child<QLineEdit>(&dialog, "txtDomName")->text(), shown.Domain);
        QCOMPARE(child<QLineEdit>(&dialog, "txtPswd")->text(), shown.Password);
        // For source 2 this reads "Selected Item #2 = beta : 3013 : Server beta".
        QCOMPARE(list->toolTip(),
                 QStringLiteral("Selected Item #%1 = ").arg(line + 1) + list->item(line)->text());
    }
    // Checking the box without a position shows the settings' default server.
    if (line < 0) {
        remote->setChecked(true);
        // defaultIndex 2 gives row 1, which is beta, whose password is secret2.
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(child<QLineEdit>(&dialog, "txtPswd")->text(), QStringLiteral("secret2"));
    }
}

void TestOptionsDialog::noServers()
{
    // With an empty table the remote box is disabled and clear. OK still sets selectedIndex to 0
    // but leaves serverSource at 3.
    ServerTable::instance().servers.clear();
    ServerTable::instance().serverSource = 3;
    frmoptions dialog;
    QVERIFY(!child<QCheckBox>(&dialog, "chkRmtSvr")->isEnabled());
    QVERIFY(!child<QCheckBox>(&dialog, "chkRmtSvr")->isChecked());
    clickOk(&dialog);
    QCOMPARE(ServerTable::instance().selectedIndex, 0);
    QCOMPARE(ServerTable::instance().serverSource, 3);
}

void TestOptionsDialog::okTakesTheServerForThisSession_data()
{
    QTest::addColumn<bool>("retype");
    QTest::newRow("password as loaded") << false;
    QTest::newRow("password retyped") << true;
}

void TestOptionsDialog::okTakesTheServerForThisSession()
{
    QFETCH(bool, retype);
    ServerTable::instance().serverSource = 1;
    // driveNextModal runs this lambda on the next modal dialog, so the clicks happen while
    // editOptions waits inside it.
    driveNextModal([retype](QWidget *modal) {
        child<QCheckBox>(modal, "chkRmtSvr")->setChecked(true);
        // Row 0 is alpha, and selecting it loads alpha's domain and password into the boxes.
        child<QListWidget>(modal, "lstServers")->setCurrentRow(0);
        QCOMPARE(child<QLineEdit>(modal, "txtPswd")->text(), QStringLiteral("secret1"));
        child<QLineEdit>(modal, "txtDomName")->setText(QStringLiteral("CORP"));
        if (retype)
            child<QLineEdit>(modal, "txtPswd")->setText(QStringLiteral("typed"));
        QTest::mouseClick(child<QPushButton>(modal, "cmdOk"), Qt::LeftButton);
    });
    // editOptions returns true when the dialog ends with OK.
    QVERIFY(JobDialogs::editOptions(nullptr));
    const ServerTable &table = ServerTable::instance();
    // After OK the source is 3 and selectedIndex is alpha's 1-based index 1, so this session reads
    // the server from the table.
    QCOMPARE(ServerTable::instance().serverSource, 3);
    QCOMPARE(table.selectedIndex, 1);
    QCOMPARE(table.servers[0].Domain, QStringLiteral("CORP"));
    QCOMPARE(table.servers[0].Password,
             retype ? QStringLiteral("typed") : QStringLiteral("secret1"));
    QCOMPARE(table.servers[0].storedPassword, retype ? 0 : 1);
    // A record that was not chosen keeps exactly what init gave it.
    QCOMPARE(table.servers[1], server("beta", "", "secret2"));
    // The server choice is not written to the settings.
    const QByteArray settingsAfter = TestEnvironment::readFile(m_env->registryPath());
    QVERIFY(!settingsAfter.contains("CORP"));
    QVERIFY(!settingsAfter.contains("typed"));
}

void TestOptionsDialog::editorMustExist_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // Each row gives the typed text and whether OK accepts it. In the last row FILE is replaced by
    // a second editor's path, and the blanks around it must be trimmed away before the path is
    // stored.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("missing") << "/no/such/editor" << false;
    QTest::newRow("folder") << "/" << false;
    QTest::newRow("file with blanks around") << "  FILE  " << true;
}

void TestOptionsDialog::editorMustExist()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    // The file name holds a space, so the accepted row also shows that a blank inside the path is
    // kept.
    const QString other = m_env->writeFile(QStringLiteral("bin/other editor"), "#!/bin/sh\n");
    typed.replace(QStringLiteral("FILE"), other);
    frmoptions dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *box = child<QLineEdit>(&dialog, "txtEditor");
    QCOMPARE(box->text(), m_editor);
    box->clear();
    QTest::keyClicks(box, typed);
    clickOk(&dialog);
    if (accepted) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(setting("Text Editor"), other);
        QVERIFY(m_env->interaction().shown().isEmpty());
        return;
    }
    // A refused path shows StringTable entry 36, preceded by the typed text and a space unless
    // that text is empty. The dialog then stays open with the text selected and the old setting
    // kept.
    const QString message = StringTable::text(36);
    QCOMPARE(m_env->interaction().boxTexts(),
             QStringList{typed.isEmpty() ? message : typed + QLatin1Char(' ') + message});
    QVERIFY(dialog.isVisible());
    QCOMPARE(box->selectedText(), typed);
    QCOMPARE(setting("Text Editor"), m_editor);
}

void TestOptionsDialog::browse()
{
    frmoptions dialog;
    auto *box = child<QLineEdit>(&dialog, "txtEditor");
    const QString other = m_env->writeFile(QStringLiteral("bin/vi"), "#!/bin/sh\n");
    ScriptedInteraction &interaction = m_env->interaction();
    // Answers for three file prompts, used in order: an empty name (the prompt was cancelled), a
    // missing path, then a real file.
    interaction.setNextFileName(QString());
    interaction.setNextFileName(QStringLiteral("/no/such/file"));
    interaction.setNextFileName(other);
    auto *browse = child<QPushButton>(&dialog, "cmdBrowse");
    browse->click(); // cancelled
    QCOMPARE(box->text(), m_editor);
    browse->click(); // missing
    QCOMPARE(box->text(), m_editor);
    browse->click();
    QCOMPARE(box->text(), other);

    const auto &shown = interaction.shown();
    // Four things are shown: three open prompts and one box for the missing file. The box is
    // shown[2] because it comes right after the second prompt.
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[0].kind, QStringLiteral("open"));
    QCOMPARE(shown[0].request.title, StringTable::text(105));
    // Programs carry no extension here: the editor filter lists every file.
    QCOMPARE(shown[0].request.filter.split(QLatin1Char('|')).at(1), QStringLiteral("*"));
    // The prompt starts at the current editor path.
    QCOMPARE(shown[0].request.fileName, m_editor);
    QCOMPARE(shown[2].text, QStringLiteral("/no/such/file ") + StringTable::text(36));
    clickOk(&dialog);
    QCOMPARE(setting("Text Editor"), other);
}

void TestOptionsDialog::cancelStoresNothing()
{
    ServerTable::instance().serverSource = 2;
    frmoptions dialog;
    // Every kind of field is edited before Cancel, so each check below shows that nothing was
    // stored.
    child<QLineEdit>(&dialog, "txtEditor")->setText(m_env->writeFile("x", ""));
    child<QCheckBox>(&dialog, "chkshow")->setChecked(true);
    child<QListWidget>(&dialog, "lstServers")->setCurrentRow(2);
    child<QLineEdit>(&dialog, "txtPswd")->setText(QStringLiteral("typed"));
    QTest::mouseClick(child<QPushButton>(&dialog, "cmdCancel"), Qt::LeftButton);
    QCOMPARE(setting("Text Editor"), m_editor);
    // init never writes "Qorv Visible", so an empty value shows that Cancel wrote none.
    QCOMPARE(setting("Qorv Visible"), QString());
    QCOMPARE(ServerTable::instance().serverSource, 2);
    // selectedIndex stays at init's 3, and gamma keeps its empty password.
    QCOMPARE(ServerTable::instance().selectedIndex, 3);
    QCOMPARE(ServerTable::instance().servers[2].Password, QString());
}

QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
