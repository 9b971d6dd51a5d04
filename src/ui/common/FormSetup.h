#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;
class QObject;
class QWidget;

// The common set-up every window runs when it loads: locale fonts, captions from the
// string table, centring, and the two kinds of help.
namespace FormSetup {
// Window title from the string table; the product title on any failure.
void LoadFormCaption(QWidget *window, int id);
// Caption ("text" property) of any control; the product title on any failure.
void LoadControlCaption(QObject *control, int id);
// Menu caption: the trimmed text, or the product title when the text is empty.
void LoadMenuCaption(QAction *action, int id);
void LoadMenuCaption(QMenu *menu, int id);
// A menu or menu item named for tests and captioned by the menu rule.
QMenu *MakeMenu(QWidget *parent, const char *objectName, int id);
QAction *AddMenuItem(QMenu *menu, const char *objectName, int id,
                     const QKeySequence &shortcut = QKeySequence());
// Sets the locale font (face, size, character set) on every control of the window for the
// four East Asian locales; any other locale leaves the design fonts alone.
void ApplyLocaleFonts(QWidget *window);
void ApplyLocaleFonts(QWidget *window, int localeId);
// At a fractional scale (150 per cent) the style's one-pixel frame of lists and text boxes
// can fall between device pixels and vanish: their frames are drawn as solid borders then.
// Part of the set-up every window runs with ApplyLocaleFonts(window).
void KeepFrameBorders(QWidget *window);
// Places the window in the middle of its screen.
void CenterForm(QWidget *window);
// Shows a help topic by number in the program's help window.
void ShowHelpTopic(int topic);
// The help file: the program folder + "/Qorvprod.Hlp" until start-up or a test sets it.
QString HelpFilePath();
void SetHelpFilePath(const QString &path);
// Gives a control a What's-This topic, shown on a right-button release over it.
void SetWhatsThisTopic(QWidget *control, int topic);
// The topic of the last What's-This pop-up shown (0 before the first); tests read it.
int LastWhatsThisTopic();
// Design font of every window: face id 147 is replaced by the platform's sans face, size id 158.
void ApplyDesignFont(QWidget *window);
} // namespace FormSetup
