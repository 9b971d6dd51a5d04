/*
 * Qt Test cases for the main MDI frame: its captions and menus, the picture toolbar with its
 * delayed tooltip, hosting job windows, saving and fitting its placement, the edit buttons and the
 * About box. Each test runs on a fresh TestEnvironment and a frame built over that environment's
 * document table. Some tests drive the frame through its DocumentFlows object and recorded
 * message-box answers. Others call toolbar and window methods directly to reach states a mouse
 * can't easily produce.
 */
#include "DocumentFlows.h"
#include "frmAbout.h"
#include "frmMDI.h"
#include "frmProject.h"
#include "JobDocument.h"
#include "JobWindowHost.h"
#include "ModalDriver.h"
#include "OpenJobTable.h"
#include "PictureButton.h"
#include "Platform.h"
#include "SettingsStore.h"
#include "StringTable.h"
#include "TestEnvironment.h"
#include "Toolbar.h"
#include "ToolTip.h"
#include "Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

class TestMainFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void captionsAndOwnMenus();
    void jobButtonsHiddenUntilAJobExists();
    void firstChildIsTheUntitledJob();
    void hostsTwoJobWindows();
    void toolTipShowsAfterRestingOnAButton();
    void toolbarPictures();
    void printButtonWithoutPrinter();
    void shutdownAsksPerChangedJob();
    void savedPlacement_data();
    void savedPlacement();
    void firstSizeHoldsAJobWindow();
    void fitsTheScreen_data();
    void fitsTheScreen();
    void disabledCutStillCuts();
    void editButtonsFollowTheFocusedBox();
    void aboutBoxFromBothHelpMenus_data();
    void aboutBoxFromBothHelpMenus();
    void releaseLine_data();
    void releaseLine();

private:
    // Tags of toolbar buttons visible relative to the toolbar itself, in the toolbar's tag order;
    // isVisibleTo works even while the frame has not been shown.
    QStringList visibleButtons() const;
    // Texts of the menu bar's top-level actions, in order, so a test can see which menus the bar
    // holds.
    QStringList menuBarTitles() const;

    // Recreated by init for every test function and data row, so no documents, settings or answers
    // carry over between tests.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<frmMDI> m_frame;
};

void TestMainFrame::initTestCase()
{
    // Points the CUPS client at a socket that does not exist, so printer queries in this run find
    // no print server.
    qputenv("CUPS_SERVER", "/nonexistent/qorv-test-cups.sock");
}

void TestMainFrame::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // The frame is built over the environment's document table, which is why the environment must
    // outlive it.
    m_frame = std::make_unique<frmMDI>(m_env->documents());
}

void TestMainFrame::cleanup()
{
    // The frame goes first, while the environment whose documents it was built over still exists.
    m_frame.reset();
    m_env.reset();
}

QStringList TestMainFrame::visibleButtons() const
{
    QStringList shown;
    Toolbar *toolbar = m_frame->toolbar();
    for (const QString &tag : toolbar->tags()) {
        if (toolbar->button(tag)->isVisibleTo(toolbar))
            shown << tag;
    }
    return shown;
}

QStringList TestMainFrame::menuBarTitles() const
{
    QStringList titles;
    for (QAction *action : m_frame->menuBar()->actions())
        titles << action->text();
    return titles;
}

