// The shipped example job run unattended against darerur with each export choice, export file
// type and chart format, as a scheduler would run it: the files a user expects are there and
// open. Images decode at the chart size in their format, the HTML is well-formed and its
// pictures exist, and the spreadsheet and presentation pass the package checker holding every
// title, header and cell of the run's tables.
#include "OutputDocument.h"
#include "ProgramRunner.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QtTest>
#include <QXmlStreamReader>

namespace {

// The example's tables, with two charts added so that every choice has charts to export.
const QByteArray ChartCommands = "FREQUENCIES VARIABLES=region /FORMAT=NOTABLE /BARCHART.\n"
                                 "GRAPH /PIE=COUNT BY product /TITLE='Units by product'.\n";
constexpr int Charts = 2;

const QStringList Extensions = {QStringLiteral(".htm"), QStringLiteral(".txt"),
                                QStringLiteral(".xlsx"), QStringLiteral(".rtf"),
                                QStringLiteral(".pptx")};

// A copy of the example folder with the job's export options set.
QString copyExample(const TestEnvironment &env, int exportWhat, int fileType,
                    const QString &chartFormat)
{
    const QString from =
        qEnvironmentVariable("QORV_TEST_SOURCE_DIR") + QStringLiteral("/../examples");
    const QString to = env.path(QStringLiteral("example"));
    QDir().mkpath(to + QStringLiteral("/data"));
    QDir().mkpath(to + QStringLiteral("/output"));
    for (const QString &name : {QStringLiteral("prep.qsy"), QStringLiteral("tables.qsy"),
                                QStringLiteral("data/sales.csv")})
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
    env.writeFile(QStringLiteral("example/tables.qsy"),
                  TestEnvironment::readFile(to + QStringLiteral("/tables.qsy")) + ChartCommands);
    QString job =
        QString::fromUtf8(TestEnvironment::readFile(from + QStringLiteral("/monthly.qpj")));
    auto set = [&job](const QString &key, const QString &value) {
        const QRegularExpression line(QStringLiteral("^\\*%1: .*$").arg(key),
                                      QRegularExpression::MultilineOption);
        QVERIFY2(job.contains(line), qPrintable(key));
        job.replace(line, QStringLiteral("*%1: %2.").arg(key, value));
    };
    set(QStringLiteral("Exported Chart Format"), chartFormat);
    set(QStringLiteral("Exported File Format"), QString::number(fileType));
    set(QStringLiteral("Export Objects"), QString::number(exportWhat));
    env.writeFile(QStringLiteral("example/monthly.qpj"), job.toUtf8());
    return to;
}

// Titles, headers and cells of the run's tables as they show, one a line, for the checker.
QByteArray tableTexts(const OutputDocument &doc)
{
    QStringList texts;
    for (const OutputItem &item : doc.items) {
        if (!item.table)
            continue;
        texts.append(item.table->title);
        texts.append(item.table->columns);
        for (const OutputTable::Row &row : item.table->rows) {
            for (const TableCell &cell : row.cells)
                texts.append(cell.display());
        }
    }
    texts.removeAll(QString());
    return texts.join(QLatin1Char('\n')).toUtf8();
}

// Checks a chart picture: its format and its size at 96 dpi.
void checkPicture(const QString &path, const QString &extension)
{
    QVERIFY2(QFile::exists(path), qPrintable(path));
    if (extension == u"svg") {
        QSvgRenderer svg(path);
        QVERIFY2(svg.isValid(), qPrintable(path));
        QCOMPARE(svg.defaultSize(), QSize(OutputChart::Width, OutputChart::Height));
        return;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), extension == u"jpg" ? QByteArray("jpeg") : extension.toLatin1());
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(path + QStringLiteral(": ") + reader.errorString()));
    QCOMPARE(image.size(), QSize(OutputChart::Width, OutputChart::Height));
}

} // namespace

class TestExampleExports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_timer.start(); }
    void exampleJob_data();
    void exampleJob();
    void cleanupTestCase() { qInfo("all runs took %lld ms", qint64(m_timer.elapsed())); }

private:
    QElapsedTimer m_timer;
};

void TestExampleExports::exampleJob_data()
{
    QTest::addColumn<int>("exportWhat");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("chartFormat");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("registered"); // darerur registered before the run
    const QStringList choices = {QStringLiteral("Output Document"),
                                 QStringLiteral("Output Document (No Charts)"),
                                 QStringLiteral("Charts Only")};
    // Every choice with every file type in the default chart format.
    for (int what = 0; what < 3; ++what) {
        for (int type = 0; type < 5; ++type) {
            QTest::addRow("%s, %s", qPrintable(choices.at(what)), qPrintable(Extensions.at(type)))
                << what << type << QStringLiteral("Portable Network Graphics")
                << QStringLiteral("png") << true;
        }
    }
    // The other chart formats, in the pictures beside the HTML.
    for (const auto &[format, extension] :
         {std::pair{"Windows Bitmap", "bmp"}, {"JPEG File", "jpg"}}) {
        QTest::addRow("Output Document, .htm, %s", format)
            << 0 << 0 << QString::fromLatin1(format) << QString::fromLatin1(extension) << true;
    }
    // The first run on a machine where darerur is not yet registered: the job's format is
    // read before any format is registered, and still chooses the files.
    QTest::addRow("Output Document, .htm, Scalable Vector Graphics, darerur not yet registered")
        << 0 << 0 << QStringLiteral("Scalable Vector Graphics") << QStringLiteral("svg") << false;
}

