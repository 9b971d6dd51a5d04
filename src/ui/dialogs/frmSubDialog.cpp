/*
 * Runs the user prompts dialog: a read-only table view over a PromptTableModel loaded from a copy
 * of the macro rows, with a line edit laid over the active cell that writes each keystroke into
 * the model. The constructor lays out the widgets in pixels through initGrid, loads the model, and
 * ShowEditCell puts CellEdit on the first cell. Clicks, navigation keys, the scroll bar and OK all
 * end in ActivateCell, which moves the editor once ValidateLastClkRow lets the last row be left.
 * setTopRow copies VScrollGrid's position to the grid's hidden scroll bar, with m_ignoreScroll
 * keeping onScrollValue out meanwhile.
 */
#include "frmSubDialog.h"

#include "FormSetup.h"
#include "MacroTable.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "PromptTableModel.h"
#include "StringTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

namespace {
// Sizes are in pixels; each editor width is one column's content width, and initGrid adds a pixel
// per column for the grid line.
constexpr int Margin = 8;
constexpr int EditorWidth = 150;
constexpr int QuoteEditorWidth = 150;
constexpr int HeadingHeight = 16;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 24;
// Offset of the bottom shown row from the top row: with top row t, rows t to t + LastVisible are
// on screen.
constexpr int LastVisible = PromptTableModel::VisibleRows - 1;
// String-table ids of the four column headings in column order; ActivateCell reuses them as the
// accessible name of the editor in each column.
constexpr int HeadingIds[PromptTableModel::Columns] = {29, 30, 31, 32};
} // namespace

