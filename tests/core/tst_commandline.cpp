#include "AppState.h"
#include "CommandLine.h"
#include "MessageReporter.h"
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
    void removeSurroundingQuotes_data();
    void removeSurroundingQuotes();
    void nextToken_data();
    void nextToken();
    void joinArguments_data();
    void joinArguments();

private:
    std::unique_ptr<TestEnvironment> m_env;
};

void TestCommandLine::init()
{
    m_env = std::make_unique<TestEnvironment>();
}

void TestCommandLine::cleanup()
{
    m_env.reset();
}

// flags: r run mode, s silent, i hidden, o kept open.
// server: name, port, domain, user, password.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("serverSource");
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("logged");

    const QStringList noServer{"", "3013", "", "", ""};

    QTest::newRow("one file") << "job.qpj" << QStringList{"job.qpj"} << "" << 2 << noServer << 0
                              << 0;
    QTest::newRow("silent with quoted path")
        << "-s \"/data/my jobs/a.qpj\"" << QStringList{"/data/my jobs/a.qpj"} << "rs" << 2
        << noServer << 0 << 0;
    QTest::newRow("apostrophes then switch")
        << "'my job.qpj' -r" << QStringList{"my job.qpj"} << "r" << 2 << noServer << 0 << 0;
    QTest::newRow("bar joins two files")
        << "a.qpj|b.qpj" << QStringList{"a.qpj", "b.qpj"} << "" << 2 << noServer << 0 << 0;
    QTest::newRow("blanks around tokens")
        << "   -r    a.qpj   b.qpj  " << QStringList{"a.qpj", "b.qpj"} << "r" << 2 << noServer << 0
        << 0;
    QTest::newRow("missing closing quote drops the rest")
        << "\"unclosed.qpj -r -s" << QStringList{""} << "" << 2 << noServer << 0 << 0;
    QTest::newRow("slash and capital")
        << "/S job.qpj" << QStringList{"job.qpj"} << "rs" << 2 << noServer << 0 << 0;
    QTest::newRow("absolute paths are file names")
        << "/S /tmp/job.qpj /x=srv /srv/b.qpj" << QStringList{"/tmp/job.qpj", "/srv/b.qpj"} << "rs"
        << 1 << QStringList{"srv", "3013", "", "", ""} << 0 << 0;
    QTest::newRow("hidden and kept open")
        << "/R -I /o" << QStringList{} << "rio" << 2 << noServer << 0 << 0;
    QTest::newRow("-o alone is no run mode")
        << "-o job.qpj" << QStringList{"job.qpj"} << "o" << 2 << noServer << 0 << 0;
    QTest::newRow("value switch without =")
        << "-x job.qpj" << QStringList{"job.qpj"} << "" << 2 << noServer << 1 << 0;
    QTest::newRow("= too early is missing")
        << "-xserver" << QStringList{} << "" << 2 << noServer << 1 << 0;
    QTest::newRow("unknown letter, lone dash and slash")
        << "-q - / job.qpj" << QStringList{"job.qpj"} << "" << 2 << noServer << 3 << 0;
    QTest::newRow("silent before bad switch: log")
        << "-s -q job.qpj" << QStringList{"job.qpj"} << "rs" << 2 << noServer << 0 << 1;
    QTest::newRow("bad switch before silent: box")
        << "-q -s job.qpj" << QStringList{"job.qpj"} << "rs" << 2 << noServer << 1 << 0;
    QTest::newRow("quoted server and port")
        << "\"-x=my server\" -n=3014" << QStringList{} << "" << 1
        << QStringList{"my server", "3014", "", "", ""} << 0 << 0;
    QTest::newRow("quotes inside the value")
        << "-x=\"srv\" -d='dom' -U=\"me\" /P=se=cret" << QStringList{} << "" << 1
        << QStringList{"srv", "3013", "dom", "me", "se=cret"} << 0 << 0;
    QTest::newRow("later switch replaces") << "-X=one -x=two" << QStringList{} << "" << 1
                                           << QStringList{"two", "3013", "", "", ""} << 0 << 0;
    QTest::newRow("empty value is accepted")
        << "-x=" << QStringList{} << "" << 1 << noServer << 0 << 0;
    QTest::newRow("unquoted blank splits the value")
        << "-x=my server" << QStringList{"server"} << "" << 1
        << QStringList{"my", "3013", "", "", ""} << 0 << 0;
}

