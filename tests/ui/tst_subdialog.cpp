/*
 * Checks frmSubDialog, a grid for editing a job's macro rows (symbol, prompt, default value, quote
 * flag), with real mouse clicks and key presses. One line editor lies over the active cell:
 * CellEdit in the first three columns and TxtBool in the quote column. The tests follow it through
 * activeRow, activeColumn and activeEditor. The grid shows eight rows and scrolls only through its
 * VScrollGrid bar, whose value is the top row and whose maximum is TotalRows, the last row index.
 * Message boxes are read back as texts from the environment's interaction. Some tests show the
 * dialog directly through open(); others go through JobDialogs::editUserPrompts and answer it with
 * driveNextModal.
 */
#include "FormSetup.h"
#include "frmSubDialog.h"
#include "JobDialogs.h"
#include "JobFileReader.h"
#include "JobFileWriter.h"
#include "MacroTable.h"
#include "ModalDriver.h"
#include "OpenJobTable.h"
#include "PromptTableModel.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

namespace {
// Builds a MacroRow from C strings in the order symbol, prompt, default, quote; fields left out
// are empty.
MacroRow row(const char *symbol, const char *prompt = "", const char *value = "",
             const char *quote = "")
{
    return {QString::fromUtf8(symbol), QString::fromUtf8(prompt), QString::fromUtf8(value),
            QString::fromUtf8(quote)};
}

// Rows @s1 to @sN with prompt "Prompt i", default "i" and quote flag "No".
MacroTable numberedRows(int count)
{
    MacroTable table;
    for (int i = 1; i <= count; ++i)
        table.append({QStringLiteral("@s%1").arg(i), QStringLiteral("Prompt %1").arg(i),
                      QStringLiteral("%1").arg(i), QStringLiteral("No")});
    return table;
}

// A row and column pair, so whole positions can be compared and used as a test data column.
struct Cell
{
    int row;
    int column;
    bool operator==(const Cell &other) const = default;
};

// QTest calls this to print a Cell when a compare fails; QTest::toString returns a new[]-allocated
// string that QTest frees.
char *toString(const Cell &cell)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(cell.row).arg(cell.column));
}
} // namespace

// Registers Cell with the meta-type system so QTest::addColumn and QFETCH accept it.
Q_DECLARE_METATYPE(Cell)

class TestSubDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensWithBlankRowsBelowTheTable_data();
    void opensWithBlankRowsBelowTheTable();
    void quoteColumnTyping_data();
    void quoteColumnTyping();
    void symbolMustStartWithAt();
    void separatorIsRefused();
    void navigationKeys_data();
    void navigationKeys();
    void keysLeaveTheGrid_data();
    void keysLeaveTheGrid();
    void enterEndsAnEditThenConfirms();
    void leavingARowWithoutSymbol();
    void scrollingWithAFailingRowIsUndone();
    void scrollingAddsBlankRowsAtTheEnd();
    void rowLimitStopsGrowthButNotScrolling();
    void okStoresRowsInGridOrder();
    void okRowsSurviveSavingAndReading();
    void okRefusesALoneAt();
    void cancelLeavesTheJobAlone();
    void whatsThisOnRightRelease();

private:
    // Makes the dialog over the table, shown.
    void open(const MacroTable &table);
    void click(int row, int column);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Texts of the message boxes shown in this environment since it was made or last cleared.
    QStringList boxes() const { return m_env->interaction().boxTexts(); }
    Cell active() const { return {m_dialog->activeRow(), m_dialog->activeColumn()}; }
    QScrollBar *bar() const { return child<QScrollBar>(m_dialog.get(), "VScrollGrid"); }
    QTableView *grid() const { return child<QTableView>(m_dialog.get(), "SubGrid"); }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<frmSubDialog> m_dialog;
};

void TestSubDialog::init()
{
    m_env = std::make_unique<TestEnvironment>();
}

void TestSubDialog::cleanup()
{
    // The dialog is destroyed first, while the environment it was built in still exists.
    m_dialog.reset();
    m_env.reset();
}