void TestExampleExports::exampleJob()
{
    QFETCH(int, exportWhat);
    QFETCH(int, fileType);
    QFETCH(QString, chartFormat);
    QFETCH(QString, extension);
    QFETCH(bool, registered);
    TestEnvironment env;
    // darerur registered as an installation has it: the job's chart format is read against
    // the registered ones. Otherwise the run registers it.
    QFile::remove(env.registryPath());
    if (registered) {
        ProgramRunner darerur(QStringLiteral("darerur"));
        darerur.useCurrentTestWorld();
        QCOMPARE(darerur.run({QStringLiteral("-register")}).exitCode, 0);
    }
    const QString folder = copyExample(env, exportWhat, fileType, chartFormat);
    QDir().mkpath(env.path(QStringLiteral("runtime")));
    QFile::setPermissions(env.path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramRunner runner;
    runner.useCurrentTestWorld();
    runner.setWorkingDirectory(folder);
    runner.setEnv(QStringLiteral("XDG_RUNTIME_DIR"), env.path(QStringLiteral("runtime")));
    runner.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    runner.unsetEnv(QStringLiteral("QORV_PRINT_TO_PDF"));
    const ProgramRun run = runner.run({QStringLiteral("-s"), QStringLiteral("monthly.qpj")});
    QVERIFY2(!run.timedOut && !run.crashed, qPrintable(run.standardError));
    QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));

    const QString base = folder + QStringLiteral("/output/monthly");
    OutputDocument viewer;
    QString error;
    QVERIFY2(OutputDocument::loadViewer(base + QStringLiteral(".qvo"), &viewer, &error),
             qPrintable(error));
    QCOMPARE(viewer.chartCount(), Charts);
    QVERIFY(viewer.items.size() > 10);

    const bool chartFiles = exportWhat == 2 || (exportWhat == 0 && fileType == 0);
    for (int n = 1; n <= Charts + 1; ++n) {
        const QString picture = base + QStringLiteral("_chart%1.%2").arg(n).arg(extension);
        if (chartFiles && n <= Charts)
            checkPicture(picture, extension);
        else
            QVERIFY2(!QFile::exists(picture), qPrintable(picture));
    }
    const QString exported = base + Extensions.at(fileType);
    if (exportWhat == 2) {
        QVERIFY2(!QFile::exists(exported), qPrintable(exported));
        return;
    }
    const bool charts = exportWhat == 0;
    const QByteArray data = TestEnvironment::readFile(exported);
    QVERIFY2(!data.isEmpty(), qPrintable(exported));
    const QString text = QString::fromUtf8(data);
    switch (fileType) {
    case 0: {
        QXmlStreamReader xml(data);
        QStringList pictures;
        int tables = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"table")
                ++tables;
            if (xml.name() == u"img") {
                pictures.append(xml.attributes().value(QLatin1String("src")).toString());
                QVERIFY(xml.attributes().value(QLatin1String("alt")).startsWith(u"Chart: "));
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(tables >= 5);
        QCOMPARE(pictures.size(), charts ? Charts : 0);
        for (const QString &src : pictures)
            checkPicture(folder + QStringLiteral("/output/") +
                             QUrl::fromPercentEncoding(src.toUtf8()),
                         extension);
        break;
    }
    case 1:
        QCOMPARE(text.count(QStringLiteral("\r\nChart: ")), charts ? Charts : 0);
        QVERIFY(text.contains(QStringLiteral("Valid N (listwise)")));
        break;
    case 3: {
        QVERIFY(data.startsWith("{\\rtf1"));
        QCOMPARE(data.count("\\pngblip"), charts ? Charts : 0);
        // Every table as an RTF table: its header rows marked to repeat, a row per table row.
        qsizetype headerRows = 0;
        qsizetype rows = 0;
        for (const OutputItem &item : viewer.items) {
            if (item.table) {
                headerRows += item.table->columnGroups.isEmpty() ? 1 : 2;
                rows += item.table->rows.size();
            }
        }
        QVERIFY(headerRows >= 5);
        QCOMPARE(data.count("\\trhdr"), headerRows);
        QCOMPARE(data.count("\\row\r\n"), headerRows + rows);
        break;
    }
    default: {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is needed to check the package");
        const QString cells = env.writeFile(QStringLiteral("cells.txt"), tableTexts(viewer));
        QProcess check;
        check.start(python,
                    {qEnvironmentVariable("QORV_TEST_SOURCE_DIR") +
                         QStringLiteral("/statsapp/data/check_office_file.py"),
                     exported, fileType == 2 ? QStringLiteral("xlsx") : QStringLiteral("pptx"),
                     QStringLiteral("Monthly sales"), QStringLiteral("--cells"), cells,
                     QStringLiteral("--pictures"),
                     QString::number(fileType == 4 && charts ? Charts : 0)});
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
    }
}

QTEST_MAIN(TestExampleExports)
#include "tst_exampleexports.moc"
