/*
 * Holds a statistical table of cells with row headers, column headers and optional column groups,
 * and renders it as aligned plain text or as an XHTML table, or converts it to and from JSON for
 * the Viewer file. TableCell formats numbers with fixed decimals and a suffix. toText and toHtml
 * both take row headers from shownRowHeaders, which blanks leading headers repeated from the row
 * above, and both treat cells missing at a row's end as empty. fromJson builds a local table,
 * checks the header column count, group spans, decimals and cell counts, and assigns it only when
 * all pass.
 */
#include "OutputTable.h"

#include "MarkupText.h"

#include <QJsonArray>

#include <cmath>

namespace {

// Escapes every string placed in the HTML table, using MarkupText's Lines::AsBlanks mode rather
// than the Lines::Kept used for document items.
QString escaped(const QString &text)
{
    return MarkupText::escaped(text, MarkupText::Lines::AsBlanks);
}

QJsonArray stringArray(const QStringList &list)
{
    QJsonArray a;
    for (const QString &s : list)
        a.append(s);
    return a;
}

// Non-string entries become empty strings and a non-array value an empty list, so damaged lists
// load without failing.
QStringList fromStringArray(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toString());
    return out;
}

} // namespace

TableCell TableCell::number(double value, int decimals, const QString &suffix)
{
    TableCell c;
    c.kind = Number;
    c.value = value;
    c.decimals = decimals;
    c.suffix = suffix;
    return c;
}

TableCell TableCell::textCell(const QString &text)
{
    TableCell c;
    c.kind = Text;
    c.text = text;
    return c;
}

QString TableCell::display() const
{
    switch (kind) {
    case Empty:
        return QString();
    case Text:
        return text;
    case Number:
        break;
    }
    // NaN is system-missing and shows as ".".
    if (std::isnan(value))
        return QStringLiteral(".");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Infinity") : QStringLiteral("-Infinity");
    QString s = QString::number(value, 'f', decimals);
    // Drops the sign of a value that rounds to zero: -0.004 with 2 decimals formats as "-0.00",
    // whose characters after the sign are all zeros and a point, so it shows as "0.00".
    if (s.startsWith(QLatin1Char('-')) &&
        s.count(QLatin1Char('0')) + s.count(QLatin1Char('.')) == s.size() - 1)
        s.remove(0, 1);
    return s + suffix;
}

bool TableCell::operator==(const TableCell &o) const
{
    // Text and suffix are compared for every kind, including kinds that never show them.
    if (kind != o.kind || decimals != o.decimals || suffix != o.suffix || text != o.text)
        return false;
    // NaN never equals itself, so two missing values are equal only through the isnan test;
    // otherwise plain ==, under which 0.0 and -0.0 are equal.
    return (std::isnan(value) && std::isnan(o.value)) || value == o.value;
}

QJsonObject OutputTable::toJson() const
{
    QJsonArray groups;
    for (const HeaderGroup &g : columnGroups)
        groups.append(
            QJsonObject{{QStringLiteral("text"), g.text}, {QStringLiteral("span"), g.span}});
    QJsonArray rowArray;
    for (const Row &row : rows) {
        QJsonArray cells;
        for (const TableCell &c : row.cells) {
            // Empty cells are written as null, text as {"t"}, numbers as {"d","v"} plus "s" only
            // when a suffix exists; fromJson reads a missing "s" as empty.
            switch (c.kind) {
            case TableCell::Empty:
                cells.append(QJsonValue());
                break;
            case TableCell::Text:
                cells.append(QJsonObject{{QStringLiteral("t"), c.text}});
                break;
            case TableCell::Number: {
                QJsonObject o{{QStringLiteral("d"), c.decimals}};
                // JSON has no NaN or infinity: system-missing is null.
                o.insert(QStringLiteral("v"),
                         std::isfinite(c.value) ? QJsonValue(c.value) : QJsonValue());
                if (!c.suffix.isEmpty())
                    o.insert(QStringLiteral("s"), c.suffix);
                cells.append(o);
                break;
            }
            }
        }
        rowArray.append(QJsonObject{{QStringLiteral("h"), stringArray(row.headers)},
                                    {QStringLiteral("c"), cells}});
    }
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("corner"), corner},
                       {QStringLiteral("groups"), groups},
                       {QStringLiteral("columns"), stringArray(columns)},
                       {QStringLiteral("rowHeaderColumns"), rowHeaderColumns},
                       {QStringLiteral("rows"), rowArray},
                       {QStringLiteral("footnotes"), stringArray(footnotes)}};
}