void TestSubDialog::open(const MacroTable &table)
{
    // Replacing m_dialog destroys any dialog from an earlier open(), which lets one test open
    // several in turn.
    m_dialog = std::make_unique<frmSubDialog>(table);
    m_dialog->show();
    // A failed QVERIFY here only returns from open(); the failure is still recorded against the
    // calling test.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void TestSubDialog::click(int row, int column)
{
    // Clicks the cell's centre in the viewport, as a user would, so the dialog's own mouse
    // handling moves the editor.
    const QRect cell = grid()->visualRect(m_dialog->model()->index(row, column));
    QVERIFY(cell.isValid());
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
}

void TestSubDialog::key(int key, Qt::KeyboardModifiers modifiers)
{
    // Keys go to the active editor, so there must be one.
    QLineEdit *editor = m_dialog->activeEditor();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key(key), modifiers);
}

void TestSubDialog::opensWithBlankRowsBelowTheTable_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << 0;
    QTest::newRow("three") << 3;
    // 1993 rows is the row limit case: with the seven blank rows added, TotalRows reaches 2000.
    QTest::newRow("at the row limit") << 1993;
}

void TestSubDialog::opensWithBlankRowsBelowTheTable()
{
    QFETCH(int, rows);
    MacroTable table = numberedRows(rows);
    if (rows > 0)
        table[0].symbol = QStringLiteral("  @padded  ");
    open(table);
    // Opening adds blank rows: the model holds rows + 8 rows, the last index is rows + 7, and the
    // bar's maximum equals that index. Example, three rows: TotalRows 10 and 11 model rows.
    QCOMPARE(m_dialog->TotalRows(), rows + 7);
    QCOMPARE(bar()->maximum(), rows + 7);
    QCOMPARE(m_dialog->model()->rowCount(), rows + 8);
    // No row has been clicked yet, so LastClickedRow reports -1.
    QCOMPARE(m_dialog->LastClickedRow(), -1);
    QCOMPARE(active(), (Cell{0, 0}));
    for (int i = 0; i < rows; ++i)
        for (int column = 1; column < 4; ++column)
            QCOMPARE(m_dialog->model()->cell(i, column), column == 1   ? table[i].prompt
                                                         : column == 2 ? table[i].defaultValue
                                                                       : table[i].quoteFlag);
    for (int i = rows; i < rows + 8; ++i)
        QCOMPARE(m_dialog->model()->cell(i, 0), QString());

    // The editor lies over the first cell with its trimmed text, and has the focus.
    auto *editor = child<QLineEdit>(m_dialog.get(), "CellEdit");
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), rows > 0 ? QStringLiteral("@padded") : QString());
    // The symbol editor accepts at most 64 characters.
    QCOMPARE(editor->maxLength(), 64);
    QCOMPARE(editor->geometry(), grid()->visualRect(m_dialog->model()->index(0, 0)));
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    // Eight rows show, no more.
    QVERIFY(grid()->visualRect(m_dialog->model()->index(7, 0)).bottom() <
            grid()->viewport()->height());
    QVERIFY(
        grid()->viewport()->rect().contains(grid()->visualRect(m_dialog->model()->index(7, 3))));
    // The row at the viewport's bottom pixel is 7, so exactly eight rows fill the grid.
    QCOMPARE(grid()->rowAt(grid()->viewport()->height() - 1), 7);
}

void TestSubDialog::quoteColumnTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("refused");
    // The quote cell stores Yes or No from the first letter, in either case, and ignores the rest.
    // Text starting with a blank, or nothing at all, stores an empty flag. Any other first letter
    // brings string 115 and keeps the old value.
    QTest::newRow("y") << "y"
                       << "Yes" << false;
    QTest::newRow("Y") << "Yes please"
                       << "Yes" << false;
    QTest::newRow("n") << "n"
                       << "No" << false;
    QTest::newRow("N") << "NO"
                       << "No" << false;
    QTest::newRow("blank") << " y"
                           << "" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("other") << "x"
                           << "Maybe" << true;
}

