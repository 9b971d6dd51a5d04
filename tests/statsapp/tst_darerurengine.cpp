/*
 * Checks SyntaxEngine, which runs command text into an OutputDocument, logging each command and
 * adding title, text and error items. The tests cover how text is split into commands under the
 * interactive and batch rules, macro definition and expansion, and errors under stop and continue.
 * They also cover INSERT FILE with its own rules, relative paths and a depth limit, decoding lines
 * as UTF-8, Windows-1252 or UTF-16, and refusing inserted paths that are not readable regular
 * files. texts() collects the items of one kind in order, and each test compares against those
 * lists.
 */
#include "OutputDocument.h"
#include "SyntaxEngine.h"
#include "SyntaxFile.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

using Items = QList<OutputItem>;

// Returns the texts of the items of one kind, in document order; an empty list if there are none.
QStringList texts(const Items &items, OutputItem::Kind kind)
{
    QStringList out;
    for (const OutputItem &i : items) {
        if (i.kind == kind)
            out.append(i.text);
    }
    return out;
}

// Builds the path of a fixture in the test source folder named by QORV_TEST_SOURCE_DIR.
QString dataFile(const QString &name)
{
    return qEnvironmentVariable("QORV_TEST_SOURCE_DIR") + QStringLiteral("/statsapp/data/") + name;
}

} // namespace

class TestDarerurEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsCommandsByTheSyntaxRules_data();
    void splitsCommandsByTheSyntaxRules();
    void runCopyWithMacros();
    void macroExpansion_data();
    void macroExpansion();
    void detectedErrors_data();
    void detectedErrors();
    void insertFileRunsWithItsOwnRules();
    void insertFileDoesNotRecurseForever();
    void readsWindows1252Lines();
    void insertedFileIsDecodedOrRefused_data();
    void insertedFileIsDecodedOrRefused();
};

void TestDarerurEngine::splitsCommandsByTheSyntaxRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QStringList>("log");
    // The indented continuation line stays in the logged command with its leading spaces, and the
    // period at its end closes the command.
    QTest::newRow("interactive: a command runs to the period at a line end")
        << "FREQ x\n  /FORMAT=NOTABLE.\nDESC y." << false
        << QStringList{"FREQ x\n  /FORMAT=NOTABLE.", "DESC y."};
    // Without a period, "DESC y." in column 1 is still taken as part of the open FREQ command.
    QTest::newRow("interactive: a line in column 1 continues an open command")
        << "FREQ x\nDESC y." << false << QStringList{"FREQ x\nDESC y."};
    // In batch mode, "DESC y" starts a new command because it begins in column 1, and the indented
    // "/STAT=ALL" line joins it.
    QTest::newRow("batch: column 1 starts a command, the period is optional")
        << "FREQ x\nDESC y\n  /STAT=ALL" << true << QStringList{"FREQ x", "DESC y\n  /STAT=ALL"};
    // The + or - marker is dropped and the rest of the line is kept, so "+  FREQ x" logs as "
    // FREQ x".
    QTest::newRow("batch: + and - start an indented command")
        << "+  FREQ x\n-DESC y." << true << QStringList{"  FREQ x", "DESC y."};
    QTest::newRow("an empty line ends a command in both")
        << "FREQ x\n\nDESC y" << false << QStringList{"FREQ x", "DESC y"};
    // The apostrophe in "it's" must not open quoted text that would swallow the next command.
    QTest::newRow("comments are not logged")
        << "* a comment, it's fine.\nCOMMENT another.\nDESC y." << false << QStringList{"DESC y."};
    // Every line up to the one ending in a period belongs to the comment, even though each of them
    // starts with '*'.
    QTest::newRow("interactive comment runs to its period")
        << "*Comments:\n*first\n*second .\nDESC y." << false << QStringList{"DESC y."};
    QTest::newRow("a period inside quotes at the line end does not end it")
        << "TITLE 'a.\nb'." << false << QStringList{"TITLE 'a.", "b'."};
}

void TestDarerurEngine::splitsCommandsByTheSyntaxRules()
{
    QFETCH(QString, text);
    QFETCH(bool, batch);
    QFETCH(QStringList, log);
    OutputDocument doc;
    SyntaxEngine engine(&doc);
    // runText takes the text, the file name used in messages, the batch flag and the stop-on-error
    // flag.
    engine.runText(text, QStringLiteral("t.qsy"), batch, false);
    QCOMPARE(texts(doc.items, OutputItem::Log), log);
}

