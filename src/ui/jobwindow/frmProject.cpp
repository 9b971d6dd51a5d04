/*
 * Binds a job window's form to one job record. The constructor sets fonts, captions and menus,
 * wires every control and menu item, then fills the controls from the record. User edits write
 * straight into the record's fields and mark it changed. refreshFromRecord copies the record back
 * into the controls with m_refreshing set, so the change handlers stay quiet, and dialog commands
 * call it after they change the record. File, Run and close commands go through the injected
 * services; closing asks the document flows first unless unloadWithoutAsking cleared m_askOnClose,
 * and unload closes the record once and emits unloaded.
 */
#include "frmProject.h"

#include "DocumentFlows.h"
#include "EditButtons.h"
#include "FileChecks.h"
#include "FileNames.h"
#include "FormSetup.h"
#include "Interaction.h"
#include "JobDialogs.h"
#include "JobDocument.h"
#include "JobPrinter.h"
#include "MacroTable.h"
#include "MenuMnemonics.h"
#include "MessageIds.h"
#include "PictureButton.h"
#include "ProgramSettings.h"
#include "PublishDialogs.h"
#include "RunDriver.h"
#include "StringTable.h"
#include "SyntaxEditor.h"
#include "TerminationSignals.h"
#include "TextBoxEditing.h"
#include "Twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// The job record keeps comment lines separated by CR LF; the text box by LF.
QString commentsForBox(const QString &comments)
{
    QString text = comments;
    // Only the CR LF pair is turned into LF, so "a\r\nb" becomes "a\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString commentsForRecord(const QString &text)
{
    QString comments = text;
    // The round trip with commentsForBox: "a\nb" from the box is stored as "a\r\nb".
    comments.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return comments;
}

// Check and option buttons need room for their indicator, whatever the design height says.
void fitIndicatorHeight(QAbstractButton *button)
{
    // The button grows to its size hint and moves up by half the extra height, so it stays centred
    // where it was designed. A 13 px button that needs 17 moves up 2.
    const int needed = button->sizeHint().height();
    if (button->height() < needed)
        button->setGeometry(button->x(), button->y() - (needed - button->height()) / 2,
                            button->width(), needed);
}

bool clipboardHoldsText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // No MIME data at all counts as no text.
    return data && data->hasText();
}

// A group of option buttons is one stop in the tab order, the selected option: the others
// are reached with the arrow keys or the mouse.
void makeOneTabStop(QRadioButton *const (&options)[2])
{
    // Runs on every toggle in the group. The checked button gets Tab focus and the other only
    // click focus.
    for (QRadioButton *option : options)
        option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}
} // namespace

// The job number is read once, 0 without a record, and the save, close and unloaded calls all use
// it.
frmProject::frmProject(JobDocument *record, const JobWindowServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_record(record),
      m_jobNumber(record ? record->jobNumber : 0), m_form(this), m_menus(this)
{
    Q_INIT_RESOURCE(jobwindow);
    setObjectName(QStringLiteral("frmProject"));
    // Closing only hides the widget; it is not deleted by the close.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Load: fonts and captions, then the initial states of the buttons. The layout was made
    // for a narrow face; a semi-condensed one keeps the captions inside their controls.
    FormSetup::ApplyDesignFont(this);
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    setFont(narrow);
    FormSetup::ApplyLocaleFonts(this);
    m_form.loadCaptions();
    m_menus.LoadMenuFromRes();
    // The main frame shows these menus while the window is active.
    MenuMnemonics::yieldToMenus(this, m_menus.menus());
    // Only check and option buttons are fitted; push buttons keep their design height.
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            fitIndicatorHeight(button);
    }
    // No syntax file is selected yet, so Remove, Edit and both arrows start disabled.
    showNothingSelected();
    EditButtons::show(EditButtons::Undo, false);
    // Without a publisher callback, or with an empty address, the Publish button stays hidden.
    const QString publisherUrl = m_services.publisherUrl ? m_services.publisherUrl() : QString();
    m_form.cmdPubToWeb->setVisible(!publisherUrl.isEmpty());

    // The design size, in twips, is the smallest size the window may take, and the window opens at
    // that size.
    setMinimumSize(Twips::toPixels(JobWindowForm::ClientWidth),
                   Twips::toPixels(JobWindowForm::ClientHeight));
    resize(minimumSize());

    // Bound before the first refresh so that the option toggles it causes still set each group's
    // tab stop, while m_refreshing keeps them from writing to the record.
    bindControls();
    bindMenus();
    if (m_record) {
        // The record learns its view. The destructor and unload clear this only while the record
        // still points here.
        m_record->setView(this);
        // A job file whose name is not UTF-8 shows its odd bytes as replacement characters.
        connect(m_record, &JobDocument::titleChanged, this,
                [this](const QString &title) { setWindowTitle(FileNames::readable(title)); });
    }
    refreshFromRecord();
}

