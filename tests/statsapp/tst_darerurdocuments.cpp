#include "DocumentExporter.h"
#include "DocumentPrinter.h"
#include "OutputDocument.h"
#include "StatsApplication.h"
#include "TestEnvironment.h"
#include "ZipWriter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <QXmlStreamReader>

namespace {

OutputDocument sampleDocument()
{
    OutputDocument doc;
    doc.add(OutputItem::Log, QStringLiteral("FREQUENCIES VARIABLES=a\n  /FORMAT=<b> & \"c\"."));
    doc.add(OutputItem::Title, QStringLiteral("Umsätze 東京 {braces} \\ back"));
    doc.add(OutputItem::Text, QStringLiteral("plain text\twith tab"));
    doc.add(OutputItem::Error, QStringLiteral("t.qsy, line 3: unterminated quoted text"));
    return doc;
}

QString program(const QString &name)
{
    return qEnvironmentVariable("QORV_PROGRAM_DIR") + QLatin1Char('/') + name;
}

} // namespace

class TestDarerurDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportsEachFileType_data();
    void exportsEachFileType();
    void exportFailures();
    void viewerDocumentRoundTrip();
    void viewerDocumentReadByDarerur();
    void damagedViewerDocument();
    void draftSavedAsRtf();
    void printsToPdfPrinter();
    void printsChartsAsVectors();
    void zipCrc();
    void credentialTexts();
};

void TestDarerurDocuments::exportsEachFileType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("extension");
    QTest::newRow("HTML") << 0 << ".htm";
    QTest::newRow("text") << 1 << ".txt";
    QTest::newRow("spreadsheet") << 2 << ".xlsx";
    QTest::newRow("RTF") << 3 << ".rtf";
    QTest::newRow("presentation") << 4 << ".pptx";
}

void TestDarerurDocuments::exportsEachFileType()
{
    QFETCH(int, type);
    QFETCH(QString, extension);
    TestEnvironment env;
    const OutputDocument doc = sampleDocument();
    QString written;
    QString error;
    QVERIFY2(DocumentExporter::exportDocument(doc, env.path(QStringLiteral("weekly")), type, true,
                                              &written, &error),
             qPrintable(error));
    QCOMPARE(written, env.path(QStringLiteral("weekly")) + extension);
    const QByteArray data = TestEnvironment::readFile(written);
    const QString title = QStringLiteral("Umsätze 東京 {braces} \\ back");
    switch (type) {
    case 0: {
        QXmlStreamReader xml(data);
        QStringList elementTexts;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() != QLatin1String("html") && xml.name() != QLatin1String("head") &&
                xml.name() != QLatin1String("body"))
                elementTexts.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(elementTexts.contains(title));
        QVERIFY(elementTexts.contains(
            QStringLiteral("FREQUENCIES VARIABLES=a\n  /FORMAT=<b> & \"c\".")));
        break;
    }
    case 1:
        QCOMPARE(QString::fromUtf8(data),
                 QStringLiteral("FREQUENCIES VARIABLES=a\r\n  /FORMAT=<b> & \"c\".\r\n") + title +
                     QStringLiteral("\r\n") + QString(title.size(), QLatin1Char('=')) +
                     QStringLiteral("\r\nplain text\twith tab\r\nError: t.qsy, line 3: "
                                    "unterminated quoted text\r\n"));
        break;
    case 3:
        QVERIFY(data.startsWith("{\\rtf1"));
        QCOMPARE(data.count('{') - data.count("\\{"), data.count('}') - data.count("\\}"));
        QVERIFY(data.contains("Ums\\u228?tze \\u26481?\\u20140? \\{braces\\} \\\\ back"));
        break;
    default: {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is needed to check the package");
        QProcess check;
        check.start(python,
                    {qEnvironmentVariable("QORV_TEST_SOURCE_DIR") +
                         QStringLiteral("/statsapp/data/check_office_file.py"),
                     written, type == 2 ? QStringLiteral("xlsx") : QStringLiteral("pptx"), title});
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
    }
}

void TestDarerurDocuments::exportFailures()
{
    TestEnvironment env;
    const OutputDocument doc = sampleDocument();
    QString error;
    bool unknown = false;
    QVERIFY(!DocumentExporter::exportDocument(doc, env.path(QStringLiteral("x")), 5, false, nullptr,
                                              &error, &unknown));
    QVERIFY(unknown);
    QVERIFY(!DocumentExporter::exportDocument(doc, env.path(QStringLiteral("no/such/dir/x")), 0,
                                              false, nullptr, &error, &unknown));
    QVERIFY(!unknown);
    QVERIFY(error.contains(QStringLiteral("no/such/dir/x.htm")));
}

void TestDarerurDocuments::viewerDocumentRoundTrip()
{
    TestEnvironment env;
    const OutputDocument doc = sampleDocument();
    const QString path = env.path(QStringLiteral("weekly.qvo"));
    QString error;
    QVERIFY2(doc.saveViewer(path, &error), qPrintable(error));
    const QByteArray header = QByteArray(OutputDocument::ViewerHeader) + '\n';
    QVERIFY(TestEnvironment::readFile(path).startsWith(header));
    OutputDocument back;
    QVERIFY2(OutputDocument::loadViewer(path, &back, &error), qPrintable(error));
    QCOMPARE(back.items, doc.items);
}