void TestDarerurEngine::runCopyWithMacros()
{
    OutputDocument doc;
    SyntaxEngine engine(&doc);
    // The run reads the runcopy.qpj fixture with interactive rules and stops on error.
    const SyntaxEngine::Outcome outcome =
        engine.runFile(dataFile(QStringLiteral("runcopy.qpj")), false, true);
    QVERIFY2(outcome.ok, qPrintable(outcome.errorText));
    QCOMPARE(outcome.errorCount, 0);
    // The macro is looked up as @YEAR but the job uses @year, so names match regardless of case.
    // The value of @region keeps its double quotes.
    QCOMPARE(engine.macroValue(QStringLiteral("@YEAR")), QStringLiteral("2027"));
    QCOMPARE(engine.macroValue(QStringLiteral("@region")), QStringLiteral("\"South\""));
    const QStringList log = texts(doc.items, OutputItem::Log);
    // The first two logged commands are skipped. @year inside the quoted file name stays as
    // written, while @year in the SELECT IF condition and @region are expanded.
    QCOMPARE(log.mid(2), (QStringList{"SET MXCELLS=AUTOMATIC .", "TITLE 'Sales for ' \"South\".",
                                      "GET FILE='/data/sales @year.sav'.",
                                      "FREQUENCIES VARIABLES=region year\n  /STATISTICS=MEAN.",
                                      "SELECT IF (year = 2027).", "ECHO \"South\"."}));
    // The quoted parts 'Sales for ' and "South" join into one title, and ECHO shows the text
    // without quotes.
    QCOMPARE(texts(doc.items, OutputItem::Title), QStringList{"Sales for South"});
    QCOMPARE(texts(doc.items, OutputItem::Text), QStringList{"South"});
}

void TestDarerurEngine::macroExpansion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastLog");
    // @v is ended by "!END DEFINE." on its own line and @both by "!ENDDEFINE", so both spellings
    // are accepted. The body of @both uses @v.
    const QString defs =
        QStringLiteral("DEFINE @v ()\n  x1.\n  !END DEFINE.\nDEFINE @both () @v y2 !ENDDEFINE.\n");
    // @vv and v@v are different words from @v, so they stay as written.
    QTest::newRow("whole names only") << defs + "LIST @v @vv v@v."
                                      << "LIST x1 @vv v@v.";
    QTest::newRow("case is ignored") << defs + "LIST @V."
                                     << "LIST x1.";
    QTest::newRow("not inside quotes") << defs + "ECHO '@v' \"@v\" @v."
                                       << "ECHO '@v' \"@v\" x1.";
    QTest::newRow("earlier macros in a body") << defs + "LIST @both."
                                              << "LIST x1 y2.";
    QTest::newRow("unknown names kept") << defs + "LIST @later @v."
                                        << "LIST @later x1.";
}

void TestDarerurEngine::macroExpansion()
{
    QFETCH(QString, text);
    OutputDocument doc;
    SyntaxEngine engine(&doc);
    QVERIFY(engine.runText(text, QStringLiteral("t.qsy"), false, true).ok);
    // QTEST compares the last logged command with the lastLog column of the current row.
    QTEST(texts(doc.items, OutputItem::Log).last(), "lastLog");
}

void TestDarerurEngine::detectedErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("ranOn"); // the ECHO after the error ran
    const QString after = QStringLiteral("\nECHO 'after'.");
    QTest::newRow("unterminated quote, stop")
        << "TITLE 'open." + after << true << false << "line 1: unterminated quoted text" << false;
    // Under continue the run stays ok and the ECHO after the error still runs.
    QTest::newRow("unterminated quote, continue")
        << "TITLE 'open." + after << false << true << "unterminated quoted text" << true;
    QTest::newRow("macro defined twice")
        << "DEFINE @a () 1 !ENDDEFINE.\nDEFINE @a () 2 !ENDDEFINE." + after << true << false
        << "line 2: macro @a is defined twice" << false;
    // The text has no ECHO 'after', so ranOn is false even though the run continues.
    QTest::newRow("DEFINE without its end") << "ECHO 'before'.\nDEFINE @a ()\n 1." << false << true
                                            << "DEFINE without !END DEFINE" << false;
    // Both rows fail to read the missing file. Whether the ECHO after it runs depends on the run's
    // stop flag, not on the ERROR=STOP inside the command.
    QTest::newRow("INSERT FILE missing, stop")
        << "INSERT FILE='missing.qsy' SYNTAX=BATCH ERROR=STOP." + after << true << false
        << "INSERT FILE cannot read" << false;
    QTest::newRow("INSERT FILE missing, continue")
        << "INSERT FILE='missing.qsy' SYNTAX=BATCH ERROR=STOP." + after << false << true
        << "INSERT FILE cannot read" << true;
    // An unquoted file name is refused as an error before any file is read.
    QTest::newRow("INSERT FILE without a quoted name")
        << "INSERT FILE=x.qsy." + after << true << false << "quoted file name" << false;
}