frmProject::~frmProject()
{
    // The link is left alone if the record has been given another view in the meantime.
    if (m_record && m_record->view() == this)
        m_record->setView(nullptr);
}

void frmProject::bindControls()
{
    JobWindowForm &f = m_form;
    // Write-through: every value goes to the record at once. A key pressed in the owner or
    // folder box marks the job changed, even one that changes nothing; so does any edit by
    // the user (pasting with the mouse, too). Text set from the record marks nothing.
    for (QWidget *box : {static_cast<QWidget *>(f.owner), static_cast<QWidget *>(f.FolderforOutput),
                         static_cast<QWidget *>(f.Comments), f.Comments->viewport()})
        box->installEventFilter(this);
    connect(f.owner, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_record && !m_refreshing)
            m_record->owner = text;
    });
    // textEdited fires for user edits and not for setText, so a refresh never marks the job.
    connect(f.owner, &QLineEdit::textEdited, this, &frmProject::markChanged);
    connect(f.FolderforOutput, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_record && !m_refreshing)
            m_record->outputFolder = text;
    });
    connect(f.FolderforOutput, &QLineEdit::textEdited, this, &frmProject::markChanged);
    // textChanged also fires for setPlainText, which is why the refresh flag is checked before
    // storing and marking.
    connect(f.Comments, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_record || m_refreshing)
            return;
        m_record->comments = commentsForRecord(m_form.Comments->toPlainText());
        markChanged();
    });
    // toggled also fires when the refresh checks the box, so the write is guarded. clicked,
    // connected next, marks the job only for a click.
    connect(f.chkPrintoutput, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_record && !m_refreshing)
            m_record->printOutput = checked ? 1 : 0;
    });
    connect(f.chkPrintoutput, &QCheckBox::clicked, this, &frmProject::markChanged);
    // Index 0 and 1 are the two buttons of each group, in the same order as the record's indexes.
    for (int i = 0; i < 2; ++i) {
        connect(f.optOutputType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            makeOneTabStop(m_form.optOutputType);
            if (on && !m_refreshing)
                outputTypeSelected(i);
        });
        connect(f.optSyntaxInput[i], &QRadioButton::toggled, this, [this, i](bool on) {
            makeOneTabStop(m_form.optSyntaxInput);
            // A toggle on reaches the record only outside a refresh, and marks the job only when
            // the record's select call returns true.
            if (on && !m_refreshing && m_record && m_record->selectSyntaxInput(i))
                markChanged();
        });
        connect(f.optSyntaxError[i], &QRadioButton::toggled, this, [this, i](bool on) {
            makeOneTabStop(m_form.optSyntaxError);
            if (on && !m_refreshing && m_record && m_record->selectSyntaxError(i))
                markChanged();
        });
    }

    connect(f.cmdAdd, &QPushButton::clicked, this, &frmProject::addSyntaxFile);
    connect(f.cmdRemove, &QPushButton::clicked, this, &frmProject::removeSyntaxFile);
    connect(f.cmdEdit, &QPushButton::clicked, this, &frmProject::editSyntaxFile);
    connect(f.syntaxfilenames, &QListWidget::itemDoubleClicked, this, &frmProject::editSyntaxFile);
    // Selecting an item, by the user or from code, runs the list's click refresh.
    connect(f.syntaxfilenames, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list is cleared or emptied; that case is skipped.
        if (row >= 0)
            syntaxListClicked();
    });
    // Clicking the row that is already current changes no row, so itemClicked covers that case.
    connect(f.syntaxfilenames, &QListWidget::itemClicked, this, &frmProject::syntaxListClicked);
    // Press, move and release all go to reorderMouse, which draws the picture's state and moves
    // the file on a release inside it. Here -1 means up and 1 means down.
    connect(f.cmdUp, &PictureButton::mousePressed, this,
            [this](QMouseEvent *e) { reorderMouse(m_form.cmdUp, e, -1); });
    connect(f.cmdUp, &PictureButton::mouseMoved, this,
            [this](QMouseEvent *e) { reorderMouse(m_form.cmdUp, e, -1); });
    connect(f.cmdUp, &PictureButton::mouseReleased, this,
            [this](QMouseEvent *e) { reorderMouse(m_form.cmdUp, e, -1); });
    connect(f.cmdDown, &PictureButton::mousePressed, this,
            [this](QMouseEvent *e) { reorderMouse(m_form.cmdDown, e, 1); });
    connect(f.cmdDown, &PictureButton::mouseMoved, this,
            [this](QMouseEvent *e) { reorderMouse(m_form.cmdDown, e, 1); });
    connect(f.cmdDown, &PictureButton::mouseReleased, this,
            [this](QMouseEvent *e) { reorderMouse(m_form.cmdDown, e, 1); });
    // triggered from either picture button moves the file directly as well.
    connect(f.cmdUp, &PictureButton::triggered, this, [this] { moveSelectedFile(-1); });
    connect(f.cmdDown, &PictureButton::triggered, this, [this] { moveSelectedFile(1); });
    // The list is filtered for Alt+Up and Alt+Down and for the Edit shortcuts.
    f.syntaxfilenames->installEventFilter(this);
    connect(f.cmdBrowse, &QPushButton::clicked, this, &frmProject::browseOutputFolder);

    connect(f.cmdSubstitute, &QPushButton::clicked, this, &frmProject::editUserPrompts);
    connect(f.cmdExport, &QPushButton::clicked, this, &frmProject::editExportOptions);
    connect(f.cmdPubToWeb, &QPushButton::clicked, this, &frmProject::editPublishSettings);
}

