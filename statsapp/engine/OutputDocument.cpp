/*
 * Converts an output document's items to and from the Viewer file format and renders them as plain
 * text, XHTML and RTF. Saving writes the header line, then one compact JSON object whose "items"
 * array holds each item's kind name, its text and, when present, its table or chart JSON. Loading
 * checks the header, parses the JSON and rebuilds each item through OutputItem::kindFromName,
 * OutputTable::fromJson and OutputChart::fromJson. The document's items are replaced only when
 * every item succeeds. The renderings walk the items in order, and the HTML pairs charts with
 * chartFiles by their position among the chart items.
 */
#include "OutputDocument.h"

#include "AtomicFile.h"
#include "FileNames.h"
#include "MarkupText.h"
#include "RtfWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Escapes for XHTML in MarkupText's Lines::Kept mode; used for item text, chart alt text and image
// sources.
QString xmlEscaped(const QString &text)
{
    return MarkupText::escaped(text, MarkupText::Lines::Kept);
}

} // namespace

QString OutputItem::kindName(Kind kind)
{
    switch (kind) {
    case Log:
        return QStringLiteral("log");
    case Title:
        return QStringLiteral("title");
    case Text:
        return QStringLiteral("text");
    case Error:
        return QStringLiteral("error");
    case Table:
        return QStringLiteral("table");
    case Chart:
        return QStringLiteral("chart");
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

bool OutputItem::kindFromName(const QString &name, Kind *kind)
{
    // Matches against kindName itself, so the two stay consistent; the comparison is
    // case-sensitive, so "Chart" fails, and *kind is left untouched when nothing matches.
    for (Kind k : {Log, Title, Text, Error, Table, Chart}) {
        if (kindName(k) == name) {
            *kind = k;
            return true;
        }
    }
    return false;
}

QByteArray OutputDocument::toViewerFile() const
{
    QJsonArray array;
    for (const OutputItem &item : items) {
        // The text is written for every kind, so a table item keeps its plain-text rendering
        // without rebuilding it on load.
        QJsonObject o{{QStringLiteral("kind"), OutputItem::kindName(item.kind)},
                      {QStringLiteral("text"), item.text}};
        if (item.table)
            o.insert(QStringLiteral("table"), item.table->toJson());
        if (item.chart)
            o.insert(QStringLiteral("chart"), item.chart->toJson());
        array.append(o);
    }
    // The header comes first so fromViewerFile can reject other files before parsing any JSON.
    QByteArray data(ViewerHeader);
    data += '\n';
    data +=
        QJsonDocument(QJsonObject{{QStringLiteral("items"), array}}).toJson(QJsonDocument::Compact);
    data += '\n';
    return data;
}

bool OutputDocument::fromViewerFile(const QByteArray &data, OutputDocument *doc, QString *error)
{
    const qsizetype nl = data.indexOf('\n');
    // trimmed() also accepts a header line ending in CR LF or surrounded by spaces.
    if (nl < 0 || data.left(nl).trimmed() != ViewerHeader) {
        if (error)
            *error = QStringLiteral("not a Viewer output document");
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(data.mid(nl + 1), &parseError);
    // A file that parses but whose top level is not an object, such as an array, is rejected as
    // well.
    if (parseError.error != QJsonParseError::NoError || !json.isObject()) {
        if (error)
            *error = QStringLiteral("damaged Viewer output document: ") + parseError.errorString();
        return false;
    }
    // Items are collected locally and assigned only at the end, so on any failure *doc keeps its
    // earlier items.
    QList<OutputItem> items;
    // A missing or non-array "items" value gives an empty array, and the document loads with no
    // items.
    for (const QJsonValue &v : json.object().value(QStringLiteral("items")).toArray()) {
        const QJsonObject o = v.toObject();
        OutputItem item;
        if (!OutputItem::kindFromName(o.value(QStringLiteral("kind")).toString(), &item.kind)) {
            if (error)
                *error = QStringLiteral("damaged Viewer output document: unknown item kind");
            return false;
        }
        item.text = o.value(QStringLiteral("text")).toString();
        // Structured data is read only for the matching kind; a table item without a "table"
        // member parses an empty object, which OutputTable::fromJson accepts as a table with no
        // columns or rows.
        if (item.kind == OutputItem::Table) {
            OutputTable table;
            QString reason;
            if (!OutputTable::fromJson(o.value(QStringLiteral("table")).toObject(), &table,
                                       &reason)) {
                if (error)
                    *error = QStringLiteral("damaged Viewer output document: ") + reason;
                return false;
            }
            item.table = std::make_shared<OutputTable>(table);
        }
        if (item.kind == OutputItem::Chart) {
            OutputChart chart;
            QString reason;
            if (!OutputChart::fromJson(o.value(QStringLiteral("chart")).toObject(), &chart,
                                       &reason)) {
                if (error)
                    *error = QStringLiteral("damaged Viewer output document: ") + reason;
                return false;
            }
            item.chart = std::make_shared<OutputChart>(chart);
        }
        items.append(item);
    }
    doc->items = items;
    return true;
}

bool OutputDocument::saveViewer(const QString &path, QString *error) const
{
    return writeFileAtomically(path, toViewerFile(), error);
}

bool OutputDocument::loadViewer(const QString &path, OutputDocument *doc, QString *error)
{
    QFile file(path);
    // The message is prefixed with the path so callers can show it unchanged.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return fromViewerFile(file.readAll(), doc, error);
}

qsizetype OutputDocument::chartCount() const
{
    // Counts items by kind, whether or not their chart data is set; chart positions in chartFiles
    // and chartPngs follow this same order.
    return std::count_if(items.begin(), items.end(),
                         [](const OutputItem &i) { return i.kind == OutputItem::Chart; });
}

QString OutputDocument::toPlainText(bool charts) const
{
    QString out;
    for (const OutputItem &item : items) {
        // A chart's title has its newlines turned into spaces so the "Chart: " line stays one
        // line, followed by the chart's note.
        if (item.kind == OutputItem::Chart) {
            if (charts)
                out += QLatin1String("Chart: ") +
                       QString(item.text).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                       QLatin1String("\r\n") + (item.chart ? item.chart->note() : QString()) +
                       QLatin1String("\r\n");
            continue;
        }
        QString text = item.text;
        // Turning CR LF into LF first and then every LF into CR LF unifies line ends without
        // doubling them: "a\r\nb\nc" becomes "a\r\nb\r\nc".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        switch (item.kind) {
        case OutputItem::Title:
            // The underline matches the text's length up to 80, so a 100-character title gets 80
            // '='.
            out += text + QLatin1String("\r\n") +
                   QString(qMin<qsizetype>(text.size(), 80), QLatin1Char('=')) +
                   QLatin1String("\r\n");
            break;
        case OutputItem::Error:
            out += QLatin1String("Error: ") + text + QLatin1String("\r\n");
            break;
        default:
            out += text + QLatin1String("\r\n");
        }
    }
    return out;
}

QString OutputDocument::toHtml(bool charts, const QStringList &chartFiles) const
{
    // Counts every chart item, even when charts are left out, so the n-th chart always pairs with
    // chartFiles[n].
    qsizetype chartNumber = 0;
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                       "<meta charset=\"UTF-8\"/>\n<title>Output</title>\n"
                       "<style>pre.log{color:#333}p.error{color:#b00}"
                       "table.table{border-collapse:collapse;margin:0.5em 0}"
                       "table.table th,table.table td{border:1px solid #999;padding:1px "
                       "6px}</style>\n</head>\n<body>\n");
    for (const OutputItem &item : items) {
        const QString text = xmlEscaped(item.text);
        switch (item.kind) {
        case OutputItem::Log:
            out += QLatin1String("<pre class=\"log\">") + text + QLatin1String("</pre>\n");
            break;
        case OutputItem::Title:
            out += QLatin1String("<h2 class=\"title\">") + text + QLatin1String("</h2>\n");
            break;
        case OutputItem::Text:
            out += QLatin1String("<p class=\"text\">") + text + QLatin1String("</p>\n");
            break;
        case OutputItem::Error:
            out += QLatin1String("<p class=\"error\">Error: ") + text + QLatin1String("</p>\n");
            break;
        case OutputItem::Table:
            // A table item without structured data falls back to its plain-text rendering in a pre
            // block.
            if (item.table)
                out += item.table->toHtml();
            else
                out += QLatin1String("<pre class=\"table\">") + text + QLatin1String("</pre>\n");
            break;
        case OutputItem::Chart: {
            // Incremented before the charts check, keeping the numbering independent of whether
            // charts are shown.
            const qsizetype n = chartNumber++;
            if (!charts)
                break;
            const QString alt = xmlEscaped(QStringLiteral("Chart: ") + item.text);
            // File names go through FileNames::encodeName and percent-encoding to form a relative
            // address, while data: addresses are used as given; both are then escaped for the
            // attribute. Charts past the end of chartFiles show their alt text as a paragraph.
            if (n < chartFiles.size())
                out += QLatin1String("<p class=\"chart\"><img src=\"") +
                       xmlEscaped(
                           chartFiles.at(n).startsWith(QLatin1String("data:"))
                               ? chartFiles.at(n)
                               : QString::fromLatin1(
                                     FileNames::encodeName(chartFiles.at(n)).toPercentEncoding())) +
                       QLatin1String("\" alt=\"") + alt + QLatin1String("\"/></p>\n");
            else
                out += QLatin1String("<p class=\"chart\">") + alt + QLatin1String("</p>\n");
            break;
        }
        }
    }
    out += QLatin1String("</body>\n</html>\n");
    return out;
}

QByteArray OutputDocument::toRtf(const QList<QByteArray> &chartPngs) const
{
    // RtfWriter builds the whole document from these items and the given pictures.
    return RtfWriter::document(*this, chartPngs);
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    return AtomicFile::write(path, data, error);
}
