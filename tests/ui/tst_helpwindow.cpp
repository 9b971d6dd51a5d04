/*
 * Checks where the shared help window lives. It opens as its own top-level window, parented to
 * whichever window asked for it (the main frame or a modal dialog), and it goes away with that
 * parent. init sets the help file path before it builds and shows the frame. cleanup destroys the
 * frame, then whatever HelpWindow::shared() returns, then the environment. Each test reads the
 * window back through HelpWindow::shared() after asking FormSetup::ShowHelpTopic for a topic,
 * because ShowHelpTopic takes no parent argument.
 */
#include "FormSetup.h"
#include "frmMDI.h"
#include "HelpWindow.h"
#include "JobDialogs.h"
#include "JobDocument.h"
#include "ModalDriver.h"
#include "OpenJobTable.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

class TestHelpWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensAboveTheAskingWindow();
    void exitClosesHelpWithTheFrame();

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<frmMDI> m_frame;
};

void TestHelpWindow::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // The help file is found relative to QORV_TEST_SOURCE_DIR, so the test run must set that
    // variable. The path is set before the frame exists.
    FormSetup::SetHelpFilePath(qEnvironmentVariable("QORV_TEST_SOURCE_DIR") +
                               QLatin1String("/../resources/Qorvprod.Hlp"));
    m_frame = std::make_unique<frmMDI>(m_env->documents());
    m_frame->show();
    // The parent follows the window that asks, so the frame must be active before the first topic
    // request.
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
}

void TestHelpWindow::cleanup()
{
    // Order matters: first the frame, then the shared help window, then the environment whose
    // document table the frame was built over.
    m_frame.reset();
    delete HelpWindow::shared();
    m_env.reset();
}

void TestHelpWindow::opensAboveTheAskingWindow()
{
    FormSetup::ShowHelpTopic(3580);
    HelpWindow *help = HelpWindow::shared();
    QCOMPARE(help->parentWidget(), m_frame.get());
    QVERIFY(help->isWindow());
    QVERIFY(help->isVisible());

    // From a modal dialog the help window becomes the dialog's, so the dialog's modality
    // leaves it usable; Escape closes it and the dialog stays.
    auto record = std::make_unique<JobDocument>();
    JobDocument &job = *record;
    m_env->documents().addEntry(std::move(record));
    // A guarded pointer, so that the help window's destruction together with the dialog can be
    // tested after the dialog closes without dangling.
    QPointer<HelpWindow> seen;
    bool dialogStayed = false;
    // Registered before editUserPrompts opens the dialog; the lambda runs on that next modal
    // dialog. Results leave it through the captured locals.
    driveNextModal([&](QWidget *dialog) {
        QTest::mouseClick(child<QPushButton>(dialog, "cmdHelp"), Qt::LeftButton);
        seen = HelpWindow::shared();
        QCOMPARE(seen->parentWidget(), dialog);
        QVERIFY(seen->isWindow());
        QVERIFY(seen->isVisible());
        QCOMPARE(seen->currentTopic(), 3585);
        QTest::keyClick(seen, Qt::Key_Escape);
        QVERIFY(!seen->isVisible());
        // Read here because the dialog is gone once Cancel below closes it.
        dialogStayed = dialog->isVisible();
        QTest::mouseClick(child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
    });
    QVERIFY(!JobDialogs::editUserPrompts(job, m_frame.get()));
    QVERIFY(dialogStayed);
    // It went with the dialog.
    QVERIFY(!seen);

    // The next request from the frame brings it back over the frame.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    FormSetup::ShowHelpTopic(3580);
    QCOMPARE(HelpWindow::shared()->parentWidget(), m_frame.get());
    QVERIFY(HelpWindow::shared()->isVisible());
}

void TestHelpWindow::exitClosesHelpWithTheFrame()
{
    FormSetup::ShowHelpTopic(3580);
    HelpWindow *help = HelpWindow::shared();
    QVERIFY(help->isVisible());
    // It never keeps the program alive on its own.
    QVERIFY(!help->testAttribute(Qt::WA_QuitOnClose));
    auto *exit = m_frame->findChild<QAction *>(QStringLiteral("MnuFileExit"));
    QVERIFY(exit);
    exit->trigger();
    QVERIFY(!m_frame->isVisible());
    QVERIFY(!help->isVisible());
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
