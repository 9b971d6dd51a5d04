/*
 * Qt Test cases for the job model and the helpers it reads and writes through: copy counting in
 * the open-document table, macro symbol rows, publish defaults and chart formats taken from
 * settings, the rules behind the syntax and output-type buttons, line decoding and splitting, and
 * file and folder checks. QtTest calls init before and cleanup after each test function, once per
 * row for data-driven ones, so every run gets its own TestEnvironment. Tests reach it through
 * m_env or through TestEnvironment::current(), and settings are written through
 * SettingsStore::instance() before the code under check reads them. Each _data function supplies
 * rows that its same-named test fetches column by column.
 */
#include "ChartFormats.h"
#include "FileChecks.h"
#include "JobTestSupport.h"
#include "LineReader.h"
#include "MacroRowParser.h"
#include "OpenJobTable.h"
#include "PublishRecord.h"
#include "TestEnvironment.h"
#include "TextDecoding.h"

#include <QBuffer>
#include <QtTest>

#include <memory>

using namespace JobTest;

class TestJobModel : public QObject
{
    Q_OBJECT

private:
    // Owned only between init and cleanup; the unique_ptr lets cleanup destroy it before the next
    // init builds another.
    std::unique_ptr<TestEnvironment> m_env;

private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnvironment>(); }

    // Resetting here means the next init starts from a newly built environment, not one a previous
    // row filled.
    void cleanup() { m_env.reset(); }

    // The expected counts show the matching rules: the title need only contain the path, letters
    // are compared without case, a closed entry does not count, and a "COPY OF" title counts only
    // beside its open original, so "one and its copy" gives 2 but "only the copy left" gives 0,
    // not 1.
    void countOpenCopies_data()
    {
        QTest::addColumn<QStringList>("titles"); // a leading "-" marks a closed window
        // Titles held outside the table, such as a main window caption, which countOpenCopies also
        // searches.
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("count");
        const QString p = QStringLiteral("/jobs/a.qpj");
        QTest::newRow("none") << QStringList{"QORVJob1"} << QStringList() << p << 0;
        QTest::newRow("one") << QStringList{p} << QStringList() << p << 1;
        QTest::newRow("one and its copy")
            << QStringList{p, "COPY OF " + p} << QStringList() << p << 2;
        QTest::newRow("only the copy left")
            << QStringList{"-" + p, "COPY OF " + p} << QStringList() << p << 0;
        QTest::newRow("case ignored") << QStringList{"/JOBS/A.QPJ"} << QStringList() << p << 1;
        QTest::newRow("title that contains the path")
            << QStringList{p + ".bak"} << QStringList() << p << 1;
        // The caption holds the path inside brackets, so it adds one to the table's single open
        // entry.
        QTest::newRow("main frame title counts")
            << QStringList{p} << QStringList{"Qorv Jobwright - [" + p + "]"} << p << 2;
    }

    void countOpenCopies()
    {
        QFETCH(QStringList, titles);
        QFETCH(QStringList, extra);
        QFETCH(QString, path);
        QFETCH(int, count);
        OpenJobTable &table = TestEnvironment::current().documents();
        // Each title becomes a new entry; a "-" marker is stripped before setTitle so the stored
        // title is the bare path, and that entry is closed only after its title is set.
        for (QString title : titles) {
            const bool closed = title.startsWith(QLatin1Char('-'));
            // addEntry returns the index that record() takes back, used for both the title and the
            // close.
            const int n = table.addEntry(std::make_unique<JobDocument>());
            table.record(n)->setTitle(closed ? title.mid(1) : title);
            if (closed)
                table.record(n)->close();
        }
        QCOMPARE(table.countOpenCopies(path, extra), count);
    }

    // A row is "*", a blank, then symbol, prompt, default value and quote flag separated by "|",
    // closed by "|.". The rows show that blanks around fields are trimmed, missing fields come
    // back empty, a "*" inside the prompt is plain text, and fields past the fourth are dropped,
    // as "@e|p|v|No|extra|." keeps only four.
    void parseMacroRow_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("as written")
            << "* @year|Report year|2026|No|." << QStringList{"@year", "Report year", "2026", "No"};
        QTest::newRow("empty prompt and default")
            << "* @a|||Yes|." << QStringList{"@a", "", "", "Yes"};
        QTest::newRow("star in the prompt")
            << "* @b|x * y|1||." << QStringList{"@b", "x * y", "1", ""};
        QTest::newRow("symbol only") << "* @c" << QStringList{"@c", "", "", ""};
        QTest::newRow("blanks around fields")
            << "*  @d |  p  | v |No |." << QStringList{"@d", "p", "v", "No"};
        QTest::newRow("more than four fields keep four")
            << "* @e|p|v|No|extra|." << QStringList{"@e", "p", "v", "No"};
    }

    void parseMacroRow()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        // Three checks per row: the fields come out as expected, formatting the row and parsing
        // the result gives back an equal row, and parsing the same line as UTF-8 bytes gives the
        // same row as parsing the QString.
        const MacroRow row = MacroRowParser::parse(line);
        QCOMPARE((QStringList{row.symbol, row.prompt, row.defaultValue, row.quoteFlag}), fields);
        // The round trip holds only if format writes every field that parse reads, empty ones
        // included, as in the "@c" row.
        QCOMPARE(MacroRowParser::parse(MacroRowParser::format(row)), row);
        // The reader parses the file's bytes; both ways agree.
        const QByteArray bytes = line.toUtf8();
        QCOMPARE(MacroRowParser::parse(QByteArrayView(bytes)), row);
    }

    // The job's row entry point appends and ignores the end line.
    void macroRowsAppend()
    {
        JobDocument job;
        job.addMacroRow(QStringLiteral("* @x|X|1|No|."));
        job.addMacroRow(QStringLiteral("*End Macro Symbols."));
        QCOMPARE(job.macros.size(), 1);
        QCOMPARE(job.macros.first().symbol, QStringLiteral("@x"));
    }

    // A field may hold "*", "@" and blanks, but not "|", which separates fields, nor CR or LF,
    // either of which the line reader takes as the end of a line.
    void storableFields()
    {
        QVERIFY(MacroRowParser::isStorableField(QStringLiteral("Report * year @x")));
        QVERIFY(!MacroRowParser::isStorableField(QStringLiteral("a|b")));
        QVERIFY(!MacroRowParser::isStorableField(QStringLiteral("a\nb")));
        QVERIFY(!MacroRowParser::isStorableField(QStringLiteral("a\rb")));
    }

    // Each row sets two settings under the PivotTableOptions key; only the exact text "1" turns an
    // option on, so an empty value and "2" or "yes" all leave it off. tableMode is compared as the
    // text "1" or "0", allLayers as a number.
    void publishDefaults_data()
    {
        QTest::addColumn<QString>("interactive");
        QTest::addColumn<QString>("allLayers");
        QTest::addColumn<QString>("tableMode");
        QTest::addColumn<int>("layers");
        QTest::newRow("missing") << ""
                                 << ""
                                 << "0" << 0;
        QTest::newRow("both on") << "1"
                                 << "1"
                                 << "1" << 1;
        QTest::newRow("other values are off") << "2"
                                              << "yes"
                                              << "0" << 0;
    }

    void publishDefaults()
    {
        QFETCH(QString, interactive);
        QFETCH(QString, allLayers);
        QFETCH(QString, tableMode);
        QFETCH(int, layers);
        const QString key = QStringLiteral("OutputViewer\\Publish to Web\\PivotTableOptions");
        SettingsStore::instance().writeValue(key, QStringLiteral("Interactive"), interactive);
        SettingsStore::instance().writeValue(key, QStringLiteral("PublishAllLayers"), allLayers);
        OpenJobTable &table = TestEnvironment::current().documents();
        const int n = table.addEntry(std::make_unique<JobDocument>());
        // A GUID is set first so the check below shows that assigning defaults() leaves it empty
        // rather than keeping the job's.
        table.record(n)->publish.configGuid = QStringLiteral("g");
        table.record(n)->publish = PublishRecord::defaults();
        const PublishRecord &pub = table.record(n)->publish;
        QCOMPARE(pub.tableMode, tableMode);
        QCOMPARE(int(pub.allLayers), layers);
        // The objects code is 6 whatever the settings hold.
        QCOMPARE(pub.objectsCode, qint16(6));
        QVERIFY(pub.configGuid.isEmpty());
    }

    // The ChartFormat setting is an index into the registered formats, stored as text. "x" cannot
    // be read as a number and counts as 0, index 2 is past the registered formats so there is no
    // default, and "none" skips both the registration and the setting.
    void chartFormats_data()
    {
        QTest::addColumn<QString>("index"); // "ChartFormat"; "none" registers no formats
        QTest::addColumn<QString>("defaultFormat");
        QTest::newRow("first") << "0"
                               << "Portable Network Graphics";
        QTest::newRow("second") << "1"
                                << "Windows Metafile";
        QTest::newRow("unreadable index counts 0") << "x"
                                                   << "Portable Network Graphics";
        QTest::newRow("no such index") << "2"
                                       << "";
        QTest::newRow("no formats") << "none"
                                    << "";
    }

    void chartFormats()
    {
        QFETCH(QString, index);
        QFETCH(QString, defaultFormat);
        if (index != QLatin1String("none")) {
            registerChartFormats();
            SettingsStore::instance().writeValue(QStringLiteral("Darerur\\Export Options"),
                                                 QStringLiteral("ChartFormat"), index);
        }
        QCOMPARE(ChartFormats::defaultFormat(), defaultFormat);
        // isKnown matches the registered name exactly, so the lower-case spelling on the next line
        // is unknown even with formats registered.
        QCOMPARE(ChartFormats::isKnown(QStringLiteral("Windows Metafile")), index != "none");
        QVERIFY(!ChartFormats::isKnown(QStringLiteral("windows metafile")));
        // A job's format is kept when known, or while no formats are registered at all.
        const QString unregistered = QStringLiteral("Scalable Vector Graphics");
        // An unregistered format is replaced by the default whenever formats exist; in the "no
        // such index" row the default is empty, so "Scalable Vector Graphics" resolves to "". A
        // registered name is kept as is in every row.
        QCOMPARE(ChartFormats::resolved(unregistered),
                 index == "none" ? unregistered : defaultFormat);
        QCOMPARE(ChartFormats::resolved(QStringLiteral("Windows Metafile")),
                 QStringLiteral("Windows Metafile"));
    }

    // Each row starts from intExpFileType 2 and presses buttons 0 and 1 in the order given. Button
    // 1 sets file type 1 and moves export-what from 0 to 1 or from 2 to 3; button 0 sets file type
    // 0, moves 1 back to 0 but leaves 3 alone. So "and back keeps nothing" goes 2, 3, 3: returning
    // does not restore the starting 2.
    void selectOutputType_data()
    {
        QTest::addColumn<int>("exportWhat");
        QTest::addColumn<QList<int>>("steps"); // buttons selected in turn
        QTest::addColumn<int>("finalExportWhat");
        QTest::addColumn<int>("finalFileType");
        QTest::newRow("charts only to Zavod Idezuv") << 2 << QList<int>{1} << 3 << 1;
        QTest::newRow("and back keeps nothing") << 2 << QList<int>{1, 0} << 3 << 0;
        QTest::newRow("document there and back") << 0 << QList<int>{1, 0} << 0 << 0;
        QTest::newRow("document to Zavod Idezuv") << 0 << QList<int>{1} << 1 << 1;
        QTest::newRow("no charts there and back") << 1 << QList<int>{1, 0} << 0 << 0;
        QTest::newRow("nothing there and back") << 3 << QList<int>{1, 0} << 3 << 0;
    }

    // Index 0 stands for INTERACTIVE with CONTINUE and index 1 for BATCH with STOP. Only the exact
    // upper-case INTERACTIVE counts as the first button already chosen; any other stored value
    // counts as the second, so choosing 1 over "OTHER" reports no change yet still writes BATCH,
    // while choosing 0 over "interactive" reports a change.
    void selectSyntaxOptions_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("error");
        QTest::newRow("batch chosen again") << "BATCH" << 1 << false << "BATCH"
                                            << "STOP";
        QTest::newRow("interactive chosen") << "BATCH" << 0 << true << "INTERACTIVE"
                                            << "CONTINUE";
        QTest::newRow("interactive chosen again") << "INTERACTIVE" << 0 << false << "INTERACTIVE"
                                                  << "CONTINUE";
        // Any value but the first counts as the second button.
        QTest::newRow("unknown value, second button") << "OTHER" << 1 << false << "BATCH"
                                                      << "STOP";
        QTest::newRow("lower case is not the first value")
            << "interactive" << 0 << true << "INTERACTIVE"
            << "CONTINUE";
    }

    // The syntax input and error behaviour buttons follow one rule each.
    void selectSyntaxOptions()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(bool, changed);
        QFETCH(QString, input);
        QFETCH(QString, error);
        JobDocument job;
        job.strSyntaxInput = stored;
        // The error text mirrors the stored input: CONTINUE beside INTERACTIVE, continue beside
        // interactive, otherwise the stored text itself, so "batch chosen again" starts with BATCH
        // in both fields and ends with STOP in the error field.
        job.strSyntaxError = stored == QLatin1String("INTERACTIVE")   ? QStringLiteral("CONTINUE")
                             : stored == QLatin1String("interactive") ? QStringLiteral("continue")
                                                                      : stored;
        QCOMPARE(job.selectSyntaxInput(index), changed);
        QCOMPARE(job.selectSyntaxError(index), changed);
        QCOMPARE(job.strSyntaxInput, input);
        QCOMPARE(job.strSyntaxError, error);
        // A repeated identical selection reports no change, and index 2, which is no button, is
        // refused and leaves the text as it was.
        QVERIFY(!job.selectSyntaxInput(index));
        QVERIFY(!job.selectSyntaxInput(2));
        QCOMPARE(job.strSyntaxInput, input);
    }

    void selectOutputType()
    {
        QFETCH(int, exportWhat);
        QFETCH(QList<int>, steps);
        QFETCH(int, finalExportWhat);
        QFETCH(int, finalFileType);
        JobDocument job;
        job.intExportWhat = qint16(exportWhat);
        job.intExpFileType = 2;
        // Every step must report a change, as each row alternates buttons; pressing the last one
        // again then reports none.
        for (int step : steps)
            QVERIFY(job.selectOutputType(step));
        QCOMPARE(int(job.intExportWhat), finalExportWhat);
        QCOMPARE(int(job.intExpFileType), finalFileType);
        QVERIFY(!job.selectOutputType(steps.last()));
    }

    // Bytes that form valid UTF-8 are decoded as UTF-8; otherwise the whole line is read as
    // Windows-1252. The five byte values that code page leaves unassigned become the control
    // characters of the same number, and overlong forms, encoded surrogates and sequences cut
    // short all count as invalid, so "\xC0\xAF" gives "À¯".
    void decodeLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC")
                               << QString::fromUtf8("café €");
        QTest::newRow("1252 letters") << QByteArray("caf\xE9") << QString::fromUtf8("café");
        QTest::newRow("1252 0x80-0x9F")
            << QByteArray("\x80\x84\x93\x9F") << QString::fromUtf8("€„“Ÿ");
        QTest::newRow("1252 unassigned bytes") << QByteArray("a\x81\x8D\x8F\x90\x9D")
                                               << QStringLiteral("a\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("overlong form is not UTF-8")
            << QByteArray("\xC0\xAF") << QString::fromUtf8("À¯");
        QTest::newRow("surrogate is not UTF-8")
            << QByteArray("\xED\xA0\x80") << QString::fromUtf8("í\u00A0€");
        QTest::newRow("cut sequence is not UTF-8")
            << QByteArray("ab\xE2\x82") << QString::fromUtf8("abâ‚");
    }

    void decodeLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(TextDecoding::decodeLine(bytes), text);
    }

    // isUtf8WithCrLf is true only for valid UTF-8 in which every CR is followed by LF and every LF
    // follows a CR; empty input is true, a lone 0xE9 byte is not valid UTF-8, and a final CR with
    // no LF fails.
    void crLfText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("plain");
        QTest::newRow("CR LF lines") << QByteArray("abcdefgh\r\nijklmnopq\r\n") << true;
        QTest::newRow("UTF-8 letters") << QByteArray("caf\xC3\xA9 au lait\r\n") << true;
        QTest::newRow("nothing") << QByteArray() << true;
        QTest::newRow("LF alone") << QByteArray("abcdefg\nhijklmnop\r\n") << false;
        QTest::newRow("CR alone") << QByteArray("abcdefghij\rk\r\n") << false;
        QTest::newRow("ends in CR") << QByteArray("abcdefghij\r") << false;
        QTest::newRow("Windows-1252 letter") << QByteArray("caf\xE9 au lait\r\n") << false;
    }

    void crLfText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, plain);
        QCOMPARE(TextDecoding::isUtf8WithCrLf(bytes), plain);
    }

    // The reader ends a line at CR LF, at a lone CR or at a lone LF; LF then CR is two ends with
    // an empty line between, a final end adds no empty line, and a leading UTF-8 byte order mark
    // is dropped.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("CR and LF alone") << QByteArray("a\rb\nc") << QStringList{"a", "b", "c"};
        QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QStringList{"", ""};
        QTest::newRow("nothing") << QByteArray() << QStringList();
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF*x\r\n") << QStringList{"*x"};
        // 65535 bytes put the CR as the last byte of the first 64 KiB and the LF as the first of
        // the next, so a reader filling 64 KiB blocks must hold the CR until it sees the LF
        // instead of ending a line and then an empty one.
        const QByteArray longLine(64 * 1024 - 1, 'x');
        QTest::newRow("CR LF across blocks")
            << longLine + "\r\ny" << QStringList{QString::fromLatin1(longLine), "y"};
    }

    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        LineReader reader(&buffer);
        QStringList read;
        QString line;
        // readLine returns false once the input is used up; lines are collected in order.
        while (reader.readLine(&line))
            read << line;
        QCOMPARE(read, lines);
    }

    // Read-only is what chmod says, also for the superuser the tests run as in CI.
    void fileChecks()
    {
        const QString file = m_env->writeFile(QStringLiteral("d/f.qpj"), "x");
        const QString folder = m_env->path(QStringLiteral("d"));
        QVERIFY(FileChecks::fileExists(file) && FileChecks::fileExists(folder));
        QVERIFY(!FileChecks::fileExists(m_env->path(QStringLiteral("none"))));
        QVERIFY(FileChecks::fileWritable(file));
        // A path that does not exist counts as writable but not as existing; an empty folder name
        // counts as writable while a missing folder does not.
        QVERIFY(FileChecks::fileWritable(m_env->path(QStringLiteral("none"))));
        QVERIFY(FileChecks::folderWritable(folder));
        QVERIFY(FileChecks::folderWritable(QString()));
        QVERIFY(!FileChecks::folderWritable(m_env->path(QStringLiteral("none"))));

        // Owner and group may only read the file; the folder keeps read and search for its owner
        // but loses write.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(!FileChecks::fileWritable(file));
        QVERIFY(!FileChecks::folderWritable(folder));
        // Write access goes back on the folder, without which nothing inside it could be removed
        // later.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(FileChecks::folderExists(folder));
        // Trailing slashes make folderExists false, so the path is not normalised before the
        // check.
        QVERIFY(!FileChecks::folderExists(folder + QStringLiteral("//")));
        // folderOf keeps what precedes the last slash, gives "/" for a file at the root and an
        // empty string when there is no slash.
        QCOMPARE(FileChecks::folderOf(QStringLiteral("/a/b.qpj")), QStringLiteral("/a"));
        QCOMPARE(FileChecks::folderOf(QStringLiteral("/b.qpj")), QStringLiteral("/"));
        QCOMPARE(FileChecks::folderOf(QStringLiteral("b.qpj")), QString());
    }
};

QTEST_MAIN(TestJobModel)
#include "tst_jobmodel.moc"