void TestMainFrame::captionsAndOwnMenus()
{
    QCOMPARE(m_frame->objectName(), QStringLiteral("frmMDI"));
    QCOMPARE(m_frame->windowTitle(), StringTable::text(10));
    // The frame itself is the host its flows report, compared through the JobWindowHost base.
    QCOMPARE(m_frame->flows().host(), static_cast<JobWindowHost *>(m_frame.get()));
    QCOMPARE(menuBarTitles(), (QStringList{QStringLiteral("&File"), QStringLiteral("&Help")}));
    const struct
    {
        const char *name;
        const char *caption;
        const char *shortcut;
    } items[] = {{"MnuFileNew", "&New", "Ctrl+N"},
                 {"MnuFileOpen", "&Open Prod. Job...", "Ctrl+O"},
                 {"MnuFileExit", "E&xit", ""},
                 {"MnuHlpCont", "Help &Contents", "F1"},
                 {"MnuHlpAbout", "&About Runwright...", ""}};
    for (const auto &item : items) {
        // Menu actions may be owned by the frame directly or by one of its menus, so the frame is
        // searched first and then each direct child menu until the first match.
        auto *action =
            m_frame->findChild<QAction *>(QLatin1String(item.name), Qt::FindDirectChildrenOnly);
        if (!action) {
            for (QMenu *menu : m_frame->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
                if (!action)
                    action = menu->findChild<QAction *>(QLatin1String(item.name));
        }
        QVERIFY2(action, item.name);
        QCOMPARE(action->text(), QLatin1String(item.caption));
        QCOMPARE(action->shortcut().toString(), QLatin1String(item.shortcut));
    }

    auto *strip = m_frame->findChild<Toolbar *>(QStringLiteral("Picture1"));
    QVERIFY(strip);
    // 330 * 3 / 2 is 495 twips, converted through the same Twips helper the toolbar uses.
    QCOMPARE(strip->height(), Twips::toPixels(330 * 3 / 2));
    QCOMPARE(strip->palette().color(QPalette::Window), QColor(192, 192, 192));
    // The tip timer is set up with a 500 ms interval but is not running before the mouse rests on
    // anything.
    QCOMPARE(strip->tipTimer()->interval(), 500);
    QVERIFY(!strip->tipTimer()->isActive());
    auto *tip = m_frame->findChild<ToolTip *>(QStringLiteral("PicToolTip"));
    QVERIFY(tip);
    // The tooltip is parented to the frame rather than the toolbar, so its position is in frame
    // coordinates.
    QCOMPARE(tip->parentWidget(), m_frame.get());
    QCOMPARE(tip->palette().color(QPalette::Window), QColor(255, 255, 128));
    // isVisibleTo with the frame checks that the tip starts hidden even though the frame itself is
    // never shown here.
    QVERIFY(!tip->isVisibleTo(m_frame.get()));
}

void TestMainFrame::jobButtonsHiddenUntilAJobExists()
{
    QCOMPARE(visibleButtons(), (QStringList{QStringLiteral("New"), QStringLiteral("Open")}));

    m_frame->flows().fileNew();
    // Nine buttons: New, Open, Save, Print, Cut, Copy, Paste, Undo and Run; Delete stays hidden.
    QCOMPARE(visibleButtons().size(), 9);
    QVERIFY(!visibleButtons().contains(QStringLiteral("Delete")));
    // New, Open, Save | Print | Cut, Copy, Paste | Undo | Run, in twips.
    Toolbar *toolbar = m_frame->toolbar();
    // Buttons in a group stand 345 twips apart, and a group break adds 86 more: Open 405 + 345
    // gives Save 750, and Save 750 + 431 gives Print 1181.
    const QList<QPair<QString, int>> lefts = {
        {QStringLiteral("New"), 60},     {QStringLiteral("Open"), 405},
        {QStringLiteral("Save"), 750},   {QStringLiteral("Print"), 1181},
        {QStringLiteral("Cut"), 1612},   {QStringLiteral("Copy"), 1957},
        {QStringLiteral("Paste"), 2302}, {QStringLiteral("Undo"), 2733},
        {QStringLiteral("Run"), 3164}};
    for (const auto &[tag, left] : lefts) {
        QCOMPARE(toolbar->buttonLeft(tag), left);
        // The stored left in twips and the widget's pixel x must agree through Twips::toPixels.
        QCOMPARE(toolbar->button(tag)->x(), Twips::toPixels(left));
    }

    // Closing the last job window leaves New and Open; a new job brings the rest back.
    m_frame->activeJobWindow()->parentWidget()->close();
    QCOMPARE(visibleButtons(), (QStringList{QStringLiteral("New"), QStringLiteral("Open")}));
    QVERIFY(!toolbar->jobButtonsShown());
    m_frame->flows().fileNew();
    QCOMPARE(visibleButtons().size(), 9);
}

void TestMainFrame::firstChildIsTheUntitledJob()
{
    // ShowJobToolbar comes before LoadFirstChild here, so the new window's Undo state is read with
    // the job buttons already shown.
    m_frame->ShowJobToolbar();
    m_frame->LoadFirstChild();
    frmProject *window = m_frame->activeJobWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), StringTable::text(101));
    QCOMPARE(window->jobNumber(), 1);
    QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("owner"))->text(),
             Platform::logonName());
    QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("FolderforOutput"))->text(),
             QDir::currentPath());
    QVERIFY(m_frame->isVisible());
    // Filling in the default owner and output folder does not count as a change to job 1.
    QVERIFY(!m_env->documents().record(1)->isChanged());
    // A new job window starts with nothing to undo.
    QVERIFY(m_frame->toolbar()->button(QStringLiteral("Undo"))->showsDisabled());
}