void TestSubDialog::quoteColumnTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, refused);
    open({row("@a", "p", "v", "Maybe")});
    click(0, 3);
    auto *editor = child<QLineEdit>(m_dialog.get(), "TxtBool");
    QCOMPARE(m_dialog->activeEditor(), editor);
    QCOMPARE(editor->text(), QStringLiteral("Maybe"));
    // Selecting everything first makes the typed text replace "Maybe".
    editor->selectAll();
    // An empty entry is made with Delete on the selection, because keyClicks with an empty string
    // presses no key.
    if (typed.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, typed);
    QCOMPARE(m_dialog->model()->cell(0, 3), stored);
    QCOMPARE(boxes(), refused ? QStringList{StringTable::text(115)} : QStringList{});
    // A refused letter is left selected and keeps the focus, so it can be typed over; an accepted
    // value is echoed in lblShow.
    if (refused) {
        QCOMPARE(editor->selectedText(), typed);
        QCOMPARE(QApplication::focusWidget(), editor);
    } else {
        QCOMPARE(child<QLabel>(m_dialog.get(), "lblShow")->text(), stored);
    }
}

void TestSubDialog::symbolMustStartWithAt()
{
    open({});
    auto *editor = child<QLineEdit>(m_dialog.get(), "CellEdit");
    // An x as a symbol's first character brings string 116 at once, but the cell keeps the x,
    // selected.
    QTest::keyClick(editor, Qt::Key_X);
    QCOMPARE(boxes(), QStringList{StringTable::text(116)});
    QCOMPARE(editor->selectedText(), QStringLiteral("x"));
    QCOMPARE(m_dialog->model()->cell(0, 0), QStringLiteral("x"));

    // OK goes back to the bad symbol without a second message and stays open.
    m_env->interaction().clear();
    key(Qt::Key_Down);
    QCOMPARE(active(), (Cell{1, 0}));
    QTest::mouseClick(child<QPushButton>(m_dialog.get(), "cmdOk"), Qt::LeftButton);
    QVERIFY(boxes().isEmpty());
    QCOMPARE(active(), (Cell{0, 0}));
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_dialog->result() != QDialog::Accepted);
}

void TestSubDialog::separatorIsRefused()
{
    // "|" separates the fields of a job file line; it never gets into a cell.
    open({});
    // keyClicks types each character on its own, so only the separator is dropped and the text on
    // both sides is kept.
    QTest::keyClicks(m_dialog->activeEditor(), QStringLiteral("@a|b"));
    QCOMPARE(m_dialog->model()->cell(0, 0), QStringLiteral("@ab"));
}

void TestSubDialog::navigationKeys_data()
{
    // top is how many line steps the grid is scrolled before the click. Tab moves right and wraps
    // from the quote column to the next row's symbol. Shift with Tab or Backtab moves left and
    // wraps back to the previous row's quote. Up and Down move one row but stop at the first and
    // last rows shown: with top 4 those are rows 4 and 11.
    QTest::addColumn<int>("top");
    QTest::addColumn<Cell>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<Cell>("end");
    const int shift = Qt::ShiftModifier;
    QTest::newRow("Tab, symbol") << 0 << Cell{2, 0} << int(Qt::Key_Tab) << 0 << Cell{2, 1};
    QTest::newRow("Tab, default") << 0 << Cell{2, 2} << int(Qt::Key_Tab) << 0 << Cell{2, 3};
    QTest::newRow("Tab, quote") << 0 << Cell{2, 3} << int(Qt::Key_Tab) << 0 << Cell{3, 0};
    QTest::newRow("Tab, quote, scrolled")
        << 4 << Cell{9, 3} << int(Qt::Key_Tab) << 0 << Cell{10, 0};
    QTest::newRow("Shift+Tab, prompt")
        << 0 << Cell{2, 1} << int(Qt::Key_Tab) << shift << Cell{2, 0};
    QTest::newRow("Shift+Tab, symbol")
        << 0 << Cell{2, 0} << int(Qt::Key_Tab) << shift << Cell{1, 3};
    QTest::newRow("Shift+Tab, quote")
        << 0 << Cell{2, 3} << int(Qt::Key_Backtab) << shift << Cell{2, 2};
    QTest::newRow("Up") << 0 << Cell{3, 1} << int(Qt::Key_Up) << 0 << Cell{2, 1};
    QTest::newRow("Up, first row shown") << 4 << Cell{4, 3} << int(Qt::Key_Up) << 0 << Cell{4, 3};
    QTest::newRow("Down") << 0 << Cell{6, 3} << int(Qt::Key_Down) << 0 << Cell{7, 3};
    QTest::newRow("Down, last row shown")
        << 4 << Cell{11, 2} << int(Qt::Key_Down) << 0 << Cell{11, 2};
}

