#pragma once

#include "PublishSettingsEditor.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The publish settings of one job: what is published, tables as interactive or static,
// table layers, and Configure with the publishing server. It edits a copy of the job's
// publish record; OK keeps it as record(), for the opener to apply.
class frmPubToWeb : public QDialog
{
    Q_OBJECT
public:
    explicit frmPubToWeb(const PublishRecord &record, QWidget *parent = nullptr);

    const PublishSettingsEditor &editor() const { return m_editor; }
    // The record as OK confirmed it (the record given until then).
    PublishRecord record() const { return m_record; }

private:
    void LoadFrmString();
    void LoadComboString();
    void InitState();
    void onObjectsChosen(int index);
    void onConfigure();
    void onOk();
    bool showLogin(PublishRecord &record);

    PublishRecord m_record;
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
