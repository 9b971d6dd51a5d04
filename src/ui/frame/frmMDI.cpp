/*
 * Hosts the job windows in an MDI workspace under the toolbar strip, and wires menus, toolbar
 * commands and the file flows to them. The menu bar shows the active job window's menus or, with
 * none, the frame's own; onSubWindowActivated and each window's unloaded signal keep that choice
 * current. Placement is read from program settings in twips, fitted to the screen's available
 * area, and written back on close once every job window has agreed to close. While a job runs, an
 * application-wide event filter swallows presses and keys aimed at the frame and shows a single
 * busy notice instead.
 */
#include "frmMDI.h"

#include "DefaultPrinter.h"
#include "DocumentFlows.h"
#include "EditButtons.h"
#include "FormSetup.h"
#include "frmAbout.h"
#include "frmProject.h"
#include "HelpWindow.h"
#include "JobDocument.h"
#include "JobWindowForm.h"
#include "MessageReporter.h"
#include "PictureButton.h"
#include "SettingsStore.h"
#include "StringTable.h"
#include "Toolbar.h"
#include "Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

frmMDI::frmMDI(OpenJobTable &documents, QWidget *parent)
    : QMainWindow(parent), m_documents(documents), m_flows(documents, this)
{
    // Registered before the toolbar is built, which loads its pictures from resource paths.
    Q_INIT_RESOURCE(frame);
    setObjectName(QStringLiteral("frmMDI"));

    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The frame is the toolbar's parent, so its tool tip becomes a child of the main window and
    // can reach below the strip.
    Picture1 = new Toolbar(this);
    m_area = new QMdiArea(client);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    layout->addWidget(Picture1);
    // Stretch 1 gives the workspace all the height the toolbar does not take.
    layout->addWidget(m_area, 1);
    setCentralWidget(client);
    connect(m_area, &QMdiArea::subWindowActivated, this, &frmMDI::onSubWindowActivated);
    connect(Picture1, &Toolbar::commandRequested, this, &frmMDI::runToolbarCommand);

    buildMenus();
    FormSetup::ApplyDesignFont(this);
    FormSetup::ApplyLocaleFonts(this);
    FormSetup::LoadFormCaption(this, 10);
    // Job windows lying beyond the visible part of the workspace stay reachable.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Sized first, then moved and shrunk if needed to lie within the screen's available area.
    resize(firstSize());
    fitToScreen();

    m_services.flows = &m_flows;
    // An empty source still installs a runOptions function, which then yields default options with
    // host set to this frame.
    setRunOptionsSource({});
    EditButtons::install(Picture1);
    // The start-up benchmark measures the time until the frame is first painted.
    if (qEnvironmentVariableIsSet("QORV_EXIT_AFTER_FIRST_PAINT"))
        installEventFilter(this);
}

frmMDI::~frmMDI()
{
    // Tearing the windows down must not come back here as activations.
    m_destroying = true;
    // Disconnecting the workspace keeps subWindowActivated from calling onSubWindowActivated on a
    // half-destroyed frame.
    disconnect(m_area, nullptr, this, nullptr);
    // Only the frame's own toolbar is uninstalled; another installed EditButtons is left alone.
    if (EditButtons::current() == Picture1)
        EditButtons::install(nullptr);
    // Removes the application filter that setRunning may have left installed.
    qApp->removeEventFilter(this);
}