void TestMainFrame::hostsTwoJobWindows()
{
    // fileNew returns the new job's number, which jobWindow uses to find that job's window.
    const int first = m_frame->flows().fileNew();
    const int second = m_frame->flows().fileNew();
    QCOMPARE(m_frame->jobWindows().size(), 2);
    QCOMPARE(m_frame->mdiArea()->subWindowList().size(), 2);
    QCOMPARE(m_frame->jobWindow(first)->windowTitle(), QStringLiteral("QORVJob1"));
    QCOMPARE(m_frame->jobWindow(second)->windowTitle(), QStringLiteral("QORVJob2"));
    // The most recently created window becomes the active one.
    QCOMPARE(m_frame->activeJobWindow(), m_frame->jobWindow(second));

    // The active job window's menus take the place of the frame's own.
    QCOMPARE(menuBarTitles(),
             (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Run"),
                          QStringLiteral("&Windows"), QStringLiteral("&Help")}));
    // The menu bar holds the job window's own first QMenu object, compared by pointer.
    QCOMPARE(m_frame->menuBar()->actions().constFirst()->menu(),
             m_frame->jobWindow(second)->menus().constFirst());

    m_frame->mdiArea()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow *>(m_frame->jobWindow(first)->parentWidget()));
    QCOMPARE(m_frame->activeJobWindow(), m_frame->jobWindow(first));
    QCOMPARE(m_frame->menuBar()->actions().constFirst()->menu(),
             m_frame->jobWindow(first)->menus().constFirst());

    // The Windows menu lists the job windows, the active one marked.
    QMenu *windows = m_frame->jobWindow(first)->findChild<QMenu *>(QStringLiteral("MnuWindows"));
    // Emitting aboutToShow lets the menu rebuild its window list without opening it on screen;
    // only the checkable entries are the window list.
    Q_EMIT windows->aboutToShow();
    QStringList listed;
    for (QAction *action : windows->actions()) {
        if (action->isCheckable())
            listed << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
    }
    QCOMPARE(listed, (QStringList{QStringLiteral("QORVJob1*"), QStringLiteral("QORVJob2")}));

    // Both closed: the frame's own menus come back.
    for (frmProject *window : m_frame->jobWindows())
        window->parentWidget()->close();
    // QTRY polls while pending events run, since the menus may switch only after the sub windows
    // have finished closing.
    QTRY_COMPARE(menuBarTitles(), (QStringList{QStringLiteral("&File"), QStringLiteral("&Help")}));
    // Closing both windows releases both document records.
    QVERIFY(!m_env->documents().anyInUse());
}

void TestMainFrame::toolTipShowsAfterRestingOnAButton()
{
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    m_frame->flows().fileNew();
    Toolbar *toolbar = m_frame->toolbar();
    PictureButton *run = toolbar->button(QStringLiteral("Run"));

    QElapsedTimer clock;
    clock.start();
    // The move starts the 500 ms tip timer; on a slow machine the tip may already be up, hence the
    // either-or check.
    QTest::mouseMove(run, QPoint(10, 10));
    QVERIFY(toolbar->tipTimer()->isActive() || toolbar->tipShown());
    // Under 400 ms the timer cannot have fired yet, so the tip must still be hidden; slower runs
    // skip this check.
    if (clock.elapsed() < 400)
        QVERIFY(!toolbar->tipShown());
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->tipShown(), 2000);
    // Once the tip is shown the timer has stopped and does not fire again.
    QVERIFY(!toolbar->tipTimer()->isActive());
    ToolTip *tip = toolbar->toolTip();
    QCOMPARE(tip->text(), StringTable::text(151));
    // The tip sits at the button's x and 330 + 200 twips below the button's top, mapped from
    // toolbar into frame coordinates.
    const QPoint expected = toolbar->mapTo(
        m_frame.get(), QPoint(run->x(), Twips::toPixels(Twips::fromPixels(run->y()) + 330 + 200)));
    QCOMPARE(tip->pos(), expected);

    // Outside the button (its leftmost column counts as outside) the tip goes at once.
    toolbar->ShowMouseTip(run, 0, 30);
    QVERIFY(!toolbar->tipShown());
    QVERIFY(!toolbar->tipTimer()->isActive());

    // A move reported for another button while the tip shows hides it.
    toolbar->ShowMouseTip(run, 30, 30);
    toolbar->showToolTip();
    QVERIFY(toolbar->tipShown());
    toolbar->ShowMouseTip(toolbar->button(QStringLiteral("Save")), 30, 30);
    QVERIFY(!toolbar->tipShown());
    // Hiding the tip also clears the tag of the button it belonged to.
    QVERIFY(toolbar->tipTag().isEmpty());
}

