#pragma once

#include "OutputChart.h"
#include "OutputTable.h"

#include <QList>
#include <QString>

#include <memory>

// One item of the output: a command recorded in the log, a title, a text, an error, a table or
// a chart. A table item's text is its plain-text rendering, which the renderings without
// tables use; a chart item's text is its title.
struct OutputItem
{
    enum Kind
    {
        Log,
        Title,
        Text,
        Error,
        Table,
        Chart
    };
    OutputItem() = default;
    OutputItem(Kind kind, const QString &text, std::shared_ptr<const OutputTable> table = {})
        : kind(kind), text(text), table(std::move(table))
    {
    }

    Kind kind = Log;
    QString text;
    std::shared_ptr<const OutputTable> table; // table items only
    std::shared_ptr<const OutputChart> chart; // chart items only

    bool operator==(const OutputItem &other) const
    {
        if (kind != other.kind || text != other.text || bool(table) != bool(other.table) ||
            bool(chart) != bool(other.chart))
            return false;
        return (!table || *table == *other.table) && (!chart || *chart == *other.chart);
    }
    static QString kindName(Kind kind);
    static bool kindFromName(const QString &name, Kind *kind);
};

// An output document of the application: the Viewer document or the Zavod Idezuv (draft)
// document. It holds the items a run produced, in order.
class OutputDocument
{
public:
    // First line of a saved Viewer document; the rest of the file is one JSON object.
    static constexpr const char *ViewerHeader = "QORV-VIEWER-OUTPUT 1";

    QList<OutputItem> items;
    bool visible = false;

    void clear() { items.clear(); }
    void add(OutputItem::Kind kind, const QString &text) { items.append({kind, text, {}}); }
    void addTable(const OutputTable &table)
    {
        items.append({OutputItem::Table, table.toText(), std::make_shared<OutputTable>(table)});
    }

    void addChart(const OutputChart &chart)
    {
        OutputItem item(OutputItem::Chart, chart.title);
        item.chart = std::make_shared<OutputChart>(chart);
        items.append(item);
    }
    qsizetype chartCount() const;

    // The Viewer document's own file format: the header line, then the items as JSON.
    QByteArray toViewerFile() const;
    static bool fromViewerFile(const QByteArray &data, OutputDocument *doc, QString *error);
    bool saveViewer(const QString &path, QString *error) const;
    static bool loadViewer(const QString &path, OutputDocument *doc, QString *error);

    // Renderings shared by saving, exporting and printing.
    // Without charts, chart items are left out; with them, the text shows a chart's title and
    // note, and the HTML an <img> of chartFiles[n] (a file name or a data: address) for the n-th
    // chart, its title when absent.
    QString toPlainText(bool charts = true) const; // lines end in CR LF
    QString toHtml(bool charts = true,
                   const QStringList &chartFiles = {}) const; // well-formed XHTML
    // ASCII RTF with \u escapes and tables as RTF tables (RtfWriter). The n-th chart is
    // chartPngs[n] as a picture when given, otherwise its title and note.
    QByteArray toRtf(const QList<QByteArray> &chartPngs = {}) const;
};

// Writes data with QSaveFile, checking every step; the old file stays on failure.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error);
