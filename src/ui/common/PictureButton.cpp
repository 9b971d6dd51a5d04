#include "PictureButton.h"

#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(const QString &name, const QPixmap &up, const QPixmap &down,
                             const QPixmap &disabled, QWidget *parent)
    : QWidget(parent), m_up(up), m_down(down), m_disabled(disabled)
{
    setObjectName(name);
    setMouseTracking(true);
    setFixedSize(up.size());
}

void PictureButton::setShown(Shown which)
{
    if (which == m_shown)
        return;
    m_shown = which;
    update();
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
    if (!m_disabled.isNull())
        setShown(Shown::Disabled);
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

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap &picture =
        m_shown == Shown::Down ? m_down : (m_shown == Shown::Disabled ? m_disabled : m_up);
    painter.drawPixmap(0, 0, picture);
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void PictureButton::leaveEvent(QEvent *event)
{
    Q_EMIT pointerLeft();
    QWidget::leaveEvent(event);
}
