/*
 * A modal dialog that edits the user ID and password of a PublishRecord it holds by reference. The
 * constructor lays out the fixed-size form, loads every caption, fills both fields from the record
 * and enables OK only while the user name has text. OK writes both fields back into the record and
 * clears the cancelled flag before accepting; Cancel sets the flag and rejects. Callers run exec()
 * and then read cancelled() to learn whether the record was changed.
 */
#include "frmPubLogin.h"

#include "FormSetup.h"
#include "PublishRecord.h"
#include "Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Removes every '&' mnemonic marker so the text reads plainly to assistive tools; for example
// "&User" becomes "User".
QString plain(const QString &caption)
{
    QString text = caption;
    return text.remove(QLatin1Char('&'));
}
} // namespace

frmPubLogin::frmPubLogin(PublishRecord &record, QWidget *parent) : QDialog(parent), m_record(record)
{
    setObjectName(QStringLiteral("frmPubLogin"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblLabels0 = new QLabel(this);
    lblLabels0->setObjectName(QStringLiteral("lblLabels_0"));
    lblLabels0->setGeometry(Twips::rect(120, 180, 1200, 270));
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtUserName->setGeometry(Twips::rect(1380, 135, 2700, 345));
    // The buddy link lets the label's mnemonic key move focus into the field beside it.
    lblLabels0->setBuddy(txtUserName);

    lblLabels1 = new QLabel(this);
    lblLabels1->setObjectName(QStringLiteral("lblLabels_1"));
    lblLabels1->setGeometry(Twips::rect(120, 600, 1200, 270));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setGeometry(Twips::rect(1380, 555, 2700, 345));
    txtPassword->setEchoMode(QLineEdit::Password);
    lblLabels1->setBuddy(txtPassword);

    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(Twips::rect(4260, 120, 1215, 375));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Twips::rect(4260, 555, 1215, 375));
    cmdHelp = new QPushButton(this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setGeometry(Twips::rect(4260, 990, 1215, 375));
    setFixedSize(Twips::toPixels(5640), Twips::toPixels(1500));

    FormSetup::ApplyDesignFont(this);
    FormSetup::ApplyLocaleFonts(this);
    FormSetup::LoadFormCaption(this, 186);
    FormSetup::LoadControlCaption(lblLabels0, 187);
    FormSetup::LoadControlCaption(lblLabels1, 188);
    FormSetup::LoadControlCaption(cmdOk, 65);
    FormSetup::LoadControlCaption(cmdCancel, 66);
    FormSetup::LoadControlCaption(cmdHelp, 67);
    // Accessible names are taken from the label texts, so they must follow the caption loading
    // above or they would copy the labels' earlier text.
    txtUserName->setAccessibleName(plain(lblLabels0->text()));
    txtPassword->setAccessibleName(plain(lblLabels1->text()));

    txtUserName->setText(record.userId);
    txtPassword->setText(record.password);
    // Called once here because the textChanged connection below only covers later edits; a record
    // with an empty user ID therefore opens with OK disabled.
    updateOk();

    connect(txtUserName, &QLineEdit::textChanged, this, &frmPubLogin::updateOk);
    connect(cmdOk, &QPushButton::clicked, this, &frmPubLogin::onOk);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPubLogin::onCancel);
    connect(cmdHelp, &QPushButton::clicked, this, [] { FormSetup::ShowHelpTopic(200); });
}

void frmPubLogin::updateOk()
{
    // Only the user name gates OK; an empty password is accepted and written back as it is.
    cmdOk->setEnabled(!txtUserName->text().isEmpty());
}

void frmPubLogin::onOk()
{
    // Repeats the enable rule, so no path into this slot can write an empty user ID into the
    // record.
    if (txtUserName->text().isEmpty())
        return;
    m_record.userId = txtUserName->text();
    m_record.password = txtPassword->text();
    // m_cancelled starts true, so closing the dialog any other way than OK, such as Escape or the
    // window's close button, leaves cancelled() true and the record untouched.
    m_cancelled = false;
    accept();
}

void frmPubLogin::onCancel()
{
    m_cancelled = true;
    reject();
}
