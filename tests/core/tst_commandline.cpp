/*
 * Checks how CommandLine::parse fills StartOptions from raw arguments: file names, run flags,
 * server fields, --set macro values and --wait, together with how each problem is reported, either
 * as a box through the test environment's interaction or as a line in MessageReporter's log.
 * CommandLine::waitTime is also checked on its own against the same arguments that parse reads.
 * init and cleanup give every data row a fresh TestEnvironment, so the box texts, the shown styles
 * and MessageReporter::reportCount are read for that row alone.
 */
#include "CommandLine.h"
#include "MessageReporter.h"
#include "StartOptions.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <memory>
#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void parse_data();
    void parse();
    void fileNameLimit();
    void macroValues_data();
    void macroValues();
    void waitTime_data();
    void waitTime();
    void removeSurroundingQuotes_data();
    void removeSurroundingQuotes();

private:
    // Owned per data row; the tests read box texts and shown box styles from its interaction().
    std::unique_ptr<TestEnvironment> m_env;
};

void TestCommandLine::init()
{
    // QtTest calls init before each data row, so each row starts from a new environment.
    m_env = std::make_unique<TestEnvironment>();
}

void TestCommandLine::cleanup()
{
    // Dropped after each row so that the next init builds a new one.
    m_env.reset();
}

