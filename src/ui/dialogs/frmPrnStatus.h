#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The small window shown while a job file prints; its Cancel button asks the printing loop
// to stop before the next line. It is not modal: the loop lets it handle clicks between lines.
class frmPrnStatus : public QDialog
{
    Q_OBJECT
public:
    explicit frmPrnStatus(QWidget *parent = nullptr);

    bool cancelRequested() const { return m_cancel; }
    void clearCancel() { m_cancel = false; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *Label1 = nullptr;
    QPushButton *cmdCancel = nullptr;
    bool m_cancel = false;
};
