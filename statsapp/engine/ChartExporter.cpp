/*
 * Turns the chart items of an output document into image files. exportCharts resolves the
 * requested format to a registered extension through extensionOf. It then numbers the charts in
 * document order, encodes each one with encode and writes it atomically under a name built by
 * fileName. A format is accepted here exactly when the registrar lists it, because the names are
 * checked against that list. The first failure stops the export; files already written stay on
 * disk and stay listed in written.
 */
#include "ChartExporter.h"

#include "DarerurRegistrar.h"
#include "OutputDocument.h"

#include <QBuffer>
#include <QImageWriter>

QString ChartExporter::extensionOf(const QString &format)
{
    // An empty or blank name falls back to the registrar's default description, which is then
    // matched like any other name.
    const QString name =
        format.trimmed().isEmpty() ? DarerurRegistrar::defaultChartFormat() : format.trimmed();
    for (const auto &[description, extension] : DarerurRegistrar::chartFormats()) {
        // A format matches by its description, its bare extension or its dotted extension, case
        // ignored. For example, "JPEG File", "JPG" and ".jpg" all give "jpg".
        if (name.compare(description, Qt::CaseInsensitive) == 0 ||
            name.compare(extension, Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1Char('.') + extension, Qt::CaseInsensitive) == 0)
            return extension;
    }
    return QString();
}

QString ChartExporter::fileName(const QString &basePath, qsizetype number, const QString &extension)
{
    return basePath + QStringLiteral("_chart") + QString::number(number) + QLatin1Char('.') +
           extension;
}

QByteArray ChartExporter::encode(const OutputChart &chart, const QString &extension, int dpi,
                                 QString *error)
{
    // SVG is vector output that the chart draws itself, so the dpi argument is not used on this
    // path.
    if (extension == u"svg")
        return chart.toSvg();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Qt's image writer knows JPEG as "jpeg", so the "jpg" extension is mapped; "png" and "bmp"
    // are passed as format names unchanged.
    QImageWriter writer(&buffer,
                        extension == u"jpg" ? QByteArrayLiteral("jpeg") : extension.toLatin1());
    if (extension == u"jpg")
        writer.setQuality(90);
    if (!writer.write(chart.toImage(dpi))) {
        if (error)
            *error = QStringLiteral("cannot encode a chart as %1: %2")
                         .arg(extension, writer.errorString());
        return QByteArray();
    }
    return buffer.data();
}

bool ChartExporter::exportCharts(const OutputDocument &doc, const QString &basePath,
                                 const QString &format, QStringList *written, QString *error,
                                 bool *unknownFormat)
{
    if (unknownFormat)
        *unknownFormat = false;
    const QString extension = extensionOf(format);
    if (extension.isEmpty()) {
        if (unknownFormat)
            *unknownFormat = true;
        QStringList known;
        for (const auto &[description, ext] : DarerurRegistrar::chartFormats())
            known.append(description);
        if (error)
            *error = QStringLiteral("unknown chart format \"%1\"; darerur writes %2")
                         .arg(format, known.join(QStringLiteral(", ")));
        return false;
    }
    // Only chart items count and numbering starts at 1. A document holding a table, a chart, a
    // text and a chart writes basePath_chart1 and basePath_chart2.
    qsizetype number = 0;
    for (const OutputItem &item : doc.items) {
        if (item.kind != OutputItem::Chart || !item.chart)
            continue;
        const QString path = fileName(basePath, ++number, extension);
        // Every chart is encoded at 96 dpi. An empty result is treated as a failure, and encode
        // has then already set error.
        const QByteArray data = encode(*item.chart, extension, 96, error);
        if (data.isEmpty() || !writeFileAtomically(path, data, error))
            return false;
        if (written)
            written->append(path);
    }
    return true;
}