// flags: r run mode, s silent, i hidden, o kept open.
// server: name, port, domain, user, password.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("serverSource");
    QTest::addColumn<QStringList>("server");
    // boxes: how often message 131 was shown as a box; logged: how often it appears in the log
    // file.
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("logged");

    // The server fields when no server switch was taken: all empty except the port, which stays
    // "3013".
    const QStringList noServer{"", "3013", "", "", ""};
    using L = QStringList;

    // serverSource is 2 when no server value was taken and 1 once any server switch with "=" was
    // accepted, even an empty one.
    QTest::newRow("one file") << L{"job.qpj"} << L{"job.qpj"} << "" << 2 << noServer << 0 << 0;
    // Each argument is one token as the system gave it: nothing is split or re-quoted.
    QTest::newRow("blank in a path") << L{"-s", "/data/my jobs/a.qpj"} << L{"/data/my jobs/a.qpj"}
                                     << "rs" << 2 << noServer << 0 << 0;
    // "|" does not split names, and a switch after a file name still sets run mode.
    QTest::newRow("bar in a name")
        << L{"a.qpj|b.qpj", "-r"} << L{"a.qpj|b.qpj"} << "r" << 2 << noServer << 0 << 0;
    // Quotes are removed only from switch values; file names keep every quote character.
    QTest::newRow("quote characters in a name")
        << L{"'odd.qpj", "\"my job.qpj\""} << L{"'odd.qpj", "\"my job.qpj\""} << "" << 2 << noServer
        << 0 << 0;
    // An empty argument is kept as a file name too.
    QTest::newRow("blanks around a name are kept")
        << L{" a.qpj ", ""} << L{" a.qpj ", ""} << "" << 2 << noServer << 0 << 0;
    // "--in-running", in any case, is taken as a switch and yields no file name and no report.
    QTest::newRow("--in-running is no file name")
        << L{"--In-Running", "job.qpj"} << L{"job.qpj"} << "" << 2 << noServer << 0 << 0;
    // A slash works like a dash and letters are matched in any case; silent also turns run mode
    // on, which is why "-s" gives "rs".
    QTest::newRow("slash and capital")
        << L{"/S", "job.qpj"} << L{"job.qpj"} << "rs" << 2 << noServer << 0 << 0;
    // A slash argument is a switch only when its letter stands alone or is followed by "=";
    // "/srv/b.qpj" starts with the letter s yet stays a file name.
    QTest::newRow("absolute paths are file names")
        << L{"/S", "/tmp/job.qpj", "/x=srv", "/srv/b.qpj"} << L{"/tmp/job.qpj", "/srv/b.qpj"}
        << "rs" << 1 << L{"srv", "3013", "", "", ""} << 0 << 0;
    // Hidden and kept open do not imply run mode; only "/R" gives the r here.
    QTest::newRow("hidden and kept open")
        << L{"/R", "-I", "/o"} << L{} << "rio" << 2 << noServer << 0 << 0;
    QTest::newRow("-o alone is no run mode")
        << L{"-o", "job.qpj"} << L{"job.qpj"} << "o" << 2 << noServer << 0 << 0;
    // A value switch without "=" is reported once and takes nothing, so serverSource stays 2.
    QTest::newRow("value switch without =")
        << L{"-x", "job.qpj"} << L{"job.qpj"} << "" << 2 << noServer << 1 << 0;
    // Text right after the letter without "=" counts as a missing "=", and "server" does not
    // become a file name.
    QTest::newRow("= too early is missing")
        << L{"-xserver"} << L{} << "" << 2 << noServer << 1 << 0;
    // Each bad argument is reported on its own, giving four boxes, and parsing goes on to take
    // job.qpj.
    QTest::newRow("unknown letter, lone dash and slash, unknown long switch")
        << L{"-q", "-", "/", "--quiet", "job.qpj"} << L{"job.qpj"} << "" << 2 << noServer << 4 << 0;
    // Bad switches are reported when they are met: once silent is set, the report goes to the log.
    QTest::newRow("silent before bad switch: log")
        << L{"-s", "-q", "job.qpj"} << L{"job.qpj"} << "rs" << 2 << noServer << 0 << 1;
    // Here the box was shown before "-s" was read, so the log stays empty.
    QTest::newRow("bad switch before silent: box")
        << L{"-q", "-s", "job.qpj"} << L{"job.qpj"} << "rs" << 2 << noServer << 1 << 0;
    QTest::newRow("server value with a blank and port")
        << L{"-x=my server", "-n=3014"} << L{} << "" << 1 << L{"my server", "3014", "", "", ""} << 0
        << 0;
    // One pair of surrounding quotes is removed from each value; only the first "=" ends the
    // switch, so the password is "se=cret".
    QTest::newRow("quotes around the value")
        << L{"-x=\"srv\"", "-d='dom'", "-U=\"me\"", "/P=se=cret"} << L{} << "" << 1
        << L{"srv", "3013", "dom", "me", "se=cret"} << 0 << 0;
    // The later server name replaces the earlier one, whatever the case of the letter.
    QTest::newRow("later switch replaces")
        << L{"-X=one", "-x=two"} << L{} << "" << 1 << L{"two", "3013", "", "", ""} << 0 << 0;
    QTest::newRow("empty value is accepted") << L{"-x="} << L{} << "" << 1 << noServer << 0 << 0;
    // Quotes that do not surround the value are kept as they are; the password switch does not set
    // run mode.
    QTest::newRow("password with both quotes and a blank")
        << L{"-s", "-p=pa'ss\"wo rd", "job.qpj"} << L{"job.qpj"} << "rs" << 1
        << L{"", "3013", "", "", "pa'ss\"wo rd"} << 0 << 0;
    // Only the outer pair is removed, and the quotes inside stay.
    QTest::newRow("quoted password keeps its inner quotes")
        << L{"-p=\"pa'ss\"wo rd\"", "-r", "job.qpj"} << L{"job.qpj"} << "r" << 1
        << L{"", "3013", "", "", "pa'ss\"wo rd"} << 0 << 0;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    QFETCH(QString, flags);
    QFETCH(int, serverSource);
    QFETCH(QStringList, server);
    QFETCH(int, boxes);
    QFETCH(int, logged);

    StartOptions state;
    CommandLine::parse(arguments, state);

    QCOMPARE(state.fileNames, files);
    QCOMPARE(state.runMode, flags.contains('r'));
    QCOMPARE(state.silent, flags.contains('s'));
    QCOMPARE(state.hidden, flags.contains('i'));
    QCOMPARE(state.keepOpen, flags.contains('o'));
    QCOMPARE(state.serverSource, serverSource);
    QCOMPARE((QStringList{state.serverName, state.portNumber, state.domain, state.userId,
                          state.password}),
             server);

    // Every bad switch in these rows is expected to report this same text.
    const QString message131 = StringTable::text(131);
    // QStringList(boxes, text) builds boxes copies of the text, so the count and the wording are
    // checked together.
    QCOMPARE(m_env->interaction().boxTexts(), QStringList(boxes, message131));
    // Every box shown must use style 48, whatever its text.
    for (const auto &shown : m_env->interaction().shown())
        QCOMPARE(shown.style, 48);
    const QString log =
        QString::fromUtf8(TestEnvironment::readFile(MessageReporter::logFilePath()));
    // Counts occurrences of the message anywhere in the log file.
    QCOMPARE(log.count(message131), logged);
    // Every report is either a box or a log entry, so the total must be their sum.
    QCOMPARE(MessageReporter::reportCount(), boxes + logged);
}

void TestCommandLine::fileNameLimit()
{
    QStringList names;
    // 102 names, more than the list keeps.
    for (int i = 1; i <= 102; ++i)
        names.append(QStringLiteral("job%1.qpj").arg(i));
    StartOptions state;
    CommandLine::parse(names + QStringList{QStringLiteral("-r")}, state);

    // The first MaxFileNames names are kept in order; the rest are only counted, 3 of them for 102
    // names here.
    QCOMPARE(state.fileNames, names.mid(0, StartOptions::MaxFileNames));
    QCOMPARE(state.droppedFileNames, 3);
    // Switches after the dropped names still count, and nothing is reported at parse time.
    QVERIFY(state.runMode);
    QCOMPARE(MessageReporter::reportCount(), 0);
    QVERIFY(m_env->interaction().shown().isEmpty());
}

