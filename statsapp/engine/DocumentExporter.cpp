/*
 * Writes an output document as one file whose type code picks both the extension and the writer.
 * When charts are not wanted, the document is first copied without its chart items and exported
 * again. Spreadsheets are written by SpreadsheetWriter itself. Every other type is built as bytes
 * here and handed to writeFileAtomically at basePath plus the extension.
 */
#include "DocumentExporter.h"

#include "ChartExporter.h"
#include "OutputDocument.h"
#include "PresentationWriter.h"
#include "SpreadsheetWriter.h"

#include <QFileInfo>

QString DocumentExporter::extension(int fileType)
{
    // An empty result is the marker that exportDocument tests for an unknown code.
    switch (fileType) {
    case Html:
        return QStringLiteral(".htm");
    case Text:
        return QStringLiteral(".txt");
    case Spreadsheet:
        return QStringLiteral(".xlsx");
    case Rtf:
        return QStringLiteral(".rtf");
    case Presentation:
        return QStringLiteral(".pptx");
    default:
        return QString();
    }
}

bool DocumentExporter::exportDocument(const OutputDocument &doc, const QString &basePath,
                                      int fileType, bool charts, QString *writtenPath,
                                      QString *error, bool *unknownType, const QString &chartFormat)
{
    if (unknownType)
        *unknownType = false;
    const QString ext = extension(fileType);
    if (ext.isEmpty()) {
        if (unknownType)
            *unknownType = true;
        if (error)
            *error = QStringLiteral("unknown export file type %1").arg(fileType);
        return false;
    }
    // Without charts every file type leaves the chart items out.
    OutputDocument withoutCharts;
    // The inner call gets charts as true, so it does not copy again, and its result is returned as
    // it is.
    if (!charts && doc.chartCount() > 0) {
        for (const OutputItem &item : doc.items) {
            if (item.kind != OutputItem::Chart)
                withoutCharts.items.append(item);
        }
        return exportDocument(withoutCharts, basePath, fileType, true, writtenPath, error,
                              unknownType, chartFormat);
    }
    QByteArray data;
    switch (fileType) {
    case Html: {
        // The pictures go beside the page, named as ExportCharts names them.
        QStringList files;
        if (charts && doc.chartCount() > 0) {
            // An unknown chart format is a failure to write, not an unknown file type.
            if (!ChartExporter::exportCharts(doc, basePath, chartFormat, &files, error))
                return false;
            // Only bare file names go into the page, so it refers to the pictures by name, beside
            // it.
            for (QString &f : files)
                f = QFileInfo(f).fileName();
        }
        data = doc.toHtml(charts, files).toUtf8();
        break;
    }
    case Text:
        data = doc.toPlainText(charts).toUtf8();
        break;
    case Spreadsheet:
        // libxlsxwriter writes files itself, whole or not at all.
        if (writtenPath)
            *writtenPath = basePath + ext;
        return SpreadsheetWriter::write(doc, basePath + ext, error);
    case Rtf: {
        // Charts are embedded as PNG pictures, which every RTF reader shows.
        QList<QByteArray> pictures;
        for (const OutputItem &item : doc.items) {
            // There is one PNG for each item that has a chart, in document order. The first
            // encoding that comes back empty ends the export.
            if (charts && item.chart) {
                pictures.append(
                    ChartExporter::encode(*item.chart, QStringLiteral("png"), 96, error));
                if (pictures.last().isEmpty())
                    return false;
            }
        }
        data = doc.toRtf(pictures);
        break;
    }
    case Presentation:
        data = PresentationWriter::package(doc, error);
        if (data.isEmpty())
            return false;
        break;
    }
    // For example, "report" with Text gives "report.txt".
    const QString path = basePath + ext;
    if (writtenPath)
        *writtenPath = path;
    return writeFileAtomically(path, data, error);
}
