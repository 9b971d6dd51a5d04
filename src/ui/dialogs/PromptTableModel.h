#pragma once

#include "MacroTable.h"

#include <array>
#include <optional>
#include <QAbstractTableModel>
#include <QList>
#include <QString>

// The cells of the user prompts grid and the rules that judge them: four columns (symbol,
// prompt, default, quote flag), the loaded macro rows followed by blank rows. Plain data,
// so the rules run without any window; the grid shows it as a table model.
class PromptTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int Columns = 4;
    static constexpr int VisibleRows = 8;
    // Rows are no longer added once the last row index has reached this.
    static constexpr int MaxLastRow = 2000;
    // Longest text each editor column takes: symbol, prompt, default.
    static constexpr std::array<int, 3> MaxLength = {64, 85, 256};

    using QAbstractTableModel::QAbstractTableModel;

    // The macro rows followed by eight blank rows.
    void load(const MacroTable &table);
    // Index of the last row (the grid holds lastRow() + 1 rows).
    int lastRow() const { return int(m_rows.size()) - 1; }
    void appendBlankRows(int count);

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);

    // The blank-symbol test of a row left by the user: a row with a symbol, or with nothing
    // at all, may be left; a row with other content but no symbol may not. Cells holding the
    // "Don't export" text count as empty and are emptied. A row outside the grid passes.
    bool rowMayBeLeft(int row);

    // The first row whose symbol does not make a macro symbol (OK's check): the row and
    // whether a message is due (a lone "@" is reported, any other bad symbol was reported
    // while it was typed).
    struct BadSymbol
    {
        int row = -1;
        bool report = false;
    };
    std::optional<BadSymbol> firstBadSymbol() const;

    // The rows with a symbol, in grid order, with the cells' texts as they stand.
    MacroTable rebuild() const;

    // What text typed into the quote column stores, judged by its first character:
    // "Yes", "No", "" (blank or nothing), or nullopt when the text is refused.
    static std::optional<QString> quoteFlagFor(const QString &typed);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The column captions, for assistive tools: the grid shows its own heading labels.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<std::array<QString, Columns>> m_rows;
};
