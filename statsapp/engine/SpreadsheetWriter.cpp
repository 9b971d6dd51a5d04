/*
 * Writes an output document as an xlsx workbook through libxlsxwriter. The first sheet lists every
 * item by kind and text, and each table's row links to a sheet of its own that writeTable fills.
 * Workbook wraps the library handle and keeps the first failure; once a failure is kept, its write
 * calls do nothing, so callers check only at the end. sheetNames gives the first sheet's name and
 * then one name per table in document order, and write relies on that order to pair tables, links
 * and sheets. The workbook goes to a scratch file whose bytes are then handed to
 * AtomicFile::write.
 */
#include "SpreadsheetWriter.h"

#include "AtomicFile.h"
#include "OutputDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <memory>

namespace {

// The most a sheet name, a cell's text, a sheet's rows and its columns may hold.
constexpr qsizetype MaxSheetName = 31;
constexpr qsizetype MaxCellText = 32767;
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
const QString FirstSheet = QStringLiteral("Output");

// Text as a cell holds it: at most 32,767 characters, no control characters but tab and line
// feed (XML cannot carry them), never a split surrogate pair.
QByteArray cellText(const QString &text)
{
    QString out = text.left(MaxCellText);
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    for (QChar &c : out) {
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t')
            c = u' ';
    }
    out.remove(QLatin1Char('\r'));
    return out.toUtf8();
}

// Each name is unique among those in taken, with case ignored, and the name is added to taken when
// it is returned. Characters a sheet name may not hold become spaces, and leading apostrophes are
// dropped. A title left empty becomes "Table n".
QString sheetNameFor(const QString &title, int tableNumber, QSet<QString> *taken)
{
    QString name = title.simplified();
    for (QChar &c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = u' ';
    }
    name = name.simplified();
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Table %1").arg(tableNumber);
    // Names are compared without regard to case; "History" is reserved by spreadsheet programs.
    for (int n = 1;; ++n) {
        // The title is cut short enough for the suffix to fit. With a 40-character title and n =
        // 2, the suffix " (2)" has 4 characters, so the first 27 characters are kept, giving 31 in
        // all. A second "Frequencies" becomes "Frequencies (2)".
        const QString suffix = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        QString candidate = name.left(MaxSheetName - suffix.size());
        if (!candidate.isEmpty() && candidate.back().isHighSurrogate())
            candidate.chop(1);
        // Trailing apostrophes and spaces are dropped before the suffix is added, so a cut never
        // leaves them at the end.
        while (candidate.endsWith(QLatin1Char('\'')) || candidate.endsWith(QLatin1Char(' ')))
            candidate.chop(1);
        candidate += suffix;
        const QString key = candidate.toCaseFolded();
        if (!candidate.isEmpty() && !taken->contains(key) && key != u"history") {
            taken->insert(key);
            return candidate;
        }
    }
}

QString errorText(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

// One workbook being written; every libxlsxwriter call's result is checked, the first failure
// is kept.
class Workbook
{
public:
    // options.tmpdir points into m_tmpdir, which is kept as a member so that the pointer stays
    // valid while the workbook is open. The bold and wrapping formats are made once here and
    // shared by every sheet.
    explicit Workbook(const QString &path)
    {
        m_tmpdir = QFile::encodeName(QDir::tempPath());
        lxw_workbook_options options{};
        options.tmpdir = m_tmpdir.data();
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_book)
            m_error = QStringLiteral("cannot start a workbook");
        else {
            m_bold = workbook_add_format(m_book);
            format_set_bold(m_bold);
            m_wrap = workbook_add_format(m_book);
            format_set_text_wrap(m_wrap);
            format_set_align(m_wrap, LXW_ALIGN_VERTICAL_TOP);
        }
    }
    ~Workbook()
    {
        // A workbook that was not closed still owns its memory and temporary files.
        if (m_book)
            workbook_close(m_book);
    }

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Returns null when an earlier failure is kept or when the sheet cannot be added, and in both
    // cases a failure is set. Later calls given that null sheet are therefore skipped by their
    // ok() checks.
    lxw_worksheet *addSheet(const QString &name)
    {
        if (!ok())
            return nullptr;
        lxw_worksheet *sheet = workbook_add_worksheet(m_book, name.toUtf8().constData());
        if (!sheet)
            m_error = QStringLiteral("cannot add the sheet \"%1\"").arg(name);
        return sheet;
    }

    // Only the first failure is kept; later codes are ignored so that the message names the root
    // failure.
    void check(lxw_error code, const char *what)
    {
        if (code != LXW_NO_ERROR && ok())
            m_error =
                QStringLiteral("cannot write %1: %2").arg(QLatin1String(what), errorText(code));
    }

    // An empty text writes no cell at all.
    void text(lxw_worksheet *sheet, int row, int column, const QString &value,
              lxw_format *format = nullptr)
    {
        if (ok() && !value.isEmpty())
            check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column),
                                         cellText(value).constData(), format),
                  "a text cell");
    }

    void cell(lxw_worksheet *sheet, int row, int column, const TableCell &cell)
    {
        if (!ok())
            return;
        // Only finite numbers become number cells, formatted with the decimals and suffix the
        // table shows.
        if (cell.kind == TableCell::Number && std::isfinite(cell.value)) {
            check(worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), cell.value,
                                         numberFormat(cell.decimals, cell.suffix)),
                  "a number cell");
        } else {
            // Text cells, and what a number shows when it has no value: "." or an infinity.
            text(sheet, row, column, cell.display());
        }
    }

    void link(lxw_worksheet *sheet, int row, int column, const QString &targetSheet)
    {
        if (!ok())
            return;
        // Apostrophes are doubled inside the quoted sheet name, so a sheet named O'Neil is linked
        // as internal:'O''Neil'!A1. The link shows the sheet's name.
        QString quoted = targetSheet;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        const QByteArray url = ("internal:'" + quoted + "'!A1").toUtf8();
        check(worksheet_write_url_opt(sheet, lxw_row_t(row), lxw_col_t(column), url.constData(),
                                      nullptr, targetSheet.toUtf8().constData(), nullptr),
              "a link to a table's sheet");
    }

    bool close()
    {
        // m_book is cleared before closing so that the destructor does not close the workbook a
        // second time. A closing failure is reported only when no earlier failure was kept.
        lxw_workbook *book = m_book;
        m_book = nullptr;
        if (!book)
            return ok();
        const lxw_error code = workbook_close(book);
        if (code != LXW_NO_ERROR && ok())
            m_error = errorText(code);
        return ok();
    }

    lxw_format *bold() const { return m_bold; }
    lxw_format *wrap() const { return m_wrap; }

