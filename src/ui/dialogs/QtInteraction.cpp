/*
 * Carries out the program's user interaction with Qt widgets: message boxes, open and save file
 * dialogs, the run alert and the prompt window. Each window is parented to the active modal
 * widget, or else the active window, so it stacks above any open dialog. Qt's button results are
 * mapped to the class's own constants. File filters written as "description|patterns" pairs are
 * converted to Qt's ";;"-separated form. promptValues hands an empty row list to
 * HeadlessInteraction instead of opening a window.
 */
#include "QtInteraction.h"

#include "frmPrompt.h"
#include "RunAlert.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

QWidget *QtInteraction::dialogParent()
{
    // A modal dialog takes precedence over the active window. When both are null, the dialog opens
    // as a top-level window.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

int QtInteraction::messageBox(const QString &text, const QString &caption, int style)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    switch (style) {
    // Only the exclamation style names an icon; the questions show none.
    case YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case OkExclamation:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    default:
        // Any other style value shows a plain OK box.
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Ok;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    case QMessageBox::Cancel:
        return Cancel;
    default:
        // Closed by the frame or Escape: the box's escape button, else Cancel.
        return style == YesNo ? No : (style == YesNoCancel ? Cancel : Ok);
    }
}

QString QtInteraction::qtFilter(const QString &filter)
{
    // Parts alternate between description and patterns; a trailing description with no pattern
    // part is dropped.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            // Qt's "*.*" matches only names containing a dot, so it becomes "*" to match every
            // file.
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // Qt reads the patterns from the description's final parentheses, so the patterns
        // shown there are replaced by the converted ones.
        QString description = parts[i].trimmed();
        // Removes one trailing parenthesized group and the blanks before it.
        static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)$"));
        description.remove(shownPatterns);
        // For example, "Text files (*.txt)|*.txt;*.*" becomes "Text files (*.txt *)", and several
        // pairs are joined with ";;".
        filters.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

QString QtInteraction::openFileName(const FileDialog &request)
{
    QFileDialog dialog(dialogParent(), request.title, QString(), qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // With mustExist false, the open dialog also accepts a name that does not exist yet.
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Cancel, or acceptance with nothing selected, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtInteraction::saveFileName(const FileDialog &request)
{
    QFileDialog dialog(dialogParent(), request.title, QString(), qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program asks its own replace question after the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool QtInteraction::runAlert(bool *dontShowAgain)
{
    RunAlert alert(dialogParent());
    alert.exec();
    if (dontShowAgain)
        *dontShowAgain = alert.acknowledged() && alert.dontShowAgain();
    return alert.acknowledged();
}

bool QtInteraction::promptValues(const QString &caption, const QList<PromptRow> &rows,
                                 QStringList *answers)
{
    // Without anything to ask, the defaults stand.
    if (rows.isEmpty())
        return HeadlessInteraction().promptValues(caption, rows, answers);
    frmPrompt prompt(rows, dialogParent());
    prompt.setWindowTitle(caption);
    prompt.exec();
    if (answers)
        *answers = prompt.answers();
    // The answers are copied even after Cancel; the return value tells the caller whether to use
    // them.
    return !prompt.cancelled();
}