void TestSubDialog::navigationKeys()
{
    QFETCH(int, top);
    QFETCH(Cell, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(Cell, end);
    // Twelve rows, plus the blank rows, leave room to scroll by four.
    open(numberedRows(12));
    for (int i = 0; i < top; ++i)
        bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(m_dialog->topRow(), top);
    click(start.row, start.column);
    QCOMPARE(active(), start);
    this->key(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(active(), end);
    QLineEdit *editor = m_dialog->activeEditor();
    QCOMPARE(editor->objectName(),
             end.column == 3 ? QStringLiteral("TxtBool") : QStringLiteral("CellEdit"));
    // The editor must lie exactly on the new cell and carry its trimmed text.
    QCOMPARE(editor->geometry(), grid()->visualRect(m_dialog->model()->index(end.row, end.column)));
    QCOMPARE(editor->text(), m_dialog->model()->cell(end.row, end.column).trimmed());
    // Columns 0 to 2 take their length limit from PromptTableModel::MaxLength; the quote editor is
    // not checked for one here.
    if (end.column < 3)
        QCOMPARE(editor->maxLength(), PromptTableModel::MaxLength[end.column]);
    QCOMPARE(QApplication::focusWidget(), editor);
    // Moving with keys also updates LastClickedRow.
    QCOMPARE(m_dialog->LastClickedRow(), end.row);
}

void TestSubDialog::keysLeaveTheGrid_data()
{
    // Tab from the last cell shown, or Shift+Tab from the first, leaves the grid for the buttons.
    // With Ctrl held, Tab leaves from any cell: forwards to OK, backwards to Help.
    QTest::addColumn<int>("top");
    QTest::addColumn<Cell>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focused");
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Tab, last cell shown")
        << 0 << Cell{7, 3} << int(Qt::Key_Tab) << 0 << QStringLiteral("cmdOk");
    QTest::newRow("Tab, last cell shown, scrolled")
        << 4 << Cell{11, 3} << int(Qt::Key_Tab) << 0 << QStringLiteral("cmdOk");
    QTest::newRow("Shift+Tab, first cell shown")
        << 4 << Cell{4, 0} << int(Qt::Key_Tab) << shift << QStringLiteral("cmdHelp");
    QTest::newRow("Ctrl+Tab, any cell")
        << 0 << Cell{2, 1} << int(Qt::Key_Tab) << ctrl << QStringLiteral("cmdOk");
    QTest::newRow("Ctrl+Shift+Tab, any cell")
        << 0 << Cell{2, 3} << int(Qt::Key_Backtab) << (ctrl | shift) << QStringLiteral("cmdHelp");
}

void TestSubDialog::keysLeaveTheGrid()
{
    QFETCH(int, top);
    QFETCH(Cell, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focused);
    open(numberedRows(12));
    for (int i = 0; i < top; ++i)
        bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    click(start.row, start.column);
    this->key(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // The grid's cell stays where it was.
    QCOMPARE(active(), start);
    QLineEdit *editor = m_dialog->activeEditor();
    QVERIFY(editor);

    // Tab walks the buttons and comes back to the cell.
    const QStringList chain = {QStringLiteral("cmdOk"), QStringLiteral("cmdCancel"),
                               QStringLiteral("cmdHelp"), editor->objectName()};
    // Starting just after the focused control, each Tab must reach the next name in the chain,
    // ending back on the cell's editor.
    for (qsizetype at = chain.indexOf(focused) + 1; at < chain.size(); ++at) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), chain.at(at));
    }
    // Walking the buttons and back leaves the active cell unchanged.
    QCOMPARE(active(), start);
}

