#include "RtfWriter.h"

#include "OutputDocument.h"

#include <algorithm>

namespace {

// Column widths are estimated from the length of their texts: there is no font at hand when
// exporting, and a word processor wraps a text that comes out longer.
// The mean widths are a little above Arial's at 9 points, so that short numbers and headers
// do not wrap in readers that lay out a little wider.
constexpr int CharWidth = 112;     // in twips
constexpr int BoldCharWidth = 124; // header texts
constexpr int Gap = 72;            // space on either side of a cell's text
constexpr int Slack = 60;
constexpr int LongestLine = 40;
constexpr int NarrowestColumn = 4 * CharWidth + 2 * Gap + Slack;
// Texts may wrap down to this width; numbers never wrap.
constexpr int NarrowestText = 10 * CharWidth + 2 * Gap + Slack;

// The colour table's entries.
constexpr int HeaderShade = 3;
constexpr int BorderColour = 4;

int textWidth(const QString &text, bool bold = false)
{
    qsizetype longest = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        longest = qMax(longest, line.size());
    return int(qMin<qsizetype>(longest, LongestLine)) * (bold ? BoldCharWidth : CharWidth) +
           2 * Gap + Slack;
}

// A column's width with its texts on one line, and the least it takes: its numbers on one
// line, its texts wrapped to a few words.
struct Width
{
    int natural = NarrowestColumn / 2;
    int least = NarrowestColumn / 2;
};

// Widths that fit the text width where they can: the widest columns give up what is too much,
// so that short columns keep their width and long labels wrap.
QList<int> fitted(const QList<Width> &columns)
{
    qint64 natural = 0;
    int widest = 0;
    for (const Width &w : columns) {
        natural += w.natural;
        widest = qMax(widest, w.natural);
    }
    auto capped = [&columns](int cap) {
        QList<int> widths;
        for (const Width &w : columns)
            widths.append(qMax(w.least, qMin(w.natural, cap)));
        return widths;
    };
    auto total = [](const QList<int> &widths) {
        qint64 sum = 0;
        for (const int w : widths)
            sum += w;
        return sum;
    };
    if (natural <= RtfWriter::TextWidth)
        return capped(widest);
    // The greatest cap that fits; the total grows with the cap.
    int low = 0;
    int high = widest;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (total(capped(mid)) <= RtfWriter::TextWidth)
            low = mid;
        else
            high = mid - 1;
    }
    return capped(low);
}

struct Cell
{
    QString text;
    int right = 0; // the cell's right edge from the table's left, in twips
    char align = 'l';
    enum Merge
    {
        None,
        First,
        Merged
    };
    Merge merge = None; // a vertical merge with the cell below
};

void appendRow(QByteArray &out, const QList<Cell> &cells, bool header)
{
    // Older readers take the gap, newer ones the paddings.
    const QByteArray gap = QByteArray::number(Gap);
    out += "\\trowd\\trgaph" + gap + "\\trleft0\\trpaddl" + gap + "\\trpaddr" + gap +
           "\\trpaddfl3\\trpaddfr3";
    // Header rows repeat at the top of every page the table runs onto.
    if (header)
        out += "\\trhdr";
    out += "\r\n";
    const QByteArray border = "\\brdrs\\brdrw10\\brdrcf" + QByteArray::number(BorderColour);
    for (const Cell &cell : cells) {
        if (cell.merge == Cell::First)
            out += "\\clvmgf";
        else if (cell.merge == Cell::Merged)
            out += "\\clvmrg";
        out += "\\clbrdrt" + border + "\\clbrdrl" + border + "\\clbrdrb" + border + "\\clbrdrr" +
               border;
        // Header texts stand on the bottom of their cells, next to the values they head.
        if (header)
            out += "\\clvertalb\\clcbpat" + QByteArray::number(HeaderShade);
        out += "\\cellx" + QByteArray::number(cell.right) + "\r\n";
    }
    for (const Cell &cell : cells) {
        out += "\\pard\\intbl\\q" + QByteArray(1, cell.align) + "\\plain\\f0\\fs18";
        out += header ? "\\b " : " ";
        RtfWriter::appendText(out, cell.text);
        out += "\\cell\r\n";
    }
    out += "\\row\r\n";
}