void TestDarerurEngine::detectedErrors()
{
    QFETCH(QString, text);
    QFETCH(bool, stop);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(bool, ranOn);
    TestEnvironment env;
    OutputDocument doc;
    SyntaxEngine engine(&doc);
    const SyntaxEngine::Outcome outcome =
        engine.runText(text, QStringLiteral("t.qsy"), false, stop);
    QCOMPARE(outcome.ok, ok);
    // Every row must produce exactly one error, counted in the outcome and added as one error
    // item.
    QCOMPARE(outcome.errorCount, 1);
    const QStringList errors = texts(doc.items, OutputItem::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(error), qPrintable(errors.first()));
    // The outcome carries the error text only when the run stopped.
    if (!ok)
        QVERIFY(outcome.errorText.contains(error));
    QCOMPARE(texts(doc.items, OutputItem::Text).contains(QStringLiteral("after")), ranOn);
}

void TestDarerurEngine::insertFileRunsWithItsOwnRules()
{
    TestEnvironment env;
    // A batch file (no periods, indented continuation) inserted by relative path into an
    // interactive run; its ERROR=STOP ends only the inserted file when the run continues.
    env.writeFile(QStringLiteral("jobs/part.qsy"),
                  "ECHO 'in part'\nFREQ @v\n  /FORMAT=NOTABLE\nTITLE 'bad\nECHO 'not reached'\n");
    // The main file defines @v, so "FREQ @v" in the inserted file logs as "FREQ x".
    const QString main = env.writeFile(
        QStringLiteral("jobs/main.qsy"),
        "DEFINE @v () x !ENDDEFINE.\nINSERT FILE='part.qsy' SYNTAX=BATCH ERROR=STOP.\n"
        "ECHO 'back'.\n");
    OutputDocument doc;
    SyntaxEngine engine(&doc);
    const SyntaxEngine::Outcome outcome = engine.runFile(main, false, false);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.errorCount, 1);
    QVERIFY(
        texts(doc.items, OutputItem::Log).contains(QStringLiteral("FREQ x\n  /FORMAT=NOTABLE")));
    QCOMPARE(texts(doc.items, OutputItem::Text).first(), QStringLiteral("in part"));
    QVERIFY(!texts(doc.items, OutputItem::Text).contains(QStringLiteral("not reached")));
    QCOMPARE(texts(doc.items, OutputItem::Text).last(), QStringLiteral("back"));
    // The error names the inserted file and its own line number, not the line of INSERT FILE in
    // the main file.
    QVERIFY(
        texts(doc.items, OutputItem::Error).first().contains(QStringLiteral("part.qsy, line 4")));

    // The same under stop-on-error ends the whole run.
    OutputDocument stopped;
    SyntaxEngine again(&stopped);
    // With stop-on-error the same file fails the whole run, so "back" is never echoed.
    const SyntaxEngine::Outcome outcome2 = again.runFile(main, false, true);
    QVERIFY(!outcome2.ok);
    QVERIFY(outcome2.errorText.contains(QStringLiteral("unterminated")));
    QVERIFY(!texts(stopped.items, OutputItem::Text).contains(QStringLiteral("back")));
}

void TestDarerurEngine::insertFileDoesNotRecurseForever()
{
    TestEnvironment env;
    // The file inserts itself, so each level echoes once before inserting the next level.
    const QString self = env.writeFile(QStringLiteral("self.qsy"),
                                       "ECHO 'x'.\nINSERT FILE='self.qsy' ERROR=CONTINUE.\n");
    OutputDocument doc;
    SyntaxEngine engine(&doc);
    const SyntaxEngine::Outcome outcome = engine.runFile(self, false, false);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.errorCount, 1);
    QVERIFY(texts(doc.items, OutputItem::Error).first().contains(QStringLiteral("nested")));
    // The top file plus MaxInsertDepth nested copies echo, which gives MaxInsertDepth + 1 texts.
    // The insert past the limit is refused with one "nested" error, and since ERROR=CONTINUE is
    // set the run stays ok.
    QCOMPARE(texts(doc.items, OutputItem::Text).size(), SyntaxEngine::MaxInsertDepth + 1);
}

