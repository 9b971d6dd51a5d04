/*
 * Checks frmPrompt, a dialog that lists prompt rows with editable default values, and the
 * interactions that show it or skip it. A new TestEnvironment is made before each test and
 * destroyed after it. The layout test works out the expected twip geometry from frmPrompt's public
 * constants and compares it with the real widgets. The scrolling tests judge which value boxes lie
 * fully inside the PicMacro clipping frame. Modal tests queue a callback with driveNextModal
 * before calling QtInteraction, so the callback acts on the dialog while its modal loop is
 * running.
 */
#include "frmPrompt.h"
#include "ModalDriver.h"
#include "QtInteraction.h"
#include "TestEnvironment.h"
#include "Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using Row = Interaction::PromptRow;

namespace {
// Builds n rows numbered from 1, each with prompt "Prompt i" and default "default i". The row
// numbered longRow gets a 120-character prompt instead, wide enough to pass the label cap. longRow
// 0 matches no row, so by default no prompt is long.
QList<Row> makeRows(int n, int longRow = 0)
{
    QList<Row> rows;
    for (int i = 1; i <= n; ++i) {
        const QString prompt =
            i == longRow ? QString(120, QLatin1Char('W')) : QStringLiteral("Prompt %1").arg(i);
        rows.append({prompt, QStringLiteral("default %1").arg(i)});
    }
    return rows;
}

// Shorthand so the expected geometry below can be written in twips and compared with pixel
// positions.
int px(int twips)
{
    return Twips::toPixels(twips);
}

// Whether a row's value box lies inside the clipping frame at the current scroll position.
bool rowVisible(frmPrompt &dialog, int index)
{
    // PicMacro is the frame that clips the panel of rows; a box only partly inside it counts as
    // hidden.
    QWidget *frame = dialog.findChild<QWidget *>(QStringLiteral("PicMacro"));
    QLineEdit *box = dialog.valueBox(index);
    // Maps the box's origin into frame coordinates so both rectangles share one system;
    // QRect::contains with a rectangle then needs the whole box inside, not just an overlap.
    const QRect inFrame(box->mapTo(frame, QPoint(0, 0)), box->size());
    return frame->rect().contains(inFrame);
}
} // namespace

class TestPrompt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void layout_data();
    void layout();
    void scrollingShowsSevenRowsAtATime();
    void tabbingIntoHiddenRowScrollsIt();
    void okHandsOverUntrimmedValues();
    void cancelAndFrameCloseLeaveItCancelled_data();
    void cancelAndFrameCloseLeaveItCancelled();
    void silentUseReadsDefaultsWithoutShowing();
    void helpTopics();

private:
    std::unique_ptr<TestEnvironment> m_env;
};

// Covers no rows, one row, exactly seven (the most that show without a scroll bar), eight (the
// first count that shows one), and twenty rows with row 3 wider than MaxLabelWidth.
void TestPrompt::layout_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("longRow");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("seven") << 7 << 0;
    QTest::newRow("eight") << 8 << 0;
    QTest::newRow("twenty, one prompt wider than the cap") << 20 << 3;
}