// The columns [first, last) of a table, with all its row header columns, as one RTF table.
void appendPart(QByteArray &out, const OutputTable &t, const QList<Width> &allWidths, int first,
                int last, bool continued)
{
    const int hc = qMax(0, t.rowHeaderColumns);
    QList<Width> part = allWidths.mid(0, hc);
    part += allWidths.mid(hc + first, last - first);
    const QList<int> widths = fitted(part);
    QList<int> edges;
    int x = 0;
    for (const int w : widths)
        edges.append(x += w);
    const int cornerRight = hc > 0 ? edges.at(hc - 1) : 0;
    auto columnRight = [&](int c) { return edges.at(hc + c - first); };

    out += "{\\pard\\keepn\\sb120\\sa60\\plain\\f0\\fs20\\b ";
    RtfWriter::appendText(out, continued ? t.title + QStringLiteral(" (continued)") : t.title);
    out += "\\par}\r\n";

    const bool twoLevels = !t.columnGroups.isEmpty();
    if (twoLevels) {
        // The corner stands over both header rows; a group spanning this part's edge is cut
        // there and named in both parts.
        QList<Cell> upper;
        if (hc > 0)
            upper.append({t.corner, cornerRight, 'l', Cell::First});
        int start = 0;
        for (const OutputTable::HeaderGroup &g : t.columnGroups) {
            const int from = qMax(start, first);
            const int to = qMin(start + g.span, last);
            if (from < to)
                upper.append({g.text, columnRight(to - 1), 'c'});
            start += g.span;
        }
        for (int c = qMax(start, first); c < last; ++c)
            upper.append({QString(), columnRight(c)});
        appendRow(out, upper, true);
    }
    QList<Cell> lower;
    if (hc > 0)
        lower.append({twoLevels ? QString() : t.corner, cornerRight, 'l',
                      twoLevels ? Cell::Merged : Cell::None});
    // A column's header stands over its values: right over numbers, left over texts.
    for (int c = first; c < last; ++c) {
        const bool text = !t.rows.isEmpty() && c < t.rows.first().cells.size() &&
                          t.rows.first().cells.at(c).kind == TableCell::Text;
        lower.append({t.columns.value(c), columnRight(c), text ? 'l' : 'r'});
    }
    if (!lower.isEmpty())
        appendRow(out, lower, true);

    const QList<QStringList> shown = t.shownRowHeaders();
    for (qsizetype r = 0; r < t.rows.size(); ++r) {
        const OutputTable::Row &row = t.rows.at(r);
        QList<Cell> cells;
        for (int k = 0; k < hc; ++k)
            cells.append({shown.at(r).value(k), edges.at(k)});
        for (int c = first; c < last; ++c) {
            const TableCell cell = c < row.cells.size() ? row.cells.at(c) : TableCell();
            cells.append(
                {cell.display(), columnRight(c), cell.kind == TableCell::Text ? 'l' : 'r'});
        }
        if (!cells.isEmpty())
            appendRow(out, cells, false);
    }
}

} // namespace

void RtfWriter::appendText(QByteArray &out, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\line ";
        } else if (c == '\r') {
            continue;
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (c < 0x20) {
            out += ' ';
        } else {
            // \uN takes a signed 16-bit number; "?" is what readers without Unicode show.
            out += "\\u" + QByteArray::number(qint16(c)) + '?';
        }
    }
}