// The order below matters: initGrid must size the rows before ShowEditCell reads a cell's
// visualRect, and the scroll bar's maximum can only come from TotalRows once the model is loaded.
frmSubDialog::frmSubDialog(const MacroTable &rows, QWidget *parent) : QDialog(parent), m_rows(rows)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setObjectName(QStringLiteral("frmSubDialog"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FormSetup::ApplyDesignFont(this);

    m_model = new PromptTableModel(this);

    const auto makeLabel = [this](const char *name, int id) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        FormSetup::LoadControlCaption(label, id);
        return label;
    };
    lblsymbol = makeLabel("lblsymbol", HeadingIds[0]);
    lblDesc = makeLabel("lblDesc", HeadingIds[1]);
    lbldefValue = makeLabel("lbldefValue", HeadingIds[2]);
    lblString = makeLabel("lblString", HeadingIds[3]);

    // The view only displays cells: edit triggers, selection and focus are all off, so the
    // keyboard stays with the overlaid editors.
    SubGrid = new QTableView(this);
    SubGrid->setObjectName(QStringLiteral("SubGrid"));
    SubGrid->horizontalHeader()->hide();
    SubGrid->verticalHeader()->hide();
    SubGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SubGrid->setSelectionMode(QAbstractItemView::NoSelection);
    SubGrid->setFocusPolicy(Qt::NoFocus);
    // Hiding the focused editor must not move the grid's current cell.
    SubGrid->setTabKeyNavigation(false);
    SubGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SubGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Per-item scrolling makes the view's own hidden vertical scroll bar count rows, so its value
    // is the top row index that topRow returns.
    SubGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    SubGrid->setWordWrap(false);
    SubGrid->setModel(m_model);
    SubGrid->setAccessibleName(StringTable::textOrTitle(28));

    // Only the pattern of a job file line is refused: "|" separates its fields.
    const auto *noSeparator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^|\\r\\n]*")), this);
    // Both editors are children of the viewport because visualRect is in viewport coordinates, so
    // a cell's rectangle serves directly as editor geometry. CellEdit serves columns 0 to 2 and
    // takes each column's maximum length when it moves; TxtBool serves column 3.
    CellEdit = new QLineEdit(SubGrid->viewport());
    CellEdit->setObjectName(QStringLiteral("CellEdit"));
    CellEdit->setValidator(noSeparator);
    CellEdit->setFrame(false);
    CellEdit->hide();
    TxtBool = new QLineEdit(SubGrid->viewport());
    TxtBool->setObjectName(QStringLiteral("TxtBool"));
    TxtBool->setValidator(noSeparator);
    TxtBool->setFrame(false);
    TxtBool->setAccessibleName(StringTable::text(HeadingIds[3]));
    TxtBool->hide();
    // The filter sends their key presses to handleNavigationKey before the line edit sees them.
    CellEdit->installEventFilter(this);
    TxtBool->installEventFilter(this);
    // textEdited fires only for the user's typing, not for setText in ActivateCell and
    // ShowEditCell, so loading a cell into an editor neither writes it back nor sets m_editing.
    connect(CellEdit, &QLineEdit::textEdited, this, &frmSubDialog::onCellEdited);
    connect(TxtBool, &QLineEdit::textEdited, this, &frmSubDialog::onQuoteEdited);
    // ActivateCell takes the cell from the view's current index.
    connect(SubGrid, &QAbstractItemView::clicked, this, &frmSubDialog::ActivateCell);

    // Shows the active cell's whole text, which may be wider than its column; initGrid gives it
    // three lines of height.
    lblShow = new QLabel(this);
    lblShow->setObjectName(QStringLiteral("lblShow"));
    lblShow->setTextFormat(Qt::PlainText);
    lblShow->setWordWrap(true);
    lblShow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblShow->setFrameShape(QFrame::StyledPanel);
    lblShow->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The grid's own vertical scroll bar is hidden; this one drives it, one row per step and a
    // screenful per page.
    VScrollGrid = new QScrollBar(Qt::Vertical, this);
    VScrollGrid->setObjectName(QStringLiteral("VScrollGrid"));
    VScrollGrid->setAccessibleName(tr("Rows"));
    VScrollGrid->setSingleStep(1);
    VScrollGrid->setPageStep(PromptTableModel::VisibleRows);
    // A thumb drag is handled once, when the thumb is let go.
    VScrollGrid->setTracking(false);
    // With tracking off, valueChanged comes only on release, so the row check and blank-row
    // appending in onScrollValue run once per drag rather than for every row passed.
    connect(VScrollGrid, &QScrollBar::valueChanged, this, &frmSubDialog::onScrollValue);

    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    // The string table gives these buttons no Alt letters: Enter is OK (or the focused
    // button) and Escape is Cancel.
    for (QPushButton *button : {cmdOk, cmdCancel, cmdHelp}) {
        button->setAutoDefault(true);
        button->setFocusPolicy(Qt::StrongFocus);
    }
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &frmSubDialog::onOk);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { FormSetup::ShowHelpTopic(3585); });

    // Started at the end of the constructor, this single shot gives focus again to whichever
    // editor is shown once the event loop runs, after the constructor has returned.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (QLineEdit *editor = activeEditor())
            editor->setFocus();
    });

    FormSetup::LoadFormCaption(this, 28);
    FormSetup::LoadControlCaption(cmdOk, 65);
    FormSetup::LoadControlCaption(cmdCancel, 66);
    FormSetup::LoadControlCaption(cmdHelp, 67);
    FormSetup::ApplyLocaleFonts(this);

    FormSetup::SetWhatsThisTopic(lblsymbol, 115);
    FormSetup::SetWhatsThisTopic(lblDesc, 116);
    FormSetup::SetWhatsThisTopic(lbldefValue, 117);
    FormSetup::SetWhatsThisTopic(lblString, 118);
    FormSetup::SetWhatsThisTopic(SubGrid, 119);
    // Mouse and wheel events on the cells land on the viewport, so the filter is installed there
    // rather than on the view.
    SubGrid->viewport()->installEventFilter(this);
    FormSetup::SetWhatsThisTopic(SubGrid->viewport(), 119);
    FormSetup::SetWhatsThisTopic(cmdOk, 120);
    FormSetup::SetWhatsThisTopic(cmdCancel, 121);

    initGrid();
    m_model->load(m_rows);
    // The maximum is TotalRows rather than the highest top row, so the thumb can go past the end
    // and make onScrollValue append rows.
    VScrollGrid->setMaximum(TotalRows());
    FormSetup::CenterForm(this);
    QApplication::restoreOverrideCursor();
    // m_lastClickedRow is still -1 here, so the first move away from this cell skips the row
    // check.
    ShowEditCell();
    Timer1->start();
}

