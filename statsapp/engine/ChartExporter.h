#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class OutputChart;
class OutputDocument;

// Writes chart items as image files in the formats darerur registers: PNG, Windows Bitmap and
// JPEG through QImageWriter, SVG through QSvgGenerator. Every format draws the same picture,
// OutputChart::Width by Height pixels at 96 dpi.
class ChartExporter
{
public:
    // The file extension of a registered format, named by its description or its extension
    // (case ignored); an empty name is the default format. Empty when the format is unknown.
    static QString extensionOf(const QString &format);
    // The n-th chart (from 1) of a document exported to basePath: "basePath_chart<n>.<ext>".
    static QString fileName(const QString &basePath, qsizetype number, const QString &extension);
    // The chart's picture as the file contents of the extension's format.
    static QByteArray encode(const OutputChart &chart, const QString &extension, int dpi,
                             QString *error);
    // Writes every chart of the document, one file each, and gives back their paths. False with
    // the reason when the format is unknown (unknownFormat set) or a file cannot be written.
    static bool exportCharts(const OutputDocument &doc, const QString &basePath,
                             const QString &format, QStringList *written, QString *error,
                             bool *unknownFormat = nullptr);
};
