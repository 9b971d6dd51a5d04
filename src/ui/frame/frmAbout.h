#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;
class QTimer;

// The about box: product title, release, copyright notice and a small logo that cycles
// through its three frames every 50 ms. OK, Enter and Escape close it.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    static constexpr int FrameIntervalMs = 50;

    explicit frmAbout(QWidget *parent = nullptr);

    // "Release  " (string 64 as stored, with its two blanks) followed by the "Version" of the
    // [Product] section of the product information file; nothing after it when the file or
    // the key is missing.
    static QString releaseLine(const QString &infFile);

    // Shows the next frame of the logo.
    void spin();
    // The frame shown now: 1, 2 or 3.
    int shownFrame() const { return m_shownFrame; }
    QTimer *timer() const { return Timer1; }

private:
    QLabel *lblAbout = nullptr;
    QLabel *lblRelease = nullptr;
    QLabel *lblcopyright = nullptr;
    QLabel *logopicture = nullptr;
    QPushButton *cmdOk = nullptr;
    QTimer *Timer1 = nullptr;
    QPixmap m_frames[3];
    int m_state = 0;
    int m_shownFrame = 0;
};
