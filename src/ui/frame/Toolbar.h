#pragma once

#include "EditButtons.h"

#include <QHash>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class PictureButton;
class QTimer;
class ToolTip;

// The toolbar strip `Picture1` of the main frame: ten picture buttons, each swapping its
// up, pressed and disabled pictures, and a tool tip that shows 500 ms after the pointer
// comes to rest on a button. Positions are kept in twips as the layout gives them.
class Toolbar : public QWidget, public EditButtons
{
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 345;
    static constexpr int ButtonHeight = 330;
    static constexpr int ButtonTop = 75;
    static constexpr int TipDelayMs = 500;

    // The tool tip becomes a child of the frame.
    explicit Toolbar(QWidget *frame);

    PictureButton *button(const QString &tag) const;
    QStringList tags() const { return m_order; }
    static bool isEditButton(const QString &tag);
    ToolTip *toolTip() const { return m_tip; }
    QTimer *tipTimer() const { return m_timer; }

    // Shows the buttons that need a job, laid out New, Open, Save | Print | Cut, Copy,
    // Paste | Undo | Run; Delete never shows.
    void ShowJobToolbar();
    // Leaves New and Open.
    void HideJobToolbar();
    bool jobButtonsShown() const { return m_jobButtonsShown; }
    // A button's left edge in twips.
    int buttonLeft(const QString &tag) const;

    // Edit buttons show their up picture when enabled, their disabled one otherwise.
    void setEditButtonEnabled(const QString &tag, bool enabled);
    // EditButtons
    void showEditButton(Button button, bool enabled) override;
    static QString tagOf(Button button);

    // The tool tip state machine; x and y are the pointer inside the button, in twips.
    void ShowMouseTip(PictureButton *WhichButton, int x, int y);
    void ShowMouseDnTip(PictureButton *WhichButton, int x, int y);
    void showToolTip();
    void hideTip();
    QString tipText() const { return m_tipText; }
    QString tipTag() const { return m_tipTag; }
    bool tipShown() const;

Q_SIGNALS:
    // A click on a button: its command (the tag) is to run.
    void commandRequested(const QString &tag);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void addButton(const QString &tag);
    bool outside(PictureButton *button, int x, int y) const;
    void setLeft(const QString &tag, int twips);

    QHash<QString, PictureButton *> m_buttons;
    QHash<QString, int> m_lefts;
    QStringList m_order;
    QWidget *m_frame;
    ToolTip *m_tip;
    QTimer *m_timer;
    QString m_tipText;
    QString m_tipTag;
    QPoint m_tipPosition; // twips, in the strip's coordinates
    bool m_jobButtonsShown = false;
};