void TestDarerurEngine::readsWindows1252Lines()
{
    // Lines end at CRLF, at a lone CR, or at the end of the data. Each line is decoded on its own:
    // the first is not valid UTF-8 and reads as Windows-1252, giving é and €, while the second is
    // valid UTF-8 and reads as such.
    const QByteArray data = "ECHO 'caf\xe9 \x80'.\r\nECHO 'na\xc3\xafve'.\rECHO 'z'.";
    const QStringList lines = SyntaxEngine::splitLines(data);
    QCOMPARE(lines, (QStringList{QStringLiteral("ECHO 'café €'."), QStringLiteral("ECHO 'naïve'."),
                                 QStringLiteral("ECHO 'z'.")}));
    // The five bytes that Windows-1252 leaves unassigned read as in the job files.
    const QByteArray unassigned = "ECHO '\x81\x8D\x8F\x90\x9D \xE9'.";
    // The unassigned bytes come through as the control characters of the same number, and é
    // alongside them still reads as Windows-1252.
    QCOMPARE(SyntaxEngine::splitLines(unassigned),
             QStringList{QStringLiteral("ECHO '\u0081\u008D\u008F\u0090\u009D \u00E9'.")});
}

namespace {
// Selects what is placed at the path of the inserted file: bytes to decode, a FIFO, a folder, or a
// file past SyntaxFile::SizeLimit.
enum InsertedKind
{
    Bytes,
    Fifo,
    Folder,
    TooLarge,
};
} // namespace

void TestDarerurEngine::insertedFileIsDecodedOrRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // the text item, or a part of the error
    const QString greeting = QStringLiteral("Gr\u00fc\u00dfe");
    const QString echo = QStringLiteral("ECHO '%1'.\r\n").arg(greeting);
    QByteArray le("\xFF\xFE", 2);
    // The little-endian form is the FF FE mark followed by the UTF-16 units as they sit in memory.
    le += QByteArray(reinterpret_cast<const char *>(echo.utf16()), echo.size() * 2);
    QByteArray be("\xFE\xFF", 2);
    // The big-endian form is built byte by byte, high byte first, after the FE FF mark.
    for (const QChar c : echo)
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    QTest::newRow("UTF-16 LE") << int(Bytes) << le << greeting;
    QTest::newRow("UTF-16 BE") << int(Bytes) << be << greeting;
    QTest::newRow("UTF-8 with its mark")
        << int(Bytes) << ("\xEF\xBB\xBF" + echo.toUtf8()) << greeting;
    // A stray byte after the last whole UTF-16 unit must not stop the greeting from being read.
    QTest::newRow("UTF-16 with an odd last byte")
        << int(Bytes) << QByteArray(le + "\x41") << greeting;
    // The expected error texts all begin with the file name followed by the reason for refusing
    // it.
    QTest::newRow("FIFO") << int(Fifo) << QByteArray() << "part.qsy: it is not a regular file";
    QTest::newRow("folder") << int(Folder) << QByteArray() << "part.qsy: it is a folder";
    QTest::newRow("past the size bound")
        << int(TooLarge) << QByteArray() << "part.qsy: it is larger than 64 MB";
}

void TestDarerurEngine::insertedFileIsDecodedOrRefused()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    TestEnvironment env;
    const QString part = env.path(QStringLiteral("part.qsy"));
    if (kind == Bytes)
        env.writeFile(QStringLiteral("part.qsy"), bytes);
    else if (kind == Fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(part).constData(), 0600), 0);
    else if (kind == Folder)
        QVERIFY(QDir().mkpath(part));
    else
        QVERIFY(QFile(env.writeFile(QStringLiteral("part.qsy"), "ECHO 'x'.\n"))
                    .resize(SyntaxFile::SizeLimit + 1)); // sparse: nothing is really written
    const QString main =
        env.writeFile(QStringLiteral("main.qsy"), "INSERT FILE='part.qsy' ERROR=STOP.\n");
    OutputDocument doc;
    SyntaxEngine engine(&doc);
    // Running with stop-on-error makes a refused insert fail the whole run, and its reason ends up
    // in errorText.
    const SyntaxEngine::Outcome outcome = engine.runFile(main, false, true);
    if (kind == Bytes) {
        QVERIFY2(outcome.ok, qPrintable(outcome.errorText));
        // Only the start of the text is compared, so the CR before the line end does not affect
        // the result.
        QVERIFY2(texts(doc.items, OutputItem::Text).first().startsWith(expected),
                 qPrintable(texts(doc.items, OutputItem::Text).join(QLatin1Char('|'))));
    } else {
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.errorText.contains(expected), qPrintable(outcome.errorText));
    }
}

QTEST_MAIN(TestDarerurEngine)
#include "tst_darerurengine.moc"
