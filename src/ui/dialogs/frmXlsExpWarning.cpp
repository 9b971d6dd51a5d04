/*
 * Shows the spreadsheet export warning as a fixed-size modal box with an icon, wrapped text, a
 * checkbox and a centred OK button. OK with the box ticked turns the warning off through
 * ExportChoices and accepts; closing any other way goes through QDialog's reject and leaves the
 * setting as it was.
 */
#include "frmXlsExpWarning.h"

#include "ExportChoices.h"
#include "FormSetup.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

frmXlsExpWarning::frmXlsExpWarning(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXlsExpWarning"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FormSetup::ApplyDesignFont(this);

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    lblWarning = new QLabel(this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    chkDontShowAgain = new QCheckBox(this);
    chkDontShowAgain->setObjectName(QStringLiteral("chkDontShowAgain"));
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &frmXlsExpWarning::onOk);

    auto *text = new QHBoxLayout;
    text->addWidget(icon);
    text->addWidget(lblWarning, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(text);
    layout->addWidget(chkDontShowAgain);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormSetup::ApplyLocaleFonts(this);
    FormSetup::LoadFormCaption(this, 319);
    FormSetup::LoadControlCaption(lblWarning, 320);
    FormSetup::LoadControlCaption(chkDontShowAgain, 321);
    FormSetup::LoadControlCaption(cmdOk, 65);
    // Set after the caption is loaded, so the wrapped text keeps a readable width when adjustSize
    // sizes the dialog.
    lblWarning->setMinimumWidth(260);
    adjustSize();
    FormSetup::CenterForm(this);
}

void frmXlsExpWarning::onOk()
{
    // An unticked box leaves the stored choice alone rather than turning the warning back on.
    if (chkDontShowAgain->isChecked())
        ExportChoices::setSpreadsheetWarningWanted(false);
    accept();
}
