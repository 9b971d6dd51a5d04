#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The program options: the syntax file editor, how the statistics application shows itself
// during and after a run ("Qorv Visible"), and the remote server for the runs of this
// session. OK stores the editor and the mode; the server choice and a login typed here last
// until the program ends.
class frmoptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmoptions(QWidget *parent = nullptr);

    bool bolEditorChanged = false;
    int nOptSvrIdx = 0;
    QString szOptUsrPswd;

private:
    void applyRemoteServerRule();
    void showServer(int position);
    void onServerSelected(int row);
    void onShowToggled(bool checked);
    void onBrowse();
    void onOk();

    QLabel *lblEditor = nullptr;
    QLineEdit *txtEditor = nullptr;
    QPushButton *cmdBrowse = nullptr;
    QGroupBox *fraAppMode = nullptr;
    QCheckBox *chkshow = nullptr;
    QRadioButton *optLeave = nullptr;
    QRadioButton *optClose = nullptr;
    QGroupBox *fraRmtSvr = nullptr;
    QCheckBox *chkRmtSvr = nullptr;
    QLabel *lblSvrName = nullptr;
    QListWidget *lstServers = nullptr;
    QLabel *lblDomName = nullptr;
    QLineEdit *txtDomName = nullptr;
    QLabel *lblUsrID = nullptr;
    QLineEdit *txtUsrID = nullptr;
    QLabel *lblPswd = nullptr;
    QLineEdit *txtPswd = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;
};
