#pragma once

#include <QWidget>

// The toolbar's own tool tip: a small pale-yellow box with black text, a child of the main
// frame so that it can reach below the toolbar strip. A click on it hides it.
class ToolTip : public QWidget
{
    Q_OBJECT
public:
    explicit ToolTip(QWidget *frame);

    QString text() const { return m_text; }
    // Sizes the box to the text (its width with one blank added; its height plus 50 twips),
    // moves it, shows it and brings it to the front.
    void showText(const QString &text, const QPoint &topLeft);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_text;
};
