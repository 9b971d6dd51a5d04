/*
 * A pale-yellow, black-text box that the toolbar positions and shows. It sizes itself to the text
 * on each showText and paints a one-pixel frame around the text. Presses on it are passed on as
 * clicked.
 */
#include "ToolTip.h"

#include "Twips.h"

#include <QPainter>

ToolTip::ToolTip(QWidget *frame) : QWidget(frame)
{
    setObjectName(QStringLiteral("PicToolTip"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 128));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    // Mouse events must reach the widget so that a press can emit clicked.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    hide();
}

void ToolTip::showText(const QString &text, const QPoint &topLeft)
{
    m_text = text;
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(text + QLatin1Char(' ')),
           metrics.height() + Twips::toPixels(50));
    move(topLeft);
    show();
    update();
    raise();
}

void ToolTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // A thin frame keeps the box apart from what lies below it; the text sits just inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(rect().adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_text);
}

void ToolTip::mousePressEvent(QMouseEvent *)
{
    Q_EMIT clicked();
}
