#pragma once

#include <QPixmap>
#include <QWidget>

// A button drawn by swapping pictures (up, pressed, disabled) instead of a native button.
// It shows pictures and reports the mouse; its owner decides what the mouse events mean.
// It counts as disabled exactly while it shows its disabled picture.
//
// Given a focus policy it is also a keyboard button: Space shows it pressed and, when let
// go, presses it (triggered()). Assistive tools see a push button with its real enabled
// state and a press action that does the same.
class PictureButton : public QWidget
{
    Q_OBJECT
public:
    PictureButton(const QString &name, const QPixmap &up, const QPixmap &down,
                  const QPixmap &disabled, QWidget *parent = nullptr);

    // A PNG picture of the program's resources. Read by the built-in reader alone: a
    // format search would load every image plug-in of the system at start-up.
    static QPixmap png(const QString &path);

    void showUp();
    void showDown();
    void showDisabled();
    bool showsDisabled() const;
    bool showsDown() const;
    // The picture shown now: "up", "down" or "disabled".
    QString shownPicture() const;

    // The button's name as the toolbar knows it ("New", "Cut", ...).
    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

    // Presses the button as the keyboard or an assistive tool does: nothing while disabled.
    void press();

Q_SIGNALS:
    void mousePressed(QMouseEvent *event);
    void mouseMoved(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);
    void pointerLeft();
    // A release of the left button over the button.
    void clicked();
    // A press from the keyboard or an assistive tool (never from the mouse).
    void triggered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum class Shown
    {
        Up,
        Down,
        Disabled
    };
    void setShown(Shown which);

    QPixmap m_up;
    QPixmap m_down;
    QPixmap m_disabled;
    Shown m_shown = Shown::Up;
    QString m_tag;
    bool m_spaceDown = false;
    Qt::FocusPolicy m_enabledFocusPolicy = Qt::NoFocus;
};