void frmMDI::buildMenus()
{
    const auto menu = [this](const char *name, int id) {
        QMenu *m = FormSetup::MakeMenu(this, name, id);
        // Kept so that showMenusOf can put the frame's menus back after a job window's menus were
        // shown.
        m_ownMenus.append(m);
        return m;
    };

    QMenu *mnuFile = menu("mnuFile", 56);
    QAction *MnuFileNew =
        FormSetup::AddMenuItem(mnuFile, "MnuFileNew", 57, QKeySequence(Qt::CTRL | Qt::Key_N));
    QAction *MnuFileOpen =
        FormSetup::AddMenuItem(mnuFile, "MnuFileOpen", 58, QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileSep1"));
    QAction *MnuFileExit = FormSetup::AddMenuItem(mnuFile, "MnuFileExit", 59);

    QMenu *MnuHelp = menu("MnuHelp", 60);
    QAction *MnuHlpCont =
        FormSetup::AddMenuItem(MnuHelp, "MnuHlpCont", 61, QKeySequence(Qt::Key_F1));
    MnuHelp->addSeparator()->setObjectName(QStringLiteral("mnuFileSep2"));
    QAction *MnuHlpAbout = FormSetup::AddMenuItem(MnuHelp, "MnuHlpAbout", 62);

    connect(MnuFileNew, &QAction::triggered, this, [this] { m_flows.fileNew(); });
    connect(MnuFileOpen, &QAction::triggered, this, [this] { m_flows.fileOpen(); });
    connect(MnuFileExit, &QAction::triggered, this, &QWidget::close);
    connect(MnuHlpCont, &QAction::triggered, this, [] { FormSetup::ShowHelpTopic(3580); });
    connect(MnuHlpAbout, &QAction::triggered, this, &frmMDI::showAbout);

    showMenusOf(nullptr);
}

void frmMDI::showMenusOf(frmProject *window)
{
    // An active job window's menus replace the frame's own.
    if (window && window->isUnloaded())
        window = nullptr;
    // Rebuilding is skipped for the same owner, unless the bar is empty, as on the first call from
    // buildMenus.
    if (m_menuOwner == window && !menuBar()->actions().isEmpty())
        return;
    m_menuOwner = window;
    // clear only removes the bar's entries; each menu stays with its owner and can be added back
    // later.
    menuBar()->clear();
    for (QMenu *m : window ? window->menus() : m_ownMenus)
        menuBar()->addMenu(m);
}

void frmMDI::onSubWindowActivated(QMdiSubWindow *)
{
    // When the whole program loses the focus no subwindow is active, but the current one
    // keeps its menus.
    QMdiSubWindow *current = m_area->currentSubWindow();
    showMenusOf(current ? qobject_cast<frmProject *>(current->widget()) : nullptr);
}

void frmMDI::showAbout()
{
    // A new box every time; it is gone when closed.
    frmAbout about(this);
    about.exec();
}

void frmMDI::applySavedPlacement()
{
    SettingsStore &settings = SettingsStore::instance();
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The screen size in twips, the unit of the saved values.
    const QSize area = screen ? screen->size() * Twips::PerPixel : QSize(0, 0);
    const auto setting = [&settings](const char *name) {
        return settings.readProgramSetting(QLatin1String(name)).trimmed().toInt();
    };
    // Zero, negative, missing or unreadable settings (toInt gives 0) and values at or past the
    // screen's extent are ignored; each of the four is judged on its own. Example: a saved Left of
    // 0 keeps the current left.
    const auto fits = [](int value, int limit) { return value > 0 && value < limit; };

    const int top = setting("Top");
    const int left = setting("Left");
    const int width = setting("Width");
    const int height = setting("Height");
    if (fits(top, area.height()))
        move(x(), Twips::toPixels(top));
    if (fits(left, area.width()))
        move(Twips::toPixels(left), y());
    if (fits(width, area.width()))
        resize(Twips::toPixels(width), this->height());
    if (fits(height, area.height()))
        resize(this->width(), Twips::toPixels(height));
    // The applied values can still leave the window off the available area, which fitToScreen
    // corrects.
    fitToScreen();
}

QSize frmMDI::firstSize() const
{
    const QSize designed(Twips::toPixels(9600), Twips::toPixels(7800));
    QStyleOptionTitleBar title;
    title.initFrom(this);
    title.titleBarFlags = Qt::SubWindow;
    title.titleBarState = 1;
    const int titleHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, this);
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    // A job window, its frame, and a margin of one border's width around it in the workspace.
    const QSize job(Twips::toPixels(JobWindowForm::ClientWidth) + 4 * border,
                    Twips::toPixels(JobWindowForm::ClientHeight) + titleHeight + 4 * border);
    const int above = menuBar()->sizeHint().height() + Picture1->height();
    // expandedTo takes each dimension's larger value separately, so a wide job window can widen
    // the frame while the designed height stays.
    return designed.expandedTo(QSize(job.width(), job.height() + above));
}

QRect frmMDI::fitInto(const QRect &frame, const QMargins &decoration, const QRect &available)
{
    // frame is the client rectangle and decoration the border around it, so room is where the
    // client may lie.
    const QRect room = available.marginsRemoved(decoration);
    if (room.isEmpty())
        return frame;
    // The size is bounded first, so each upper bound below is never below its lower one. Example:
    // room 0..1919 wide, width 800 at left 1500 gives a largest left of 1919 - 800 + 1 = 1120, so
    // the window moves to 1120.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(room.size()));
    fitted.moveLeft(qBound(room.left(), fitted.left(), room.right() - fitted.width() + 1));
    fitted.moveTop(qBound(room.top(), fitted.top(), room.bottom() - fitted.height() + 1));
    return fitted;
}

void frmMDI::fitToScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Before the window manager has framed the window its decoration is not known.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QRect fitted = fitInto(inner, decoration, screen->availableGeometry());
    if (fitted != inner)
        setGeometry(fitted);
}

void frmMDI::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_fittedOnShow) {
        // Now the decoration is known: the title bar must not end up off the screen.
        m_fittedOnShow = true;
        // Deferred to the event loop so the first show has been processed when fitting.
        QTimer::singleShot(0, this, &frmMDI::fitToScreen);
    }
}

