/*
 * Holds the user prompt grid as a list of four-string rows and offers them to Qt views through the
 * table model interface. load fills the rows from a macro table and adds eight blank rows, and
 * appendBlankRows grows the list. setCell changes one cell and tells the view. rebuild turns the
 * rows back into a macro table and drops rows without a symbol. The Yes, No and "Don't export"
 * texts come from the string table by id.
 */
#include "PromptTableModel.h"

#include "StringTable.h"

namespace {
constexpr int YesId = 90;
constexpr int NoId = 91;
constexpr int DontExportId = 92;
} // namespace

void PromptTableModel::load(const MacroTable &table)
{
    beginResetModel();
    m_rows.clear();
    // Columns follow the MacroRow fields: symbol, prompt, default value, quote flag. For example,
    // three macros give 3 + 8 = 11 rows.
    m_rows.reserve(table.size() + VisibleRows);
    for (const MacroRow &row : table)
        m_rows.append({row.symbol, row.prompt, row.defaultValue, row.quoteFlag});
    // resize fills the added rows with default arrays, that is, empty strings.
    m_rows.resize(table.size() + VisibleRows);
    endResetModel();
}

void PromptTableModel::appendBlankRows(int count)
{
    if (count <= 0)
        return;
    const int first = int(m_rows.size());
    // The row range is inclusive: adding 8 to 11 rows inserts rows 11 to 18.
    beginInsertRows({}, first, first + count - 1);
    m_rows.resize(first + count);
    endInsertRows();
}

QString PromptTableModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= Columns)
        return {};
    return m_rows[row][column];
}

void PromptTableModel::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= Columns)
        return;
    // Setting the same text emits nothing, so views see only real changes.
    if (m_rows[row][column] == text)
        return;
    m_rows[row][column] = text;
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

bool PromptTableModel::rowMayBeLeft(int row)
{
    if (row < 0 || row >= m_rows.size())
        return true;
    // A row with a symbol passes and none of its cells is touched.
    if (!m_rows[row][0].isEmpty())
        return true;
    const QString dontExport = StringTable::text(DontExportId);
    bool allEmpty = true;
    for (int column = 1; column < Columns; ++column) {
        // Clearing goes through setCell so the view is told. The row passes only if every
        // non-symbol cell is then empty.
        if (m_rows[row][column] == dontExport)
            setCell(row, column, QString());
        if (!m_rows[row][column].isEmpty())
            allEmpty = false;
    }
    return allEmpty;
}

std::optional<PromptTableModel::BadSymbol> PromptTableModel::firstBadSymbol() const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        const QString &symbol = m_rows[row][0];
        if (symbol.isEmpty())
            continue;
        // A symbol that does not start with "@" is returned without a report. A lone "@" is
        // returned with report true, and "@x" or longer passes.
        if (symbol.at(0) != QLatin1Char('@'))
            return BadSymbol{row, false};
        if (symbol.size() < 2)
            return BadSymbol{row, true};
    }
    return std::nullopt;
}

MacroTable PromptTableModel::rebuild() const
{
    MacroTable table;
    for (const auto &row : m_rows)
        if (!row[0].isEmpty())
            table.append(MacroRow{row[0], row[1], row[2], row[3]});
    return table;
}

std::optional<QString> PromptTableModel::quoteFlagFor(const QString &typed)
{
    const QString yes = StringTable::text(YesId);
    const QString no = StringTable::text(NoId);
    // Empty text or a leading blank stores an empty flag.
    if (typed.isEmpty() || typed.at(0) == QLatin1Char(' '))
        return QString();
    const QChar first = typed.at(0);
    const auto startsLike = [first](const QString &word) {
        // Both cases of the word's first letter match, so "y" and "Y" store the Yes text. Yes is
        // tried before No, so when both words start with the same letter, the result is Yes.
        return !word.isEmpty() && (first == word.at(0).toLower() || first == word.at(0).toUpper());
    };
    if (startsLike(yes))
        return yes;
    if (startsLike(no))
        return no;
    return std::nullopt;
}

int PromptTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PromptTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant PromptTableModel::data(const QModelIndex &index, int role) const
{
    // The accessible text role returns the same cell text as the display role.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return m_rows[index.row()][index.column()];
}

QVariant PromptTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The string table ids of the four captions, in column order.
    static constexpr int CaptionIds[Columns] = {29, 30, 31, 32};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < Columns)
        return StringTable::text(CaptionIds[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}
