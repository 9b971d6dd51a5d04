/*
 * Tests FormSetup's static helpers: captions loaded by id onto controls, forms and menus, locale
 * fonts, the design font, form centring, the help file format read by HelpFile, the shared help
 * window and right-click What's This. initTestCase checks that the shipped help file exists and
 * that the default help path is Qorvprod.Hlp in the program folder, then switches FormSetup to the
 * shipped file. cleanup hides any What's This popup and restores that path, since showHelpTopic
 * points it at a missing file.
 */
#include "FormSetup.h"
#include "HelpFile.h"
#include "HelpWindow.h"
#include "Platform.h"
#include "StringTable.h"

#include <QtTest>
#include <QtWidgets>

namespace {
QString shippedHelpFile()
{
    return qEnvironmentVariable("QORV_TEST_SOURCE_DIR") +
           QStringLiteral("/../resources/Qorvprod.Hlp");
}

// Finds a visible top-level widget of class QWhatsThat, the class Qt uses for its What's This
// popup.
QWidget *visibleWhatsThisPopup()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), "QWhatsThat") == 0)
            return w;
    return nullptr;
}
} // namespace

class TestFormSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void controlCaptions_data();
    void controlCaptions();
    void formAndMenuCaptions();
    void localeFonts_data();
    void localeFonts();
    void otherLocaleKeepsDesignFonts();
    void designFont();
    void centerForm();
    void helpFileFormat();
    void everyTopicHasHelp_data();
    void everyTopicHasHelp();
    void showHelpTopic();
    void whatsThisOnRightRelease();
};

void TestFormSetup::initTestCase()
{
    QVERIFY(QFile::exists(shippedHelpFile()));
    QCOMPARE(FormSetup::HelpFilePath(),
             QDir(Platform::programFolder()).filePath(QStringLiteral("Qorvprod.Hlp")));
    FormSetup::SetHelpFilePath(shippedHelpFile());
}

void TestFormSetup::cleanup()
{
    QWhatsThis::hideText();
    FormSetup::SetHelpFilePath(shippedHelpFile());
}

void TestFormSetup::controlCaptions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("caption");

    // Each kind is checked with id 21 and with id 112. The row names call 112 undefined, and it is
    // expected to come back as the application name.
    for (const char *kind : {"label", "button", "check", "option", "frame", "action"}) {
        QTest::addRow("%s", kind) << kind << 21 << "Print output on completion of job";
        QTest::addRow("%s undefined", kind) << kind << 112 << "Qorv Jobwright";
    }
    // The row named "trimmed" expects the caption without surrounding whitespace, keeping the '&'
    // mnemonic.
    QTest::newRow("trimmed") << "label" << 68 << "&Save";
}

void TestFormSetup::controlCaptions()
{
    QFETCH(QString, kind);
    QFETCH(int, id);
    QFETCH(QString, caption);

    QWidget window;
    QObject *control = nullptr;
    // Reads back where each kind shows its caption: text() for labels, buttons and actions,
    // title() for group boxes.
    std::function<QString()> shown;
    if (kind == "label") {
        auto *c = new QLabel(&window);
        control = c;
        shown = [c] { return c->text(); };
    } else if (kind == "button" || kind == "check" || kind == "option") {
        QAbstractButton *c =
            kind == "button"  ? static_cast<QAbstractButton *>(new QPushButton(&window))
            : kind == "check" ? static_cast<QAbstractButton *>(new QCheckBox(&window))
                              : new QRadioButton(&window);
        control = c;
        shown = [c] { return c->text(); };
    } else if (kind == "frame") {
        auto *c = new QGroupBox(&window);
        control = c;
        shown = [c] { return c->title(); };
    } else {
        auto *c = new QAction(&window);
        control = c;
        shown = [c] { return c->text(); };
    }
    FormSetup::LoadControlCaption(control, id);
    QCOMPARE(shown(), caption);
}

void TestFormSetup::formAndMenuCaptions()
{
    QWidget window;
    FormSetup::LoadFormCaption(&window, 134);
    QCOMPARE(window.windowTitle(), QStringLiteral("Export Options"));
    FormSetup::LoadFormCaption(&window, 2);
    QCOMPARE(window.windowTitle(), QStringLiteral("Qorv Jobwright"));

    QMenu menu(&window);
    FormSetup::LoadMenuCaption(&menu, 56);
    QCOMPARE(menu.title(), QStringLiteral("&File"));
    QAction *open = menu.addAction(QString());
    FormSetup::LoadMenuCaption(open, 58);
    QCOMPARE(open->text(), QStringLiteral("&Open Prod. Job..."));
    // Id 0, like form id 2, comes back as the application name.
    FormSetup::LoadMenuCaption(open, 0);
    QCOMPARE(open->text(), QStringLiteral("Qorv Jobwright"));

    // Controls without a caption are left alone (no property is invented for them).
    QTimer timer;
    // A QTimer has no caption property and a null object is accepted. Afterwards the timer must
    // carry no dynamic "text" property.
    FormSetup::LoadControlCaption(&timer, 21);
    FormSetup::LoadControlCaption(nullptr, 21);
    QVERIFY(!timer.property("text").isValid());
}

