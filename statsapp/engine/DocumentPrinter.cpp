/*
 * Prints an output document by loading its HTML into a QTextDocument and turning each chart
 * picture into a text object that paints the chart with QPainter, so printed charts stay vectors.
 * print picks the PDF file named by QORV_PRINT_TO_PDF or else the default printer, numbers the
 * charts, registers the handler, loads the HTML, swaps the pictures and prints. One chart number
 * links three things: the picture name given to toHtml, the ChartNumber property, and the index
 * that drawObject looks up.
 */
#include "DocumentPrinter.h"

#include "OutputDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <algorithm>
#include <memory>

namespace {

// The object type under which the layout calls ChartTextObject; print registers it and
// replaceChartPictures sets it on each chart character.
constexpr int ChartObject = QTextFormat::UserObject + 1;
// The format property that holds the chart's index in the list given to ChartTextObject.
constexpr int ChartNumber = QTextFormat::UserProperty + 1;
const QString ChartPrefix = QStringLiteral("qorv-chart-");

// Draws chart items inside the printed text with QPainter, so that they stay vectors.
class ChartTextObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit ChartTextObject(QList<const OutputChart *> charts) : m_charts(std::move(charts)) {}

    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &) override
    {
        // The chart's own size at the device's resolution, narrowed to the page.
        const QPaintDevice *device = doc->documentLayout()->paintDevice();
        // Device pixels per 96-dpi chart pixel, for example 12.5 for a 1200-dpi device, so the
        // chart prints at its screen size; 1.0 when there is no device.
        const double dpi = device ? device->logicalDpiX() / 96.0 : 1.0;
        double width = OutputChart::Width * dpi;
        // With a positive page width, the chart is narrowed to fit between both margins with 2
        // units to spare; the height keeps the chart's proportions.
        if (doc->pageSize().width() > 0)
            width = std::min(width, doc->pageSize().width() - 2 * doc->documentMargin() - 2);
        return QSizeF(width, width * OutputChart::Height / OutputChart::Width);
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                    const QTextFormat &format) override
    {
        const qsizetype n = format.intProperty(ChartNumber);
        if (n < 0 || n >= m_charts.size())
            return;
        painter->save();
        painter->translate(rect.topLeft());
        // Maps the chart's Width by Height frame onto the rect the layout gave, so draw works in
        // chart units.
        painter->scale(rect.width() / OutputChart::Width, rect.height() / OutputChart::Height);
        m_charts.at(n)->draw(painter, QRectF(0, 0, OutputChart::Width, OutputChart::Height));
        painter->restore();
    }

private:
    QList<const OutputChart *> m_charts;
};

// The HTML names each chart's picture "qorv-chart-<n>"; those pictures become chart objects.
void replaceChartPictures(QTextDocument *text)
{
    QList<std::pair<int, int>> found; // position, chart number
    for (QTextBlock b = text->begin(); b != text->end(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat() || !f.toImageFormat().name().startsWith(ChartPrefix))
                continue;
            found.append({it.fragment().position(),
                          f.toImageFormat().name().mid(ChartPrefix.size()).toInt()});
        }
    }
    // From the end, so that the positions still ahead stay valid.
    std::reverse(found.begin(), found.end());
    for (const auto &[position, number] : found) {
        QTextCursor cursor(text);
        // An image takes one character, so this selects exactly the picture, and the insertion
        // replaces it.
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        QTextCharFormat chart;
        chart.setObjectType(ChartObject);
        chart.setProperty(ChartNumber, number);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), chart);
    }
}

} // namespace

DocumentPrinter::Status DocumentPrinter::print(const OutputDocument &doc, QString *error)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (error)
            *error = QStringLiteral("printing needs the graphical application object");
        return Status::Failed;
    }
    const QString pdf = qEnvironmentVariable("QORV_PRINT_TO_PDF");
    std::unique_ptr<QPrinter> printer;
    if (!pdf.isEmpty()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            if (error)
                *error = QStringLiteral("there is no default printer");
            return Status::NoPrinter;
        }
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    printer->setDocName(QStringLiteral("Output"));
    QTextDocument text;
    QList<const OutputChart *> charts;
    QStringList names;
    // Charts are numbered by their place among the chart items that hold a chart, so name n and
    // m_charts[n] are the same chart.
    for (const OutputItem &item : doc.items) {
        if (item.kind == OutputItem::Chart && item.chart) {
            names.append(ChartPrefix + QString::number(charts.size()));
            charts.append(item.chart.get());
        }
    }
    ChartTextObject chartObject(charts);
    // Registered before setHtml; the handler lives until print returns, because the layout calls
    // it while printing.
    text.documentLayout()->registerHandler(ChartObject, &chartObject);
    // A table's <thead> rows become the text table's header rows, which the layout repeats at
    // the top of every page the table runs over.
    text.setHtml(doc.toHtml(true, names));
    // Runs after setHtml, which creates the image fragments it looks for.
    replaceChartPictures(&text);
    text.print(printer.get());
    // print returns nothing, so an invalid printer afterwards counts as a failure.
    if (!printer->isValid()) {
        if (error)
            *error = QStringLiteral("the printer is not ready");
        return Status::Failed;
    }
    // A PDF that is missing or empty after printing means nothing was written.
    if (!pdf.isEmpty() && QFileInfo(pdf).size() <= 0) {
        if (error)
            *error = QStringLiteral("cannot write ") + pdf;
        return Status::Failed;
    }
    return Status::Printed;
}

#include "DocumentPrinter.moc"