bool OutputTable::fromJson(const QJsonObject &json, OutputTable *table, QString *error)
{
    OutputTable t;
    t.title = json.value(QStringLiteral("title")).toString();
    t.corner = json.value(QStringLiteral("corner")).toString();
    t.columns = fromStringArray(json.value(QStringLiteral("columns")));
    // A missing count defaults to one row header column; it must lie from 0 to 8.
    t.rowHeaderColumns = json.value(QStringLiteral("rowHeaderColumns")).toInt(1);
    t.footnotes = fromStringArray(json.value(QStringLiteral("footnotes")));
    if (t.rowHeaderColumns < 0 || t.rowHeaderColumns > 8) {
        *error = QStringLiteral("damaged table: row header columns");
        return false;
    }
    int spanned = 0;
    for (const QJsonValue &v : json.value(QStringLiteral("groups")).toArray()) {
        const QJsonObject o = v.toObject();
        const int span = o.value(QStringLiteral("span")).toInt();
        // Each span must be at least 1 and fit the columns not yet spanned: with 5 columns, spans
        // 3 then 3 fail at the second since 2 remain. Groups may cover fewer columns than exist.
        if (span < 1 || span > t.columns.size() - spanned) {
            *error = QStringLiteral("damaged table: header span");
            return false;
        }
        spanned += span;
        t.columnGroups.append({o.value(QStringLiteral("text")).toString(), span});
    }
    for (const QJsonValue &v : json.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject o = v.toObject();
        Row row;
        row.headers = fromStringArray(o.value(QStringLiteral("h")));
        for (const QJsonValue &c : o.value(QStringLiteral("c")).toArray()) {
            const QJsonObject co = c.toObject();
            // Null becomes an empty cell and an object with "t" a text cell; anything else is read
            // as a number, so a bare value such as 5 becomes a missing number with 0 decimals.
            if (c.isNull())
                row.cells.append(TableCell());
            else if (co.contains(QStringLiteral("t")))
                row.cells.append(TableCell::textCell(co.value(QStringLiteral("t")).toString()));
            else {
                const QJsonValue value = co.value(QStringLiteral("v"));
                const int decimals = co.value(QStringLiteral("d")).toInt();
                if (decimals < 0 || decimals > 16) {
                    *error = QStringLiteral("damaged table: decimals");
                    return false;
                }
                row.cells.append(
                    TableCell::number(value.isDouble() ? value.toDouble() : std::nan(""), decimals,
                                      co.value(QStringLiteral("s")).toString()));
            }
        }
        // Fewer cells than columns is allowed, as the renderings fill the rest with empty cells;
        // more is rejected.
        if (row.cells.size() > t.columns.size()) {
            *error = QStringLiteral("damaged table: more cells than columns");
            return false;
        }
        t.rows.append(row);
    }
    *table = t;
    return true;
}

QString OutputTable::toText() const
{
    const int hc = rowHeaderColumns;
    const int nc = int(columns.size());
    // One width per row header column, then one per data column.
    QList<qsizetype> width(hc + nc, 0);
    const QList<QStringList> shown = shownRowHeaders();
    if (hc > 0)
        width[0] = corner.size();
    for (const QStringList &h : shown) {
        // Widths use the shown headers, after repeats are blanked; shownRowHeaders pads each row
        // to hc entries, so at(k) is always in range.
        for (int k = 0; k < hc; ++k)
            width[k] = qMax(width[k], h.at(k).size());
    }
    for (int c = 0; c < nc; ++c)
        width[hc + c] = columns.at(c).size();
    for (const Row &row : rows) {
        // Cells beyond the last column are ignored.
        for (int c = 0; c < row.cells.size() && c < nc; ++c)
            width[hc + c] = qMax(width[hc + c], row.cells.at(c).display().size());
    }
    // A group header wider than its columns widens the last of them.
    int first = 0;
    for (const HeaderGroup &g : columnGroups) {
        // A group spans its columns' widths plus a two-space gap between each: widths 5 and 6 give
        // 13, and a 16-character group text adds 3 to the second column.
        qsizetype sum = 2 * (g.span - 1);
        for (int c = first; c < first + g.span; ++c)
            sum += width[hc + c];
        if (g.text.size() > sum)
            width[hc + first + g.span - 1] += g.text.size() - sum;
        first += g.span;
    }
    const QString gap = QStringLiteral("  ");
    // Pads each part to its column width, right- or left-justified, joins with the two-space gap
    // and trims trailing blanks; parts are never cut.
    auto line = [&](const QStringList &parts, const QList<bool> &right) -> QString {
        QString out;
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                out += gap;
            out += right.at(i) ? parts.at(i).rightJustified(width[i])
                               : parts.at(i).leftJustified(width[i]);
        }
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
        return out + QLatin1Char('\n');
    };
    // The rule spans all widths plus the gaps: widths 4, 6 and 6 give 16 + 4 = 20 dashes.
    qsizetype total = 0;
    for (const qsizetype w : width)
        total += w;
    total += 2 * qMax(0, int(width.size()) - 1);

    QString out = title + QLatin1Char('\n');
    // Row header columns are left blank, then each group is centred over its columns with the odd
    // space on the right: a pad of 5 gives 2 before and 3 after. Columns past the last group get
    // no heading.
    if (!columnGroups.isEmpty()) {
        QString g;
        for (int k = 0; k < hc; ++k)
            g += QString(width[k], QLatin1Char(' ')) + gap;
        int c = 0;
        for (const HeaderGroup &group : columnGroups) {
            qsizetype w = 2 * (group.span - 1);
            for (int i = c; i < c + group.span; ++i)
                w += width[hc + i];
            const qsizetype pad = w - group.text.size();
            g += QString(pad / 2, QLatin1Char(' ')) + group.text +
                 QString(pad - pad / 2, QLatin1Char(' ')) + gap;
            c += group.span;
        }
        while (g.endsWith(QLatin1Char(' ')))
            g.chop(1);
        out += g + QLatin1Char('\n');
    }
    QStringList head;
    QList<bool> right;
    // The corner sits in the first header column; header columns are left-aligned, data columns
    // right-aligned.
    for (int k = 0; k < hc; ++k) {
        head.append(k == 0 ? corner : QString());
        right.append(false);
    }
    for (int c = 0; c < nc; ++c) {
        head.append(columns.at(c));
        right.append(true);
    }
    out += line(head, right);
    out += QString(total, QLatin1Char('-')) + QLatin1Char('\n');
    for (int r = 0; r < rows.size(); ++r) {
        // Headers beyond rowHeaderColumns are dropped.
        QStringList parts = shown.at(r).mid(0, hc);
        QList<bool> align(hc, false);
        for (int c = 0; c < nc; ++c) {
            const TableCell cell =
                c < rows.at(r).cells.size() ? rows.at(r).cells.at(c) : TableCell();
            parts.append(cell.display());
            // Only text cells are left-aligned; numbers and empty cells are right-aligned.
            align.append(cell.kind != TableCell::Text);
        }
        out += line(parts, align);
    }
    // Footnotes are lettered from a; after z the letters start again at a.
    for (int i = 0; i < footnotes.size(); ++i)
        out += QStringLiteral("%1. %2\n").arg(QChar(u'a' + i % 26)).arg(footnotes.at(i));
    return out;
}

