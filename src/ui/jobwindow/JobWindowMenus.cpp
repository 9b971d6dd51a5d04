/*
 * Builds the menus of a job window. The constructor creates the File, Edit, Run, Windows and Help
 * menus, each with its items, separators, object names and shortcuts, but with empty captions, and
 * keeps the menus in m_menus in that order. LoadMenuFromRes later fills every menu and item
 * caption from the string table by id, so until it runs the menus show no text. editItems gives
 * the Edit commands as one list.
 */
#include "JobWindowMenus.h"

#include "FormSetup.h"

#include <QAction>
#include <QMenu>

namespace {
// Gives the separator an object name like the items have.
QAction *separator(QMenu *menu, const char *name)
{
    QAction *action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    return action;
}

// With the default empty key sequence the item gets no shortcut.
QAction *item(QMenu *menu, const char *name, const QKeySequence &shortcut = QKeySequence())
{
    // The caption is loaded with the others by LoadMenuFromRes.
    QAction *action = menu->addAction(QString());
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}
} // namespace

JobWindowMenus::JobWindowMenus(QWidget *window)
{
    // Each menu gets the window as parent, so it is deleted with the window.
    const auto menu = [this, window](const char *name) {
        auto *m = new QMenu(window);
        m->setObjectName(QLatin1String(name));
        m_menus.append(m);
        return m;
    };

    MnuFile = menu("MnuFile");
    MnuFileNew = item(MnuFile, "MnuFileNew", QKeySequence(Qt::CTRL | Qt::Key_N));
    MnuFileOpen = item(MnuFile, "MnuFileOpen", QKeySequence(Qt::CTRL | Qt::Key_O));
    MnuFileClose = item(MnuFile, "MnuFileClose");
    separator(MnuFile, "mnuFileSep1");
    mnuFileSave = item(MnuFile, "mnuFileSave", QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs = item(MnuFile, "mnuFileSaveAs");
    separator(MnuFile, "MnuFileSep2");
    MnuFilePrint = item(MnuFile, "MnuFilePrint", QKeySequence(Qt::CTRL | Qt::Key_P));
    separator(MnuFile, "MnuFileSep3");
    MnuFileExit = item(MnuFile, "MnuFileExit");

    MnuEdit = menu("MnuEdit");
    MnuEditUndo = item(MnuEdit, "MnuEditUndo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    separator(MnuEdit, "MnuEditSep1");
    MnuEditCut = item(MnuEdit, "MnuEditCut", QKeySequence(Qt::CTRL | Qt::Key_X));
    MnuEditCopy = item(MnuEdit, "MnuEditCopy", QKeySequence(Qt::CTRL | Qt::Key_C));
    MnuEditPaste = item(MnuEdit, "MnuEditPaste", QKeySequence(Qt::CTRL | Qt::Key_V));
    MnuEditDel = item(MnuEdit, "MnuEditDel", QKeySequence(Qt::Key_Delete));
    separator(MnuEdit, "mnuEditSep2");
    MnuEditSelAll = item(MnuEdit, "MnuEditSelAll", QKeySequence(Qt::CTRL | Qt::Key_A));
    separator(MnuEdit, "mnuEditSep3");
    mnuEditOptions = item(MnuEdit, "mnuEditOptions");

    MnuRun = menu("MnuRun");
    MnuRunProdJob = item(MnuRun, "MnuRunProdJob");

    MnuWindows = menu("MnuWindows");
    MnuWinCascade = item(MnuWindows, "MnuWinCascade");

    MnuHelp = menu("MnuHelp");
    MnuHlpCont = item(MnuHelp, "MnuHlpCont", QKeySequence(Qt::Key_F1));
    separator(MnuHelp, "mnuHelpSep1");
    MnuHlpAbout = item(MnuHelp, "MnuHlpAbout");

    // A new window has nothing to undo.
    MnuEditUndo->setEnabled(false);
}

// Pairs each menu and item with its string id. The order of this table does not move anything,
// since the item order was fixed by the constructor. Separators take no caption.
void JobWindowMenus::LoadMenuFromRes()
{
    const struct
    {
        QMenu *menu;
        int id;
    } menus[] = {{MnuFile, 56}, {MnuEdit, 72}, {MnuRun, 80}, {MnuWindows, 82}, {MnuHelp, 60}};
    const struct
    {
        QAction *action;
        int id;
    } items[] = {{MnuFileNew, 57},     {MnuFileOpen, 58},   {mnuFileSave, 68},
                 {mnuFileSaveAs, 69},  {MnuFilePrint, 71},  {MnuFileExit, 59},
                 {MnuEditUndo, 73},    {MnuEditCut, 74},    {MnuEditCopy, 75},
                 {MnuEditPaste, 76},   {MnuEditDel, 77},    {MnuEditSelAll, 78},
                 {mnuEditOptions, 79}, {MnuRunProdJob, 81}, {MnuWinCascade, 83},
                 {MnuHlpCont, 61},     {MnuHlpAbout, 62},   {MnuFileClose, 114}};
    for (const auto &m : menus)
        FormSetup::LoadMenuCaption(m.menu, m.id);
    for (const auto &i : items)
        FormSetup::LoadMenuCaption(i.action, i.id);
}

// Lists the six Edit commands in this order, which differs from their order in the menu.
QList<QAction *> JobWindowMenus::editItems() const
{
    return {MnuEditSelAll, MnuEditDel, MnuEditCut, MnuEditCopy, MnuEditPaste, MnuEditUndo};
}