void TestCommandLine::parse()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, files);
    QFETCH(QString, flags);
    QFETCH(int, serverSource);
    QFETCH(QStringList, server);
    QFETCH(int, boxes);
    QFETCH(int, logged);

    AppState &state = AppState::instance();
    CommandLine::parse(commandLine, state);

    QCOMPARE(state.fileNames, files);
    QCOMPARE(state.runMode, flags.contains('r'));
    QCOMPARE(state.silent, flags.contains('s'));
    QCOMPARE(state.hidden, flags.contains('i'));
    QCOMPARE(state.keepOpen, flags.contains('o'));
    QCOMPARE(state.serverSource, serverSource);
    QCOMPARE((QStringList{state.serverName, state.portNumber, state.domain, state.userId,
                          state.password}),
             server);

    const QString message131 = StringTable::text(131);
    QCOMPARE(m_env->interaction().boxTexts(), QStringList(boxes, message131));
    for (const auto &shown : m_env->interaction().shown())
        QCOMPARE(shown.style, 48);
    const QString log =
        QString::fromUtf8(TestEnvironment::readFile(MessageReporter::logFilePath()));
    QCOMPARE(log.count(message131), logged);
    QCOMPARE(state.reportCount, boxes + logged);
}

void TestCommandLine::fileNameLimit()
{
    QStringList names;
    for (int i = 1; i <= 102; ++i)
        names.append(QStringLiteral("job%1.qpj").arg(i));
    AppState &state = AppState::instance();
    CommandLine::parse(names.join(' ') + QStringLiteral(" -r"), state);

    QCOMPARE(state.fileNames, names.mid(0, AppState::MaxFileNames));
    QCOMPARE(state.droppedFileNames, 3);
    // Switches after the dropped names still count, and nothing is reported at parse time.
    QVERIFY(state.runMode);
    QCOMPARE(state.reportCount, 0);
    QVERIFY(m_env->interaction().shown().isEmpty());
}

void TestCommandLine::removeSurroundingQuotes_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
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
    QTest::newRow("blanks outside") << "  \"a b\"  "
                                    << "a b";
    QTest::newRow("blanks inside kept") << "\" a \""
                                        << " a ";
    QTest::newRow("inner quotes kept") << "a\"b'c"
                                       << "a\"b'c";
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
    QCOMPARE(CommandLine::RemoveSurroundingQuotes(in), out);
}

void TestCommandLine::nextToken_data()
{
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("after");
    QTest::newRow("quoted") << "\"a b\" c"
                            << "a b"
                            << " c";
    QTest::newRow("other quote inside") << "'say \"hi\"'|x"
                                        << "say \"hi\""
                                        << "|x";
    QTest::newRow("unclosed") << "'a b c"
                              << ""
                              << "";
    QTest::newRow("bar before blank") << "a b|c"
                                      << "a b"
                                      << "c";
    QTest::newRow("blank") << "a b c"
                           << "a"
                           << "b c";
    QTest::newRow("last") << "abc"
                          << "abc"
                          << "";
}

void TestCommandLine::nextToken()
{
    QFETCH(QString, rest);
    QFETCH(QString, token);
    QFETCH(QString, after);
    QCOMPARE(CommandLine::nextToken(rest), token);
    QCOMPARE(rest, after);
}

void TestCommandLine::joinArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("joined");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("serverName");

    QTest::newRow("plain") << QStringList{"-s", "job.qpj"} << "-s job.qpj" << QStringList{"job.qpj"}
                           << "";
    QTest::newRow("value with blank")
        << QStringList{"-x=my server", "/tmp/a b.qpj"} << "\"-x=my server\" \"/tmp/a b.qpj\""
        << QStringList{"/tmp/a b.qpj"} << "my server";
    QTest::newRow("value keeps its own quotes")
        << QStringList{"-x=\"my server\"", "j.qpj"} << "'-x=\"my server\"' j.qpj"
        << QStringList{"j.qpj"} << "my server";
    QTest::newRow("bar quotes every argument")
        << QStringList{"-r", "a|b.qpj", "c.qpj"} << "\"-r\" \"a|b.qpj\" \"c.qpj\""
        << QStringList{"a|b.qpj", "c.qpj"} << "";
    QTest::newRow("leading quote character")
        << QStringList{"'odd.qpj"} << "\"'odd.qpj\"" << QStringList{"'odd.qpj"} << "";
    QTest::newRow("empty argument")
        << QStringList{"", "j.qpj"} << "\"\" j.qpj" << QStringList{"", "j.qpj"} << "";
}

void TestCommandLine::joinArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, joined);
    QFETCH(QStringList, files);
    QFETCH(QString, serverName);

    QCOMPARE(CommandLine::joinArguments(arguments), joined);
    AppState &state = AppState::instance();
    CommandLine::parse(joined, state);
    QCOMPARE(state.fileNames, files);
    QCOMPARE(state.serverName, serverName);
    QCOMPARE(state.reportCount, 0);
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
