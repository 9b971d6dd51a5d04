/*
 * Builds the fixed-size modal alert shown before a run, with every control placed in twips and its
 * caption loaded by string number. Only onOk sets m_acknowledged, so closing the window by its
 * frame or with Escape leaves acknowledged() false. When the box is ticked at the moment OK is
 * pressed, onOk also stores the program setting HideAlert as "1". dontShowAgain() reads the box as
 * it is, whether or not OK was pressed.
 */
#include "RunAlert.h"

#include "FormSetup.h"
#include "SettingsStore.h"
#include "Twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

RunAlert::RunAlert(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RunAlert"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    RunningAlert = new QLabel(this);
    RunningAlert->setObjectName(QStringLiteral("RunningAlert"));
    RunningAlert->setWordWrap(true);
    RunningAlert->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    RunningAlert->setGeometry(Twips::rect(240, 240, 4455, 840));

    ckLeaveMeALone = new QCheckBox(this);
    ckLeaveMeALone->setObjectName(QStringLiteral("ckLeaveMeALone"));
    ckLeaveMeALone->setGeometry(Twips::rect(240, 1200, 3300, 300));

    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(Twips::rect(3600, 1620, 1095, 375));
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &RunAlert::onOk);

    // The fixed size is given in the same twips as the controls' rectangles, so the layout cannot
    // be stretched away from them.
    setFixedSize(Twips::toPixels(4935), Twips::toPixels(2235));

    FormSetup::ApplyDesignFont(this);
    FormSetup::ApplyLocaleFonts(this);
    FormSetup::LoadFormCaption(this, 119);
    FormSetup::LoadControlCaption(RunningAlert, 117);
    FormSetup::LoadControlCaption(ckLeaveMeALone, 118);
    FormSetup::LoadControlCaption(cmdOk, 65);
    FormSetup::CenterForm(this);
}

bool RunAlert::dontShowAgain() const
{
    return ckLeaveMeALone->isChecked();
}

void RunAlert::onOk()
{
    // The setting is only ever written as "1"; leaving the box unticked never clears an earlier
    // value.
    if (ckLeaveMeALone->isChecked())
        SettingsStore::instance().writeProgramSetting(QStringLiteral("HideAlert"),
                                                      QStringLiteral("1"));
    // The flag is set before accept() so it is already true when the opener's exec() returns.
    m_acknowledged = true;
    accept();
}
