/*
 * Opens each application window inside a fresh test environment and checks what Qt's accessibility
 * interfaces report for it. init builds the environment and points help at the resources help
 * file. open() builds the named window, shows and activates it, and returns it. cleanup then
 * destroys the window, the shared help window and the environment, in that order. controls() runs
 * once per row of controls_data. The other two tests read the user prompts grid's column
 * descriptions and the help topic text.
 */
#include "FormSetup.h"
#include "frmcreatedir.h"
#include "frmExportOptions.h"
#include "frmMDI.h"
#include "frmoptions.h"
#include "frmProject.h"
#include "frmPrompt.h"
#include "frmSubDialog.h"
#include "HelpWindow.h"
#include "JobDocument.h"
#include "OpenJobTable.h"
#include "TestEnvironment.h"

#include <QAccessible>
#include <QListWidget>
#include <QtTest>

// What a screen reader reads of each window, through Qt's own accessibility interfaces:
// role, name, enabled state and, for buttons, the press action.
class TestAccessibility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void userPromptsGridHasColumnCaptions();
    void helpTextIsReadable();

private:
    QWidget *open(const QString &window);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QWidget> m_window;
};

void TestAccessibility::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // The path is built from QORV_TEST_SOURCE_DIR, so the "help" window and helpTextIsReadable
    // load the help file from the resources folder next to the tests.
    FormSetup::SetHelpFilePath(qEnvironmentVariable("QORV_TEST_SOURCE_DIR") +
                               QLatin1String("/../resources/Qorvprod.Hlp"));
}

void TestAccessibility::cleanup()
{
    // The project and frame windows were handed the environment's flows and documents, so the
    // window goes before the environment does.
    m_window.reset();
    // The help window is not held by m_window, so it is deleted on its own before the environment.
    delete HelpWindow::shared();
    m_env.reset();
}

// Returns nullptr for a name it does not know, or when the window never becomes active. The "help"
// branch returns the shared help window without that wait and leaves m_window empty.
QWidget *TestAccessibility::open(const QString &window)
{
    if (window == QLatin1String("job")) {
        // The job gets two syntax files, so the list has two rows and the Up/Down rows can check
        // the state of the first row.
        JobDocument *job = m_env->documents().record(m_env->documents().addEntry());
        job->syntaxFiles = {m_env->writeFile(QStringLiteral("a.qsy"), "ECHO 'a'.\n"),
                            m_env->writeFile(QStringLiteral("b.qsy"), "ECHO 'b'.\n")};
        // The window goes into m_window before it is filled from the record. refreshFromRecord
        // then loads the syntax file names into the list.
        auto *project = new frmProject(job, JobWindowServices{&m_env->flows(), {}, {}});
        m_window.reset(project);
        project->refreshFromRecord();
        // With row 0 of two selected, the data rows expect Up disabled and Down enabled.
        project->findChild<QListWidget *>(QStringLiteral("syntaxfilenames"))->setCurrentRow(0);
    } else if (window == QLatin1String("frame")) {
        m_window = std::make_unique<frmMDI>(m_env->documents());
    } else if (window == QLatin1String("user prompts")) {
        // A single macro row gives the grid a first cell to focus and four columns to caption.
        m_window = std::make_unique<frmSubDialog>(
            MacroTable{{QStringLiteral("@a"), QStringLiteral("A"), QString(), QString()}});
    } else if (window == QLatin1String("run prompts")) {
        // The second prompt contains '&'. Its value field must be named with the '&' as written.
        m_window = std::make_unique<frmPrompt>(
            QList<Interaction::PromptRow>{{QStringLiteral("Region"), QStringLiteral("North")},
                                          {QStringLiteral("Profit & Loss"), QString()}});
    } else if (window == QLatin1String("export options")) {
        // A default JobDocument's settings exports nothing, so the export format and image format
        // lists come up disabled.
        m_window = std::make_unique<frmExportOptions>(JobDocument().exportSettings());
    } else if (window == QLatin1String("create folder")) {
        m_window = std::make_unique<frmcreatedir>(QStringLiteral("/srv/jobs/"));
    } else if (window == QLatin1String("options")) {
        m_window = std::make_unique<frmoptions>();
    } else if (window == QLatin1String("help")) {
        FormSetup::ShowHelpTopic(3580);
        return HelpWindow::shared();
    }
    // Any name not matched above leaves m_window empty.
    if (!m_window)
        return nullptr;
    m_window->show();
    m_window->activateWindow();
    // Focus is only given inside the active window, so the "focused" rows need activation. A
    // window that never activates yields nullptr and fails QVERIFY(shown).
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return nullptr;
    return m_window.get();
}

