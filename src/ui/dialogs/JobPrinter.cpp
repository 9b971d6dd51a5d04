/*
 * Prints a job in two steps. It first writes the job in saved form to a fixed copy in the private
 * temporary folder. It then reads that file back one line at a time and draws each line in a
 * 10-point fixed-pitch font on the default printer or PDF writer. Events are processed between
 * lines so the status window's Cancel is seen, and an optional hook set through setLineHook runs
 * after each line. Once the copy has been written, every path restores the override cursor and
 * closes the status window.
 */
#include "JobPrinter.h"

#include "DefaultPrinter.h"
#include "frmPrnStatus.h"
#include "JobDocument.h"
#include "JobFileWriter.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "Platform.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>

namespace {
// The hook is shared by the whole process and stays set until replaced; setting an empty function
// switches it off.
JobPrinter::LineHook g_lineHook;

// Prints lines one below the other, starting a new page when the page is full.
class LinePrinter
{
public:
    explicit LinePrinter(QPrinter *printer) : m_printer(printer) {}

    bool begin()
    {
        if (!m_painter.begin(m_printer))
            return false;
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
        m_painter.setFont(font);
        // The page height in device pixels at the printer's resolution; it bounds the running line
        // position m_y.
        m_pageHeight = m_printer->pageLayout().paintRectPixels(m_printer->resolution()).height();
        return true;
    }
    void printLine(const QString &line)
    {
        const QFontMetrics metrics = m_painter.fontMetrics();
        // A new page starts only when the current page already holds a line. A line taller than
        // the page is therefore drawn once instead of producing blank pages.
        if (m_y > 0 && m_y + metrics.lineSpacing() > m_pageHeight) {
            m_printer->newPage();
            m_y = 0;
        }
        // drawText places text by its baseline, so the ascent is added to the line's top.
        m_painter.drawText(0, m_y + metrics.ascent(), line);
        m_y += metrics.lineSpacing();
    }
    void end()
    {
        if (m_painter.isActive())
            m_painter.end();
    }

private:
    QPrinter *m_printer;
    QPainter m_painter;
    int m_pageHeight = 0;
    int m_y = 0;
};

QString chopLineEnd(QByteArray bytes)
{
    // readLine keeps the line end. Both LF and CR are dropped, so a CRLF line prints the same as
    // an LF one.
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}
} // namespace

QString JobPrinter::printCopyPath()
{
    return Platform::privateTempFolder() + QStringLiteral("qorvprod.qpj");
}

void JobPrinter::setLineHook(LineHook hook)
{
    g_lineHook = std::move(hook);
}

JobPrinter::Result JobPrinter::print(JobDocument *job)
{
    Result result;
    if (!job)
        return result;
    // With a null view the check reports its message without moving focus.
    if (!DefaultPrinter::check(nullptr))
        return result;
    const QString copy = printCopyPath();
    if (!job->writeJobFile(copy, /*keepTitle=*/true))
        return result;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QFile file(copy);
    std::unique_ptr<QPrinter> printer = DefaultPrinter::make();
    frmPrnStatus status;
    // If the copy cannot be opened or no printer is made, nothing is drawn and printed stays
    // false.
    if (file.open(QIODevice::ReadOnly) && printer) {
        status.show();
        status.repaint();
        QApplication::processEvents();

        LinePrinter lines(printer.get());
        if (lines.begin()) {
            // printed is set as soon as the painter has begun, even when Cancel comes before the
            // first line.
            result.printed = true;
            while (!file.atEnd()) {
                // A click on Cancel takes effect between two lines.
                QApplication::processEvents();
                if (status.cancelRequested()) {
                    status.clearCancel();
                    result.cancelled = true;
                    break;
                }
                lines.printLine(chopLineEnd(file.readLine()));
                ++result.linesPrinted;
                if (g_lineHook)
                    g_lineHook(result.linesPrinted, &status);
            }
            // Ending the painter finishes the printer document, so a cancelled print still outputs
            // the lines drawn so far.
            lines.end();
        }
    }
    file.close();
    status.close();
    QApplication::restoreOverrideCursor();
    return result;
}