// Used as the scroll bar's maximum and, less LastVisible, as the highest top row setTopRow allows.
int frmSubDialog::TotalRows() const
{
    return m_model->lastRow();
}

int frmSubDialog::topRow() const
{
    return SubGrid->verticalScrollBar()->value();
}

// 0 when the view has no current index; activeColumn does the same.
int frmSubDialog::activeRow() const
{
    const QModelIndex current = SubGrid->currentIndex();
    return current.isValid() ? current.row() : 0;
}

int frmSubDialog::activeColumn() const
{
    const QModelIndex current = SubGrid->currentIndex();
    return current.isValid() ? current.column() : 0;
}

// isVisibleTo(SubGrid) tests the editor's hidden state relative to the grid, so it answers
// correctly before the dialog is shown; ActivateCell and onScrollValue hide both before one is
// shown, so at most one is visible.
QLineEdit *frmSubDialog::activeEditor() const
{
    if (TxtBool->isVisibleTo(SubGrid))
        return TxtBool;
    if (CellEdit->isVisibleTo(SubGrid))
        return CellEdit;
    return nullptr;
}

// Example: if CellEdit's size hint is 20 pixels high, each row is 21 pixels, and eight shown rows
// with a 1-pixel frame make the grid 8 × 21 + 2 = 170 pixels high.
void frmSubDialog::initGrid()
{
    // Rows are as tall as the editor; each column is as wide as its editor, plus a pixel
    // for the grid line, so an editor covers its cell exactly.
    m_rowHeight = CellEdit->sizeHint().height();
    const int widths[PromptTableModel::Columns] = {EditorWidth, EditorWidth, EditorWidth,
                                                   QuoteEditorWidth};
    QHeaderView *rows = SubGrid->verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(m_rowHeight + 1);
    QHeaderView *columns = SubGrid->horizontalHeader();
    columns->setMinimumSectionSize(1);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    // Headings are offset by the grid's frame so each sits over its column inside the border.
    const int frame = SubGrid->frameWidth();
    const int gridTop = Margin + HeadingHeight + 4;
    QLabel *headings[PromptTableModel::Columns] = {lblsymbol, lblDesc, lbldefValue, lblString};
    int left = 0;
    for (int column = 0; column < PromptTableModel::Columns; ++column) {
        columns->resizeSection(column, widths[column] + 1);
        headings[column]->setGeometry(Margin + frame + left, Margin, widths[column], HeadingHeight);
        left += widths[column] + 1;
    }
    // Four columns of 151 pixels give 604 pixels plus both frame edges.
    const int gridWidth = left + 2 * frame;
    const int gridHeight = PromptTableModel::VisibleRows * (m_rowHeight + 1) + 2 * frame;
    SubGrid->setGeometry(Margin, gridTop, gridWidth, gridHeight);
    const int barWidth = VScrollGrid->sizeHint().width();
    VScrollGrid->setGeometry(Margin + gridWidth, gridTop, barWidth, gridHeight);
    // A provisional range; the constructor sets the maximum from TotalRows once the model is
    // loaded.
    VScrollGrid->setRange(0, LastVisible);

    const int fullWidth = gridWidth + barWidth;
    const int showTop = gridTop + gridHeight + 6;
    const int showHeight = 3 * fontMetrics().lineSpacing() + 6;
    lblShow->setGeometry(Margin, showTop, fullWidth, showHeight);
    const int buttonTop = showTop + showHeight + 10;
    // The buttons sit right-aligned under the grid and scroll bar, 6 pixels apart: 3 × 75 + 2 × 6
    // = 237 pixels back from the right edge.
    int buttonLeft = Margin + fullWidth - 3 * ButtonWidth - 2 * 6;
    for (QPushButton *button : {cmdOk, cmdCancel, cmdHelp}) {
        button->setGeometry(buttonLeft, buttonTop, ButtonWidth, ButtonHeight);
        buttonLeft += ButtonWidth + 6;
    }
    setFixedSize(Margin + fullWidth + Margin, buttonTop + ButtonHeight + Margin);
}