private:
    // "0.00", "0.0\"%\"": the decimals the table shows, the value kept whole.
    lxw_format *numberFormat(int decimals, const QString &suffix)
    {
        // One format is made for each pair of decimals and suffix, on first use, and looked up by
        // the key afterwards. For example, 1 and "%" give the code 0.0"%".
        const QString key = QString::number(decimals) + QLatin1Char('|') + suffix;
        lxw_format *&format = m_numberFormats[key];
        if (!format) {
            QString code = QStringLiteral("0");
            if (decimals > 0)
                code += QLatin1Char('.') + QString(qMin(decimals, 30), QLatin1Char('0'));
            // Quotes are removed from the suffix so that it cannot end the quoted literal early.
            if (!suffix.isEmpty())
                code +=
                    QLatin1Char('"') + QString(suffix).remove(QLatin1Char('"')) + QLatin1Char('"');
            format = workbook_add_format(m_book);
            format_set_num_format(format, code.toUtf8().constData());
        }
        return format;
    }

    lxw_workbook *m_book = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_wrap = nullptr;
    QHash<QString, lxw_format *> m_numberFormats;
    QByteArray m_tmpdir;
    QString m_error;
};

// The label written in the first column of the first sheet for an item of each kind.
const char *kindLabel(OutputItem::Kind kind)
{
    switch (kind) {
    case OutputItem::Log:
        return "Log";
    case OutputItem::Title:
        return "Title";
    case OutputItem::Text:
        return "Text";
    case OutputItem::Error:
        return "Error";
    case OutputItem::Table:
        return "Table";
    case OutputItem::Chart:
        return "Chart";
    }
    return "";
}