void frmProject::bindMenus()
{
    JobWindowMenus &m = m_menus;
    // Without document flows, New and Open do nothing.
    connect(m.MnuFileNew, &QAction::triggered, this, [this] {
        if (m_services.flows)
            m_services.flows->fileNew();
    });
    connect(m.MnuFileOpen, &QAction::triggered, this, [this] {
        if (m_services.flows)
            m_services.flows->fileOpen();
    });
    // Inside an MDI area the subwindow is closed, not only this widget, so the frame goes with it.
    connect(m.MnuFileClose, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(m.mnuFileSave, &QAction::triggered, this, &frmProject::saveCommand);
    connect(m.mnuFileSaveAs, &QAction::triggered, this, &frmProject::saveAsCommand);
    connect(m.MnuFilePrint, &QAction::triggered, this, &frmProject::printCommand);
    // Exit closes the top-level window that holds the form. Nothing happens when the form is
    // itself top-level.
    connect(m.MnuFileExit, &QAction::triggered, this, [this] {
        if (QWidget *top = window(); top && top != this)
            top->close();
    });

    // The Edit items are brought up to date each time the menu opens.
    connect(m.MnuEdit, &QMenu::aboutToShow, this, &frmProject::UpdateEditCommands);
    const struct
    {
        QAction *action;
        EditCommand command;
    } edits[] = {{m.MnuEditUndo, EditCommand::Undo},  {m.MnuEditCut, EditCommand::Cut},
                 {m.MnuEditCopy, EditCommand::Copy},  {m.MnuEditPaste, EditCommand::Paste},
                 {m.MnuEditDel, EditCommand::Delete}, {m.MnuEditSelAll, EditCommand::SelectAll}};
    // Each item captures its own command; all of them run through editCommand.
    for (const auto &edit : edits) {
        connect(edit.action, &QAction::triggered, this,
                [this, command = edit.command] { editCommand(command); });
    }
    connect(m.mnuEditOptions, &QAction::triggered, this, [this] { JobDialogs::editOptions(this); });

    connect(m.MnuRunProdJob, &QAction::triggered, this, &frmProject::runCommand);
    connect(m.MnuWinCascade, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub->mdiArea())
            sub->mdiArea()->cascadeSubWindows();
    });
    connect(m.MnuWindows, &QMenu::aboutToShow, this, &frmProject::updateWindowList);
    connect(m.MnuHlpCont, &QAction::triggered, this, [] { FormSetup::ShowHelpTopic(3580); });
    connect(m.MnuHlpAbout, &QAction::triggered, this, &frmProject::aboutRequested);
}