void frmMDI::setRunOptionsSource(std::function<RunOptions()> source)
{
    m_services.runOptions = [this, source = std::move(source)] {
        // host is always overwritten with this frame, whatever the source returned.
        RunOptions options = source ? source() : RunOptions();
        options.host = this;
        return options;
    };
}

void frmMDI::setPublisherUrlLookup(std::function<QString()> lookup)
{
    m_services.publisherUrl = std::move(lookup);
}

void frmMDI::LoadFirstChild()
{
    m_flows.makeFirstJob();
}

void frmMDI::ShowJobToolbar()
{
    Picture1->ShowJobToolbar();
}

void frmMDI::HideJobToolbar()
{
    Picture1->HideJobToolbar();
}

QList<frmProject *> frmMDI::jobWindows() const
{
    QList<frmProject *> windows;
    for (QMdiSubWindow *sub : m_area->subWindowList()) {
        // Non-job subwindows and windows already unloaded are skipped, even while their subwindow
        // still exists.
        if (auto *window = qobject_cast<frmProject *>(sub->widget());
            window && !window->isUnloaded())
            windows.append(window);
    }
    return windows;
}

frmProject *frmMDI::activeJobWindow() const
{
    QMdiSubWindow *current = m_area->currentSubWindow();
    auto *window = current ? qobject_cast<frmProject *>(current->widget()) : nullptr;
    return window && !window->isUnloaded() ? window : nullptr;
}

frmProject *frmMDI::jobWindow(int jobNumber) const
{
    for (frmProject *window : jobWindows()) {
        if (window->jobNumber() == jobNumber)
            return window;
    }
    return nullptr;
}

bool frmMDI::activateJobWindowOf(const QString &path)
{
    const QFileInfo wanted(path);
    for (frmProject *window : jobWindows()) {
        const JobDocument *record = window->record();
        if (!record || !record->inUse() || record->strRealFileName.isEmpty())
            continue;
        const QFileInfo shown(record->strRealFileName);
        // A path to a missing file has no canonical form, so then the absolute paths are compared.
        const bool same = wanted.canonicalFilePath().isEmpty()
                              ? wanted.absoluteFilePath() == shown.absoluteFilePath()
                              : wanted.canonicalFilePath() == shown.canonicalFilePath();
        if (!same)
            continue;
        auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
        if (!sub)
            continue;
        // Restored before being shown and activated, so a minimised job window comes back at its
        // normal size.
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        m_area->setActiveSubWindow(sub);
        return true;
    }
    return false;
}

void frmMDI::bringForward()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void frmMDI::openWindow(int jobNumber, bool visible)
{
    JobDocument *record = m_documents.record(jobNumber);
    // A job number with no record opens nothing.
    if (!record)
        return;
    auto *window = new frmProject(record, m_services);
    QMdiSubWindow *sub = m_area->addSubWindow(window);
    // Closing the subwindow deletes it together with the job window.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(QIcon(PictureButton::png(QStringLiteral(":/pictures/cmdNewUp.png"))));
    connect(window, &frmProject::unloaded, this, [this] {
        // During destruction unloads are ignored. Otherwise the menus are chosen again on the next
        // pass of the event loop, once the unload has finished.
        if (m_destroying)
            return;
        if (!m_documents.anyInUse())
            HideJobToolbar();
        QTimer::singleShot(0, this, [this] { onSubWindowActivated(nullptr); });
    });
    connect(window, &frmProject::aboutRequested, this, &frmMDI::showAbout);
    if (visible) {
        if (!isVisible())
            show();
        sub->show();
        m_area->setActiveSubWindow(sub);
        // The new window's menus and edit commands are brought up at once.
        showMenusOf(window);
        window->UpdateEditCommands();
    } else {
        // A hidden job window is added but neither shown nor activated.
        sub->hide();
    }
}

void frmMDI::closeWindow(int jobNumber)
{
    if (frmProject *window = jobWindow(jobNumber))
        window->unloadWithoutAsking();
}

void frmMDI::showJobButtons()
{
    // Lays the strip out only when the job buttons are not already shown.
    if (!Picture1->jobButtonsShown())
        ShowJobToolbar();
}

QStringList frmMDI::otherWindowTitles() const
{
    return {windowTitle()};
}

void frmMDI::setBusy(bool busy)
{
    if (busy) {
        // Qt stacks override cursors, so each busy(true) pushes one and each matching busy(false)
        // pops one; an unmatched false at depth 0 is ignored. Example: true, true, false leaves
        // depth 1 and the wait cursor on.
        ++m_busyDepth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busyDepth > 0) {
        --m_busyDepth;
        QApplication::restoreOverrideCursor();
    }
}