// A table on its own sheet: title, header rows, rows, footnotes. Columns and rows past what a
// sheet holds are left out, and a last line says how many.
void writeTable(Workbook &book, lxw_worksheet *sheet, const OutputTable &table)
{
    const int hc = qMax(0, table.rowHeaderColumns);
    const qsizetype columns = hc + table.columns.size();
    const int shownColumns = int(qMin<qsizetype>(columns, MaxColumns));
    // Each column's width in characters: its longest text, counted up to 60.
    QList<qsizetype> width(shownColumns, 0);
    auto widen = [&](int column, const QString &text) {
        if (column < shownColumns)
            width[column] = qMax(width[column], qMin<qsizetype>(text.size(), 60));
    };
    int row = 0;
    book.text(sheet, row++, 0, table.title, book.bold());
    // Column groups take a row of their own, with the corner on it; the column headers then follow
    // on the next row. A group is cut at the last shown column, and it is merged only when it
    // covers more than one shown column.
    if (!table.columnGroups.isEmpty()) {
        book.text(sheet, row, 0, table.corner, book.bold());
        int column = hc;
        for (const OutputTable::HeaderGroup &g : table.columnGroups) {
            if (column < shownColumns) {
                const int last = qMin(column + g.span, shownColumns) - 1;
                if (last > column)
                    book.check(worksheet_merge_range(sheet, lxw_row_t(row), lxw_col_t(column),
                                                     lxw_row_t(row), lxw_col_t(last),
                                                     cellText(g.text).constData(), book.bold()),
                               "a header over several columns");
                else
                    book.text(sheet, row, column, g.text, book.bold());
            }
            column += g.span;
        }
        ++row;
    } else if (hc > 0) {
        book.text(sheet, row, 0, table.corner, book.bold());
        widen(0, table.corner);
    }
    for (int c = 0; c < table.columns.size() && hc + c < shownColumns; ++c) {
        book.text(sheet, row, hc + c, table.columns.at(c), book.bold());
        widen(hc + c, table.columns.at(c));
    }
    ++row;
    const int headerRows = row;
    // Room is kept below the rows for the footnotes and the closing note. Rows beyond that room
    // are counted in the note rather than written.
    const qsizetype room = MaxRows - row - 2 - table.footnotes.size();
    const qsizetype shownRows = qMin<qsizetype>(table.rows.size(), qMax<qsizetype>(0, room));
    for (qsizetype r = 0; r < shownRows && book.ok(); ++r, ++row) {
        const OutputTable::Row &data = table.rows.at(r);
        // Every row carries all its headers, so that the sheet sorts and filters whole.
        for (int k = 0; k < hc && k < data.headers.size() && k < shownColumns; ++k) {
            book.text(sheet, row, k, data.headers.at(k));
            widen(k, data.headers.at(k));
        }
        for (int c = 0; c < data.cells.size() && hc + c < shownColumns; ++c) {
            book.cell(sheet, row, hc + c, data.cells.at(c));
            widen(hc + c, data.cells.at(c).display());
        }
    }
    for (int i = 0; i < table.footnotes.size(); ++i)
        book.text(sheet, row++, 0,
                  QStringLiteral("%1. %2").arg(QChar(u'a' + i % 26)).arg(table.footnotes.at(i)));
    if (shownRows < table.rows.size() || shownColumns < columns)
        book.text(sheet, row++, 0,
                  QStringLiteral("%1 rows and %2 columns did not fit on the sheet.")
                      .arg(table.rows.size() - shownRows)
                      .arg(columns - shownColumns));
    // Only columns with texts longer than 8 characters are widened, to their longest text plus
    // one; the others keep the sheet's default width.
    for (int c = 0; c < shownColumns && book.ok(); ++c) {
        if (width[c] > 8)
            book.check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), double(width[c]) + 1,
                                            nullptr),
                       "a column width");
    }
    // The header rows and the row header columns stay in view while the sheet scrolls.
    worksheet_freeze_panes(sheet, lxw_row_t(headerRows), lxw_col_t(qMin(hc, shownColumns)));
}

} // namespace

// The first sheet's name is taken first, so a table titled "Output" gets "Output (2)". Untitled
// tables are numbered from 1 in document order.
QStringList SpreadsheetWriter::sheetNames(const OutputDocument &doc)
{
    QSet<QString> taken;
    QStringList names{sheetNameFor(FirstSheet, 0, &taken)};
    int tables = 0;
    for (const OutputItem &item : doc.items) {
        if (item.kind == OutputItem::Table && item.table)
            names.append(sheetNameFor(item.table->title, ++tables, &taken));
    }
    return names;
}

bool SpreadsheetWriter::write(const OutputDocument &doc, const QString &path, QString *error)
{
    // libxlsxwriter writes to a file name: a scratch file beside the target, whose bytes then
    // replace the target atomically.
    const QFileInfo target(path);
    // The scratch file sits in the target's directory under a hidden name beginning with a dot.
    QTemporaryFile scratch(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".XXXXXX"));
    if (!scratch.open()) {
        if (error)
            *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + scratch.errorString();
        return false;
    }
    // The scratch file is closed so that libxlsxwriter can write to it by name. The QTemporaryFile
    // object still removes it when it goes out of scope.
    scratch.close();

    const QStringList names = sheetNames(doc);
    Workbook book(scratch.fileName());
    // The list sheet is added before any table sheet, so it stays first in the workbook.
    lxw_worksheet *first = book.addSheet(names.first());
    int row = 0;
    int table = 0;
    QList<std::shared_ptr<const OutputTable>> tables;
    if (first) {
        book.check(worksheet_set_column(first, 0, 0, 8, nullptr), "a column width");
        book.check(worksheet_set_column(first, 1, 1, 80, book.wrap()), "a column width");
    }
    for (const OutputItem &item : doc.items) {
        if (!book.ok())
            break;
        // Items past the sheet's last row are left out.
        if (row >= MaxRows)
            break;
        book.text(first, row, 0, QString::fromLatin1(kindLabel(item.kind)), book.bold());
        if (item.kind == OutputItem::Table && item.table) {
            book.text(first, row, 1, item.table->title);
            // The n-th table is linked to names[n], the same order that sheetNames produced and
            // that the table sheets below are added in.
            book.link(first, row, 2, names.at(++table));
            tables.append(item.table);
        } else {
            book.text(first, row, 1, item.text);
        }
        ++row;
    }
    // Table sheets are added in the order their tables were listed, so each link's target sheet
    // exists by the time the workbook is closed.
    for (qsizetype t = 0; t < tables.size() && book.ok(); ++t) {
        if (lxw_worksheet *sheet = book.addSheet(names.at(t + 1)))
            writeTable(book, sheet, *tables.at(t));
    }
    if (!book.close()) {
        if (error)
            *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + book.error();
        return false;
    }
    // Only the closed and complete workbook is read back, and its bytes replace the target through
    // AtomicFile.
    QFile written(scratch.fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + written.errorString();
        return false;
    }
    return AtomicFile::write(path, written.readAll(), error);
}