QList<QStringList> OutputTable::shownRowHeaders() const
{
    QList<QStringList> shown;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList h = rows.at(r).headers;
        // Padding to rowHeaderColumns lets both renderings index every header column.
        while (h.size() < rowHeaderColumns)
            h.append(QString());
        if (r > 0) {
            // Compares with the row above's own headers and blanks matching leading entries until
            // the first difference; the last header is never blanked. Rows (Male, Yes), (Male,
            // No), (Female, Yes) show as (Male, Yes), ( , No), (Female, Yes).
            const QStringList &above = rows.at(r - 1).headers;
            for (int k = 0; k + 1 < h.size(); ++k) {
                if (k < above.size() && above.at(k) == h.at(k))
                    h[k].clear();
                else
                    break;
            }
        }
        shown.append(h);
    }
    return shown;
}

QString OutputTable::toHtml() const
{
    const int hc = rowHeaderColumns;
    QString out = QStringLiteral("<table class=\"table\">\n<caption>") + escaped(title) +
                  QStringLiteral("</caption>\n<thead>\n");
    const bool twoLevels = !columnGroups.isEmpty();
    // With groups there are two header rows, and the corner spans both through rowspan.
    if (twoLevels) {
        out += QStringLiteral("<tr>");
        if (hc > 0)
            out += QStringLiteral("<th colspan=\"%1\" rowspan=\"2\">").arg(hc) + escaped(corner) +
                   QStringLiteral("</th>");
        for (const HeaderGroup &g : columnGroups)
            out += QStringLiteral("<th colspan=\"%1\">").arg(g.span) + escaped(g.text) +
                   QStringLiteral("</th>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("<tr>");
    // Without groups the corner heads the only header row.
    if (!twoLevels && hc > 0)
        out += QStringLiteral("<th colspan=\"%1\">").arg(hc) + escaped(corner) +
               QStringLiteral("</th>");
    for (const QString &c : columns)
        out += QStringLiteral("<th>") + escaped(c) + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
    const QList<QStringList> shown = shownRowHeaders();
    for (int r = 0; r < rows.size(); ++r) {
        out += QStringLiteral("<tr>");
        for (int k = 0; k < hc; ++k)
            out += QStringLiteral("<th scope=\"row\">") + escaped(shown.at(r).at(k)) +
                   QStringLiteral("</th>");
        for (int c = 0; c < columns.size(); ++c) {
            const TableCell cell =
                c < rows.at(r).cells.size() ? rows.at(r).cells.at(c) : TableCell();
            // Text cells keep the default alignment; numbers and empty cells are right-aligned, as
            // in toText.
            if (cell.kind == TableCell::Text)
                out += QStringLiteral("<td>");
            else
                out += QStringLiteral("<td style=\"text-align:right\">");
            out += escaped(cell.display()) + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</tbody>\n</table>\n");
    // Footnotes follow the table as paragraphs with the same lettering as toText.
    for (int i = 0; i < footnotes.size(); ++i)
        out += QStringLiteral("<p class=\"footnote\">%1. ").arg(QChar(u'a' + i % 26)) +
               escaped(footnotes.at(i)) + QStringLiteral("</p>\n");
    return out;
}
