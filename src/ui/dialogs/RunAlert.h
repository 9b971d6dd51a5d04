#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The alert shown before a run minimises the program. Only its OK button acknowledges it;
// closing it by the window frame (or Escape) does not, and the run is then abandoned.
class RunAlert : public QDialog
{
    Q_OBJECT
public:
    explicit RunAlert(QWidget *parent = nullptr);

    bool acknowledged() const { return m_acknowledged; }
    bool dontShowAgain() const;

private:
    void onOk();

    QLabel *RunningAlert = nullptr;
    QCheckBox *ckLeaveMeALone = nullptr;
    QPushButton *cmdOk = nullptr;
    bool m_acknowledged = false;
};