// Does what ActivateCell does for cell (0, 0), but without the row check and without recording
// m_lastClickedRow.
void frmSubDialog::ShowEditCell()
{
    SubGrid->setCurrentIndex(m_model->index(0, 0));
    CellEdit->setMaxLength(PromptTableModel::MaxLength[0]);
    CellEdit->setText(m_model->cell(0, 0).trimmed());
    CellEdit->setAccessibleName(StringTable::text(HeadingIds[0]));
    CellEdit->setGeometry(SubGrid->visualRect(m_model->index(0, 0)));
    CellEdit->show();
    CellEdit->setFocus();
    lblShow->setText(CellEdit->text());
}

// Returns Columns when the model lets the row be left and 0 otherwise; every caller here compares
// the result with 0.
int frmSubDialog::ValidateLastClkRow(int row)
{
    return m_model->rowMayBeLeft(row) ? PromptTableModel::Columns : 0;
}

void frmSubDialog::setCurrentCell(int row, int column)
{
    bringRowIntoView(row);
    SubGrid->setCurrentIndex(m_model->index(row, column));
}

// Scrolls as little as needed. Example with LastVisible 7 and top row 5: row 14 makes row 7 the
// top, row 3 makes row 3 the top, and rows 5 to 12 leave it alone.
void frmSubDialog::bringRowIntoView(int row)
{
    const int top = topRow();
    if (row < top)
        setTopRow(row);
    else if (row > top + LastVisible)
        setTopRow(row - LastVisible);
}

void frmSubDialog::setTopRow(int top)
{
    // Example: with TotalRows 10 and LastVisible 7 the top row is held between 0 and 3.
    top = qBound(0, top, qMax(0, TotalRows() - LastVisible));
    // Laying out the items first brings the view's scroll bar range up to date with rows the model
    // just gained, so the value below is not cut to an old maximum.
    SubGrid->doItemsLayout();
    SubGrid->verticalScrollBar()->setValue(top);
    // Without the flag, setting VScrollGrid would come back into onScrollValue as if the user had
    // scrolled.
    m_ignoreScroll = true;
    VScrollGrid->setMaximum(TotalRows());
    VScrollGrid->setValue(top);
    m_ignoreScroll = false;
    // The position onScrollValue's undo returns to.
    m_previousScroll = top;
}

// Hides both editors, then checks the move: leaving a row other than the recorded one is refused
// when that row may not be left, and the editor returns to that row's symbol cell. Then it picks
// the editor by column, loads the trimmed cell text, lays the editor over the cell and records the
// row.
void frmSubDialog::ActivateCell()
{
    CellEdit->hide();
    TxtBool->hide();
    int row = activeRow();
    int column = activeColumn();
    if (m_lastClickedRow != -1 && m_lastClickedRow != row) {
        if (ValidateLastClkRow(m_lastClickedRow) == 0) {
            MessageReporter::report(QString(), MessageId::BlankSymbol);
            row = m_lastClickedRow;
            column = 0;
        }
        // Reached for allowed moves too; it puts the current index on the chosen cell and scrolls
        // it into view.
        setCurrentCell(row, column);
    }
    bringRowIntoView(row);
    lblShow->clear();

    const QModelIndex index = m_model->index(row, column);
    const QString text = m_model->cell(row, column).trimmed();
    // Columns 0 to 2 share CellEdit; column 3 uses TxtBool, whose maximum length is never set
    // here.
    QLineEdit *editor = column < 3 ? CellEdit : TxtBool;
    // Entering a cell starts outside an edit, so Enter confirms the dialog until the user types.
    m_editing = false;
    if (column < 3) {
        CellEdit->setMaxLength(PromptTableModel::MaxLength[column]);
        CellEdit->setAccessibleName(StringTable::text(HeadingIds[column]));
    }
    editor->setText(text);
    editor->setGeometry(SubGrid->visualRect(index));
    editor->show();
    editor->setFocus();
    lblShow->setText(text);
    m_lastClickedRow = row;
}

