/*
 * A modal dialog that edits the publish settings of a job on its own copy of the PublishRecord,
 * through a PublishSettingsEditor constructed from that copy. Every control change goes to an
 * editor setter, after which InitState asks the editor for the resulting Controls and rewrites all
 * enable and check states from them, so the editor alone decides what the form shows. m_updating
 * is raised while the code itself changes the combo or the radio buttons, so their signal handlers
 * do not feed those changes back into the editor. Configure and OK are passed to the editor; only
 * a successful confirm copies the editor's working record into m_record.
 */
#include "frmPubToWeb.h"

#include "FormSetup.h"
#include "frmPubLogin.h"
#include "StringTable.h"
#include "Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Restores the pointer when the blocking work is over.
class WaitCursor
{
public:
    // Qt stacks override cursors, so each constructor is paired with exactly one restore in the
    // destructor, including on early returns.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The button is made a child of the given group box, so its geometry is relative to that box and
// it is exclusive only with the other buttons in the same box.
QRadioButton *option(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *button = new QRadioButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}
} // namespace

// m_record is declared before m_editor, so the copy already exists when the editor is constructed
// from it.
frmPubToWeb::frmPubToWeb(const PublishRecord &record, QWidget *parent)
    : QDialog(parent), m_record(record), m_editor(m_record)
{
    setObjectName(QStringLiteral("frmPubToWeb"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblPub = new QLabel(this);
    lblPub->setObjectName(QStringLiteral("lblPub"));
    lblPub->setGeometry(Twips::rect(240, 270, 900, 270));
    cbPubObj = new QComboBox(this);
    cbPubObj->setObjectName(QStringLiteral("cbPubObj"));
    cbPubObj->setGeometry(Twips::rect(1200, 210, 3135, 345));
    lblPub->setBuddy(cbPubObj);

    frmPubTblAs = new QGroupBox(this);
    frmPubTblAs->setObjectName(QStringLiteral("frmPubTblAs"));
    frmPubTblAs->setGeometry(Twips::rect(240, 750, 4095, 1095));
    optInteract = option(frmPubTblAs, "optInteract", Twips::rect(240, 330, 3600, 300));
    optStatic = option(frmPubTblAs, "optStatic", Twips::rect(240, 690, 3600, 300));

    frmTblLayers = new QGroupBox(this);
    frmTblLayers->setObjectName(QStringLiteral("frmTblLayers"));
    frmTblLayers->setGeometry(Twips::rect(240, 1995, 4095, 1095));
    optOnlyVisible = option(frmTblLayers, "optOnlyVisible", Twips::rect(240, 330, 3700, 300));
    optAsSepTbls = option(frmTblLayers, "optAsSepTbls", Twips::rect(240, 690, 3700, 300));

    const auto button = [this](const char *name, int top) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(Twips::rect(4575, top, 1455, 375));
        return b;
    };
    cmdOk = button("cmdOk", 210);
    cmdOk->setDefault(true);
    cmdCancel = button("cmdCancel", 660);
    cmdHelp = button("cmdHelp", 1110);
    cmdCfg = button("cmdCfg", 2715);
    setFixedSize(Twips::toPixels(6270), Twips::toPixels(3330));

    FormSetup::ApplyDesignFont(this);
    FormSetup::ApplyLocaleFonts(this);
    // OK starts disabled; InitState below sets its real state from the editor's okEnabled.
    cmdOk->setEnabled(false);
    LoadFrmString();
    // The combo must be filled before InitState, which selects an entry by its item data; on an
    // empty combo findData returns -1 and nothing would be selected.
    LoadComboString();
    InitState();
    FormSetup::CenterForm(this);

    // The connections are made only after the initial fill and InitState, so building the form
    // sends nothing to the editor.
    connect(cbPubObj, &QComboBox::currentIndexChanged, this, &frmPubToWeb::onObjectsChosen);
    // Each exclusive pair emits toggled on both buttons; the handler ignores the unchecked one and
    // any change made while m_updating is set. For example, clicking optStatic emits false on
    // optInteract, which is ignored, and true on optStatic, which calls setInteractive(false) once
    // and then refreshes the form.
    const auto onToggle = [this](QRadioButton *b, auto apply) {
        connect(b, &QRadioButton::toggled, this, [this, apply](bool checked) {
            if (!checked || m_updating)
                return;
            apply();
            InitState();
        });
    };
    onToggle(optInteract, [this] { m_editor.setInteractive(true); });
    onToggle(optStatic, [this] { m_editor.setInteractive(false); });
    onToggle(optOnlyVisible, [this] { m_editor.setSeparateLayers(false); });
    onToggle(optAsSepTbls, [this] { m_editor.setSeparateLayers(true); });
    connect(cmdCfg, &QPushButton::clicked, this, &frmPubToWeb::onConfigure);
    connect(cmdOk, &QPushButton::clicked, this, &frmPubToWeb::onOk);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { FormSetup::ShowHelpTopic(180); });
}

