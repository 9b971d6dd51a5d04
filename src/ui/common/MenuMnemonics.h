#pragma once

#include <QChar>
#include <QList>

class QMenu;
class QString;
class QWidget;

// Alt letters shared by a window's menu bar and its controls go to the menu bar, as desktop
// users expect: a control keeps its letter only when no menu of its window uses it.
namespace MenuMnemonics {
// The letter after a single "&" in a caption, in lower case; a null QChar when none.
QChar letterOf(const QString &caption);
// Takes the "&" away from every button, frame and buddy label caption in the window whose
// letter one of the menus uses ("&&" stays).
void yieldToMenus(QWidget *window, const QList<QMenu *> &menus);
} // namespace MenuMnemonics
