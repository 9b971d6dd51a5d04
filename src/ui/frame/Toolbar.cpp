/*
 * Builds the strip's ten picture buttons, lays the job set out in twips and drives a hover tip.
 * Each button's mouse signals feed ShowMouseTip or ShowMouseDnTip, which either restart the timer
 * and record the tip's text, tag and position, or hide the tip. On timeout the timer stops itself
 * and showToolTip places the box. Lefts live in m_lefts, and setLeft needs the button already
 * stored. Clicks and assistive presses come out as commandRequested with the button's tag.
 */
#include "Toolbar.h"

#include "PictureButton.h"
#include "StringTable.h"
#include "ToolTip.h"
#include "Twips.h"

#include <QMouseEvent>
#include <QTimer>

namespace {
// Maps each tag to the string-table id of its tip text; the same ids name the buttons for screen
// readers.
const QHash<QString, int> &tipIds()
{
    static const QHash<QString, int> ids = {
        {QStringLiteral("New"), 148},   {QStringLiteral("Open"), 149},
        {QStringLiteral("Save"), 150},  {QStringLiteral("Run"), 151},
        {QStringLiteral("Print"), 152}, {QStringLiteral("Undo"), 153},
        {QStringLiteral("Cut"), 154},   {QStringLiteral("Copy"), 155},
        {QStringLiteral("Paste"), 156}, {QStringLiteral("Delete"), 157}};
    return ids;
}

// Scales a pixel coordinate to twips and clamps it to -32768..32767, so the cast to qint16 cannot
// wrap for a pointer far outside the button.
qint16 toTwips16(double pixels)
{
    return qint16(qBound(-32768.0, pixels * Twips::PerPixel, 32767.0));
}
} // namespace

Toolbar::Toolbar(QWidget *frame)
    : QWidget(frame), m_frame(frame), m_tip(new ToolTip(frame)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("Picture1"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(colours);
    setMouseTracking(true);
    // One and a half button heights: 330 * 3 / 2 = 495 twips.
    setFixedHeight(Twips::toPixels(ButtonHeight * 3 / 2));

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(TipDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_timer->stop(); // each arming shows the tip once
        showToolTip();
    });
    connect(m_tip, &ToolTip::clicked, this, &Toolbar::hideTip);

    for (const char *tag :
         {"New", "Open", "Save", "Run", "Print", "Undo", "Cut", "Copy", "Paste", "Delete"})
        addButton(QLatin1String(tag));
    // Laying out the job set once gives every button its left; hiding it then leaves only New and
    // Open visible.
    ShowJobToolbar();
    HideJobToolbar();
}

bool Toolbar::isEditButton(const QString &tag)
{
    static const QStringList edit = {QStringLiteral("Undo"), QStringLiteral("Cut"),
                                     QStringLiteral("Copy"), QStringLiteral("Paste"),
                                     QStringLiteral("Delete")};
    return edit.contains(tag);
}

void Toolbar::addButton(const QString &tag)
{
    const auto picture = [&tag](const char *state) {
        return PictureButton::png(
            QStringLiteral(":/pictures/cmd%1%2.png").arg(tag, QLatin1String(state)));
    };
    // Command buttons have no disabled state.
    auto *button = new PictureButton(QStringLiteral("cmd") + tag, picture("Up"), picture("Dn"),
                                     isEditButton(tag) ? picture("Dis") : QPixmap(), this);
    button->setTag(tag);
    // An empty Qt tip keeps the widget's own tip from showing beside the toolbar's ToolTip.
    button->setToolTip(QString());
    // A screen reader names a picture button by its tip text.
    button->setAccessibleName(StringTable::text(tipIds().value(tag)));
    const bool edit = isEditButton(tag);

    // An edit button showing its disabled picture keeps that picture when pressed; any left press
    // hides the tip.
    connect(button, &PictureButton::mousePressed, this, [this, button, edit](QMouseEvent *e) {
        if (e->button() != Qt::LeftButton)
            return;
        if (!(edit && button->showsDisabled()))
            button->showDown();
        hideTip();
    });
    connect(button, &PictureButton::mouseMoved, this, [this, button, edit](QMouseEvent *e) {
        const int x = toTwips16(e->position().x());
        const int y = toTwips16(e->position().y());
        // With no button or only the right one held, the move is a hover and drives the tip; with
        // the left held, it tracks whether the pointer is still over the pressed button.
        if (e->buttons() == Qt::NoButton || e->buttons() == Qt::RightButton)
            ShowMouseTip(button, x, y);
        else if (!(edit && button->showsDisabled()))
            ShowMouseDnTip(button, x, y);
    });
    connect(button, &PictureButton::mouseReleased, this, [button, edit](QMouseEvent *e) {
        if (e->button() == Qt::LeftButton && !(edit && button->showsDisabled()))
            button->showUp();
    });
    // Leaving the button is the move that finds the pointer outside.
    connect(button, &PictureButton::pointerLeft, this, [this, button] {
        if (!button->showsDown())
            ShowMouseTip(button, -1, -1);
    });
    // The click runs the command even while an edit button shows its disabled picture.
    connect(button, &PictureButton::clicked, this, [this, button] {
        button->update();
        Q_EMIT commandRequested(button->tag());
    });
    // An assistive tool's press respects the disabled picture.
    connect(button, &PictureButton::triggered, this,
            [this, button] { Q_EMIT commandRequested(button->tag()); });

    m_buttons.insert(tag, button);
    m_order.append(tag);
    setLeft(tag, 60);
}

