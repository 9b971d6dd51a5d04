#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
struct PublishRecord;

// The login to the publishing server: user name and password, pre-filled from the record.
// OK (enabled only while the user name is not empty) copies both into the record.
class frmPubLogin : public QDialog
{
    Q_OBJECT
public:
    frmPubLogin(PublishRecord &record, QWidget *parent = nullptr);

    bool cancelled() const { return m_cancelled; }

private:
    void updateOk();
    void onOk();
    void onCancel();

    PublishRecord &m_record;
    QLabel *lblLabels0 = nullptr;
    QLabel *lblLabels1 = nullptr;
    QLineEdit *txtUserName = nullptr;
    QLineEdit *txtPassword = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;
    bool m_cancelled = true;
};
