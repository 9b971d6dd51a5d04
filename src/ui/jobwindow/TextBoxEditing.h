#pragma once

class QWidget;

// The clipboard and editing operations on a text box (a one-line or a multi-line text
// control). Each does nothing for a control that is not a text box.
namespace TextBoxEditing {
bool isTextBox(const QWidget *control);
// Whether the box has a selection of at least one character.
bool hasSelection(const QWidget *control);
void copy(QWidget *control);
void cut(QWidget *control);
// Removes the selection without touching the clipboard; nothing without a selection.
void deleteSelection(QWidget *control);
// Replaces the selection with the clipboard's text.
void paste(QWidget *control);
void selectAll(QWidget *control);
// Undoes the box's last edit when it can; returns whether it did.
bool undo(QWidget *control);
} // namespace TextBoxEditing