// values: "symbol=value" for each value taken; message: part of the one message reported.
void TestCommandLine::macroValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("values");
    // bad is StartOptions::badMacroValue.
    QTest::addColumn<bool>("bad");
    QTest::addColumn<QString>("message");
    using L = QStringList;

    // "--set" without "=" takes the next argument whole as its value.
    QTest::newRow("value in the next argument")
        << L{"-s", "--set", "@year=2027", "job.qpj"} << L{"@year=2027"} << false << "";
    // The switch name matches in any case, while the symbol keeps its case and its blank.
    QTest::newRow("joined form, any case")
        << L{"-r", "--SET=@Region=North Sea", "job.qpj"} << L{"@Region=North Sea"} << false << "";
    // Only the first "=" separates symbol from value; blanks, quotes, "=" and "|" after it are
    // kept.
    QTest::newRow("blanks, quotes, = and | in the value")
        << L{"-s", "--set", "@t= a \"b\" 'c'=d|e ", "job.qpj"} << L{"@t= a \"b\" 'c'=d|e "} << false
        << "";
    // Values keep their order; a repeated symbol is kept again and an empty value is allowed.
    QTest::newRow("several, in order")
        << L{"--set=@a=1", "-s", "--set", "@b=", "--set=@a=3", "job.qpj"}
        << L{"@a=1", "@b=", "@a=3"} << false << "";
    QTest::newRow("taken with --check")
        << L{"--check", "--set=@a=1", "job.qpj"} << L{"@a=1"} << false << "";
    // Nothing is taken, and the message names both the switch and its argument.
    QTest::newRow("missing =") << L{"-r", "--set", "@year", "job.qpj"} << L{} << true
                               << "--set @year: no \"=\"";
    QTest::newRow("name without @")
        << L{"-r", "--set=year=2027", "job.qpj"} << L{} << true << "begins with \"@\"";
    // Unlike a bad switch, a bad value is reported after the whole line was read, so a later "-s"
    // still sends it to the log.
    QTest::newRow("-s after a bad value: log")
        << L{"--set=year=2027", "-s", "job.qpj"} << L{} << true << "begins with \"@\"";
    QTest::newRow("@ alone") << L{"-r", "--set=@=1", "job.qpj"} << L{} << true
                             << "begins with \"@\"";
    // "--set" as the last argument has no value to take.
    QTest::newRow("no value at the end")
        << L{"-r", "job.qpj", "--set"} << L{} << true << "--set needs a value";
    QTest::newRow("line break in the value")
        << L{"-r", "--set=@a=x\ny", "job.qpj"} << L{} << true << "cannot hold a line break";
    // The value is taken and is not bad, yet one message still says that run mode is needed.
    QTest::newRow("without a run mode")
        << L{"--set=@a=1", "job.qpj"} << L{"@a=1"} << false << "only together with -r";
}

void TestCommandLine::macroValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, values);
    QFETCH(bool, bad);
    QFETCH(QString, message);

    StartOptions state;
    CommandLine::parse(arguments, state);
    QStringList taken;
    // Rebuilds the "symbol=value" form of the data column.
    for (const StartOptions::MacroValue &value : state.macroValues)
        taken << value.symbol + QLatin1Char('=') + value.value;
    QCOMPARE(taken, values);
    QCOMPARE(state.badMacroValue, bad);
    // In every row job.qpj stays a file name, so a value never swallows it.
    QCOMPARE(state.fileNames, QStringList{QStringLiteral("job.qpj")});
    // Reported after the whole line was read: as a box when interactive or "-r", in the log
    // when "-s" came anywhere on the line.
    const QString log =
        QString::fromUtf8(TestEnvironment::readFile(MessageReporter::logFilePath()));
    // The whole log is one list item, so filter gives either the log itself, when it holds
    // "--set", or nothing.
    const QStringList reported = state.silent
                                     ? QStringList{log.trimmed()}.filter(QStringLiteral("--set"))
                                     : m_env->interaction().boxTexts();
    if (message.isEmpty()) {
        QCOMPARE(MessageReporter::reportCount(), 0);
    } else {
        // Exactly one report for the whole line, even when it holds several problems.
        QCOMPARE(MessageReporter::reportCount(), 1);
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().contains(message), qPrintable(reported.first()));
    }
}