QByteArray RtfWriter::table(const OutputTable &t)
{
    const int hc = qMax(0, t.rowHeaderColumns);
    const int nc = int(t.columns.size());
    QList<Width> widths(hc + nc);
    auto note = [&widths](int c, const QString &text, bool bold, bool wraps) {
        const int w = textWidth(text, bold);
        widths[c].natural = qMax(widths[c].natural, w);
        widths[c].least = qMax(widths[c].least, wraps ? qMin(w, NarrowestText) : w);
    };
    if (hc > 0)
        note(0, t.corner, true, true);
    for (int c = 0; c < nc; ++c)
        note(hc + c, t.columns.at(c), true, true);
    for (const OutputTable::Row &row : t.rows) {
        for (int k = 0; k < hc && k < row.headers.size(); ++k)
            note(k, row.headers.at(k), false, true);
        for (int c = 0; c < nc && c < row.cells.size(); ++c)
            note(hc + c, row.cells.at(c).display(), false, row.cells.at(c).kind == TableCell::Text);
    }
    // A group header wider than its columns widens the last of them.
    int start = 0;
    for (const OutputTable::HeaderGroup &g : t.columnGroups) {
        int sum = 0;
        for (int c = start; c < start + g.span && c < nc; ++c)
            sum += widths.at(hc + c).natural;
        const int last = qMin(start + g.span, nc) - 1;
        if (last >= start && textWidth(g.text, true) > sum)
            widths[hc + last].natural += textWidth(g.text, true) - sum;
        start += g.span;
    }

    QByteArray out;
    // A table that does not fit the page even with its columns at their least goes on in
    // further tables of the columns that fit, each with the row headers.
    int headers = 0;
    for (int k = 0; k < hc; ++k)
        headers += widths.at(k).least;
    int first = 0;
    do {
        int last = first + 1;
        int used = headers + (nc > 0 ? widths.at(hc + first).least : 0);
        while (last < nc && last - first < MaxCells - hc &&
               used + widths.at(hc + last).least <= TextWidth)
            used += widths.at(hc + last++).least;
        last = qMin(last, nc);
        appendPart(out, t, widths, first, last, first > 0);
        first = last;
    } while (first < nc);

    for (int i = 0; i < t.footnotes.size(); ++i) {
        out += "{\\pard\\sb60\\plain\\f0\\fs16 ";
        appendText(out, QStringLiteral("%1. %2").arg(QChar(u'a' + i % 26)).arg(t.footnotes.at(i)));
        out += "\\par}\r\n";
    }
    // A paragraph after the table ends it, also when it is the document's last item.
    out += "{\\pard\\plain\\fs12\\par}\r\n";
    return out;
}

QByteArray RtfWriter::document(const OutputDocument &doc, const QList<QByteArray> &chartPngs)
{
    qsizetype chartNumber = 0;
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                     "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
                     "{\\colortbl;\\red0\\green0\\blue0;\\red176\\green0\\blue0;"
                     "\\red232\\green238\\blue244;\\red153\\green153\\blue153;}\r\n"
                     "\\paperw" +
                     QByteArray::number(PageWidth) + "\\paperh" + QByteArray::number(PageHeight) +
                     "\\margl" + QByteArray::number(Margin) + "\\margr" +
                     QByteArray::number(Margin) + "\\margt" + QByteArray::number(Margin) +
                     "\\margb" + QByteArray::number(Margin) + "\r\n";
    for (const OutputItem &item : doc.items) {
        if (item.kind == OutputItem::Table && item.table) {
            out += table(*item.table);
            continue;
        }
        switch (item.kind) {
        case OutputItem::Log:
        case OutputItem::Table:
            out += "{\\pard\\f1\\fs18 ";
            break;
        case OutputItem::Chart:
            out += "{\\pard\\f0\\fs20\\i ";
            break;
        case OutputItem::Title:
            out += "{\\pard\\f0\\fs28\\b ";
            break;
        case OutputItem::Text:
            out += "{\\pard\\f0\\fs20 ";
            break;
        case OutputItem::Error:
            out += "{\\pard\\f0\\fs20\\cf2 Error: ";
            break;
        }
        if (item.kind == OutputItem::Chart) {
            const qsizetype n = chartNumber++;
            if (n < chartPngs.size() && !chartPngs.at(n).isEmpty()) {
                // The picture's goal size is in twips: 15 to a pixel at 96 dpi, made smaller
                // to fit the text width.
                const int width = qMin(OutputChart::Width * 15, TextWidth);
                const int height = OutputChart::Height * width / OutputChart::Width;
                out += "{\\pict\\pngblip\\picw" + QByteArray::number(OutputChart::Width) +
                       "\\pich" + QByteArray::number(OutputChart::Height) + "\\picwgoal" +
                       QByteArray::number(width) + "\\pichgoal" + QByteArray::number(height) +
                       "\r\n";
                const QByteArray hex = chartPngs.at(n).toHex();
                for (qsizetype i = 0; i < hex.size(); i += 128)
                    out += hex.mid(i, 128) + "\r\n";
                out += "}\\par}\r\n";
                continue;
            }
            appendText(out, item.text + QLatin1String(": ") +
                                (item.chart ? item.chart->note() : QString()));
            out += "\\par}\r\n";
            continue;
        }
        appendText(out, item.text);
        out += "\\par}\r\n";
    }
    out += "}\r\n";
    return out;
}