void TestMainFrame::toolbarPictures()
{
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    m_frame->flows().fileNew();
    Toolbar *toolbar = m_frame->toolbar();
    PictureButton *save = toolbar->button(QStringLiteral("Save"));
    PictureButton *cut = toolbar->button(QStringLiteral("Cut"));

    // Press shows the "down" picture and release returns to "up" while the pointer stays on the
    // button.
    QTest::mousePress(save, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(save->shownPicture(), QStringLiteral("down"));
    QTest::mouseRelease(save, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(save->shownPicture(), QStringLiteral("up"));

    // A disabled edit button shows no pressed picture.
    toolbar->setEditButtonEnabled(QStringLiteral("Cut"), false);
    QTest::mousePress(cut, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(cut->shownPicture(), QStringLiteral("disabled"));
    QTest::mouseRelease(cut, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(cut->shownPicture(), QStringLiteral("disabled"));
    toolbar->setEditButtonEnabled(QStringLiteral("Cut"), true);
    QCOMPARE(cut->shownPicture(), QStringLiteral("up"));

    // Dragging off a pressed button shows its up picture, back on the pressed one.
    toolbar->ShowMouseDnTip(save, 30, 30);
    QCOMPARE(save->shownPicture(), QStringLiteral("down"));
    toolbar->ShowMouseDnTip(save, 30, 400);
    QCOMPARE(save->shownPicture(), QStringLiteral("up"));

    // Command buttons have no disabled state.
    toolbar->setEditButtonEnabled(QStringLiteral("Save"), false);
    // Save is a command button, so both disabling it and asking it to show disabled leave its "up"
    // picture.
    save->showDisabled();
    QCOMPARE(save->shownPicture(), QStringLiteral("up"));
}

void TestMainFrame::printButtonWithoutPrinter()
{
    qunsetenv("QORV_PRINT_TO_PDF");
    // The no-printer path can only be checked where the system reports no default printer.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    m_frame->flows().fileNew();
    PictureButton *print = m_frame->toolbar()->button(QStringLiteral("Print"));
    QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(5, 5));
    // A single message box is shown, and focus moves to the job window's print-output check box.
    QCOMPARE(m_env->interaction().boxTexts(), QStringList{StringTable::text(132)});
    frmProject *window = m_frame->activeJobWindow();
    QCOMPARE(window->focusWidget(),
             window->findChild<QCheckBox *>(QStringLiteral("chkPrintoutput")));
}

void TestMainFrame::shutdownAsksPerChangedJob()
{
    const int first = m_frame->flows().fileNew();
    m_frame->flows().fileNew();
    const int third = m_frame->flows().fileNew();
    // Jobs 1 and 3 are changed and job 2 is not, so only two jobs should raise a question.
    m_env->documents().record(first)->markChanged();
    m_env->documents().record(third)->markChanged();

    // Cancel on any question stops the whole shutdown.
    m_env->interaction().setNextAnswer(7);
    m_env->interaction().setNextAnswer(2);
    QVERIFY(!m_frame->close());
    QCOMPARE(m_env->interaction().boxTexts().size(), 2);
    QVERIFY(m_env->documents().record(third)->inUse());
    // A cancelled shutdown writes no placement, so Width is still empty.
    QCOMPARE(SettingsStore::instance().readProgramSetting(QStringLiteral("Width")), QString());

    m_env->interaction().clear();
    m_env->interaction().setNextAnswer(7);
    QVERIFY(m_frame->close());
    // The second close asks only about QORVJob3, so the question already answered for job 1 is not
    // raised again.
    QCOMPARE(m_env->interaction().boxTexts(),
             QStringList{QStringLiteral("Save Changes to QORVJob3?")});
    QVERIFY(!m_env->documents().anyInUse());
    // A completed shutdown stores the frame's placement in twips, for example its width converted
    // from pixels.
    QCOMPARE(SettingsStore::instance().readProgramSetting(QStringLiteral("Width")),
             QString::number(Twips::fromPixels(m_frame->width())));
    QCOMPARE(SettingsStore::instance().readProgramSetting(QStringLiteral("Left")),
             QString::number(Twips::fromPixels(m_frame->x())));
}

void TestMainFrame::savedPlacement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("applied");
    QTest::newRow("fits") << 9000 << true;
    // 15 * 100000 is 1,500,000 twips, wider than any screen, so the saved width is refused.
    QTest::newRow("wider than the screen") << 15 * 100000 << false;
    // A stored width of 0 is refused as well, and the frame keeps its width.
    QTest::newRow("zero") << 0 << false;
}

void TestMainFrame::savedPlacement()
{
    QFETCH(int, width);
    QFETCH(bool, applied);
    const int before = m_frame->width();
    SettingsStore::instance().writeProgramSetting(QStringLiteral("Width"), QString::number(width));
    SettingsStore::instance().writeProgramSetting(QStringLiteral("Height"), QStringLiteral("6000"));
    SettingsStore::instance().writeProgramSetting(QStringLiteral("Top"), QStringLiteral("300"));
    m_frame->applySavedPlacement();
    // Width is applied only when accepted, while height and top from the same settings are applied
    // in every row.
    QCOMPARE(m_frame->width(), applied ? Twips::toPixels(width) : before);
    QCOMPARE(m_frame->height(), Twips::toPixels(6000));
    QCOMPARE(m_frame->y(), Twips::toPixels(300));
}

// The untitled job's window lies whole inside the workspace of a frame of its first size,
// and the workspace scrolls to windows that lie beyond it.
void TestMainFrame::firstSizeHoldsAJobWindow()
{
    // A newly built frame starts at firstSize, before any saved placement is applied.
    QCOMPARE(m_frame->size(), m_frame->firstSize());
    m_frame->LoadFirstChild();
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    QMdiSubWindow *sub = m_frame->mdiArea()->subWindowList().value(0);
    QVERIFY(sub);
    QVERIFY2(m_frame->mdiArea()->viewport()->rect().contains(sub->geometry()),
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(sub->width())
                            .arg(sub->height())
                            .arg(m_frame->mdiArea()->viewport()->width())
                            .arg(m_frame->mdiArea()->viewport()->height())));
    // Moving the sub window 50 pixels past the viewport's right edge makes the MDI area show a
    // horizontal scroll bar.
    sub->move(m_frame->mdiArea()->viewport()->width() + 50, 0);
    QTRY_VERIFY(m_frame->mdiArea()->horizontalScrollBar()->isVisible());
}

// available: the screen's free area in device-independent pixels, as 1280x1024 gives it at
// 100, 150 and 200 per cent, and a larger screen.
void TestMainFrame::fitsTheScreen_data()
{
    // Margins of 4, 24, 4, 4 stand for the frame's left, top, right and bottom border around its
    // client rect.
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    QTest::newRow("100 %: as it is")
        << QRect(20, 30, 640, 520) << QRect(0, 0, 1280, 1024) << QRect(20, 30, 640, 520);
    // At 150 % the right edge limits x to 853 - 4 - 640 = 209 and the bottom limits y to 682 - 4 -
    // 520 = 158.
    QTest::newRow("150 %: moved up and left")
        << QRect(400, 300, 640, 520) << QRect(0, 0, 853, 682) << QRect(209, 158, 640, 520);
    // The frame is too big, so it shrinks to 640 - 4 - 4 = 632 by 512 - 24 - 4 = 484 and is placed
    // at the margins.
    QTest::newRow("200 %: shrunk to the free area")
        << QRect(100, 100, 640, 520) << QRect(0, 0, 640, 512) << QRect(4, 24, 632, 484);
    // A free area starting at y 32 pushes the top to 32 + 24 = 56; x moves from 0 to the left
    // margin of 4.
    QTest::newRow("panel at the top of 2560x1600 at 200 %")
        << QRect(0, 0, 640, 520) << QRect(0, 32, 1280, 768) << QRect(4, 56, 640, 520);
    // An off-screen position is pulled back to the far corner: 1280 - 4 - 640 = 636 and 1024 - 4 -
    // 520 = 500.
    QTest::newRow("saved place on a screen now gone")
        << QRect(3000, 2000, 640, 520) << QRect(0, 0, 1280, 1024) << QRect(636, 500, 640, 520);
}

void TestMainFrame::fitsTheScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    // fitInto is static, so the sums run without showing a window or depending on the real screen.
    QCOMPARE(frmMDI::fitInto(frame, QMargins(4, 24, 4, 4), available), fitted);
}