void TestSubDialog::enterEndsAnEditThenConfirms()
{
    open(numberedRows(2));
    click(2, 0);
    QTest::keyClicks(m_dialog->activeEditor(), QStringLiteral("@new"));
    key(Qt::Key_Return);
    // The first Enter keeps the cell and the dialog.
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->model()->cell(2, 0).trimmed(), QStringLiteral("@new"));
    QCOMPARE(active(), (Cell{2, 0}));
    // Keypad Enter, pressed a second time, accepts the dialog. rows() then holds the two original
    // rows and the new one; the blank rows are not returned.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_dialog->rows().size(), 3);
    QCOMPARE(m_dialog->rows().last().symbol, QStringLiteral("@new"));

    // Enter on a focused button presses that button; Escape cancels from a cell.
    open(numberedRows(2));
    click(0, 1);
    // Ctrl+Tab moves from the cell to OK, and one more Tab reaches Cancel.
    key(Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdCancel"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(!m_dialog->isVisible());
    open(numberedRows(2));
    // Escape from the first cell closes the dialog, and rows() still equals the rows it was opened
    // with.
    key(Qt::Key_Escape);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->rows(), numberedRows(2));
}

void TestSubDialog::leavingARowWithoutSymbol()
{
    open(numberedRows(2));
    // A wholly blank row may be left.
    click(3, 0);
    click(4, 2);
    QVERIFY(boxes().isEmpty());
    // A row with only a prompt may not: the editor goes back to its symbol.
    QTest::keyClicks(m_dialog->activeEditor(), QStringLiteral("a default"));
    // Leaving the row brings string 34 and sends the editor back to row 4's symbol cell instead of
    // row 6.
    click(6, 1);
    QCOMPARE(boxes(), QStringList{StringTable::text(34)});
    QCOMPARE(active(), (Cell{4, 0}));
    QCOMPARE(m_dialog->activeEditor()->objectName(), QStringLiteral("CellEdit"));
    QCOMPARE(m_dialog->LastClickedRow(), 4);
    // With a symbol it may.
    QTest::keyClicks(m_dialog->activeEditor(), QStringLiteral("@c"));
    click(6, 1);
    // Still only the one earlier message: with a symbol, the move to row 6 goes through.
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(active(), (Cell{6, 1}));
}

void TestSubDialog::scrollingWithAFailingRowIsUndone()
{
    open(numberedRows(3));
    click(5, 1);
    QTest::keyClicks(m_dialog->activeEditor(), QStringLiteral("prompt only"));
    // A scroll step also checks the row being left: it brings string 34, puts the bar back to 0
    // and sends the editor to row 5's symbol.
    bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(boxes(), QStringList{StringTable::text(34)});
    QCOMPARE(bar()->value(), 0);
    QCOMPARE(m_dialog->topRow(), 0);
    QCOMPARE(active(), (Cell{5, 0}));
    // The refused scroll added no rows: three rows still end at index 10.
    QCOMPARE(m_dialog->TotalRows(), 10);
}

