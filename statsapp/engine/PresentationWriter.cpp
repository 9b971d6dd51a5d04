/*
 * Turns an output document into the bytes of an Office Open XML presentation. slidesOf first
 * groups the document's items into Slide records: text slides that collect lines, table slides
 * that each hold one chunk of rows, and chart slides that point into a chart list it fills.
 * package then writes the fixed parts (content types, presentation, master, layout and theme),
 * encodes the charts as PNG in list order, and writes one slide part with its relationships per
 * record. Every part goes through Package, an in-memory libzip archive in which the first failure
 * sticks, so finish returns either the whole archive or nothing.
 */
#include "PresentationWriter.h"

#include "ChartExporter.h"
#include "MarkupText.h"
#include "OutputDocument.h"

#include <zip.h>

#include <memory>

namespace {

const char XmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char RelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char RelBase[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char NsDecl[] = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                      " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships\""
                      " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// The group header that every shape tree starts with; it takes shape id 1, so the slide shapes use
// ids 2 to 4.
const char EmptyTree[] = "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                         "</p:nvGrpSpPr><p:grpSpPr/>";

// Slide geometry in EMU (914,400 to an inch): a 10 × 7.5 inch slide with half-inch margins.
constexpr qint64 SlideWidth = 9144000;
constexpr qint64 SlideHeight = 6858000;
constexpr qint64 Margin = 457200;
// The body starts 1.5 inches down, just below the title box, which runs from 274638 to 1280478.
// With 14 rows and two header rows, a table ends at 1371600 + 16 × 320040 = 6492240, which is
// still above the slide's height of 6858000.
constexpr qint64 BodyTop = 1371600;
constexpr qint64 RowHeight = 320040;
// 914400 EMU to an inch divided by 96 pixels to an inch gives 9525.
constexpr qint64 EmuPerPixel = 9525; // at 96 dpi

// Text for an XML element, as UTF-8.
QByteArray xmlText(const QString &text)
{
    // Every document text goes through here before it is placed in XML. run and textBox take bytes
    // that are already escaped.
    return MarkupText::escaped(text, MarkupText::Lines::Kept).toUtf8();
}

// Ids are numbered rId1, rId2 and so on in list order, so callers depend on positions. In the
// presentation's list, the master is rId1 and the slides start at rId3. In a slide's list, the
// layout is rId1 and the image is rId2, which picture names directly.
QByteArray relationships(const QList<std::pair<QByteArray, QByteArray>> &typeAndTarget)
{
    QByteArray out = XmlHead;
    out += "<Relationships xmlns=\"" + QByteArray(RelsNs) + "\">";
    int id = 1;
    for (const auto &[type, target] : typeAndTarget) {
        out += "<Relationship Id=\"rId" + QByteArray::number(id++) + "\" Type=\"" +
               QByteArray(RelBase) + type + "\" Target=\"" + target + "\"/>";
    }
    out += "</Relationships>";
    return out;
}

// size is in hundredths of a point, so 2400 is 24 pt. Empty text gives only an end-of-paragraph
// property, so an empty paragraph still keeps the font size.
QByteArray run(const QByteArray &text, int size, bool bold)
{
    if (text.isEmpty())
        return "<a:endParaRPr lang=\"en-US\" sz=\"" + QByteArray::number(size) + "\"/>";
    return "<a:r><a:rPr lang=\"en-US\" sz=\"" + QByteArray::number(size) + "\"" +
           (bold ? " b=\"1\"" : "") + "/><a:t>" + text + "</a:t></a:r>";
}

QByteArray frame(qint64 x, qint64 y, qint64 width, qint64 height)
{
    return "<a:off x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y) +
           "\"/><a:ext cx=\"" + QByteArray::number(width) + "\" cy=\"" +
           QByteArray::number(height) + "\"/>";
}

// The box spans the slide's width between the margins, with one paragraph per entry. An empty list
// still gets one empty paragraph, because a text body needs at least one.
QByteArray textBox(int id, const char *name, qint64 y, qint64 height,
                   const QList<QByteArray> &paragraphs, int size, bool bold)
{
    QByteArray out = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"" +
                     name + "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>" +
                     frame(Margin, y, SlideWidth - 2 * Margin, height) +
                     "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>"
                     "<p:txBody><a:bodyPr wrap=\"square\"/><a:lstStyle/>";
    for (const QByteArray &p : paragraphs)
        out += "<a:p>" + run(p, size, bold) + "</a:p>";
    if (paragraphs.isEmpty())
        out += "<a:p><a:endParaRPr lang=\"en-US\"/></a:p>";
    out += "</p:txBody></p:sp>";
    return out;
}

// One cell of a drawn table. Spanned cells follow their first cell as merged placeholders.
QByteArray tableCell(const QString &text, int size, bool bold, const char *align, bool header,
                     int span = 1)
{
    // A span of 3 writes one cell with gridSpan 3 followed by two hMerge cells, so each row still
    // has one cell per grid column. The cell margins are 0.05 and 0.025 inches, and the borders
    // are 6350 EMU, which is half a point.
    QByteArray out = span > 1 ? QByteArray("<a:tc gridSpan=\"" + QByteArray::number(span) + "\">")
                              : QByteArray("<a:tc>");
    out += "<a:txBody><a:bodyPr/><a:lstStyle/><a:p>";
    if (align)
        out += "<a:pPr algn=\"" + QByteArray(align) + "\"/>";
    out += run(xmlText(text), size, bold) +
           "</a:p></a:txBody><a:tcPr marL=\"45720\" marR=\"45720\" marT=\"22860\" "
           "marB=\"22860\">";
    const QByteArray line = "w=\"6350\"><a:solidFill><a:srgbClr val=\"999999\"/></a:solidFill>";
    out += "<a:lnL " + line + "</a:lnL><a:lnR " + line + "</a:lnR><a:lnT " + line +
           "</a:lnT><a:lnB " + line + "</a:lnB>";
    if (header)
        out += "<a:solidFill><a:srgbClr val=\"E8EEF4\"/></a:solidFill>";
    out += "</a:tcPr></a:tc>";
    for (int i = 1; i < span; ++i)
        out += "<a:tc hMerge=\"1\"><a:txBody><a:bodyPr/><a:lstStyle/><a:p/></a:txBody>"
               "<a:tcPr/></a:tc>";
    return out;
}

// Rows [first, first + count) of a table, with its header rows, as a graphic frame.
QByteArray tableFrame(const OutputTable &t, qsizetype first, qsizetype count)
{
    // A negative count of header columns is treated as none.
    const int hc = qMax(0, t.rowHeaderColumns);
    const int columns = hc + int(t.columns.size());
    if (columns == 0)
        return QByteArray();
    // Columns share the width by the length of their longest text, none narrower than a
    // quarter of an even share.
    QList<qsizetype> chars(columns, 1);
    auto note = [&](int c, const QString &s) {
        chars[c] = qMax(chars[c], qMin<qsizetype>(s.size(), 40));
    };
    if (hc > 0)
        note(0, t.corner);
    for (int c = 0; c < t.columns.size(); ++c)
        note(hc + c, t.columns.at(c));
    // Only the rows on this slide are measured, so the column widths can differ between
    // continuation slides.
    for (qsizetype r = first; r < first + count; ++r) {
        const OutputTable::Row &row = t.rows.at(r);
        for (int k = 0; k < hc && k < row.headers.size(); ++k)
            note(k, row.headers.at(k));
        for (int c = 0; c < row.cells.size() && hc + c < columns; ++c)
            note(hc + c, row.cells.at(c).display());
    }
    qsizetype total = 0;
    for (const qsizetype n : chars)
        total += n;
    const qint64 width = SlideWidth - 2 * Margin;
    QList<qint64> widths(columns);
    qint64 used = 0;
    for (int c = 0; c < columns; ++c) {
        // Example over 8229600 EMU with 10, 30 and 1 characters: the shares are 2007219, 6021658
        // and 200722, and the last is raised to 8229600 / 3 / 4 = 685800. The sum of 8714677 is
        // too wide, so the next loop scales each width by 8229600 / 8714677.
        widths[c] = qMax(width * chars[c] / total, width / columns / 4);
        used += widths[c];
    }
    // Scaled back to the slide's width when the minimum widths made it wider.
    for (qint64 &w : widths)
        w = w * width / used;
    // Font sizes are 8 pt for more than eight columns and 10 pt otherwise.
    const int size = columns > 8 ? 800 : 1000;
    // The number of header rows sets the frame height here and the notes position in package.
    const int headerRows = t.columnGroups.isEmpty() ? 1 : 2;

    QByteArray rows;
    const QByteArray tr = "<a:tr h=\"" + QByteArray::number(RowHeight) + "\">";
    // In the group row, the corner spans all the header columns, then each group takes its span,
    // and any columns the groups leave over get empty header cells.
    if (!t.columnGroups.isEmpty()) {
        rows += tr;
        if (hc > 0)
            rows += tableCell(t.corner, size, true, nullptr, true, hc);
        int c = hc;
        for (const OutputTable::HeaderGroup &g : t.columnGroups) {
            rows += tableCell(g.text, size, true, "ctr", true, g.span);
            c += g.span;
        }
        for (; c < columns; ++c)
            rows += tableCell(QString(), size, true, nullptr, true);
        rows += "</a:tr>";
    }
    // The corner text goes in this lower row only when there is no group row above it.
    rows += tr;
    for (int k = 0; k < hc; ++k)
        rows += tableCell(k == 0 && t.columnGroups.isEmpty() ? t.corner : QString(), size, true,
                          nullptr, true);
    // A column's header stands over its values: right over numbers, left over texts.
    for (int c = 0; c < t.columns.size(); ++c) {
        // Alignment follows the first row on this slide. With no rows, or a cell that is not text,
        // the header is aligned right.
        const bool text = count > 0 && c < t.rows.at(first).cells.size() &&
                          t.rows.at(first).cells.at(c).kind == TableCell::Text;
        rows += tableCell(t.columns.at(c), size, true, text ? nullptr : "r", true);
    }
    rows += "</a:tr>";
    for (qsizetype r = first; r < first + count; ++r) {
        const OutputTable::Row &row = t.rows.at(r);
        rows += tr;
        for (int k = 0; k < hc; ++k) {
            // The first row of a slide repeats the headers that the table leaves blank.
            QString h = k < row.headers.size() ? row.headers.at(k) : QString();
            // A header is blanked when it and every outer header match the previous row on this
            // slide. The innermost column is never blanked, and the first row on a slide shows
            // everything. Example: after ("Male", "18-30"), the row ("Male", "31-50") shows only
            // "31-50".
            if (r > first && k + 1 < hc) {
                const QStringList &above = t.rows.at(r - 1).headers;
                bool same = true;
                for (int o = 0; o <= k && same; ++o)
                    same = o < above.size() && o < row.headers.size() &&
                           above.at(o) == row.headers.at(o);
                if (same)
                    h.clear();
            }
            rows += tableCell(h, size, false, nullptr, false);
        }
        for (int c = 0; c < t.columns.size(); ++c) {
            // A row shorter than the header list gets default cells for the missing columns, and
            // those are aligned right like numbers.
            const TableCell cell = c < row.cells.size() ? row.cells.at(c) : TableCell();
            rows += tableCell(cell.display(), size, false,
                              cell.kind != TableCell::Text ? "r" : nullptr, false);
        }
        rows += "</a:tr>";
    }

    // The frame's height fits exactly the header rows plus the rows on this slide. firstRow marks
    // the top row as a header for styling.
    QByteArray out = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"3\" name=\"Table\"/>"
                     "<p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/>"
                     "</p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr><p:xfrm>" +
                     frame(Margin, BodyTop, width, RowHeight * (headerRows + count)) +
                     "</p:xfrm><a:graphic><a:graphicData "
                     "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\">"
                     "<a:tbl><a:tblPr firstRow=\"1\"/><a:tblGrid>";
    for (const qint64 w : widths)
        out += "<a:gridCol w=\"" + QByteArray::number(w) + "\"/>";
    out += "</a:tblGrid>" + rows + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    return out;
}

QByteArray picture(const QString &description)
{
    // The chart's pixel size is converted at 96 dpi and centred across the slide, with its top at
    // BodyTop. The image is looked up by relationship rId2.
    const qint64 width = qint64(OutputChart::Width) * EmuPerPixel;
    const qint64 height = qint64(OutputChart::Height) * EmuPerPixel;
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"3\" name=\"Chart\" descr=\"" + xmlText(description) +
           "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/>"
           "</p:nvPicPr><p:blipFill><a:blip r:embed=\"rId2\"/><a:stretch><a:fillRect/>"
           "</a:stretch></p:blipFill><p:spPr><a:xfrm>" +
           frame((SlideWidth - width) / 2, BodyTop, width, height) +
           "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
}

// A minimal theme: a colour scheme, Arial for every font slot, and three entries in each fill,
// line, effect and background list, each following the placeholder colour.
QByteArray theme()
{
    QByteArray out = XmlHead;
    out += "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "name=\"Output\"><a:themeElements><a:clrScheme name=\"Output\">"
           "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
           "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
           "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>";
    const char *accents[] = {"4F81BD", "C0504D", "9BBB59", "8064A2", "4BACC6", "F79646"};
    for (int i = 0; i < 6; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        out += "<a:accent" + n + "><a:srgbClr val=\"" + accents[i] + "\"/></a:accent" + n + ">";
    }
    out += "<a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink>"
           "<a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink></a:clrScheme>"
           "<a:fontScheme name=\"Output\">"
           "<a:majorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>"
           "</a:majorFont><a:minorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/>"
           "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme name=\"Output\">";
    const QByteArray fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    out += "<a:fillStyleLst>" + fill + fill + fill + "</a:fillStyleLst><a:lnStyleLst>";
    for (int i = 0; i < 3; ++i)
        out += "<a:ln w=\"9525\">" + fill + "</a:ln>";
    out += "</a:lnStyleLst><a:effectStyleLst>";
    for (int i = 0; i < 3; ++i)
        out += "<a:effectStyle><a:effectLst/></a:effectStyle>";
    out += "</a:effectStyleLst><a:bgFillStyleLst>" + fill + fill + fill +
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
    return out;
}

// A slide record holds a table chunk when table is set, a chart when picture is 0 or more, and
// otherwise only text lines. On a table slide, lines hold the footnotes.
struct Slide
{
    QString title;
    QList<QByteArray> lines;
    const OutputTable *table = nullptr;
    qsizetype firstRow = 0;
    qsizetype rowCount = 0;
    bool lastOfTable = false;
    qsizetype picture = -1; // index of the chart's PNG
};

// Title items open a new slide that collects the text lines that follow. Text, log and error lines
// fill the last slide while it is a text slide with fewer than LinesPerSlide lines; otherwise a
// new slide with the current title is opened. A table or chart item without its object falls
// through and is shown as text. A table with no rows still gets one slide through the do-while
// loop.
QList<Slide> slidesOf(const OutputDocument &doc, QList<const OutputChart *> *charts)
{
    QList<Slide> slides;
    QString currentTitle = QStringLiteral("Output");
    bool textSlide = false; // whether the last slide takes more text lines
    for (const OutputItem &item : doc.items) {
        switch (item.kind) {
        case OutputItem::Title:
            currentTitle = item.text;
            slides.append({currentTitle, {}});
            textSlide = true;
            break;
        case OutputItem::Table:
            if (item.table) {
                const OutputTable &t = *item.table;
                qsizetype first = 0;
                do {
                    Slide s;
                    s.title = first == 0 ? t.title : t.title + QStringLiteral(" (continued)");
                    s.table = &t;
                    s.firstRow = first;
                    // Example: 30 rows give chunks of 14, 14 and 2, and the second and third
                    // slides get " (continued)" added to the title.
                    s.rowCount =
                        qMin<qsizetype>(PresentationWriter::RowsPerSlide, t.rows.size() - first);
                    first += s.rowCount;
                    s.lastOfTable = first >= t.rows.size();
                    // Footnotes go only under the last chunk. They are lettered a to z, and the
                    // letters wrap after 26.
                    if (s.lastOfTable)
                        for (int i = 0; i < t.footnotes.size(); ++i)
                            s.lines.append(xmlText(QStringLiteral("%1. %2")
                                                       .arg(QChar(u'a' + i % 26))
                                                       .arg(t.footnotes.at(i))));
                    slides.append(s);
                } while (first < t.rows.size());
                textSlide = false;
                break;
            }
            [[fallthrough]];
        case OutputItem::Chart:
            if (item.kind == OutputItem::Chart && item.chart) {
                Slide s;
                s.title = item.text;
                // The index is this chart's position in charts, which becomes the number of its
                // PNG part.
                s.picture = charts->size();
                charts->append(item.chart.get());
                slides.append(s);
                textSlide = false;
                break;
            }
            [[fallthrough]];
        case OutputItem::Log:
        case OutputItem::Text:
        case OutputItem::Error: {
            const QString full =
                (item.kind == OutputItem::Error ? QStringLiteral("Error: ") : QString()) +
                item.text;
            // Each line of a multi-line text counts separately toward the slide's line limit.
            for (const QString &line : full.split(QLatin1Char('\n'))) {
                if (!textSlide || slides.last().lines.size() >= PresentationWriter::LinesPerSlide) {
                    slides.append({currentTitle, {}});
                    textSlide = true;
                }
                slides.last().lines.append(xmlText(line));
            }
            break;
        }
        }
    }
    // An empty document still yields one title-only slide, so the presentation is never without
    // slides.
    if (slides.isEmpty())
        slides.append({currentTitle, {}});
    return slides;
}

// A zip package built in memory. The parts' bytes stay alive until the archive is closed,
// because libzip reads them only then.
class Package
{
public:
    // The archive is written into an empty memory buffer. zip_source_keep adds a reference so the
    // buffer outlives zip_close, which lets finish read the written bytes back. A failure at
    // either step is recorded and makes every later call do nothing.
    Package()
    {
        zip_error_init(&m_error);
        m_source = zip_source_buffer_create(nullptr, 0, 0, &m_error);
        if (m_source) {
            m_zip = zip_open_from_source(m_source, ZIP_TRUNCATE, &m_error);
            if (m_zip)
                zip_source_keep(m_source);
            else
                fail(zip_error_strerror(&m_error));
        } else {
            fail(zip_error_strerror(&m_error));
        }
    }
    // The archive is discarded if it was never closed successfully. Freeing the source releases
    // the extra reference taken in the constructor.
    ~Package()
    {
        if (m_zip)
            zip_discard(m_zip);
        zip_source_free(m_source);
        zip_error_fini(&m_error);
    }

    // After the first failure, further parts are ignored.
    void add(const QString &name, const QByteArray &data, bool compress = true)
    {
        if (!m_zip || !m_failure.isEmpty())
            return;
        // zip_source_buffer is given freep 0 and reads the bytes only at close, so the data is
        // held in m_parts until then.
        m_parts.append(data);
        zip_source_t *part = zip_source_buffer(m_zip, m_parts.last().constData(),
                                               zip_uint64_t(m_parts.last().size()), 0);
        const zip_int64_t index =
            part ? zip_file_add(m_zip, name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(part);
            fail(zip_strerror(m_zip));
            return;
        }
        // Pictures are compressed already, and small parts save less than starting a deflate
        // stream costs (each one sets up a few hundred kilobytes): those are stored.
        compress = compress && data.size() > 2048;
        if (zip_set_file_compression(m_zip, zip_uint64_t(index),
                                     compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) < 0)
            fail(zip_strerror(m_zip));
    }

    // Closing writes the archive into the buffer source. m_zip is cleared only on success, so a
    // failed close is discarded by the destructor. The source is then opened and read in full; a
    // short read counts as a failure. On failure, the result is empty and error gets the first
    // recorded message.
    QByteArray finish(QString *error)
    {
        if (m_zip && m_failure.isEmpty()) {
            if (zip_close(m_zip) < 0)
                fail(zip_strerror(m_zip));
            else
                m_zip = nullptr;
        }
        QByteArray out;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (m_failure.isEmpty()) {
            if (zip_source_stat(m_source, &stat) < 0 || zip_source_open(m_source) < 0)
                fail(zip_error_strerror(zip_source_error(m_source)));
        }
        if (m_failure.isEmpty()) {
            out.resize(qsizetype(stat.size));
            if (zip_source_read(m_source, out.data(), stat.size) != zip_int64_t(stat.size))
                fail(zip_error_strerror(zip_source_error(m_source)));
            zip_source_close(m_source);
        }
        if (!m_failure.isEmpty()) {
            if (error)
                *error = QStringLiteral("cannot pack the presentation: ") + m_failure;
            return QByteArray();
        }
        return out;
    }

private:
    // Only the first failure is kept, because later errors usually follow from it.
    void fail(const char *text)
    {
        if (m_failure.isEmpty())
            m_failure = QString::fromUtf8(text);
    }

    zip_error_t m_error;
    zip_source_t *m_source = nullptr;
    zip_t *m_zip = nullptr;
    QList<QByteArray> m_parts;
    QString m_failure;
};

} // namespace

// The slides are built first because their count sets the content type overrides and the
// presentation's relationship list.
QByteArray PresentationWriter::package(const OutputDocument &doc, QString *error)
{
    QList<const OutputChart *> charts;
    const QList<Slide> slides = slidesOf(doc, &charts);

    const QByteArray ct = "application/vnd.openxmlformats-officedocument.presentationml.";
    QByteArray types =
        QByteArray(XmlHead) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" +
        ct +
        "presentation.main+xml\"/>"
        "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"" +
        ct +
        "slideMaster+xml\"/>"
        "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"" +
        ct +
        "slideLayout+xml\"/>"
        "<Override PartName=\"/ppt/theme/theme1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>";
    for (int i = 1; i <= slides.size(); ++i) {
        types += "<Override PartName=\"/ppt/slides/slide" + QByteArray::number(i) +
                 ".xml\" ContentType=\"" + ct + "slide+xml\"/>";
    }
    types += "</Types>";

    Package zip;
    zip.add(QStringLiteral("[Content_Types].xml"), types);
    zip.add(QStringLiteral("_rels/.rels"),
            relationships({{"officeDocument", "ppt/presentation.xml"}}));

    QByteArray pres = QByteArray(XmlHead) + "<p:presentation" + NsDecl +
                      "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                      "</p:sldMasterIdLst><p:sldIdLst>";
    QList<std::pair<QByteArray, QByteArray>> presRels = {
        {"slideMaster", "slideMasters/slideMaster1.xml"}, {"theme", "theme/theme1.xml"}};
    // Slide ids start at 256, the lowest the format allows. Their r:ids start at rId3 because the
    // master and the theme hold rId1 and rId2.
    for (int i = 1; i <= slides.size(); ++i) {
        pres += "<p:sldId id=\"" + QByteArray::number(255 + i) + "\" r:id=\"rId" +
                QByteArray::number(i + 2) + "\"/>";
        presRels.append({"slide", "slides/slide" + QByteArray::number(i) + ".xml"});
    }
    pres += "</p:sldIdLst><p:sldSz cx=\"" + QByteArray::number(SlideWidth) + "\" cy=\"" +
            QByteArray::number(SlideHeight) +
            "\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>";
    zip.add(QStringLiteral("ppt/presentation.xml"), pres);
    zip.add(QStringLiteral("ppt/_rels/presentation.xml.rels"), relationships(presRels));

    // The master and layout ids are 2147483648 and 2147483649, because these ids must be at least
    // 2^31.
    zip.add(QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
            QByteArray(XmlHead) + "<p:sldMaster" + NsDecl + "><p:cSld><p:spTree>" + EmptyTree +
                "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" "
                "tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" "
                "accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
                "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst>"
                "<p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
                "</p:sldMaster>");
    zip.add(QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
            relationships({{"slideLayout", "../slideLayouts/slideLayout1.xml"},
                           {"theme", "../theme/theme1.xml"}}));
    zip.add(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
            QByteArray(XmlHead) + "<p:sldLayout" + NsDecl +
                " type=\"blank\" preserve=\"1\"><p:cSld name=\"Blank\"><p:spTree>" + EmptyTree +
                "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>"
                "</p:sldLayout>");
    zip.add(QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
            relationships({{"slideMaster", "../slideMasters/slideMaster1.xml"}}));
    zip.add(QStringLiteral("ppt/theme/theme1.xml"), theme());

    // Charts are drawn at 192 dpi, sharp on a projector; the slide shows them at their size.
    for (qsizetype i = 0; i < charts.size(); ++i) {
        // Chart i becomes image i+1, which matches Slide::picture + 1 below. If any chart fails to
        // encode, the whole package is abandoned and the error text comes from the encoder.
        const QByteArray png =
            ChartExporter::encode(*charts.at(i), QStringLiteral("png"), 192, error);
        if (png.isEmpty())
            return QByteArray();
        zip.add(QStringLiteral("ppt/media/image%1.png").arg(i + 1), png, false);
    }

    for (int i = 0; i < slides.size(); ++i) {
        const Slide &s = slides.at(i);
        const QByteArray n = QByteArray::number(i + 1);
        QByteArray slide =
            QByteArray(XmlHead) + "<p:sld" + NsDecl + "><p:cSld><p:spTree>" + EmptyTree;
        // The title box sits at the top with 24 pt bold text.
        slide += textBox(2, "Title", 274638, 1005840, {xmlText(s.title)}, 2400, true);
        QList<std::pair<QByteArray, QByteArray>> rels = {
            {"slideLayout", "../slideLayouts/slideLayout1.xml"}};
        if (s.table) {
            slide += tableFrame(*s.table, s.firstRow, s.rowCount);
            if (!s.lines.isEmpty()) {
                const int headerRows = s.table->columnGroups.isEmpty() ? 1 : 2;
                // The notes start 0.1 inch below the table. Example with 14 rows and one header
                // row: 1371600 + 15 × 320040 + 91440 = 6263640, leaving a height of 594360. When
                // the table reaches lower, the height never drops below 0.3 inch.
                const qint64 below = BodyTop + RowHeight * (headerRows + s.rowCount) + 91440;
                slide += textBox(4, "Notes", below, qMax<qint64>(SlideHeight - below, 274320),
                                 s.lines, 900, false);
            }
        } else if (s.picture >= 0) {
            slide += picture(QStringLiteral("Chart: ") + s.title);
            rels.append({"image", "../media/image" + QByteArray::number(s.picture + 1) + ".png"});
        } else {
            // The text box is 5.2 inches tall, ending at 6126480, with 12 pt text.
            slide += textBox(3, "Content", BodyTop, 4754880, s.lines, 1200, false);
        }
        slide += "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
        // Slide parts are numbered from 1, matching the content type overrides and the
        // presentation's relationship targets.
        zip.add(QStringLiteral("ppt/slides/slide") + QString::fromLatin1(n) +
                    QStringLiteral(".xml"),
                slide);
        zip.add(QStringLiteral("ppt/slides/_rels/slide") + QString::fromLatin1(n) +
                    QStringLiteral(".xml.rels"),
                relationships(rels));
    }
    // Closing the archive here is what writes every part's bytes, so add failures and close
    // failures both surface from this call.
    return zip.finish(error);
}