void TestMainFrame::disabledCutStillCuts()
{
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    const int number = m_frame->flows().fileNew();
    frmProject *window = m_frame->activeJobWindow();
    auto *owner = window->findChild<QLineEdit *>(QStringLiteral("owner"));
    owner->setText(QStringLiteral("analyst"));
    owner->setFocus();
    owner->setSelection(0, 3);
    // Clearing the changed flag first shows that the cut itself marks the job as changed.
    m_env->documents().record(number)->setChanged(false);
    Toolbar *toolbar = m_frame->toolbar();
    PictureButton *cut = toolbar->button(QStringLiteral("Cut"));
    // Only the toolbar picture is disabled; the cut still runs on release, with the selection
    // still in the box.
    toolbar->setEditButtonEnabled(QStringLiteral("Cut"), false);
    QVERIFY(toolbar->button(QStringLiteral("Undo"))->showsDisabled());

    QTest::mousePress(cut, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(cut->shownPicture(), QStringLiteral("disabled"));
    QTest::mouseRelease(cut, Qt::LeftButton, {}, QPoint(5, 5));

    // The selection 0..3 covered "ana", which moves to the clipboard, leaving "lyst".
    QCOMPARE(owner->text(), QStringLiteral("lyst"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ana"));
    // After the cut, Undo is enabled both on the toolbar and in the job window's Edit menu.
    QCOMPARE(toolbar->button(QStringLiteral("Undo"))->shownPicture(), QStringLiteral("up"));
    QVERIFY(window->findChild<QAction *>(QStringLiteral("MnuEditUndo"))->isEnabled());
    QVERIFY(m_env->documents().record(number)->isChanged());
    // The refresh after the command: nothing selected, so Cut shows disabled.
    QVERIFY(cut->showsDisabled());

    // Undo on the toolbar undoes the cut and keeps Undo enabled.
    QTest::mouseClick(toolbar->button(QStringLiteral("Undo")), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(owner->text(), QStringLiteral("analyst"));
    QVERIFY(window->findChild<QAction *>(QStringLiteral("MnuEditUndo"))->isEnabled());
    // Emptying the clipboard keeps the cut text from reaching later tests.
    QGuiApplication::clipboard()->clear();
}

void TestMainFrame::editButtonsFollowTheFocusedBox()
{
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    m_frame->flows().fileNew();
    frmProject *window = m_frame->activeJobWindow();
    auto *owner = window->findChild<QLineEdit *>(QStringLiteral("owner"));
    Toolbar *toolbar = m_frame->toolbar();
    // Pictures shown by the five edit buttons, joined in the order Undo, Cut, Copy, Paste, Delete.
    const auto pictures = [toolbar] {
        QStringList shown;
        for (const char *tag : {"Undo", "Cut", "Copy", "Paste", "Delete"})
            shown << toolbar->button(QLatin1String(tag))->shownPicture();
        return shown.join(QLatin1Char(' '));
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    owner->setText(QStringLiteral("someone"));
    owner->setFocus();
    owner->setSelection(0, 4);
    window->UpdateEditCommands();
    // With four characters selected and text on the clipboard, Cut, Copy, Paste and Delete show
    // "up"; Undo stays disabled.
    QCOMPARE(pictures(), QStringLiteral("disabled up up up up"));
    owner->deselect();
    QGuiApplication::clipboard()->clear();
    window->UpdateEditCommands();
    // With no selection and an empty clipboard, every edit button shows disabled.
    QCOMPARE(pictures(), QStringLiteral("disabled disabled disabled disabled disabled"));
}

void TestMainFrame::aboutBoxFromBothHelpMenus_data()
{
    QTest::addColumn<bool>("fromJobWindow");
    QTest::addColumn<int>("closeKey");
    QTest::newRow("frame's Help menu, Escape") << false << int(Qt::Key_Escape);
    QTest::newRow("job window's Help menu, Enter") << true << int(Qt::Key_Return);
}

void TestMainFrame::aboutBoxFromBothHelpMenus()
{
    QFETCH(bool, fromJobWindow);
    QFETCH(int, closeKey);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    QAction *about = nullptr;
    if (fromJobWindow) {
        m_frame->flows().fileNew();
        about = m_frame->activeJobWindow()->findChild<QAction *>(QStringLiteral("MnuHlpAbout"));
    } else {
        // Without a job window, the About action is looked for in the frame's own menus, stopping
        // at the first match.
        for (QMenu *menu : m_frame->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
            if (!about)
                about = menu->findChild<QAction *>(QStringLiteral("MnuHlpAbout"));
    }
    QVERIFY(about);

    QString title, product, release, ok;
    QList<int> frames;
    int interval = 0;
    double productSize = 0;
    bool closed = false;
    // The callback must be registered before the trigger, because the About box runs modally and
    // control returns only after it closes; results are captured for checking afterwards.
    driveNextModal([&](QWidget *modal) {
        auto *box = qobject_cast<frmAbout *>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        product = child<QLabel>(box, "lblAbout")->text();
        productSize = child<QLabel>(box, "lblAbout")->font().pointSizeF();
        release = child<QLabel>(box, "lblRelease")->text();
        ok = child<QPushButton>(box, "cmdOk")->text();
        interval = box->timer()->interval();
        // The shown frame starts at 1, and four spins give 2, 3, 1, 2, so the animation cycles
        // through three frames.
        frames << box->shownFrame();
        for (int i = 0; i < 4; ++i) {
            box->spin();
            frames << box->shownFrame();
        }
        QTest::keyClick(box, Qt::Key(closeKey));
        // Recorded inside the callback, since the box is gone once the modal call returns.
        closed = !box->isVisible();
    });
    about->trigger();
    QTRY_VERIFY(closed);
    QCOMPARE(title, StringTable::text(4));
    QCOMPARE(product, StringTable::text(5));
    QCOMPARE(productSize, 13.5);
    QCOMPARE(release,
             frmAbout::releaseLine(Platform::programFolder() + QStringLiteral("/qorvprod.inf")));
    QCOMPARE(ok, StringTable::text(65));
    QCOMPARE(interval, 50);
    QCOMPARE(frames, (QList<int>{1, 2, 3, 1, 2}));
}

void TestMainFrame::releaseLine_data()
{
    // An empty row writes no file, so the path given to releaseLine does not exist.
    QTest::addColumn<QByteArray>("inf"); // empty: no file
    QTest::addColumn<QString>("line");
    // The line is "Release" and two spaces, followed by the Version value from the [Product]
    // section.
    QTest::newRow("version") << QByteArray("[Product]\r\nVersion=4.2.1\r\n") << "Release  4.2.1";
    QTest::newRow("no file") << QByteArray() << "Release  ";
    QTest::newRow("no Version key")
        << QByteArray("[Product]\r\nRegistryRoot=Qorv9\r\n") << "Release  ";
    // Version is read only from the [Product] section; the same key under another section is
    // ignored.
    QTest::newRow("Version in another section")
        << QByteArray("[Other]\r\nVersion=1.0\r\n") << "Release  ";
}

void TestMainFrame::releaseLine()
{
    QFETCH(QByteArray, inf);
    QFETCH(QString, line);
    // The path is built even when no file is written, so the missing-file case is tested at a real
    // location.
    const QString path = m_env->path(QStringLiteral("qorvprod.inf"));
    if (!inf.isEmpty())
        m_env->writeFile(QStringLiteral("qorvprod.inf"), inf);
    QCOMPARE(frmAbout::releaseLine(path), line);
}

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