void frmProject::updateWindowList()
{
    // Actions from the last opening are deleted first, which removes them from the menu, so the
    // list never doubles.
    qDeleteAll(m_windowListActions);
    m_windowListActions.clear();
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return;
    QMdiSubWindow *current = area->currentSubWindow();
    const QList<QMdiSubWindow *> windows = area->subWindowList();
    // The separator is kept with the list actions, so the next rebuild removes it too.
    if (!windows.isEmpty())
        m_windowListActions.append(m_menus.MnuWindows->addSeparator());
    for (QMdiSubWindow *window : windows) {
        // A "&" in a title is doubled so it shows as itself and not as a mnemonic: "R&D" is added
        // as "R&&D".
        QString title = window->windowTitle();
        QAction *action =
            m_menus.MnuWindows->addAction(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        action->setChecked(window == current);
        // The area is the connection's context, and the QPointer keeps a window that was closed
        // after the menu was built from being activated.
        connect(action, &QAction::triggered, area,
                [area, window = QPointer<QMdiSubWindow>(window)] {
                    if (window)
                        area->setActiveSubWindow(window);
                });
        m_windowListActions.append(action);
    }
}

void frmProject::markChanged()
{
    if (m_record && !m_refreshing)
        m_record->markChanged();
}

void frmProject::outputTypeSelected(int index)
{
    if (!m_record)
        return;
    // The job is marked only when the record reports that the selection changed.
    if (m_record->selectOutputType(index))
        markChanged();
    // Only Viewer output can be published.
    m_form.cmdPubToWeb->setEnabled(index == 0);
}

bool frmProject::routesToEditMenu(QWidget *box, const QKeySequence &keys) const
{
    // The Edit menu's shortcuts run its commands on the box (with their Undo and changed
    // bookkeeping); Cut, Copy and Delete only on a selection, so that Del without one
    // still deletes the next character.
    const JobWindowMenus &m = m_menus;
    // Undo, Paste and Select All are routed whenever they are enabled and their shortcut matches
    // exactly.
    for (QAction *action : {m.MnuEditUndo, m.MnuEditPaste, m.MnuEditSelAll}) {
        if (action->isEnabled() && action->shortcut() == keys)
            return true;
    }
    // Without a selection, Cut, Copy and Delete keys stay with the box.
    if (!TextBoxEditing::hasSelection(box))
        return false;
    for (QAction *action : {m.MnuEditCut, m.MnuEditCopy, m.MnuEditDel}) {
        if (action->isEnabled() && action->shortcut() == keys)
            return true;
    }
    return false;
}

bool frmProject::eventFilter(QObject *watched, QEvent *event)
{
    JobWindowForm &f = m_form;
    // Mouse events on the comment box's viewport are treated as events on the box itself.
    QWidget *box =
        watched == f.Comments->viewport() ? f.Comments : qobject_cast<QWidget *>(watched);
    const QEvent::Type type = event->type();
    // Refreshed once the box has handled the event, so that its new selection counts.
    const auto refreshLater = [this] {
        // A zero-delay timer runs after the current event has been delivered.
        QTimer::singleShot(0, this, [this] { UpdateEditCommands(); });
    };
    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Alt+Up and Alt+Down move the selected file, as list editors on Linux desktops do.
        if (watched == f.syntaxfilenames && key->modifiers() == Qt::AltModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            moveSelectedFile(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (watched == f.owner || watched == f.FolderforOutput)
            markChanged();
        // Shift with the arrow keys extends the selection, so Shift presses refresh the Edit items
        // too.
        if (key->modifiers() & Qt::ShiftModifier)
            refreshLater();
    } else if (type == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ignoring the ShortcutOverride lets the shortcut system hand the key to the Edit menu
        // action. Returning true keeps the box from taking the key itself.
        if (routesToEditMenu(box, QKeySequence(key->keyCombination()))) {
            event->ignore();
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        // A mouse selection is complete on release or double-click.
        refreshLater();
    }
    return QWidget::eventFilter(watched, event);
}

void frmProject::refreshFromRecord()
{
    if (!m_record)
        return;
    JobWindowForm &f = m_form;
    // Set for the whole refresh; every control handler reads it to skip writing back and marking.
    m_refreshing = true;
    setWindowTitle(FileNames::readable(m_record->title()));
    // Each box is written only when it differs, so an unchanged box keeps its cursor and
    // selection.
    if (f.owner->text() != m_record->owner)
        f.owner->setText(m_record->owner);
    // The list is rebuilt only when its texts differ from the record's, and the selection is kept
    // by index. With files a, b, c and row 2 selected, a record holding a, b clears the selection.
    const int selected = f.syntaxfilenames->currentRow();
    QStringList shown;
    for (int i = 0; i < f.syntaxfilenames->count(); ++i)
        shown << f.syntaxfilenames->item(i)->text();
    if (shown != m_record->syntaxFiles) {
        f.syntaxfilenames->clear();
        f.syntaxfilenames->addItems(m_record->syntaxFiles);
        if (selected >= 0 && selected < f.syntaxfilenames->count())
            f.syntaxfilenames->setCurrentRow(selected);
        else
            showNothingSelected();
    }
    const QString comments = commentsForBox(m_record->comments);
    if (f.Comments->toPlainText() != comments)
        f.Comments->setPlainText(comments);
    if (f.FolderforOutput->text() != m_record->outputFolder)
        f.FolderforOutput->setText(m_record->outputFolder);
    f.chkPrintoutput->setChecked(m_record->printOutput == 1);
    // An output type other than 0 or 1 leaves both buttons as they are.
    if (m_record->intOutputType == 0 || m_record->intOutputType == 1)
        f.optOutputType[m_record->intOutputType]->setChecked(true);
    f.optSyntaxInput[m_record->syntaxInputIndex()]->setChecked(true);
    f.optSyntaxError[m_record->syntaxErrorIndex()]->setChecked(true);
    // Publish is enabled for every output type but 1, which agrees with outputTypeSelected for 0
    // and 1.
    f.cmdPubToWeb->setEnabled(m_record->intOutputType != 1);
    m_refreshing = false;
}

void frmProject::focusSyntaxFile(int index)
{
    m_form.syntaxfilenames->setFocus();
    // An index outside the list only gives the list focus.
    if (index >= 0 && index < m_form.syntaxfilenames->count())
        m_form.syntaxfilenames->setCurrentRow(index);
}

void frmProject::selectOutputFolder()
{
    // The trimmed text itself is selected, wherever leading blanks put it.
    QLineEdit *folder = m_form.FolderforOutput;
    const QString text = folder->text();
    const QString trimmed = text.trimmed();
    // For "  out " the selection starts at 2 and spans 3. An all-blank text gets an empty
    // selection at 0.
    folder->setSelection(trimmed.isEmpty() ? 0 : int(text.indexOf(trimmed)), int(trimmed.size()));
    folder->setFocus();
}

void frmProject::focusPrintCheck()
{
    m_form.chkPrintoutput->setFocus();
}

void frmProject::bringToFront()
{
    // Inside an MDI area the subwindow is made active first; raise() then puts this widget above
    // its siblings.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    }
    raise();
}

int frmProject::ShowFrmMsgBox(const QString &MsgStr, int IconInfo)
{
    // An empty message shows nothing and returns 0; otherwise the message box's result is
    // returned.
    if (MsgStr.isEmpty())
        return 0;
    return Interaction::current().messageBox(MsgStr, StringTable::title(), IconInfo);
}

void frmProject::runCommand()
{
    if (m_record) {
        // Without a runOptions callback, the run uses default options.
        RunDriver::run(*m_record, m_services.runOptions ? m_services.runOptions() : RunOptions());
        // A termination signal ended the run through its steps; the program ends now.
        if (TerminationSignals::pending())
            TerminationSignals::finish();
    }
}

bool frmProject::saveCommand()
{
    // False without a record or flows; otherwise whatever the save reports.
    return m_record && m_services.flows && m_services.flows->save(m_jobNumber);
}

void frmProject::saveAsCommand()
{
    if (m_record)
        if (m_services.flows)
            m_services.flows->saveAsMenu(m_jobNumber);
}

void frmProject::printCommand()
{
    if (m_record)
        JobPrinter::print(m_record);
}

void frmProject::editCommand(EditCommand command)
{
    QWidget *box = focusWidget();
    // A focused widget that is not a text box becomes null, and each TextBoxEditing call then does
    // nothing.
    if (!TextBoxEditing::isTextBox(box))
        box = nullptr;
    const auto focusBack = [box] {
        if (box)
            box->setFocus();
    };
    // Cut, Paste and Delete enable Undo and mark the job even when nothing changed, as with no
    // selection, an empty clipboard or no text box.
    const auto edited = [this] {
        m_menus.MnuEditUndo->setEnabled(true);
        EditButtons::show(EditButtons::Undo, true);
        markChanged();
    };
    switch (command) {
    case EditCommand::Copy:
        TextBoxEditing::copy(box);
        focusBack();
        break;
    case EditCommand::Cut:
        TextBoxEditing::cut(box);
        focusBack();
        edited();
        break;
    case EditCommand::Paste:
        TextBoxEditing::paste(box);
        focusBack();
        edited();
        break;
    case EditCommand::Delete:
        TextBoxEditing::deleteSelection(box);
        focusBack();
        edited();
        break;
    case EditCommand::SelectAll:
        TextBoxEditing::selectAll(box);
        focusBack();
        break;
    case EditCommand::Undo:
        // Undo marks the job whether or not anything was undone; focus goes back only after an
        // actual undo.
        if (TextBoxEditing::undo(box))
            focusBack();
        markChanged();
        break;
    }
    // The items then follow the new selection and clipboard.
    UpdateEditCommands();
}

void frmProject::UpdateEditCommands()
{
    JobWindowMenus &m = m_menus;
    // A minimized window gets every Edit item and button disabled. The Undo item and button are
    // changed only here and in editCommand.
    if (window()->isMinimized()) {
        for (QAction *action : m.editItems())
            action->setEnabled(false);
        for (EditButtons::Button button : {EditButtons::Delete, EditButtons::Cut, EditButtons::Copy,
                                           EditButtons::Paste, EditButtons::Undo})
            EditButtons::show(button, false);
        return;
    }
    QWidget *box = focusWidget();
    // Without a focused text box, the items keep their last state.
    if (!TextBoxEditing::isTextBox(box))
        return;
    m.MnuEditSelAll->setEnabled(true);
    // Cut, Copy and Delete need a selection of at least one character.
    const bool selection = TextBoxEditing::hasSelection(box);
    for (QAction *action : {m.MnuEditDel, m.MnuEditCut, m.MnuEditCopy})
        action->setEnabled(selection);
    for (EditButtons::Button button : {EditButtons::Delete, EditButtons::Cut, EditButtons::Copy})
        EditButtons::show(button, selection);
    // Paste follows whether the clipboard holds text.
    const bool text = clipboardHoldsText();
    m.MnuEditPaste->setEnabled(text);
    EditButtons::show(EditButtons::Paste, text);
}

void frmProject::addSyntaxFile()
{
    if (!m_record)
        return;
    UpdateEditCommands();
    Interaction::FileDialog request;
    request.filter = StringTable::text(MessageId::SyntaxFilter);
    request.title = StringTable::text(MessageId::AttachSyntaxFile);
    request.mustExist = true;
    // The dialog starts without a name every time.
    const QString chosen = Interaction::current().openFileName(request);
    // A cancelled dialog, or a file gone by the time it is checked, adds nothing. The same file
    // may be added twice.
    if (chosen.isEmpty() || !FileChecks::fileExists(chosen))
        return;
    // The record and the list grow together, so a row number means the same file in both.
    m_record->syntaxFiles.append(chosen);
    QListWidget *list = m_form.syntaxfilenames;
    list->addItem(chosen);
    // Selecting the new row runs syntaxListClicked through currentRowChanged.
    list->setCurrentRow(list->count() - 1);
    markChanged();
}

void frmProject::removeSyntaxFile()
{
    QListWidget *list = m_form.syntaxfilenames;
    const int row = list->currentRow();
    if (!m_record || row < 0)
        return;
    UpdateEditCommands();
    // takeItem hands the item over, so it is deleted here.
    delete list->takeItem(row);
    // The record loses the row only if it has that many files.
    if (row < m_record->syntaxFiles.size())
        m_record->syntaxFiles.removeAt(row);
    markChanged();
    // The buttons are disabled first; selecting the last row afterwards, when there is one,
    // enables them again. Removing a from a, b, c leaves b, c with c selected.
    showNothingSelected();
    list->setFocus();
    // The last item is selected, not the neighbour of the removed one.
    if (list->count() > 0)
        list->setCurrentRow(list->count() - 1);
    else
        list->setCurrentRow(-1);
}

void frmProject::editSyntaxFile()
{
    QListWidget *list = m_form.syntaxfilenames;
    const int row = list->currentRow();
    if (row < 0)
        return;
    const QString file = list->item(row)->text();
    // Only a missing file puts focus back on its row. The other outcomes have reported their
    // message or, for a missing editor, stay silent.
    if (SyntaxEditor::open(ProgramSettings::textEditor(), file) ==
        SyntaxEditor::Outcome::FileMissing) {
        list->setFocus();
        list->setCurrentRow(row);
    }
}

void frmProject::syntaxListClicked()
{
    QListWidget *list = m_form.syntaxfilenames;
    const int row = list->currentRow();
    if (row < 0)
        return;
    UpdateEditCommands();
    m_form.cmdRemove->setEnabled(true);
    m_form.cmdEdit->setEnabled(true);
    // Down is drawn disabled on the last row and Up on the first; with a single file, both are.
    if (list->count() == row + 1)
        m_form.cmdDown->showDisabled();
    else
        m_form.cmdDown->showUp();
    if (row == 0)
        m_form.cmdUp->showDisabled();
    else
        m_form.cmdUp->showUp();
}

void frmProject::showNothingSelected()
{
    m_form.cmdRemove->setEnabled(false);
    m_form.cmdEdit->setEnabled(false);
    m_form.cmdDown->showDisabled();
    m_form.cmdUp->showDisabled();
}

void frmProject::reorderMouse(PictureButton *button, QMouseEvent *event, int direction)
{
    // A picture drawn disabled ignores the mouse altogether.
    if (button->showsDisabled())
        return;
    const QPointF at = event->position();
    // Inside is measured in the button's own coordinates: x must be above 0, while y may be 0.
    const bool inside =
        at.x() > 0 && at.x() <= button->width() && at.y() >= 0 && at.y() <= button->height();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton)
            button->showDown();
        return;
    case QEvent::MouseMove:
        // While any button other than the right one alone is held, the picture shows pressed over
        // the button and raised off it.
        if (event->buttons() != Qt::NoButton && event->buttons() != Qt::RightButton) {
            if (inside)
                button->showDown();
            else
                button->showUp();
        }
        return;
    case QEvent::MouseButtonRelease:
        break;
    default:
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The picture is raised on every left release, inside or not.
    button->showUp();
    // A release off the picture cancels the move.
    if (inside)
        moveSelectedFile(direction);
}

void frmProject::moveSelectedFile(int direction)
{
    QListWidget *list = m_form.syntaxfilenames;
    const int row = list->currentRow();
    const int target = row + direction;
    // Moving the first file up or the last one down does nothing: with 3 files, row 2 and
    // direction 1 give target 3.
    if (!m_record || row < 0 || target < 0 || target >= list->count())
        return;
    // The same item object is taken out and reinserted at the target row.
    QListWidgetItem *item = list->takeItem(row);
    list->insertItem(target, item);
    // The record is moved only when it holds both rows.
    if (row < m_record->syntaxFiles.size() && target < m_record->syntaxFiles.size())
        m_record->syntaxFiles.move(row, target);
    list->setCurrentRow(target);
    // Redraws the arrows for the new row: a file moved to row 0 gets Up drawn disabled.
    syntaxListClicked();
    markChanged();
}

void frmProject::browseOutputFolder()
{
    if (!m_record)
        return;
    const QString folder = m_form.FolderforOutput->text();
    if (!folder.isEmpty()) {
        UpdateEditCommands();
        // The check may report the folder and put the current folder in its place; the
        // chooser then starts at the root folder.
        FileChecks::folderExists(folder.trimmed(), m_record);
        // The refresh shows any folder the check put in the record before the chooser opens.
        refreshFromRecord();
    }
    // The chooser writes into the record, and the refresh afterwards shows its choice.
    JobDialogs::chooseOutputFolder(*m_record, this);
    refreshFromRecord();
}

void frmProject::editUserPrompts()
{
    if (!m_record)
        return;
    UpdateEditCommands();
    JobDialogs::editUserPrompts(*m_record, this);
    // Each of these dialogs edits the record directly; the refresh after it brings the controls up
    // to date.
    refreshFromRecord();
}

void frmProject::editExportOptions()
{
    if (!m_record)
        return;
    JobDialogs::editExportOptions(*m_record, this);
    refreshFromRecord();
}

void frmProject::editPublishSettings()
{
    if (!m_record)
        return;
    PublishDialogs::editPublishSettings(*m_record, this);
    refreshFromRecord();
}

void frmProject::closeEvent(QCloseEvent *event)
{
    // Once unloaded, the window closes without asking again.
    if (m_unloaded) {
        event->accept();
        return;
    }
    // The question is skipped when m_askOnClose is off or there is no record or no flows. A
    // refusal keeps the window open.
    if (m_askOnClose && m_record && m_services.flows &&
        !m_services.flows->queryClose(m_jobNumber)) {
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

void frmProject::unloadWithoutAsking()
{
    m_askOnClose = false;
    // The close reaches closeEvent, which unloads without asking because m_askOnClose is now off.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
    // Unloads here as well if the close did not lead to closeEvent's unload.
    if (!m_unloaded)
        unload();
}

void frmProject::unload()
{
    if (m_unloaded)
        return;
    // Set first, so later calls return at once and later close events are accepted.
    m_unloaded = true;
    // The open-job table clears the in-use flag and deletes the working copy.
    if (m_record) {
        m_record->close();
        if (m_record->view() == this)
            m_record->setView(nullptr);
    }
    // Emitted at most once per window, with the job number taken at construction.
    Q_EMIT unloaded(m_jobNumber);
}