void TestAccessibility::controls_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control"); // object name; "" for the window itself
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("state"); // "enabled", "disabled" or "focused"
    // The roles are stored as int because the role column is int, and controls() compares them
    // with int(role()).
    const int button = QAccessible::Button;
    const int text = QAccessible::EditableText;
    const int combo = QAccessible::ComboBox;
    const int list = QAccessible::List;
    // A new job exports nothing and uses no remote server: those controls are disabled.
    // The first file is selected: it cannot go up.
    QTest::newRow("job: Up") << "job"
                             << "cmdUp" << button << "Move Up"
                             << "disabled";
    QTest::newRow("job: Down") << "job"
                               << "cmdDown" << button << "Move Down"
                               << "enabled";
    QTest::newRow("job: syntax list") << "job"
                                      << "syntaxfilenames" << list << "Syntax Files"
                                      << "enabled";
    QTest::newRow("job: Edit") << "job"
                               << "cmdEdit" << button << "Edit..."
                               << "enabled";
    QTest::newRow("toolbar: New") << "frame"
                                  << "cmdNew" << button << "New"
                                  << "enabled";
    QTest::newRow("toolbar: Open") << "frame"
                                   << "cmdOpen" << button << "Open"
                                   << "enabled";
    // "focused" rows check the control each dialog focuses first. They must also be enabled,
    // because controls() requires disabled to be false for them.
    QTest::newRow("user prompts: first cell") << "user prompts"
                                              << "CellEdit" << text << "Macro Symbol"
                                              << "focused";
    QTest::newRow("user prompts: grid") << "user prompts"
                                        << "SubGrid" << int(QAccessible::Table) << "User Prompts"
                                        << "enabled";
    QTest::newRow("user prompts: OK") << "user prompts"
                                      << "cmdOk" << button << "OK"
                                      << "enabled";
    QTest::newRow("run prompts: first value") << "run prompts"
                                              << "DefValue1" << text << "Region"
                                              << "focused";
    QTest::newRow("run prompts: prompt with &") << "run prompts"
                                                << "DefValue2" << text << "Profit & Loss"
                                                << "enabled";
    QTest::newRow("export options: what") << "export options"
                                          << "cboExportWhat" << combo << "Export:"
                                          << "enabled";
    QTest::newRow("export options: format") << "export options"
                                            << "cboExportFormat" << combo << "Export Format"
                                            << "disabled";
    QTest::newRow("export options: image") << "export options"
                                           << "cboImageFormat" << combo << "Image Format"
                                           << "disabled";
    QTest::newRow("options: servers") << "options"
                                      << "lstServers" << list << "Server Name"
                                      << "disabled";
    // For this label the path is the accessible name. controls() checks its caption separately as
    // the description.
    QTest::newRow("create folder: path")
        << "create folder"
        << "lblFolderName" << int(QAccessible::StaticText) << "/srv/jobs/"
        << "enabled";
    // An empty control name makes controls() query the window itself, whose name is its window
    // title.
    QTest::newRow("help: window") << "help"
                                  << "" << int(QAccessible::Window)
                                  << "Qorv Jobwright - Qorv Jobwright: Contents"
                                  << "enabled";
}

void TestAccessibility::controls()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, state);
    QWidget *shown = open(window);
    QVERIFY(shown);
    // An empty object name selects the window itself; otherwise the first child with that name.
    QWidget *widget = control.isEmpty() ? shown : shown->findChild<QWidget *>(control);
    // QVERIFY2 prints the missing object name on failure.
    QVERIFY2(widget, qPrintable(control));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->isValid());
    QCOMPARE(int(accessible->role()), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    // The path is the name; its caption is the description.
    if (window == QLatin1String("create folder"))
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("Current Folder"));
    const QAccessible::State s = accessible->state();
    // disabled must be true exactly for "disabled" rows; "enabled" and "focused" rows both require
    // it false.
    QCOMPARE(bool(s.disabled), state == QLatin1String("disabled"));
    if (state == QLatin1String("focused"))
        QVERIFY(s.focused);
    // A button must offer the press action exactly when it is enabled, so a disabled button offers
    // no press action.
    if (role == QAccessible::Button) {
        QAccessibleActionInterface *actions = accessible->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
                 !s.disabled);
    }
}

void TestAccessibility::userPromptsGridHasColumnCaptions()
{
    QWidget *shown = open(QStringLiteral("user prompts"));
    QVERIFY(shown);
    QAccessibleInterface *grid =
        QAccessible::queryAccessibleInterface(shown->findChild<QWidget *>("SubGrid"));
    QVERIFY(grid && grid->tableInterface());
    QStringList captions;
    // Collects one description per table column in order. The grid must report exactly the four
    // captions below.
    for (int column = 0; column < grid->tableInterface()->columnCount(); ++column)
        captions << grid->tableInterface()->columnDescription(column);
    QCOMPARE(captions,
             (QStringList{"Macro Symbol", "Prompt", "Default", "Enclose Value in Quotes?"}));
}

void TestAccessibility::helpTextIsReadable()
{
    QWidget *help = open(QStringLiteral("help"));
    // The topic text widget's accessible name must be the topic title, and its full text must
    // match the shown topic.
    QAccessibleInterface *text =
        QAccessible::queryAccessibleInterface(help->findChild<QWidget *>("txtTopic"));
    QVERIFY(text && text->textInterface());
    QCOMPARE(text->text(QAccessible::Name), HelpWindow::shared()->topicTitle());
    // Reads the whole text through the text interface, from offset 0 to characterCount. The result
    // must not be blank and must equal topicText exactly.
    const QString read = text->textInterface()->text(0, text->textInterface()->characterCount());
    QVERIFY(!read.trimmed().isEmpty());
    QCOMPARE(read, HelpWindow::shared()->topicText());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