void frmMDI::rememberWindowState()
{
    m_rememberedState = windowState();
}

void frmMDI::minimizeMainWindow()
{
    // Clears maximised so the state is purely minimised; restoreMainWindow brings back the state
    // saved by rememberWindowState.
    setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
}

void frmMDI::restoreMainWindow()
{
    setWindowState(m_rememberedState);
    if (isVisible())
        raise();
    // Activation is asked for only when the remembered state is a normal, visible window.
    if (!(m_rememberedState & (Qt::WindowMinimized | Qt::WindowMaximized)) && isVisible())
        activateWindow();
}

void frmMDI::setBusyNotice(const QString &title, const QString &text)
{
    m_busyTitle = title;
    m_busyText = text;
}

void frmMDI::setRunning(bool running)
{
    // Repeated calls with the same value neither install nor remove the filter again.
    if (running == m_running)
        return;
    m_running = running;
    if (running)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool frmMDI::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Paint &&
        qEnvironmentVariableIsSet("QORV_EXIT_AFTER_FIRST_PAINT")) {
        // Ends at once: the time of the shutdown is not part of the start.
        removeEventFilter(this);
        // Deferred so the current paint finishes; _Exit skips destructors and atexit handlers, so
        // buffered output is flushed first.
        QTimer::singleShot(0, qApp, [] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
    }
    // While a job runs the frame takes no input; whoever tries sees the busy notice.
    if (m_running && watched->isWidgetType()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
            type == QEvent::KeyPress) {
            auto *widget = static_cast<QWidget *>(watched);
            // Only widgets whose top-level window is this frame are blocked; the busy notice is
            // its own top-level window, so its OK button still works.
            if (widget->window() == this) {
                showBusyNotice();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMDI::showBusyNotice()
{
    // At most one notice is open at a time; without a text nothing shows.
    if (m_noticeOpen || m_busyText.isEmpty())
        return;
    m_noticeOpen = true;
    auto *box =
        new QMessageBox(QMessageBox::Information, m_busyTitle, m_busyText, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal, so showing it starts no nested event loop inside the filter.
    box->setWindowModality(Qt::NonModal);
    connect(box, &QObject::destroyed, this, [this] { m_noticeOpen = false; });
    box->show();
}

void frmMDI::runToolbarCommand(const QString &tag)
{
    if (tag == QLatin1String("New")) {
        m_flows.fileNew();
        return;
    }
    if (tag == QLatin1String("Open")) {
        m_flows.fileOpen();
        return;
    }
    // Every other command needs an active job window; without one the click does nothing.
    frmProject *window = activeJobWindow();
    if (!window)
        return;
    const QHash<QString, frmProject::EditCommand> edits = {
        {QStringLiteral("Undo"), frmProject::EditCommand::Undo},
        {QStringLiteral("Cut"), frmProject::EditCommand::Cut},
        {QStringLiteral("Copy"), frmProject::EditCommand::Copy},
        {QStringLiteral("Paste"), frmProject::EditCommand::Paste},
        {QStringLiteral("Delete"), frmProject::EditCommand::Delete}};
    if (tag == QLatin1String("Save")) {
        window->saveCommand();
    } else if (tag == QLatin1String("Run")) {
        window->runCommand();
    } else if (tag == QLatin1String("Print")) {
        // Printing starts only when the default printer check passes.
        if (DefaultPrinter::check(window))
            window->printCommand();
    } else if (edits.contains(tag)) {
        window->editCommand(edits.value(tag));
    }
}

void frmMDI::closeEvent(QCloseEvent *event)
{
    // Every job window may ask to save; Cancel in any of them stops the shutdown.
    for (QMdiSubWindow *sub : m_area->subWindowList()) {
        // Closing stops at the first refusal; windows already closed stay closed.
        if (!sub->close()) {
            event->ignore();
            return;
        }
    }
    // A minimised frame keeps the last saved placement. Values are stored in twips, width and
    // height from the client geometry and top and left from pos(), for applySavedPlacement to read
    // back.
    if (!(windowState() & Qt::WindowMinimized)) {
        SettingsStore &settings = SettingsStore::instance();
        const QRect frame = geometry();
        settings.writeProgramSetting(QStringLiteral("Width"),
                                     QString::number(Twips::fromPixels(frame.width())));
        settings.writeProgramSetting(QStringLiteral("Height"),
                                     QString::number(Twips::fromPixels(frame.height())));
        settings.writeProgramSetting(QStringLiteral("Top"),
                                     QString::number(Twips::fromPixels(pos().y())));
        settings.writeProgramSetting(QStringLiteral("Left"),
                                     QString::number(Twips::fromPixels(pos().x())));
    }
    HelpWindow::closeShared();
    event->accept();
}