void TestDarerurDocuments::viewerDocumentReadByDarerur()
{
    TestEnvironment env;
    const OutputDocument doc = sampleDocument();
    const QString path = env.path(QStringLiteral("weekly.qvo"));
    QVERIFY(doc.saveViewer(path, nullptr));
    QProcess dump;
    dump.start(program(QStringLiteral("darerur")), {QStringLiteral("-dump"), path});
    QVERIFY(dump.waitForFinished(30000));
    QCOMPARE(dump.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(dump.readAllStandardOutput()), doc.toPlainText());
}

void TestDarerurDocuments::damagedViewerDocument()
{
    TestEnvironment env;
    OutputDocument doc;
    QString error;
    for (const QByteArray &data :
         {QByteArray("{\"items\":[]}"), QByteArray("QORV-VIEWER-OUTPUT 1\n{\"items\":["),
          QByteArray("QORV-VIEWER-OUTPUT 1\n{\"items\":[{\"kind\":\"chart\"}]}")}) {
        QVERIFY(!OutputDocument::fromViewerFile(data, &doc, &error));
        QVERIFY(!error.isEmpty());
    }
    QVERIFY(!OutputDocument::loadViewer(env.path(QStringLiteral("none.qvo")), &doc, &error));
}

void TestDarerurDocuments::draftSavedAsRtf()
{
    TestEnvironment env;
    StatsApplication app;
    app.draft = sampleDocument();
    const QString path = env.path(QStringLiteral("weekly.rtf"));
    QString error;
    QVERIFY2(app.saveAs(StatsApplication::Draft, path, &error), qPrintable(error));
    QCOMPARE(TestEnvironment::readFile(path), app.draft.toRtf());
    // A save that cannot be written leaves the old file as it was.
    QVERIFY(!app.saveAs(StatsApplication::Draft, env.path(QStringLiteral("no/dir/x.rtf")), &error));
}

void TestDarerurDocuments::printsToPdfPrinter()
{
    TestEnvironment env;
    const QString pdf = env.path(QStringLiteral("printed.pdf"));
    qputenv("QORV_PRINT_TO_PDF", pdf.toUtf8());
    QString error;
    const DocumentPrinter::Status status = DocumentPrinter::print(sampleDocument(), &error);
    qunsetenv("QORV_PRINT_TO_PDF");
    QCOMPARE(status, DocumentPrinter::Status::Printed);
    QVERIFY(TestEnvironment::readFile(pdf).startsWith("%PDF"));
}

// A chart prints as drawing operations, not as a picture.
void TestDarerurDocuments::printsChartsAsVectors()
{
    TestEnvironment env;
    OutputDocument doc = sampleDocument();
    OutputChart chart;
    chart.title = QStringLiteral("Printed chart");
    chart.categories = {QStringLiteral("a"), QStringLiteral("b")};
    chart.series = {{QStringLiteral("Count"), {3, 4}}};
    doc.addChart(chart);
    QByteArray printed[2];
    for (int withChart = 0; withChart < 2; ++withChart) {
        const QString pdf = env.path(QStringLiteral("printed%1.pdf").arg(withChart));
        qputenv("QORV_PRINT_TO_PDF", pdf.toUtf8());
        QString error;
        const DocumentPrinter::Status status =
            DocumentPrinter::print(withChart ? doc : sampleDocument(), &error);
        qunsetenv("QORV_PRINT_TO_PDF");
        QCOMPARE(status, DocumentPrinter::Status::Printed);
        printed[withChart] = TestEnvironment::readFile(pdf);
    }
    QVERIFY(!printed[1].contains("/Subtype /Image"));
    // The bars, axes and labels add drawing to the page.
    QVERIFY(printed[1].size() > printed[0].size() + 1000);
}

void TestDarerurDocuments::zipCrc()
{
    QCOMPARE(ZipWriter::crc32("123456789"), 0xCBF43926u);
    QCOMPARE(ZipWriter::crc32(QByteArray()), 0u);
}

void TestDarerurDocuments::credentialTexts()
{
    const QString user = QStringLiteral("ann & co / é");
    const QString encoded = StatsApplication::credentialText(user);
    QVERIFY(encoded != user);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(encoded).hasMatch());
    bool ok = false;
    QCOMPARE(StatsApplication::decodeCredentialText(encoded, &ok), user);
    QVERIFY(ok);
    StatsApplication::decodeCredentialText(QStringLiteral("XYZ"), &ok);
    QVERIFY(!ok);

    const QString auth =
        StatsApplication::authenticationString(QStringLiteral("GUID1"), QStringLiteral("pw"));
    QCOMPARE(auth.size(), 64);
    QCOMPARE(auth,
             StatsApplication::authenticationString(QStringLiteral("GUID1"), QStringLiteral("pw")));
    QVERIFY(auth !=
            StatsApplication::authenticationString(QStringLiteral("GUID2"), QStringLiteral("pw")));
    QVERIFY(!auth.contains(QStringLiteral("pw")));
}

QTEST_MAIN(TestDarerurDocuments)
#include "tst_darerurdocuments.moc"