void TestFormSetup::localeFonts_data()
{
    QTest::addColumn<int>("locale");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("charSet");
    QTest::newRow("Chinese, Taiwan")
        << 1028 << QString::fromUtf16(u"\u65B0\u7D30\u660E\u9AD4") << 136;
    QTest::newRow("Japanese") << 1041
                              << QString::fromUtf16(u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF")
                              << 128;
    QTest::newRow("Korean") << 1042 << QString::fromUtf16(u"\uAD74\uB9BC") << 129;
    QTest::newRow("Chinese, PRC") << 2052 << QString::fromUtf16(u"\u5B8B\u4F53") << 134;
}

void TestFormSetup::localeFonts()
{
    QFETCH(int, locale);
    QFETCH(QString, face);
    QFETCH(int, charSet);

    // Objects without a font sit between the controls; the later controls still get it.
    QWidget window;
    auto *title = new QLabel(QStringLiteral("title"), &window);
    QFont big = title->font();
    big.setPointSize(14);
    big.setBold(true);
    title->setFont(big);
    new QAction(&window);
    new QTimer(&window);
    auto *frame = new QGroupBox(&window);
    auto *option = new QRadioButton(frame);
    new QObject(&window);
    auto *edit = new QLineEdit(&window);
    auto *list = new QComboBox(&window);

    // Every listed widget gets the locale's face, 9 points and a dynamic "charSet" property. The
    // title loses its 14-point size but keeps its bold.
    FormSetup::ApplyLocaleFonts(&window, locale);
    for (QWidget *w : {static_cast<QWidget *>(title), static_cast<QWidget *>(frame),
                       static_cast<QWidget *>(option), static_cast<QWidget *>(edit),
                       static_cast<QWidget *>(list)}) {
        QCOMPARE(w->font().family(), face);
        QCOMPARE(w->font().pointSize(), 9);
        QCOMPARE(w->property("charSet").toInt(), charSet);
    }
    QVERIFY(title->font().bold());
}

void TestFormSetup::otherLocaleKeepsDesignFonts()
{
    QWidget window;
    FormSetup::ApplyDesignFont(&window);
    auto *title = new QLabel(&window);
    QFont big = title->font();
    big.setPointSize(14);
    title->setFont(big);
    auto *button = new QPushButton(&window);
    const QFont before = button->font();

    // For these locales, including 0, nothing changes: the title stays at 14 points, the button
    // keeps its font and no charSet property is added.
    for (int locale : {1033, 1031, 3076, 0}) {
        FormSetup::ApplyLocaleFonts(&window, locale);
        QCOMPARE(title->font().pointSize(), 14);
        QCOMPARE(button->font(), before);
        QVERIFY(!button->property("charSet").isValid());
    }
}

void TestFormSetup::designFont()
{
    QWidget window;
    auto *label = new QLabel(&window);
    // The design font is 8 points and reaches the window and the label created before the call.
    FormSetup::ApplyDesignFont(&window);
    QCOMPARE(window.font().pointSize(), 8);
    QCOMPARE(label->font().pointSize(), 8);
}

void TestFormSetup::centerForm()
{
    QDialog dialog;
    dialog.resize(301, 201);
    FormSetup::CenterForm(&dialog);
    const QRect screen = dialog.screen()->geometry();
    const QSize size = dialog.frameGeometry().size();
    // The frame is centred on the screen using integer halves. With a 301×201 frame on a 1920×1080
    // screen at the origin that is (960-150, 540-100) = (810, 440).
    QCOMPARE(dialog.pos(), QPoint(screen.x() + screen.width() / 2 - size.width() / 2,
                                  screen.y() + screen.height() / 2 - size.height() / 2));
    // CenterForm must not leave an override cursor set.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestFormSetup::helpFileFormat()
{
    HelpFile file;
    // "#" lines are comments and "[n] title" starts topic n with a trimmed title. A bracket
    // without a number stays text. CRLF becomes "\n", and runs of blank lines shrink to one
    // paragraph break, with trailing blanks dropped.
    file.parse(QStringLiteral("# comment\r\n[12] Title one \r\n\r\nFirst line\r\ngoes on.\r\n"
                              "\r\n[not a topic] stays\r\n\r\n\r\n[7]\r\n- item\r\n  more\r\n"));
    // numbers() is returned ascending, whatever the file order.
    QCOMPARE(file.numbers(), (QList<int>{7, 12}));
    QCOMPARE(file.topic(12).title, QStringLiteral("Title one"));
    QCOMPARE(file.topic(12).text, QStringLiteral("First line\ngoes on.\n\n[not a topic] stays"));
    QCOMPARE(file.topic(7).title, QString());
    // Lines starting "- " become list items, and an indented continuation line joins its item with
    // a space. Other lines join into paragraphs split at blank lines.
    QCOMPARE(HelpFile::textAsHtml(file.topic(7).text),
             QStringLiteral("<ul><li>item more</li></ul>"));
    QCOMPARE(HelpFile::textAsHtml(file.topic(12).text),
             QStringLiteral("<p>First line goes on.</p><p>[not a topic] stays</p>"));
    QVERIFY(!file.contains(3));

    // Loading a missing file returns false and empties what was parsed before.
    QVERIFY(!file.load(QStringLiteral("/nonexistent/Qorvprod.Hlp")));
    QVERIFY(file.isEmpty());
}

void TestFormSetup::everyTopicHasHelp_data()
{
    QTest::addColumn<int>("topic");
    // Help buttons and Help Contents, then the What's-This topics of every window.
    const QList<int> topics{3580, 3585, 3589, 3590, 3595, 180, 200, 100, 102, 103, 104, 105, 128,
                            106,  108,  109,  111,  113,  114, 126, 127, 115, 116, 117, 118, 119,
                            120,  121,  122,  123,  124,  125, 137, 139, 141, 143, 144, 129, 130,
                            132,  133,  134,  135,  136,  165, 166, 167, 168, 169};
    for (int topic : topics)
        QTest::addRow("%d", topic) << topic;
}

void TestFormSetup::everyTopicHasHelp()
{
    QFETCH(int, topic);
    HelpFile file;
    QVERIFY(file.load(shippedHelpFile()));
    QVERIFY(file.contains(topic));
    QVERIFY(!file.topic(topic).title.isEmpty());
    // Each topic needs a title and more than 20 characters of text.
    QVERIFY(file.topic(topic).text.size() > 20);
}

void TestFormSetup::showHelpTopic()
{
    FormSetup::ShowHelpTopic(3589);
    HelpWindow *help = HelpWindow::shared();
    QVERIFY(help->isVisible());
    QCOMPARE(help->currentTopic(), 3589);
    QCOMPARE(help->topicTitle(), QStringLiteral("Options"));
    QVERIFY(help->topicText().contains(QLatin1String("Editor for Syntax Files")));

    // The same window serves the next request; an unknown topic says so.
    FormSetup::ShowHelpTopic(4711);
    QCOMPARE(HelpWindow::shared(), help);
    QCOMPARE(help->topicTitle(), QStringLiteral("Topic not found"));
    QVERIFY(help->topicText().contains(QLatin1String("4711")));

    // With the help file missing, any topic shows "Help file not found". cleanup restores the
    // path.
    FormSetup::SetHelpFilePath(QStringLiteral("/nonexistent/Qorvprod.Hlp"));
    FormSetup::ShowHelpTopic(3580);
    QCOMPARE(help->topicTitle(), QStringLiteral("Help file not found"));
    help->close();
}

void TestFormSetup::whatsThisOnRightRelease()
{
    QWidget window;
    auto *add = new QPushButton(QStringLiteral("Add"), &window);
    auto *label = new QLabel(QStringLiteral("Owner"), &window);
    label->move(0, 50);
    FormSetup::SetWhatsThisTopic(add, 104);
    FormSetup::SetWhatsThisTopic(label, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The What's This text is taken from help topic 104.
    QVERIFY(add->whatsThis().contains(QLatin1String("end of the list")));

    int clicked = 0;
    connect(add, &QPushButton::clicked, this, [&] { ++clicked; });
    const int before = FormSetup::LastWhatsThisTopic();
    // A left click fires clicked once and a middle click does nothing. Neither records a topic or
    // shows the popup.
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::mouseClick(add, Qt::MiddleButton);
    QCOMPARE(clicked, 1);
    QCOMPARE(FormSetup::LastWhatsThisTopic(), before);
    QVERIFY(!visibleWhatsThisPopup());

    // A right click records the widget's topic and shows the popup, which is polled until it is
    // visible.
    QTest::mouseClick(add, Qt::RightButton);
    QCOMPARE(FormSetup::LastWhatsThisTopic(), 104);
    QTRY_VERIFY(visibleWhatsThisPopup());
    QWhatsThis::hideText();

    // Setting a topic again replaces the old one.
    FormSetup::SetWhatsThisTopic(label, 106);
    QTest::mouseClick(label, Qt::RightButton);
    QCOMPARE(FormSetup::LastWhatsThisTopic(), 106);
    QCOMPARE(clicked, 1);
}

QTEST_MAIN(TestFormSetup)
#include "tst_formsetup.moc"