// Every keystroke is stored in the model, even when the symbol lacks its leading "@": the warning
// only selects the text for retyping. Example: typing "x" in the symbol column reports
// SymbolNeedsAt and still stores "x"; onOk checks the symbols again before accepting.
void frmSubDialog::onCellEdited(const QString &text)
{
    const int row = activeRow();
    const int column = activeColumn();
    if (column == 0 && !text.isEmpty() && text.at(0) != QLatin1Char('@')) {
        MessageReporter::report(QString(), MessageId::SymbolNeedsAt);
        CellEdit->setSelection(0, int(text.size()));
        CellEdit->setFocus();
    }
    m_model->setCell(row, column, text);
    m_editing = true;
    lblShow->setText(text);
}

void frmSubDialog::onQuoteEdited(const QString &text)
{
    // The model maps the typed text to the flag it stores; text with no mapping is reported and
    // nothing is stored, so the cell keeps its previous flag, and the label shows the mapped flag
    // rather than what was typed.
    const std::optional<QString> flag = PromptTableModel::quoteFlagFor(text);
    if (!flag) {
        MessageReporter::report(QString(), MessageId::EnterYesOrNo);
        TxtBool->setSelection(0, int(text.size()));
        TxtBool->setFocus();
        return;
    }
    m_model->setCell(activeRow(), 3, *flag);
    m_editing = true;
    lblShow->setText(*flag);
}

