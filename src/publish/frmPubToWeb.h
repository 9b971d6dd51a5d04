#pragma once

#include "PublishSettingsEditor.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The publish settings of one job: what is published, tables as interactive or static,
// table layers, and Configure with the publishing server. It edits a working copy of the
// job's publish record and stores it only on OK.
class frmPubToWeb : public QDialog
{
    Q_OBJECT
public:
    // nJobIdx: the job whose publish record is edited (its window's tag).
    explicit frmPubToWeb(int jobNumber, QWidget *parent = nullptr);

    int nJobIdx = 0;

    const PublishSettingsEditor &editor() const { return m_editor; }

private:
    void LoadFrmString();
    void LoadComboString();
    void InitState();
    void onObjectsChosen(int index);
    void onConfigure();
    void onOk();
    bool showLogin(PublishRecord &record);

    PublishSettingsEditor m_editor;
    bool m_updating = false;

    QLabel *lblPub = nullptr;
    QComboBox *cbPubObj = nullptr;
    QGroupBox *frmPubTblAs = nullptr;
    QRadioButton *optInteract = nullptr;
    QRadioButton *optStatic = nullptr;
    QGroupBox *frmTblLayers = nullptr;
    QRadioButton *optOnlyVisible = nullptr;
    QRadioButton *optAsSepTbls = nullptr;
    QPushButton *cmdCfg = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;
};