void TestSubDialog::scrollingAddsBlankRowsAtTheEnd()
{
    open(numberedRows(2)); // rows 0 to 9, the last eight blank
    QCOMPARE(m_dialog->TotalRows(), 9);
    // Line steps within the list only scroll; at the end each adds one blank row.
    const QList<int> expected = {9, 9, 10, 11};
    for (int i = 0; i < expected.size(); ++i) {
        bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(m_dialog->topRow(), i + 1);
        QCOMPARE(m_dialog->TotalRows(), expected[i]);
        QCOMPARE(bar()->maximum(), expected[i]);
        // The active cell is pulled down so that it never lies above the top row.
        QVERIFY(m_dialog->activeRow() >= i + 1);
    }
    // The editor followed the rows that show.
    QCOMPARE(active(), (Cell{4, 0}));
    QCOMPARE(m_dialog->activeEditor()->geometry(),
             grid()->visualRect(m_dialog->model()->index(4, 0)));
    // Up steps never add rows.
    bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // The top row goes back to 3, and TotalRows stays at 11.
    QCOMPARE(m_dialog->topRow(), 3);
    QCOMPARE(m_dialog->TotalRows(), 11);

    // The thumb dragged to the bottom adds seven rows and shows the last eight.
    bar()->setSliderDown(true);
    bar()->setSliderPosition(bar()->maximum());
    bar()->setSliderDown(false);
    // The maximum was 11, so the drag puts row 11 at the top; showing rows 11 to 18 adds seven
    // rows.
    QCOMPARE(m_dialog->TotalRows(), 18);
    QCOMPARE(m_dialog->topRow(), 11);
    QCOMPARE(bar()->maximum(), 18);
    QCOMPARE(grid()->rowAt(grid()->viewport()->height() - 1), 18);
    // Back to the top.
    bar()->setSliderDown(true);
    bar()->setSliderPosition(0);
    bar()->setSliderDown(false);
    QCOMPARE(m_dialog->topRow(), 0);
    // Going back to the top keeps the rows that were added.
    QCOMPARE(m_dialog->TotalRows(), 18);
    // Blank rows added by scrolling bring no messages.
    QVERIFY(boxes().isEmpty());
}

void TestSubDialog::rowLimitStopsGrowthButNotScrolling()
{
    open(numberedRows(1990)); // last row 1997
    bar()->setSliderDown(true);
    // Top 1990 shows rows 1990 to 1997, the end of the existing rows.
    bar()->setSliderPosition(1990);
    bar()->setSliderDown(false);
    QCOMPARE(m_dialog->topRow(), 1990);
    QCOMPARE(m_dialog->model()->cell(1989, 0), QStringLiteral("@s1990"));
    bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Three steps move the top to 1993 and raise TotalRows to 2000, the most allowed.
    QCOMPARE(m_dialog->TotalRows(), 2000);
    QVERIFY(boxes().isEmpty());

    bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // A fourth step would need row 2001, so string 35 is shown, no row is added, and both the top
    // row and the bar stay at 1993.
    QCOMPARE(boxes(), QStringList{StringTable::text(35)});
    QCOMPARE(m_dialog->TotalRows(), 2000);
    QCOMPARE(m_dialog->topRow(), 1993);
    QCOMPARE(bar()->value(), 1993);

    // The rows already there stay reachable.
    bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // A line step up still works at the limit.
    QCOMPARE(m_dialog->topRow(), 1992);
    bar()->setSliderDown(true);
    bar()->setSliderPosition(10);
    bar()->setSliderDown(false);
    QCOMPARE(m_dialog->topRow(), 10);
    // Moving within the existing rows brings no further message.
    QCOMPARE(boxes().size(), 1);
}

void TestSubDialog::okStoresRowsInGridOrder()
{
    auto record = std::make_unique<JobDocument>();
    JobDocument &job = *record;
    // The middle row has no symbol.
    job.macros = {row("@b", "B", "2", "Yes"), row("", "no symbol", "x", ""), row("@a", "A")};
    const int number = m_env->documents().addEntry(std::move(record));
    driveNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<frmSubDialog *>(modal);
        QVERIFY(dialog);
        auto *grid = child<QTableView>(dialog, "SubGrid");
        const auto clickCell = [&](int row, int column) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(dialog->model()->index(row, column)).center());
        };
        // A duplicate symbol further down, with text that keeps its blanks.
        clickCell(4, 0);
        QTest::keyClicks(dialog->activeEditor(), QStringLiteral("@b"));
        // Tab moves from the symbol to the prompt cell, which gets the text with blanks.
        QTest::keyClick(dialog->activeEditor(), Qt::Key_Tab);
        QTest::keyClicks(dialog->activeEditor(), QStringLiteral(" again "));
        QTest::mouseClick(child<QPushButton>(dialog, "cmdOk"), Qt::LeftButton);
    });
    QVERIFY(JobDialogs::editUserPrompts(job, nullptr));
    // OK keeps grid order and drops the row without a symbol. The duplicate @b and the blanks
    // around " again " are kept.
    const MacroTable expected = {row("@b", "B", "2", "Yes"), row("@a", "A"), row("@b", " again ")};
    QCOMPARE(job.macros, expected);
    // Accepting the edit marks the document as changed.
    QVERIFY(m_env->documents().record(number)->isChanged());
    QVERIFY(boxes().isEmpty());
}