// Returns true when the key is used here, so the filter swallows it, and false to let the editor
// handle it. visible is the active row's place on screen, 0 to LastVisible; Tab, Shift+Tab and the
// arrows never scroll, they stop at the shown rows.
bool frmSubDialog::handleNavigationKey(bool inQuoteColumn, int key, Qt::KeyboardModifiers modifiers)
{
    const int row = activeRow();
    const int column = activeColumn();
    const int visible = row - topRow();
    int target = -1;
    int targetColumn = column;
    // Ctrl+Tab leaves the grid from any cell; Tab leaves it after its last shown cell and
    // Shift+Tab before its first, to the buttons.
    const bool backwards = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (modifiers & Qt::ControlModifier)) {
        (backwards ? cmdHelp : cmdOk)
            ->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    switch (key) {
    case Qt::Key_Tab:
        if (modifiers & Qt::ShiftModifier)
            return handleNavigationKey(inQuoteColumn, Qt::Key_Backtab, modifiers);
        if (!inQuoteColumn) {
            target = row;
            // Columns 0 to 2 move right in the same row; qMin keeps the result on the last column.
            targetColumn = qMin(column + 1, PromptTableModel::Columns - 1);
        } else if (visible < LastVisible) {
            target = row + 1;
            targetColumn = 0;
        } else {
            cmdOk->setFocus(Qt::TabFocusReason);
        }
        break;
    case Qt::Key_Backtab:
        if (inQuoteColumn || column > 0) {
            target = row;
            targetColumn = column - 1;
        } else if (visible != 0) {
            target = row - 1;
            targetColumn = PromptTableModel::Columns - 1;
        } else {
            cmdHelp->setFocus(Qt::BacktabFocusReason);
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with any modifier except the keypad flag goes to the editor unhandled.
        if (modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
            return false;
        // Every keystroke is already in the cell: Enter ends the edit, and Enter outside
        // an edit confirms the dialog.
        if (m_editing) {
            m_editing = false;
            if (QLineEdit *editor = activeEditor())
                editor->selectAll();
        } else {
            cmdOk->click();
        }
        return true;
    case Qt::Key_Up:
        if (visible != 0)
            target = row - 1;
        break;
    case Qt::Key_Down:
        if (visible < LastVisible)
            target = row + 1;
        break;
    default:
        return false;
    }
    // target stays -1 when focus went to a button or the move would leave the shown rows; the key
    // is swallowed either way.
    if (target >= 0) {
        SubGrid->setCurrentIndex(m_model->index(target, targetColumn));
        ActivateCell();
    }
    return true;
}

bool frmSubDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == CellEdit || watched == TxtBool) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys with no case in handleNavigationKey return false and reach the editor as usual, so
        // typing is unaffected.
        return handleNavigationKey(watched == TxtBool, key->key(), key->modifiers());
    }
    if (watched == SubGrid->viewport()) {
        switch (event->type()) {
        // Returning true for any other button keeps it from the view, so it neither moves the
        // current cell nor emits clicked.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            // Only the left button picks a cell; the right one asks for What's-This.
            return static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton;
        case QEvent::Wheel: {
            // Each wheel event moves one row whatever its size, through VScrollGrid so
            // onScrollValue's checks and row appending apply; the view never scrolls itself.
            const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
            if (delta != 0)
                VScrollGrid->triggerAction(delta > 0 ? QAbstractSlider::SliderSingleStepSub
                                                     : QAbstractSlider::SliderSingleStepAdd);
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The early return skips moves made by setTopRow and by undo, and values equal to the current top
// row.
void frmSubDialog::onScrollValue(int value)
{
    if (m_ignoreScroll || value == m_previousScroll)
        return;
    // Puts the bar back to the last accepted top row without coming back in here.
    const auto undo = [this] {
        m_ignoreScroll = true;
        VScrollGrid->setValue(m_previousScroll);
        m_ignoreScroll = false;
    };
    // The row being left must pass the check before any scroll; otherwise the bar snaps back and
    // the editor returns to that row's symbol cell.
    if (ValidateLastClkRow(m_lastClickedRow) == 0) {
        MessageReporter::report(QString(), MessageId::BlankSymbol);
        undo();
        SubGrid->setCurrentIndex(m_model->index(m_lastClickedRow, 0));
        ActivateCell();
        return;
    }
    CellEdit->hide();
    TxtBool->hide();
    // At least eight rows show below the top row: blank rows are added at the end when the
    // new top row comes too close to it (one per line step, seven for a thumb dragged to
    // the bottom), as long as the list is below its size limit.
    const int missing = value + LastVisible - TotalRows();
    if (missing > 0) {
        // At the model's limit the scroll is refused; ActivateCell shows the editor again, since
        // both were hidden above.
        if (TotalRows() >= PromptTableModel::MaxLastRow) {
            MessageReporter::report(QString(), MessageId::MaximumRows);
            undo();
            ActivateCell();
            return;
        }
        m_model->appendBlankRows(missing);
    }
    setTopRow(value);

    // The editor stays on a row that shows.
    const int row = qBound(value, activeRow(), value + LastVisible);
    SubGrid->setCurrentIndex(m_model->index(row, activeColumn()));
    ActivateCell();
}

// Checks the last row left, then every symbol; a failing check moves the editor to the offending
// row's symbol cell and keeps the dialog open. Only a passing OK replaces m_rows, so after Cancel
// rows() still returns what the constructor got.
void frmSubDialog::onOk()
{
    if (ValidateLastClkRow(m_lastClickedRow) == 0) {
        MessageReporter::report(QString(), MessageId::BlankSymbol);
        setCurrentCell(m_lastClickedRow, 0);
        ActivateCell();
        return;
    }
    if (const auto bad = m_model->firstBadSymbol()) {
        // The model decides which bad symbols are reported; the editor moves to the row either
        // way.
        if (bad->report)
            MessageReporter::report(QString(), MessageId::SymbolNeedsAt);
        setCurrentCell(bad->row, 0);
        ActivateCell();
        return;
    }
    m_rows = m_model->rebuild();
    accept();
}
