#pragma once

#include "MacroTable.h"

#include <QDialog>

class PromptTableModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableView;
class QTimer;

// The user prompts dialog: edits a copy of a job's macro rows in a four-column grid (symbol,
// prompt, default, quote flag). The grid never edits its cells itself: `CellEdit` (columns
// 0 to 2) or `TxtBool` (column 3) lies over the active cell and every keystroke is copied
// into the cell. Eight rows show at a time; `VScrollGrid` scrolls them and adds blank rows
// at the end. OK keeps the rows with a symbol, in grid order, as rows() and accepts; Cancel
// rejects. The opener applies rows() to the job once.
//
// Keyboard: Tab and Shift+Tab walk the cells and leave the grid for the buttons after the
// last (or before the first) shown cell; Ctrl+Tab leaves it from any cell. Enter ends an
// edit; outside an edit it is OK. Escape is Cancel.
class frmSubDialog : public QDialog
{
    Q_OBJECT
public:
    explicit frmSubDialog(const MacroTable &rows, QWidget *parent = nullptr);

    // The rows as OK left them (the rows given until then).
    MacroTable rows() const { return m_rows; }

    PromptTableModel *model() const { return m_model; }
    int TotalRows() const;
    int LastClickedRow() const { return m_lastClickedRow; }
    int topRow() const;
    int activeRow() const;
    int activeColumn() const;
    // The editor lying over the active cell (`CellEdit` or `TxtBool`).
    QLineEdit *activeEditor() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MacroTable m_rows;
    void initGrid();
    void ShowEditCell();
    void ActivateCell();
    int ValidateLastClkRow(int row);
    void setCurrentCell(int row, int column);
    // Scrolls the grid so that the row shows, without the scroll handler's checks.
    void bringRowIntoView(int row);
    void setTopRow(int top);
    bool handleNavigationKey(bool inQuoteColumn, int key, Qt::KeyboardModifiers modifiers);
    void onCellEdited(const QString &text);
    void onQuoteEdited(const QString &text);
    void onScrollValue(int value);
    void onOk();

    PromptTableModel *m_model = nullptr;
    QTableView *SubGrid = nullptr;
    QLabel *lblsymbol = nullptr;
    QLabel *lblDesc = nullptr;
    QLabel *lbldefValue = nullptr;
    QLabel *lblString = nullptr;
    QLineEdit *CellEdit = nullptr;
    QLineEdit *TxtBool = nullptr;
    QLabel *lblShow = nullptr;
    QScrollBar *VScrollGrid = nullptr;
    QTimer *Timer1 = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;

    int m_lastClickedRow = -1;
    int m_previousScroll = 0;
    bool m_ignoreScroll = false;
    // The user typed into the active cell since it was entered or since the last Enter.
    bool m_editing = false;
    int m_rowHeight = 0;
};
