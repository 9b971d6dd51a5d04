#pragma once

#include "DocumentFlows.h"
#include "JobWindowHost.h"
#include "JobWindowServices.h"
#include "OpenJobTable.h"
#include "RunHost.h"

#include <QMainWindow>
#include <QPointer>

class frmProject;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class Toolbar;

// The main frame: the toolbar strip, the job windows and, while no job window is active,
// its own short menu bar (an active job window's menus take its place). It shows the open
// documents of the table it is given: it is the window host of its document flows and the
// run host of the runs its job windows start.
class frmMDI : public QMainWindow, public JobWindowHost, public RunHost
{
    Q_OBJECT
public:
    explicit frmMDI(OpenJobTable &documents, QWidget *parent = nullptr);
    ~frmMDI() override;

    DocumentFlows &flows() { return m_flows; }
    // The options of a run started from a job window (the frame adds itself as run host).
    void setRunOptionsSource(std::function<RunOptions()> source);
    // The publishing server address, which decides whether "Publish to Web" shows.
    void setPublisherUrlLookup(std::function<QString()> lookup);

    // Applies the saved "Top", "Left", "Width" and "Height" (twips), each only when it is
    // greater than 0 and smaller than the screen's height or width; then the frame is fitted
    // into the screen's free area.
    void applySavedPlacement();
    // The size the frame starts with: the designed size, or more where a job window with its
    // title bar, borders and margins needs more.
    QSize firstSize() const;
    // A frame of that geometry (window decoration given apart) moved and, where it must be,
    // shrunk into the free area of the screen, so that no part of it is out of reach at any
    // scale.
    static QRect fitInto(const QRect &frame, const QMargins &decoration, const QRect &available);
    // Fits the frame into the free area of its screen.
    void fitToScreen();
    // Makes the untitled first job "QORVJob1" with its window.
    void LoadFirstChild();

    void ShowJobToolbar();
    void HideJobToolbar();
    Toolbar *toolbar() const { return Picture1; }
    QMdiArea *mdiArea() const { return m_area; }
    frmProject *activeJobWindow() const;
    frmProject *jobWindow(int jobNumber) const;
    QList<frmProject *> jobWindows() const;
    // Makes the window of the open job of that file the active one; false when no job
    // window shows the file.
    bool activateJobWindowOf(const QString &path);
    // Shows the frame restored and above the other windows, as when a file is handed to it.
    void bringForward();

    // JobWindowHost
    void openWindow(int jobNumber, bool visible) override;
    void closeWindow(int jobNumber) override;
    void showJobButtons() override;
    QStringList otherWindowTitles() const override;
    void setBusy(bool busy) override;

    // RunHost
    void rememberWindowState() override;
    void minimizeMainWindow() override;
    void restoreMainWindow() override;
    void setBusyNotice(const QString &title, const QString &text) override;
    void setRunning(bool running) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void showAbout();
    void showMenusOf(frmProject *window);
    void onSubWindowActivated(QMdiSubWindow *window);
    void runToolbarCommand(const QString &tag);
    void showBusyNotice();

    OpenJobTable &m_documents;
    DocumentFlows m_flows;
    JobWindowServices m_services;
    Toolbar *Picture1 = nullptr;
    QMdiArea *m_area = nullptr;
    QList<QMenu *> m_ownMenus;
    QPointer<frmProject> m_menuOwner;
    Qt::WindowStates m_rememberedState = Qt::WindowNoState;
    QString m_busyTitle;
    QString m_busyText;
    bool m_running = false;
    bool m_destroying = false;
    bool m_noticeOpen = false;
    bool m_fittedOnShow = false;
    int m_busyDepth = 0;
};
