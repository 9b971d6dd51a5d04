#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// Tells the user that charts are left out of a spreadsheet export. Its OK with
// `chkDontShowAgain` ticked stops the warning for good ("NoExcelWarning" = "1").
class frmXlsExpWarning : public QDialog
{
    Q_OBJECT
public:
    explicit frmXlsExpWarning(QWidget *parent = nullptr);

private:
    void onOk();

    QLabel *lblWarning = nullptr;
    QCheckBox *chkDontShowAgain = nullptr;
    QPushButton *cmdOk = nullptr;
};