void TestSubDialog::okRowsSurviveSavingAndReading()
{
    auto record = std::make_unique<JobDocument>();
    JobDocument &job = *record;
    m_env->documents().addEntry(std::move(record));
    driveNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<frmSubDialog *>(modal);
        QVERIFY(dialog);
        // Row 0 typed cell by cell with Tab; the quote column's Tab goes on to row 1.
        const QStringList cells = {
            "@region", "Region to report", "north west", "y", "@year", "Year", "2026"};
        for (int i = 0; i < cells.size(); ++i) {
            if (i > 0)
                QTest::keyClick(dialog->activeEditor(), Qt::Key_Tab);
            QTest::keyClicks(dialog->activeEditor(), cells[i]);
        }
        QTest::mouseClick(child<QPushButton>(dialog, "cmdOk"), Qt::LeftButton);
    });
    QVERIFY(JobDialogs::editUserPrompts(job, nullptr));
    const MacroTable expected = {row("@region", "Region to report", "north west", "Yes"),
                                 row("@year", "Year", "2026")};
    QCOMPARE(job.macros, expected);

    const QString saved = m_env->path(QStringLiteral("prompts.qpj"));
    QVERIFY(JobFileWriter::write(saved, job, job.macros, {}, false, false));
    // The saved file is copied into the temp folder and opened from there, with the saved path
    // passed along. The prompt rows read back must equal the ones the dialog produced.
    const QString copy = m_env->tempFolder() + QStringLiteral("/newfile9.qpj");
    QVERIFY(QFile::copy(saved, copy));
    const int reread = m_env->flows().openJobFile(copy, QString(), saved);
    QVERIFY(reread > 0);
    QCOMPARE(m_env->documents().record(reread)->macros, expected);
}

void TestSubDialog::okRefusesALoneAt()
{
    // A lone "@" gets past the first-character check but is refused on OK with string 116. The
    // editor is sent to that row, and the dialog stays open.
    open({row("@a"), row("@")});
    QTest::mouseClick(child<QPushButton>(m_dialog.get(), "cmdOk"), Qt::LeftButton);
    QCOMPARE(boxes(), QStringList{StringTable::text(116)});
    QCOMPARE(active(), (Cell{1, 0}));
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_dialog->result() != QDialog::Accepted);
}

void TestSubDialog::cancelLeavesTheJobAlone()
{
    auto record = std::make_unique<JobDocument>();
    JobDocument &job = *record;
    job.macros = numberedRows(3);
    const int number = m_env->documents().addEntry(std::move(record));
    driveNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<frmSubDialog *>(modal);
        QVERIFY(dialog);
        // The editor starts on row 0's symbol, so the typing changes the first cell before Cancel.
        QTest::keyClicks(dialog->activeEditor(), QStringLiteral("@changed"));
        QTest::mouseClick(child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
    });
    // Cancel returns false, leaves the macros as they were and does not mark the document changed.
    QVERIFY(!JobDialogs::editUserPrompts(job, nullptr));
    QCOMPARE(job.macros, numberedRows(3));
    QVERIFY(!m_env->documents().record(number)->isChanged());
}

void TestSubDialog::whatsThisOnRightRelease()
{
    open(numberedRows(3));
    click(2, 1);
    const QRect cell = grid()->visualRect(m_dialog->model()->index(0, 2));
    // A right click on a default cell sets the last what's-this topic to 119.
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, cell.center());
    QCOMPARE(FormSetup::LastWhatsThisTopic(), 119);
    // The right button does not move the editor.
    QCOMPARE(active(), (Cell{2, 1}));
    QTest::mouseClick(child<QLabel>(m_dialog.get(), "lblString"), Qt::RightButton);
    // A right click on the lblString label gives topic 118.
    QCOMPARE(FormSetup::LastWhatsThisTopic(), 118);
}

QTEST_MAIN(TestSubDialog)
#include "tst_subdialog.moc"
