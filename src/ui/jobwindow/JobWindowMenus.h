#pragma once

#include <QList>

class QAction;
class QMenu;
class QWidget;

// The menu tree of a job window with its captions and shortcuts. The main frame shows the
// menus in its menu bar while the window is active. The items only exist here; frmProject
// connects them to the commands.
class JobWindowMenus
{
public:
    explicit JobWindowMenus(QWidget *window);

    // The menu captions from the string table (the Close item last).
    void LoadMenuFromRes();
    QList<QMenu *> menus() const { return m_menus; }
    // Every Edit item that UpdateEditCommands sets.
    QList<QAction *> editItems() const;

    QMenu *MnuFile = nullptr;
    QAction *MnuFileNew = nullptr;
    QAction *MnuFileOpen = nullptr;
    QAction *MnuFileClose = nullptr;
    QAction *mnuFileSave = nullptr;
    QAction *mnuFileSaveAs = nullptr;
    QAction *MnuFilePrint = nullptr;
    QAction *MnuFileExit = nullptr;
    QMenu *MnuEdit = nullptr;
    QAction *MnuEditUndo = nullptr;
    QAction *MnuEditCut = nullptr;
    QAction *MnuEditCopy = nullptr;
    QAction *MnuEditPaste = nullptr;
    QAction *MnuEditDel = nullptr;
    QAction *MnuEditSelAll = nullptr;
    QAction *mnuEditOptions = nullptr;
    QMenu *MnuRun = nullptr;
    QAction *MnuRunProdJob = nullptr;
    QMenu *MnuWindows = nullptr;
    QAction *MnuWinCascade = nullptr;
    QMenu *MnuHelp = nullptr;
    QAction *MnuHlpCont = nullptr;
    QAction *MnuHlpAbout = nullptr;

private:
    QList<QMenu *> m_menus;
};