void frmPubToWeb::LoadFrmString()
{
    FormSetup::LoadFormCaption(this, 171);
    FormSetup::LoadControlCaption(lblPub, 172);
    FormSetup::LoadControlCaption(optInteract, 174);
    FormSetup::LoadControlCaption(optStatic, 175);
    FormSetup::LoadControlCaption(optOnlyVisible, 177);
    FormSetup::LoadControlCaption(optAsSepTbls, 178);
    FormSetup::LoadControlCaption(cmdCfg, 179);
    FormSetup::LoadControlCaption(cmdOk, 65);
    FormSetup::LoadControlCaption(cmdCancel, 66);
    FormSetup::LoadControlCaption(cmdHelp, 67);
    frmPubTblAs->setTitle(StringTable::textOrTitle(173));
    frmTblLayers->setTitle(StringTable::textOrTitle(176));
    // The '&' is removed from a temporary copy, so the visible title keeps its mnemonic.
    frmPubTblAs->setAccessibleName(QString(frmPubTblAs->title()).remove(QLatin1Char('&')));
    frmTblLayers->setAccessibleName(QString(frmTblLayers->title()).remove(QLatin1Char('&')));
    cbPubObj->setAccessibleName(QString(lblPub->text()).remove(QLatin1Char('&')));
}

void frmPubToWeb::LoadComboString()
{
    // clear() and the first addItem change the current index and emit currentIndexChanged;
    // m_updating keeps onObjectsChosen from passing those indexes to the editor.
    m_updating = true;
    cbPubObj->clear();
    // Each pair is a string table id and an objects code; the code is stored as item data, so
    // selection maps to the code through findData and itemData rather than through item positions.
    const QList<QPair<int, int>> entries = {{180, 1}, {181, 2}, {182, 3}, {183, 4}, {185, 6}};
    for (const auto &[id, code] : entries)
        cbPubObj->addItem(StringTable::text(id), code);
    m_updating = false;
}

void frmPubToWeb::InitState()
{
    // The editor computes the whole state first; m_updating is raised only around the widget
    // writes that follow.
    const PublishSettingsEditor::Controls c = m_editor.InitState();
    m_updating = true;
    // A code that matches no entry gives index -1, which clears the selection, and onObjectsChosen
    // ignores a negative index.
    cbPubObj->setCurrentIndex(cbPubObj->findData(int(c.objectsCode)));
    for (QWidget *w : {static_cast<QWidget *>(frmPubTblAs), static_cast<QWidget *>(optInteract),
                       static_cast<QWidget *>(optStatic)})
        w->setEnabled(c.tablesAsEnabled);
    for (QWidget *w : {static_cast<QWidget *>(frmTblLayers), static_cast<QWidget *>(optOnlyVisible),
                       static_cast<QWidget *>(optAsSepTbls)})
        w->setEnabled(c.layersEnabled);
    cmdCfg->setEnabled(c.configureEnabled);
    cmdOk->setEnabled(c.okEnabled);
    (c.interactive ? optInteract : optStatic)->setChecked(true);
    (c.separateLayers ? optAsSepTbls : optOnlyVisible)->setChecked(true);
    m_updating = false;
}

void frmPubToWeb::onObjectsChosen(int index)
{
    // A negative index occurs when the combo is cleared or its selection is removed.
    if (m_updating || index < 0)
        return;
    // The code is read back from the chosen item's data and narrowed to qint16 for the editor.
    m_editor.setObjectsCode(qint16(cbPubObj->itemData(index).toInt()));
    InitState();
}

bool frmPubToWeb::showLogin(PublishRecord &record)
{
    // The login dialog edits the record the editor passes in; exec blocks until it closes, and any
    // close other than its OK reports a cancel.
    frmPubLogin login(record, this);
    login.exec();
    return !login.cancelled();
}

void frmPubToWeb::onConfigure()
{
    // The editor receives the Configure caption and a callback that shows the login dialog on its
    // record; when configure reports success, OK is enabled.
    const bool opened =
        m_editor.configure(cmdCfg->text(), [this](PublishRecord &r) { return showLogin(r); });
    if (opened)
        cmdOk->setEnabled(true);
}

void frmPubToWeb::onOk()
{
    bool accepted = false;
    {
        // The inner scope restores the cursor before either the early return or accept.
        WaitCursor wait;
        accepted = m_editor.confirm(cmdCfg->text());
    }
    if (!accepted)
        return;
    // m_record changes only after confirm succeeds, so after a cancel record() still returns the
    // record that was given.
    m_record = m_editor.working();
    accept();
}
