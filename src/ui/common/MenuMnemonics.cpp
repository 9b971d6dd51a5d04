/*
 * Finds a caption's mnemonic marker, the first "&" that is not doubled, and strips it from window
 * controls whose letter a menu title already uses. The menu letters are collected into a set
 * first, then every child widget of the window is checked against that set, so the order of the
 * menus does not matter.
 */
#include "MenuMnemonics.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSet>

namespace {
// Returns the index of the first single "&" that has a character after it, skipping "&&" pairs as
// one escaped ampersand; a trailing lone "&" gives -1. Example: "Save && &Close" skips the pair at
// 5 and returns 8.
int markerAt(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) != QLatin1Char('&'))
            return int(i);
        ++i;
    }
    return -1;
}

QString withoutMarker(QString caption)
{
    const int at = markerAt(caption);
    if (at >= 0)
        caption.remove(at, 1);
    return caption;
}
} // namespace

QChar MenuMnemonics::letterOf(const QString &caption)
{
    const int at = markerAt(caption);
    return at < 0 ? QChar() : caption.at(at + 1).toLower();
}

void MenuMnemonics::yieldToMenus(QWidget *window, const QList<QMenu *> &menus)
{
    if (!window)
        return;
    QSet<QChar> taken;
    for (const QMenu *menu : menus) {
        const QChar letter = letterOf(menu->title());
        if (!letter.isNull())
            taken.insert(letter);
    }
    const auto clashes = [&taken](const QString &caption) {
        const QChar letter = letterOf(caption);
        return !letter.isNull() && taken.contains(letter);
    };
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            if (clashes(button->text()))
                button->setText(withoutMarker(button->text()));
        } else if (auto *frame = qobject_cast<QGroupBox *>(control)) {
            if (clashes(frame->title()))
                frame->setTitle(withoutMarker(frame->title()));
        } else if (auto *label = qobject_cast<QLabel *>(control)) {
            // Only a label with a buddy has a working mnemonic, so labels without one keep their
            // text.
            if (label->buddy() && clashes(label->text()))
                label->setText(withoutMarker(label->text()));
        }
    }
}
