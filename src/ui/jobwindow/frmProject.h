#pragma once

#include "JobDocument.h"
#include "JobView.h"
#include "JobWindowForm.h"
#include "JobWindowMenus.h"
#include "JobWindowServices.h"

#include <functional>
#include <QPointer>
#include <QWidget>

class PictureButton;
class QMouseEvent;

// The window of one job: a view of its record. The controls (JobWindowForm) show the record;
// every edit writes through to it at once and marks the job changed where the user changed
// it. Refreshing from the record never marks the job changed. The document commands, the
// run and the closing question belong to the flows; the window binds its controls and menus
// (JobWindowMenus) to them.
//
// The window's menus are not shown inside it: the main frame puts them in its menu bar
// while the window is active (menus()).
class frmProject : public QWidget, public JobView
{
    Q_OBJECT
public:
    enum class EditCommand
    {
        Undo,
        Cut,
        Copy,
        Paste,
        Delete,
        SelectAll
    };

    frmProject(JobDocument *record, const JobWindowServices &services, QWidget *parent = nullptr);
    ~frmProject() override;

    JobDocument *record() const { return m_record; }
    int jobNumber() const { return m_jobNumber; }
    QList<QMenu *> menus() const { return m_menus.menus(); }

    // Command entry points used by the menus and the main frame's toolbar.
    void runCommand();
    bool saveCommand();
    void saveAsCommand();
    void printCommand();
    // An edit command on the focused text box, as the Edit menu and the toolbar run it:
    // Cut, Delete and Paste enable Undo and mark the job changed (also when nothing was
    // edited), Undo marks it changed; every command refreshes the edit commands.
    void editCommand(EditCommand command);
    // Sets the Edit items and the toolbar's edit buttons from the focused text box and the
    // clipboard. While the main frame is minimised every edit command is disabled.
    void UpdateEditCommands();

    // Unloads the window without the save question (the document flows' closeWindow).
    void unloadWithoutAsking();
    bool isUnloaded() const { return m_unloaded; }

    // JobView
    void focusSyntaxFile(int index) override;
    void selectOutputFolder() override;
    void focusPrintCheck() override;
    void refreshFromRecord() override;
    void bringToFront() override;

    // A box with the program's title as caption; nothing shown and 0 for an empty text.
    static int ShowFrmMsgBox(const QString &MsgStr, int IconInfo);

Q_SIGNALS:
    // The window was unloaded (its entry is no longer in use).
    void unloaded(int jobNumber);
    // Help > About was chosen; the main frame shows the about box.
    void aboutRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    JobWindowServices m_services;
    void bindControls();
    void bindMenus();
    void unload();
    void markChanged();
    void outputTypeSelected(int index);
    void updateWindowList();
    bool routesToEditMenu(QWidget *box, const QKeySequence &keys) const;

    // The syntax file list.
    void addSyntaxFile();
    void removeSyntaxFile();
    void editSyntaxFile();
    void syntaxListClicked();
    void showNothingSelected();
    void reorderMouse(PictureButton *button, QMouseEvent *event, int direction);
    // Moves the selected syntax file one place up (-1) or down (1), if it can go there.
    void moveSelectedFile(int direction);
    void browseOutputFolder();

    // The dialogs; each refreshes the window from the record afterwards.
    void editUserPrompts();
    void editExportOptions();
    void editPublishSettings();

    QPointer<JobDocument> m_record;
    int m_jobNumber = 0;
    bool m_refreshing = false;
    bool m_unloaded = false;
    bool m_askOnClose = true;

    JobWindowForm m_form;
    JobWindowMenus m_menus;
    QList<QAction *> m_windowListActions;
};
