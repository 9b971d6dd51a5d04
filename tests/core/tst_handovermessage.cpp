#include "HandOverMessage.h"

#include <QtTest>

// What the running editor reads from a later start: whole messages only, and nothing it
// cannot trust (oversized counts and lengths, relative names, broken UTF-8, trailing bytes).
class TestHandOverMessage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void decode_data();
    void decode();
};

void TestHandOverMessage::roundTrip_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("none") << QStringList();
    QTest::newRow("blanks, newline and non-ASCII")
        << QStringList{"/home/ann/my jobs/a.qpj", "/tmp/line\nbreak.qpj", "/srv/Åsa/år.qpj"};
    QStringList many;
    for (int i = 0; i < HandOverMessage::MaxNames; ++i)
        many << QStringLiteral("/") + QString(HandOverMessage::MaxNameBytes - 1, QLatin1Char('x'));
    QTest::newRow("the most and the longest") << many;
}

// Whatever the sender can encode the editor reads back whole, and only once every byte is in.
void TestHandOverMessage::roundTrip()
{
    QFETCH(QStringList, paths);
    const QByteArray bytes = HandOverMessage::encode(paths);
    QVERIFY(!bytes.isEmpty());
    const HandOverMessage::Reading whole = HandOverMessage::decode(bytes);
    QCOMPARE(whole.state, HandOverMessage::State::Complete);
    QCOMPARE(whole.paths, paths);
    for (qsizetype cut : {qsizetype(0), qsizetype(5), bytes.size() / 2, bytes.size() - 1})
        QCOMPARE(HandOverMessage::decode(bytes.left(cut)).state,
                 HandOverMessage::State::Incomplete);
}

void TestHandOverMessage::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray head("qorvprod-open 1\n");
    QTest::newRow("another header") << QByteArray("GET / HTTP/1.0\r\n");
    QTest::newRow("count too large") << head + "100\n";
    QTest::newRow("count with three digits") << head + "001\n";
    QTest::newRow("count not a number") << head + "x\n";
    QTest::newRow("empty count") << head + "\n";
    QTest::newRow("name too long") << head + "1\n4097\n/";
    QTest::newRow("empty name") << head + "1\n0\n";
    QTest::newRow("relative name") << head + "1\n5\na.qpj";
    QTest::newRow("NUL in a name") << head + "1\n4\n" + QByteArray("/a\0b", 4);
    QTest::newRow("broken UTF-8") << head + "1\n3\n/\xff\xfe";
    QTest::newRow("bytes after the last name") << head + "1\n2\n/ajunk";
    QTest::newRow("more than a message can hold")
        << head + QByteArray(HandOverMessage::MaxBytes, '1');
}

// Each is refused as soon as it shows, so the editor closes the connection at once.
void TestHandOverMessage::decode()
{
    QFETCH(QByteArray, bytes);
    const HandOverMessage::Reading reading = HandOverMessage::decode(bytes);
    QCOMPARE(reading.state, HandOverMessage::State::Bad);
    QCOMPARE(reading.paths, QStringList());
}

QTEST_GUILESS_MAIN(TestHandOverMessage)
#include "tst_handovermessage.moc"