void TestPrompt::layout()
{
    QFETCH(int, rows);
    QFETCH(int, longRow);
    frmPrompt dialog(makeRows(rows, longRow));
    QCOMPARE(dialog.rowCount(), rows);
    // A dialog that nothing has accepted reports itself as cancelled.
    QVERIFY(dialog.cancelled());

    auto *bar = dialog.findChild<QScrollBar *>(QStringLiteral("VScrollPrompt"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdOk"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    auto *help = dialog.findChild<QPushButton *>(QStringLiteral("cmdHelp"));
    QVERIFY(bar && ok && cancel && help);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(help->text(), QStringLiteral("Help"));

    // Label width: the widest trimmed prompt in the dialog's font, capped at 2670 twips.
    int labelWidth = frmPrompt::DesignLabelWidth;
    // With no rows the label keeps its design width. Otherwise each prompt is measured with the
    // dialog's own font metrics and converted back to twips, so the expectation follows whatever
    // font the platform supplies.
    if (rows > 0) {
        int widest = 0;
        for (const Row &row : makeRows(rows, longRow))
            widest = qMax(widest, Twips::fromPixels(dialog.fontMetrics().horizontalAdvance(
                                      row.prompt.trimmed())));
        labelWidth = qMin(widest, frmPrompt::MaxLabelWidth);
    }
    // The 120-character prompt is wider than the cap, so the cap itself must be the result.
    if (longRow)
        QCOMPARE(labelWidth, frmPrompt::MaxLabelWidth);
    QCOMPARE(dialog.labelWidthTwips(), labelWidth);

    // Value boxes start 80 twips to the right of the label column's right edge.
    const int valueLeft = labelWidth + frmPrompt::LabelLeft + 80;
    // The width is the value column plus a 300 twip right margin, or the design width when there
    // are no rows. Past seven rows the scroll bar and another 300 twip gap are added on the right.
    int width = rows > 0 ? frmPrompt::ValueWidth + valueLeft + 300 : frmPrompt::DesignWidth;
    if (rows > 7)
        width += frmPrompt::ScrollBarWidth + 300;
    int buttonTop = frmPrompt::DesignButtonTop;
    int height = frmPrompt::DesignHeight;
    // Between one and six rows the dialog shrinks: the buttons sit 300 twips below the last value
    // box, with 500 twips under them. Example, one row: buttonTop = FirstRowTop + ValueHeight +
    // 300. Seven or more rows keep the design height because the panel scrolls instead.
    if (rows > 0 && rows < 7) {
        const int lastTop = frmPrompt::FirstRowTop + (rows - 1) * frmPrompt::RowPitch;
        buttonTop = lastTop + frmPrompt::ValueHeight + 300;
        height = buttonTop + frmPrompt::ButtonHeight + 500;
    }
    QCOMPARE(dialog.outerWidthTwips(), width);
    QCOMPARE(dialog.outerHeightTwips(), height);
    // The client size excludes the window frame, so the frame twips are subtracted before
    // converting.
    QCOMPARE(dialog.size(),
             QSize(px(width - frmPrompt::FrameWidth), px(height - frmPrompt::FrameHeight)));

    // The buttons keep their distance from the right edge.
    const int shift = width - frmPrompt::DesignWidth;
    // shift is how much wider than the design the dialog came out; it is negative when the rows
    // need less width, which moves the buttons left.
    QCOMPARE(ok->geometry(), Twips::rect(frmPrompt::DesignOkLeft + shift, buttonTop,
                                         frmPrompt::ButtonWidth, frmPrompt::ButtonHeight));
    QCOMPARE(cancel->x(), px(frmPrompt::DesignCancelLeft + shift));
    QCOMPARE(help->x(), px(frmPrompt::DesignHelpLeft + shift));
    QCOMPARE(cancel->y(), ok->y());
    QCOMPARE(help->y(), ok->y());

    QCOMPARE(bar->isVisibleTo(&dialog), rows > 7);
    if (rows > 7) {
        // Each row beyond the seventh adds SmallChange to the bar's range; twenty rows give 13 *
        // SmallChange.
        QCOMPARE(bar->maximum(), (rows - 7) * frmPrompt::SmallChange);
        // The bar sits inside the extra 300 twip gap added to the width above.
        QCOMPARE(bar->x(), px(width - frmPrompt::ScrollBarWidth - 300));
    }

    for (int i = 1; i <= rows; ++i) {
        QLabel *label = dialog.promptLabel(i);
        QLineEdit *box = dialog.valueBox(i);
        QVERIFY(label && box);
        QCOMPARE(label->objectName(), QStringLiteral("StaticDesc%1").arg(i));
        QCOMPARE(box->objectName(), QStringLiteral("DefValue%1").arg(i));
        // The index property carries the 1-based row number on each box.
        QCOMPARE(box->property("index").toInt(), i);
        QCOMPARE(box->text(), QStringLiteral("default %1").arg(i));
        const int top = px(frmPrompt::FirstRowTop + (i - 1) * frmPrompt::RowPitch);
        QCOMPARE(label->y(), top);
        QCOMPARE(box->y(), top);
        QCOMPARE(label->width(), px(labelWidth));
        QCOMPARE(box->x(), px(valueLeft));
        // Before any scrolling only the first seven boxes fit inside the clipping frame.
        QCOMPARE(rowVisible(dialog, i), i <= 7);
    }
    // Asking for a row past the last one yields no widget.
    QVERIFY(!dialog.valueBox(rows + 1));
}

void TestPrompt::scrollingShowsSevenRowsAtATime()
{
    frmPrompt dialog(makeRows(20));
    auto *bar = dialog.findChild<QScrollBar *>(QStringLiteral("VScrollPrompt"));
    const auto visibleRows = [&dialog] {
        QList<int> rows;
        for (int i = 1; i <= dialog.rowCount(); ++i) {
            if (rowVisible(dialog, i))
                rows.append(i);
        }
        return rows;
    };
    const auto range = [](int first, int last) {
        QList<int> rows;
        for (int i = first; i <= last; ++i)
            rows.append(i);
        return rows;
    };

    // Dragging the thumb to the end shows the last seven rows, back to the top the first.
    bar->setSliderDown(true);
    // The slider is held down while it moves, so the change arrives as a thumb drag, then
    // released.
    bar->setSliderPosition(bar->maximum());
    bar->setSliderDown(false);
    // Scrolled to the end of twenty rows, the panel is moved up 13 row pitches, which brings rows
    // 14 to 20 into the frame.
    QCOMPARE(dialog.panelTopTwips(), frmPrompt::RowPitch * (7 - 20));
    QCOMPARE(visibleRows(), range(14, 20));
    bar->setSliderDown(true);
    bar->setSliderPosition(0);
    bar->setSliderDown(false);
    QCOMPARE(dialog.panelTopTwips(), 0);
    QCOMPARE(visibleRows(), range(1, 7));

    // Arrow clicks move one row; page clicks a page; the rows always match the bar.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(visibleRows(), range(2, 8));
    // A page step moves seven rows: the top row goes from 2 to 9.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(visibleRows(), range(9, 15));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // One step back from top row 9 leaves row 8 at the top, an offset of seven pitches.
    QCOMPARE(dialog.panelTopTwips(), -7 * frmPrompt::RowPitch);
    QCOMPARE(visibleRows(), range(8, 14));
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(visibleRows(), range(14, 20));
}

void TestPrompt::tabbingIntoHiddenRowScrollsIt()
{
    frmPrompt dialog(makeRows(10));
    // The dialog must be shown and exposed, because focus only moves to a widget in a visible
    // window.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.valueBox(10)->setFocus();
    // Focus alone, with no action on the bar, must bring row 10 into the frame. QTRY_VERIFY allows
    // the scroll to happen in a later event.
    QTRY_VERIFY(rowVisible(dialog, 10));
    dialog.valueBox(1)->setFocus();
    QTRY_VERIFY(rowVisible(dialog, 1));
}

void TestPrompt::okHandsOverUntrimmedValues()
{
    QtInteraction interaction;
    // The second prompt has blanks around it. The new answer also has blanks, and OK must hand it
    // over exactly as typed.
    const QList<Row> rows = {{QStringLiteral("Year"), QStringLiteral("2026")},
                             {QStringLiteral(" Region "), QStringLiteral("north")}};
    QString caption;
    // The callback records the caption, edits row 2 and presses OK while promptValues has the
    // dialog open.
    driveNextModal([&caption](QWidget *modal) {
        caption = modal->windowTitle();
        QVERIFY(modal->isVisible());
        child<QLineEdit>(modal, "DefValue2")->setText(QStringLiteral("  south west  "));
        QTest::mouseClick(child<QPushButton>(modal, "cmdOk"), Qt::LeftButton);
    });
    QStringList answers;
    QVERIFY(interaction.promptValues(QStringLiteral("User Prompts for job.qpj"), rows, &answers));
    QCOMPARE(caption, QStringLiteral("User Prompts for job.qpj"));
    // Row 1 was not touched, so its default comes back as the answer.
    QCOMPARE(answers, (QStringList{QStringLiteral("2026"), QStringLiteral("  south west  ")}));
}

void TestPrompt::cancelAndFrameCloseLeaveItCancelled_data()
{
    QTest::addColumn<bool>("byFrame");
    QTest::newRow("Cancel") << false;
    QTest::newRow("window frame") << true;
}

void TestPrompt::cancelAndFrameCloseLeaveItCancelled()
{
    QFETCH(bool, byFrame);
    QtInteraction interaction;
    driveNextModal([byFrame](QWidget *modal) {
        // A value typed before cancelling must not be handed back.
        child<QLineEdit>(modal, "DefValue1")->setText(QStringLiteral("typed"));
        if (byFrame)
            modal->close();
        else
            QTest::mouseClick(child<QPushButton>(modal, "cmdCancel"), Qt::LeftButton);
    });
    // answers starts out non-empty so the test can see that a cancelled prompt empties it instead
    // of leaving old contents.
    QStringList answers = {QStringLiteral("stale")};
    QVERIFY(!interaction.promptValues(QStringLiteral("c"), makeRows(2), &answers));
    QVERIFY(answers.isEmpty());
}

void TestPrompt::silentUseReadsDefaultsWithoutShowing()
{
    MacroTable table;
    // rowsFrom takes each row's prompt and default columns. The default keeps its surrounding
    // blanks, and an empty default stays empty.
    table.append({QStringLiteral("@year"), QStringLiteral("Year"), QStringLiteral(" 2026 "),
                  QStringLiteral("No")});
    table.append({QStringLiteral("@site"), QStringLiteral("Site"), QString(), QString()});
    frmPrompt dialog(frmPrompt::rowsFrom(table));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.values(), (QStringList{QStringLiteral(" 2026 "), QString()}));
    QVERIFY(dialog.cancelled());
    // values() reads the boxes at any time, but answers() stays empty because nothing accepted the
    // dialog.
    QVERIFY(dialog.answers().isEmpty());

    // Without a display the interaction takes the defaults and shows nothing.
    HeadlessInteraction headless;
    QStringList answers;
    // With no display, promptValues succeeds and returns the same list that values() gives.
    QVERIFY(headless.promptValues(QStringLiteral("c"), frmPrompt::rowsFrom(table), &answers));
    QCOMPARE(answers, dialog.values());
}

void TestPrompt::helpTopics()
{
    frmPrompt dialog(makeRows(2));
    const auto topic = [&dialog](const QString &name) {
        QWidget *control = dialog.findChild<QWidget *>(name);
        // -1 stands for a control that was not found, so a missing widget fails the compare
        // instead of being dereferenced.
        return control ? control->property("whatsThisTopic").toInt() : -1;
    };
    QCOMPARE(topic(QStringLiteral("StaticDesc2")), 122);
    QCOMPARE(topic(QStringLiteral("DefValue2")), 123);
    QCOMPARE(topic(QStringLiteral("cmdOk")), 124);
    QCOMPARE(topic(QStringLiteral("cmdCancel")), 125);
}

// QTEST_MAIN creates the application and runs the private slots as tests. The .moc include
// supplies the meta-object for a class declared in a .cpp file.
QTEST_MAIN(TestPrompt)
#include "tst_prompt.moc"
