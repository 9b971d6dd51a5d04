/*
 * Sends each editing operation to whichever of the two text controls the widget turns out to be,
 * by trying a cast to the one-line box and then to the multi-line box. A null pointer or any other
 * widget fails both casts and gets false or nothing. The multi-line box keeps its selection and
 * undo history in its text cursor and document, so hasSelection, deleteSelection and undo read
 * those instead.
 */
#include "TextBoxEditing.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace TextBoxEditing {

bool isTextBox(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) ||
           qobject_cast<const QPlainTextEdit *>(control);
}

bool hasSelection(const QWidget *control)
{
    if (auto *line = qobject_cast<const QLineEdit *>(control))
        return line->hasSelectedText();
    if (auto *text = qobject_cast<const QPlainTextEdit *>(control))
        return text->textCursor().hasSelection();
    return false;
}

void copy(QWidget *control)
{
    if (auto *line = qobject_cast<QLineEdit *>(control))
        line->copy();
    else if (auto *text = qobject_cast<QPlainTextEdit *>(control))
        text->copy();
}

void cut(QWidget *control)
{
    if (auto *line = qobject_cast<QLineEdit *>(control))
        line->cut();
    else if (auto *text = qobject_cast<QPlainTextEdit *>(control))
        text->cut();
}

void deleteSelection(QWidget *control)
{
    // The guard matters because the one-line box's del() removes the character after the cursor
    // when nothing is selected.
    if (!hasSelection(control))
        return;
    if (auto *line = qobject_cast<QLineEdit *>(control)) {
        line->del();
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
        // textCursor() returns a copy. Removing through it still edits the document, and setting
        // it back moves the visible cursor to where the selection was.
        QTextCursor cursor = text->textCursor();
        cursor.removeSelectedText();
        text->setTextCursor(cursor);
    }
}

void paste(QWidget *control)
{
    if (auto *line = qobject_cast<QLineEdit *>(control))
        line->paste();
    else if (auto *text = qobject_cast<QPlainTextEdit *>(control))
        text->paste();
}

void selectAll(QWidget *control)
{
    if (auto *line = qobject_cast<QLineEdit *>(control))
        line->selectAll();
    else if (auto *text = qobject_cast<QPlainTextEdit *>(control))
        text->selectAll();
}

bool undo(QWidget *control)
{
    if (auto *line = qobject_cast<QLineEdit *>(control)) {
        // Checked first so the caller learns whether anything was undone and can act only then.
        if (!line->isUndoAvailable())
            return false;
        line->undo();
        return true;
    }
    if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
        if (!text->document()->isUndoAvailable())
            return false;
        text->undo();
        return true;
    }
    return false;
}

} // namespace TextBoxEditing