PictureButton *Toolbar::button(const QString &tag) const
{
    return m_buttons.value(tag);
}

int Toolbar::buttonLeft(const QString &tag) const
{
    return m_lefts.value(tag, -1);
}

void Toolbar::setLeft(const QString &tag, int twips)
{
    m_lefts.insert(tag, twips);
    // The button must already be in m_buttons; the top is the same for every button.
    m_buttons.value(tag)->move(Twips::toPixels(twips), Twips::toPixels(ButtonTop));
}

void Toolbar::ShowJobToolbar()
{
    const int w = ButtonWidth;
    // With ButtonWidth 345 the gap is qRound(86.25) = 86 twips. Traced: New 60, Open 405, Save
    // 750, Print 1181, Cut 1612, Copy 1957, Paste 2302, Undo 2733, Run 3164.
    const int gap = int(qint16(qRound(w / 4.0)));
    setFixedHeight(Twips::toPixels(ButtonHeight * 3 / 2));
    setLeft(QStringLiteral("New"), 60);
    setLeft(QStringLiteral("Open"), w + 60);
    const struct
    {
        const char *tag;
        const char *after;
        bool withGap;
    } order[] = {{"Save", "Open", false}, {"Print", "Save", true},  {"Cut", "Print", true},
                 {"Copy", "Cut", false},  {"Paste", "Copy", false}, {"Undo", "Paste", true},
                 {"Run", "Undo", true}};
    // Each left depends on the one before it, so the steps must run in this order.
    for (const auto &step : order) {
        const QString tag = QLatin1String(step.tag);
        setLeft(tag, buttonLeft(QLatin1String(step.after)) + w + (step.withGap ? gap : 0));
        m_buttons.value(tag)->show();
    }
    m_buttons.value(QStringLiteral("New"))->show();
    m_buttons.value(QStringLiteral("Open"))->show();
    m_buttons.value(QStringLiteral("Delete"))->hide();
    m_jobButtonsShown = true;
}

void Toolbar::HideJobToolbar()
{
    for (const char *tag : {"Save", "Run", "Print", "Undo", "Cut", "Copy", "Paste", "Delete"})
        m_buttons.value(QLatin1String(tag))->hide();
    m_jobButtonsShown = false;
}

void Toolbar::setEditButtonEnabled(const QString &tag, bool enabled)
{
    PictureButton *button = m_buttons.value(tag);
    if (!button || !isEditButton(tag))
        return;
    if (enabled)
        button->showUp();
    else
        button->showDisabled();
}

QString Toolbar::tagOf(Button button)
{
    switch (button) {
    case Undo:
        return QStringLiteral("Undo");
    case Cut:
        return QStringLiteral("Cut");
    case Copy:
        return QStringLiteral("Copy");
    case Paste:
        return QStringLiteral("Paste");
    case Delete:
        break;
    }
    return QStringLiteral("Delete");
}

void Toolbar::showEditButton(Button button, bool enabled)
{
    setEditButtonEnabled(tagOf(button), enabled);
}

bool Toolbar::outside(PictureButton *button, int x, int y) const
{
    // The leftmost column counts as outside, the top row as inside.
    return x < 1 || y < 0 || x > Twips::fromPixels(button->width()) ||
           y > Twips::fromPixels(button->height());
}

void Toolbar::hideTip()
{
    m_timer->stop();
    m_tip->hide();
}

bool Toolbar::tipShown() const
{
    return m_tip->isVisibleTo(m_frame);
}

void Toolbar::ShowMouseTip(PictureButton *WhichButton, int x, int y)
{
    // Outside the button, including the -1, -1 sent on leaving, the tip is hidden.
    if (outside(WhichButton, x, y)) {
        hideTip();
        return;
    }
    const QString tag = WhichButton->tag().trimmed();
    if (!tipShown()) {
        // Every move re-arms the timer, so the tip shows once the pointer rests.
        m_timer->start();
        if (tipIds().contains(tag))
            m_tipText = StringTable::text(tipIds().value(tag));
        m_tipTag = tag;
        // Left-aligned with the button, 200 twips below its bottom; with the top at 75 that is
        // about 75 + 330 + 200 = 605 twips down.
        m_tipPosition =
            QPoint(buttonLeft(tag), Twips::fromPixels(WhichButton->y()) + ButtonHeight + 200);
    } else if (m_tipTag != tag) {
        // While the tip is up for the same button nothing changes; moving onto another button
        // hides it, and the next move re-arms the timer for the new one.
        hideTip();
        m_tipTag.clear();
    }
}

void Toolbar::ShowMouseDnTip(PictureButton *WhichButton, int x, int y)
{
    if (outside(WhichButton, x, y)) {
        // Dragging off a pressed button restores its up picture; dragging back shows it pressed
        // again.
        WhichButton->showUp();
        hideTip();
    } else {
        WhichButton->showDown();
    }
}

void Toolbar::showToolTip()
{
    // The stored position is in the strip's twips; it is turned into pixels and then into the
    // frame's coordinates, where the tip lives.
    const QPoint inStrip(Twips::toPixels(m_tipPosition.x()), Twips::toPixels(m_tipPosition.y()));
    m_tip->showText(m_tipText, mapTo(m_frame, inStrip));
}

void Toolbar::mouseMoveEvent(QMouseEvent *event)
{
    // The bare strip between buttons.
    hideTip();
    QWidget::mouseMoveEvent(event);
}