void TestCommandLine::waitTime_data()
{
    QTest::addColumn<QStringList>("arguments");
    // -2 stands for waitTime returning no value, through value_or below.
    QTest::addColumn<qint64>("waitMs"); // -2: no wait
    QTest::addColumn<bool>("bad");
    QTest::addColumn<QString>("message");
    using L = QStringList;

    // "--wait" without a number waits without limit, which is -1.
    QTest::newRow("as long as it takes") << L{"-s", "--wait", "job.qpj"} << -1ll << false << "";
    // Seconds become milliseconds: 90 gives 90000; "--wait" may come before the run switch.
    QTest::newRow("seconds, any case, before the run switch")
        << L{"--WAIT=90", "-r", "job.qpj"} << 90000ll << false << "";
    // With "/I" no message is expected, unlike the bare row "without a run mode" below.
    QTest::newRow("no time at all") << L{"/I", "--wait=0", "job.qpj"} << 0ll << false << "";
    // 31622400 s is 366 × 86400, the largest accepted value; it gives 31622400000 ms.
    QTest::newRow("a year") << L{"-s", "--wait=31622400", "job.qpj"} << 31622400000ll << false
                            << "";
    // One second more is refused: waitTime gives nothing and badWaitValue is set.
    QTest::newRow("more than a year")
        << L{"-s", "--wait=31622401", "job.qpj"} << -2ll << true << "whole number of seconds";
    QTest::newRow("not a number") << L{"-s", "--wait=ten", "job.qpj"} << -2ll << true
                                  << "--wait=ten: the longest wait";
    QTest::newRow("negative") << L{"-s", "--wait=-1", "job.qpj"} << -2ll << true
                              << "whole number of seconds";
    // A leading "+" is refused like any other non-digit.
    QTest::newRow("sign") << L{"-s", "--wait=+5", "job.qpj"} << -2ll << true
                          << "whole number of seconds";
    QTest::newRow("empty") << L{"-s", "--wait=", "job.qpj"} << -2ll << true
                           << "whole number of seconds";
    // Twenty digits is more than qint64 holds and is refused as a bad value.
    QTest::newRow("huge") << L{"-s", "--wait=99999999999999999999", "job.qpj"} << -2ll << true
                          << "whole number of seconds";
    // No wait is returned, yet the value is not bad; a message still follows.
    QTest::newRow("without a run mode")
        << L{"--wait", "job.qpj"} << -2ll << false << "--wait is used only together with -r";
    // "--wait" is taken as the value of "--set", so there is no wait; the "--set" message contains
    // "--wait" and is the one found.
    QTest::newRow("the value of --set is no switch")
        << L{"-s", "--set", "--wait", "job.qpj"} << -2ll << false << "--set --wait: no \"=\"";
}

void TestCommandLine::waitTime()
{
    QFETCH(QStringList, arguments);
    QFETCH(qint64, waitMs);
    QFETCH(bool, bad);
    QFETCH(QString, message);

    // waitTime reads the raw arguments by itself, without parse.
    const std::optional<qint64> wait = CommandLine::waitTime(arguments);
    QCOMPARE(wait.value_or(-2), waitMs);
    StartOptions state;
    CommandLine::parse(arguments, state);
    QCOMPARE(state.badWaitValue, bad);
    QCOMPARE(state.fileNames, QStringList{QStringLiteral("job.qpj")});
    const QString log =
        QString::fromUtf8(TestEnvironment::readFile(MessageReporter::logFilePath()));
    const QStringList reported = state.silent
                                     ? QStringList{log.trimmed()}.filter(QStringLiteral("--wait"))
                                     : m_env->interaction().boxTexts();
    if (message.isEmpty()) {
        // With no message expected, neither a box nor a log holding "--wait" may appear.
        QCOMPARE(reported, QStringList());
    } else {
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().contains(message), qPrintable(reported.first()));
    }
}

void TestCommandLine::removeSurroundingQuotes_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // One quote character at either end is removed independently of the other, so mixed or
    // one-sided quotes go too.
    QTest::newRow("double") << "\"abc\""
                            << "abc";
    QTest::newRow("single") << "'abc'"
                            << "abc";
    QTest::newRow("mixed ends") << "\"abc'"
                                << "abc";
    QTest::newRow("only leading") << "\"abc"
                                  << "abc";
    QTest::newRow("only trailing") << "abc'"
                                   << "abc";
    // Blanks outside the quotes are trimmed first; blanks inside them stay.
    QTest::newRow("blanks outside") << "  \"a b\"  "
                                    << "a b";
    QTest::newRow("blanks inside kept") << "\" a \""
                                        << " a ";
    QTest::newRow("inner quotes kept") << "a\"b'c"
                                       << "a\"b'c";
    // A lone quote counts as the leading one, which leaves nothing.
    QTest::newRow("lone quote") << "\""
                                << "";
    QTest::newRow("two quotes") << "''"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCommandLine::removeSurroundingQuotes()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    // Called as a static member of CommandLine.
    QCOMPARE(CommandLine::RemoveSurroundingQuotes(in), out);
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
