#include "DocumentPrinter.h"

#include "OutputDocument.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <memory>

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
    text.setHtml(doc.toHtml());
    text.print(printer.get());
    if (!printer->isValid()) {
        if (error)
            *error = QStringLiteral("the printer is not ready");
        return Status::Failed;
    }
    if (!pdf.isEmpty() && QFileInfo(pdf).size() <= 0) {
        if (error)
            *error = QStringLiteral("cannot write ") + pdf;
        return Status::Failed;
    }
    return Status::Printed;
}
