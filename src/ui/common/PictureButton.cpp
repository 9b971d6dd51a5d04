/*
 * Draws one of three pixmaps chosen by a Shown state and passes raw mouse events on as signals.
 * setShown() is the one place that state changes; entering or leaving Disabled saves or restores
 * the focus policy and notifies assistive tools. Space works in two steps: its press shows down
 * and sets m_spaceDown, its release shows up and calls press(), which emits triggered() unless
 * disabled. The first constructor installs a factory giving each such widget an accessible
 * interface built from the shown picture.
 */
#include "PictureButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {
// What assistive tools see of a picture button: a push button whose enabled and pressed
// states follow the picture shown, with a press action.
class PictureButtonAccessible : public QAccessibleWidget
{
public:
    explicit PictureButtonAccessible(PictureButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    PictureButton *button() const { return static_cast<PictureButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        // An empty accessible name falls back to the toolbar tag, so an unnamed button is still
        // announced.
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->tag();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Disabled follows the picture, not QWidget::isEnabled(), so a button showing its disabled
        // picture is reported disabled and unfocusable.
        if (button()->showsDisabled()) {
            s.disabled = true;
            s.focusable = false;
        }
        s.pressed = button()->showsDown();
        return s;
    }

    QStringList actionNames() const override
    {
        if (button()->showsDisabled())
            return {};
        return {QAccessibleActionInterface::pressAction()};
    }

    void doAction(const QString &name) override
    {
        if (name == QAccessibleActionInterface::pressAction())
            button()->press();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("PictureButton") && object && object->isWidgetType())
        return new PictureButtonAccessible(static_cast<PictureButton *>(object));
    return nullptr;
}
} // namespace

QPixmap PictureButton::png(const QString &path)
{
    QImageReader reader(path, "png");
    // With detection off, only the PNG handler is asked, whatever the file's content.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

PictureButton::PictureButton(const QString &name, const QPixmap &up, const QPixmap &down,
                             const QPixmap &disabled, QWidget *parent)
    : QWidget(parent), m_up(up), m_down(down), m_disabled(disabled)
{
    // The static initializer runs once per process, so the factory is installed a single time
    // however many buttons are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(name);
    setMouseTracking(true);
    // A picture drawn for a scale is as large as its device-independent size.
    setFixedSize(up.deviceIndependentSize().toSize());
}

void PictureButton::setShown(Shown which)
{
    if (which == m_shown)
        return;
    const bool wasDisabled = m_shown == Shown::Disabled;
    m_shown = which;
    update();
    if (wasDisabled != (which == Shown::Disabled)) {
        // Like a disabled native button, a disabled picture is out of the tab order.
        if (which == Shown::Disabled) {
            // Saved so that leaving Disabled gives back whatever policy the owner had set.
            m_enabledFocusPolicy = focusPolicy();
            // Focus moves on before the policy is dropped, so no disabled button is left holding
            // it.
            if (hasFocus())
                focusNextChild();
            setFocusPolicy(Qt::NoFocus);
        } else {
            setFocusPolicy(m_enabledFocusPolicy);
        }
        // Only the disabled flag is reported as changed; moves between up and down send no event.
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void PictureButton::showUp()
{
    setShown(Shown::Up);
}

void PictureButton::showDown()
{
    setShown(Shown::Down);
}

void PictureButton::showDisabled()
{
    // A button without a disabled picture has no disabled state.
    if (!m_disabled.isNull()) {
        // Cleared so that a later Space release does not switch the disabled picture back to up.
        m_spaceDown = false;
        setShown(Shown::Disabled);
    }
}

bool PictureButton::showsDisabled() const
{
    return m_shown == Shown::Disabled;
}

bool PictureButton::showsDown() const
{
    return m_shown == Shown::Down;
}

QString PictureButton::shownPicture() const
{
    switch (m_shown) {
    case Shown::Down:
        return QStringLiteral("down");
    case Shown::Disabled:
        return QStringLiteral("disabled");
    case Shown::Up:
        break;
    }
    return QStringLiteral("up");
}

void PictureButton::press()
{
    if (!showsDisabled())
        Q_EMIT triggered();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap &picture =
        m_shown == Shown::Down ? m_down : (m_shown == Shown::Disabled ? m_disabled : m_up);
    painter.drawPixmap(0, 0, picture);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT mousePressed(event);
}

void PictureButton::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT mouseMoved(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT mouseReleased(event);
    // The release must fall inside the widget: a press dragged off and released at (-1, 5) sends
    // mouseReleased but no clicked.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void PictureButton::leaveEvent(QEvent *event)
{
    Q_EMIT pointerLeft();
    QWidget::leaveEvent(event);
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    // Space with any modifier, and every other key, goes to QWidget.
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Auto-repeat keeps the down picture without reapplying it; a disabled button never goes down.
    if (!event->isAutoRepeat() && !showsDisabled()) {
        m_spaceDown = true;
        showDown();
    }
    event->accept();
}

void PictureButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // A release whose press began on another widget, or while disabled, presses nothing.
    if (event->isAutoRepeat() || !m_spaceDown)
        return;
    m_spaceDown = false;
    // Up is shown before press(), so a triggered() handler that disables the button is not
    // overwritten by it.
    showUp();
    press();
}

void PictureButton::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void PictureButton::focusOutEvent(QFocusEvent *event)
{
    // Space let go elsewhere presses nothing.
    if (m_spaceDown) {
        // Without this, focus leaving in the middle of a press would keep the down picture shown.
        m_spaceDown = false;
        showUp();
    }
    update();
    QWidget::focusOutEvent(event);
}
