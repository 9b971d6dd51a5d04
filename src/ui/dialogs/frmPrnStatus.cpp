/*
 * A non-modal status window shown while a job file prints. Its Cancel button and closing by the
 * frame both only set m_cancel. The printing loop polls that flag with cancelRequested() and
 * resets it with clearCancel(). The window never stops printing itself. Its controls are placed in
 * twips and captioned by string number.
 */
#include "frmPrnStatus.h"

#include "FormSetup.h"
#include "Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

frmPrnStatus::frmPrnStatus(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrnStatus"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(Twips::rect(120, 240, 3900, 285));

    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Twips::rect(1522, 720, 1095, 375));
    // Cancel does not close or hide the window; it only raises the flag for the loop.
    connect(cmdCancel, &QPushButton::clicked, this, [this] { m_cancel = true; });

    setFixedSize(Twips::toPixels(4140), Twips::toPixels(1335));

    FormSetup::ApplyDesignFont(this);
    FormSetup::ApplyLocaleFonts(this);
    FormSetup::LoadFormCaption(this, 13);
    FormSetup::LoadControlCaption(Label1, 14);
    FormSetup::LoadControlCaption(cmdCancel, 66);
    FormSetup::CenterForm(this);
}

void frmPrnStatus::closeEvent(QCloseEvent *event)
{
    // Closing the window by its frame while printing counts as Cancel.
    m_cancel = true;
    // The close event still reaches QDialog's own handler after the flag is set.
    QDialog::closeEvent(event);
}
