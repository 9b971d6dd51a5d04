/*
 * Asks for one value per prompt row in a modal window: each row gets a plain-text label and a line
 * edit prefilled with its default. The rows sit on an inner panel PicMacroIn inside PicMacro. With
 * more than VisibleRows rows, a scroll bar moves that inner panel by whole rows, and an event
 * filter on each box scrolls a box into view when it gains focus. All sizes are in twips. The
 * constructor places the buttons at their design spots, then buildRows moves them and sets the
 * outer size that the fixed window size comes from. OK keeps the box texts as m_answers; Cancel
 * clears them.
 */
#include "frmPrompt.h"

#include "FormSetup.h"
#include "Twips.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

frmPrompt::frmPrompt(const QList<Interaction::PromptRow> &rows, QWidget *parent)
    : QDialog(parent), m_rows(rows)
{
    setObjectName(QStringLiteral("frmPrompt"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PicMacro = new QWidget(this);
    PicMacro->setObjectName(QStringLiteral("PicMacro"));
    PicMacroIn = new QWidget(PicMacro);
    PicMacroIn->setObjectName(QStringLiteral("PicMacroIn"));

    VScrollPrompt = new QScrollBar(Qt::Vertical, this);
    VScrollPrompt->setObjectName(QStringLiteral("VScrollPrompt"));
    VScrollPrompt->setVisible(false);
    VScrollPrompt->setRange(0, 0);
    // One arrow step is one row, and a page is VisibleRows rows.
    VScrollPrompt->setSingleStep(SmallChange);
    VScrollPrompt->setPageStep(VisibleRows * SmallChange);
    connect(VScrollPrompt, &QScrollBar::valueChanged, this, &frmPrompt::onScroll);

    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    connect(cmdOk, &QPushButton::clicked, this, &frmPrompt::onOk);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPrompt::onCancel);
    connect(cmdHelp, &QPushButton::clicked, this, [] { FormSetup::ShowHelpTopic(3590); });

    FormSetup::ApplyDesignFont(this);
    FormSetup::ApplyLocaleFonts(this);
    FormSetup::LoadControlCaption(cmdOk, 65);
    FormSetup::LoadControlCaption(cmdCancel, 66);
    FormSetup::LoadControlCaption(cmdHelp, 67);
    FormSetup::SetWhatsThisTopic(cmdOk, 124);
    FormSetup::SetWhatsThisTopic(cmdCancel, 125);

    // This design-width panel is kept only when there are no rows; buildRows recomputes it from
    // the measured labels otherwise.
    m_panelWidth = LabelLeft + DesignLabelWidth + 80 + ValueWidth + 60;
    placeButtons(DesignButtonTop, 0);
    buildRows();

    // The fixed window size is the outer measure less the frame constants, converted from twips to
    // pixels.
    setFixedSize(Twips::toPixels(m_outerWidth - FrameWidth),
                 Twips::toPixels(m_outerHeight - FrameHeight));
    FormSetup::CenterForm(this);
}

// Produces one prompt row per table row, in table order, holding the prompt and its default value.
QList<Interaction::PromptRow> frmPrompt::rowsFrom(const MacroTable &table)
{
    QList<Interaction::PromptRow> rows;
    for (const MacroRow &row : table)
        rows.append({row.prompt, row.defaultValue});
    return rows;
}

// Every button keeps its design left edge shifted by widthChange; 0 leaves the design layout
// unchanged.
void frmPrompt::placeButtons(int buttonTop, int widthChange)
{
    const int lefts[] = {DesignOkLeft, DesignCancelLeft, DesignHelpLeft};
    QPushButton *buttons[] = {cmdOk, cmdCancel, cmdHelp};
    for (int i = 0; i < 3; ++i)
        buttons[i]->setGeometry(
            Twips::rect(lefts[i] + widthChange, buttonTop, ButtonWidth, ButtonHeight));
}

void frmPrompt::buildRows()
{
    // With no rows nothing is built, and the panel and buttons keep their design size and place.
    const int n = rowCount();
    int rowsBottom = 0;
    if (n > 0) {
        // The widest prompt decides where the value boxes start; very long prompts are clipped.
        const QFontMetrics metrics(font());
        int widest = 0;
        for (const Interaction::PromptRow &row : m_rows)
            widest =
                qMax(widest, Twips::fromPixels(metrics.horizontalAdvance(row.prompt.trimmed())));
        // The label width is capped at MaxLabelWidth, and the value boxes start 80 twips to the
        // right of it.
        m_labelWidth = qMin(widest, MaxLabelWidth);
        const int valueLeft = m_labelWidth + LabelLeft + 80;

        for (int i = 1; i <= n; ++i) {
            // Row i sits (i - 1) pitches below the first row; row 3, for example, is at
            // FirstRowTop + 2 * RowPitch.
            const int top = FirstRowTop + (i - 1) * RowPitch;
            auto *label = new QLabel(PicMacroIn);
            label->setObjectName(QStringLiteral("StaticDesc%1").arg(i));
            // The 1-based "index" property is what eventFilter reads to learn which row gained
            // focus.
            label->setProperty("index", i);
            label->setTextFormat(Qt::PlainText);
            // The label names its box for screen readers; "&&" keeps a prompt's "&" as text.
            QString shown = m_rows[i - 1].prompt;
            label->setText(shown.replace(QLatin1Char('&'), QLatin1String("&&")));
            label->setGeometry(Twips::rect(LabelLeft, top, m_labelWidth, LabelHeight));
            FormSetup::SetWhatsThisTopic(label, 122);
            StaticDesc.append(label);

            auto *box = new QLineEdit(PicMacroIn);
            box->setObjectName(QStringLiteral("DefValue%1").arg(i));
            box->setProperty("index", i);
            box->setText(m_rows[i - 1].value);
            // Moving the cursor to 0 keeps the start of a long default in view.
            box->setCursorPosition(0);
            box->setGeometry(Twips::rect(valueLeft, top, ValueWidth, ValueHeight));
            box->installEventFilter(this);
            label->setBuddy(box);
            box->setAccessibleName(m_rows[i - 1].prompt.trimmed());
            FormSetup::SetWhatsThisTopic(box, 123);
            DefValue.append(box);
            rowsBottom = top + ValueHeight;
        }
        // The tab chain runs from each box to the next, and from the last box to OK; the first box
        // takes focus.
        QWidget::setTabOrder(DefValue.last(), cmdOk);
        DefValue.first()->setFocus();
        for (int i = 1; i < n; ++i)
            QWidget::setTabOrder(DefValue[i - 1], DefValue[i]);

        // With fewer than VisibleRows rows, the buttons sit 300 twips below the last row and the
        // window shrinks to fit. With VisibleRows or more, the design button top and height are
        // used.
        const int buttonTop = n < VisibleRows ? rowsBottom + 300 : DesignButtonTop;
        if (n < VisibleRows)
            m_outerHeight = buttonTop + ButtonHeight + 500;
        m_outerWidth = ValueWidth + valueLeft + 300;
        m_panelWidth = valueLeft + ValueWidth + 60;
        // The bar's maximum is one step per row that does not fit: with VisibleRows 7 and 10 rows
        // it is 3 * SmallChange. The bar sits right of the value boxes and widens the window.
        if (n > VisibleRows) {
            VScrollPrompt->setMaximum((n - VisibleRows) * SmallChange);
            VScrollPrompt->setGeometry(
                Twips::rect(m_outerWidth, FirstRowTop, ScrollBarWidth, PanelHeight - FirstRowTop));
            VScrollPrompt->setVisible(true);
            m_outerWidth += ScrollBarWidth + 300;
        }
        // The buttons shift right by however much the window grew beyond its design width.
        placeButtons(buttonTop, m_outerWidth - DesignWidth);
    }
    PicMacro->setGeometry(Twips::rect(0, 0, m_panelWidth, PanelHeight));
    // The inner panel is at least as tall as the frame and reaches one pitch past the last row, so
    // the scroll has room.
    PicMacroIn->setGeometry(
        Twips::rect(0, 0, m_panelWidth, qMax(PanelHeight, rowsBottom + RowPitch)));
    m_panelTop = 0;
}

void frmPrompt::onScroll(int value)
{
    // The rows move by whole rows: the panel's top follows the bar's value, and at the end
    // the last seven rows show.
    const int n = rowCount();
    // At the maximum the top is set so the last VisibleRows rows show. With 10 rows that is -3
    // pitches, the same place as value 3 * SmallChange.
    if (value >= VScrollPrompt->maximum())
        setPanelTop(RowPitch * (VisibleRows - n));
    else
        setPanelTop(-(value / SmallChange) * RowPitch);
}

void frmPrompt::setPanelTop(int twips)
{
    m_panelTop = twips;
    PicMacroIn->move(0, Twips::toPixels(twips));
}

bool frmPrompt::eventFilter(QObject *watched, QEvent *event)
{
    // Tabbing into a row that is scrolled away brings it into view.
    if (event->type() == QEvent::FocusIn && VScrollPrompt->isVisible()) {
        const int index = watched->property("index").toInt();
        // The first row in view is value / SmallChange + 1. With value 0 and a 7-row view, tabbing
        // into row 8 sets the value to one step, so rows 2 to 8 show. A row above the view becomes
        // the first one shown.
        const int first = VScrollPrompt->value() / SmallChange + 1;
        if (index >= 1 && index < first)
            VScrollPrompt->setValue((index - 1) * SmallChange);
        else if (index >= first + VisibleRows)
            VScrollPrompt->setValue((index - VisibleRows) * SmallChange);
    }
    // The event is never consumed, so the box still takes focus as usual.
    return QDialog::eventFilter(watched, event);
}

// The texts are returned in row order, one per prompt row.
QStringList frmPrompt::values() const
{
    QStringList texts;
    for (const QLineEdit *box : DefValue)
        texts.append(box->text());
    return texts;
}

QLineEdit *frmPrompt::valueBox(int index) const
{
    // Indexes are 1-based like the rows' names; out-of-range values give null.
    return index >= 1 && index <= DefValue.size() ? DefValue[index - 1] : nullptr;
}

QLabel *frmPrompt::promptLabel(int index) const
{
    return index >= 1 && index <= StaticDesc.size() ? StaticDesc[index - 1] : nullptr;
}

void frmPrompt::onOk()
{
    // The answers are taken before accept() so they are ready when exec() returns.
    m_answers = values();
    m_cancelled = false;
    accept();
}

void frmPrompt::onCancel()
{
    m_answers.clear();
    reject();
}
