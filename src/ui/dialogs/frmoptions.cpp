/*
 * Edits the program options: the text editor's path, the "Qorv Visible" setting with its two radio
 * choices, and the remote server choice with domain, user and password per server. The constructor
 * loads current values from ProgramSettings and the shared ServerTable and connects handlers only
 * afterwards; nOptSvrIdx holds the 1-based server whose details are shown, 0 for none, and
 * showServer fills the boxes from it. onOk checks the editor path, writes two settings through
 * SettingsStore and writes the server choice and credential edits into the ServerTable records in
 * memory. Nothing before OK changes the table or the settings.
 */
#include "frmoptions.h"

#include "FormSetup.h"
#include "Interaction.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "ProgramSettings.h"
#include "ServerTable.h"
#include "SettingsStore.h"
#include "StringTable.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Values of ServerTable::serverSource as this dialog reads them; OK always stores OptionsSource.
constexpr int CommandLineSource = 1;
constexpr int DefaultServerSource = 2;
constexpr int OptionsSource = 3;

// True for a non-empty path naming an existing entry that is not a directory; only existence is
// checked, not that the file can run.
bool isEditorFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}
} // namespace

frmoptions::frmoptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmoptions"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FormSetup::ApplyDesignFont(this);

    // Sets the object name and hands the widget back with its own type, so each control is made
    // and named in one line.
    const auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    lblEditor = named(new QLabel(this), "lblEditor");
    txtEditor = named(new QLineEdit(this), "txtEditor");
    txtEditor->setMinimumWidth(300);
    lblEditor->setBuddy(txtEditor);
    cmdBrowse = named(new QPushButton(this), "cmdBrowse");
    fraAppMode = named(new QGroupBox(this), "fraAppMode");
    chkshow = named(new QCheckBox(fraAppMode), "chkshow");
    optLeave = named(new QRadioButton(fraAppMode), "optLeave");
    optClose = named(new QRadioButton(fraAppMode), "optClose");
    fraRmtSvr = named(new QGroupBox(this), "fraRmtSvr");
    chkRmtSvr = named(new QCheckBox(fraRmtSvr), "chkRmtSvr");
    lblSvrName = named(new QLabel(fraRmtSvr), "lblSvrName");
    lstServers = named(new QListWidget(fraRmtSvr), "lstServers");
    lstServers->setMaximumHeight(90);
    lblSvrName->setBuddy(lstServers);
    lblDomName = named(new QLabel(fraRmtSvr), "lblDomName");
    txtDomName = named(new QLineEdit(fraRmtSvr), "txtDomName");
    lblDomName->setBuddy(txtDomName);
    lblUsrID = named(new QLabel(fraRmtSvr), "lblUsrID");
    txtUsrID = named(new QLineEdit(fraRmtSvr), "txtUsrID");
    lblUsrID->setBuddy(txtUsrID);
    lblPswd = named(new QLabel(fraRmtSvr), "lblPswd");
    txtPswd = named(new QLineEdit(fraRmtSvr), "txtPswd");
    txtPswd->setEchoMode(QLineEdit::Password);
    lblPswd->setBuddy(txtPswd);
    cmdOk = named(new QPushButton(this), "cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = named(new QPushButton(this), "cmdCancel");
    cmdHelp = named(new QPushButton(this), "cmdHelp");

    auto *editor = new QHBoxLayout;
    editor->addWidget(txtEditor, 1);
    editor->addWidget(cmdBrowse);
    auto *mode = new QVBoxLayout(fraAppMode);
    mode->addWidget(chkshow);
    mode->addWidget(optLeave);
    mode->addWidget(optClose);
    auto *server = new QGridLayout(fraRmtSvr);
    server->addWidget(chkRmtSvr, 0, 0, 1, 2);
    server->addWidget(lblSvrName, 1, 0, 1, 2);
    server->addWidget(lstServers, 2, 0, 1, 2);
    server->addWidget(lblDomName, 3, 0);
    server->addWidget(txtDomName, 3, 1);
    server->addWidget(lblUsrID, 4, 0);
    server->addWidget(txtUsrID, 4, 1);
    server->addWidget(lblPswd, 5, 0);
    server->addWidget(txtPswd, 5, 1);
    server->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblEditor);
    layout->addLayout(editor);
    layout->addWidget(fraAppMode);
    layout->addWidget(fraRmtSvr);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormSetup::ApplyLocaleFonts(this);
    FormSetup::LoadFormCaption(this, 48);
    FormSetup::LoadControlCaption(lblEditor, 55);
    FormSetup::LoadControlCaption(cmdBrowse, 53);
    FormSetup::LoadControlCaption(fraAppMode, 86);
    FormSetup::LoadControlCaption(chkshow, 87);
    FormSetup::LoadControlCaption(optLeave, 88);
    FormSetup::LoadControlCaption(optClose, 89);
    FormSetup::LoadControlCaption(chkRmtSvr, 165);
    FormSetup::LoadControlCaption(lblSvrName, 166);
    FormSetup::LoadControlCaption(lblDomName, 167);
    FormSetup::LoadControlCaption(lblUsrID, 168);
    FormSetup::LoadControlCaption(lblPswd, 169);
    FormSetup::LoadControlCaption(cmdOk, 65);
    FormSetup::LoadControlCaption(cmdCancel, 66);
    FormSetup::LoadControlCaption(cmdHelp, 67);
    // Captions carry "&" mnemonic markers, removed for accessible names.
    fraRmtSvr->setAccessibleName(chkRmtSvr->text().remove(QLatin1Char('&')));
    // A list takes no name from its buddy label.
    lstServers->setAccessibleName(lblSvrName->text().remove(QLatin1Char('&')));

    const std::pair<QWidget *, int> topics[] = {
        {lblEditor, 129},  {cmdBrowse, 130}, {chkshow, 132},   {optLeave, 133},   {optClose, 134},
        {cmdOk, 135},      {cmdCancel, 136}, {chkRmtSvr, 165}, {lblSvrName, 166}, {lstServers, 166},
        {lblDomName, 167}, {lblUsrID, 168},  {lblPswd, 169}};
    for (const auto &[control, topic] : topics)
        FormSetup::SetWhatsThisTopic(control, topic);
    // The list's viewport gets the same topic, since clicks on the items land on it.
    FormSetup::SetWhatsThisTopic(lstServers->viewport(), 166);

    txtEditor->setText(ProgramSettings::textEditor().trimmed());
    bolEditorChanged = false;

    // 2 means shown with Leave, 3 shown with Close; any other value leaves the box unchecked and
    // neither option chosen.
    const int visible = ProgramSettings::qorvVisible();
    chkshow->setChecked(visible == 2 || visible == 3);
    optLeave->setEnabled(chkshow->isChecked());
    optClose->setEnabled(chkshow->isChecked());
    if (visible == 2)
        optLeave->setChecked(true);
    else if (visible == 3)
        optClose->setChecked(true);

    ServerTable &table = ServerTable::instance();
    // Items read "name : port : description" in table order, so list row i holds server position i
    // + 1.
    for (const ServerRecord &record : table.servers)
        lstServers->addItem(record.ServerName + QLatin1String(" : ") + record.PortNumber +
                            QLatin1String(" : ") + record.Description);
    chkRmtSvr->setChecked(false);
    // With no servers the remote box is disabled and stays unchecked.
    if (table.servers.isEmpty()) {
        chkRmtSvr->setEnabled(false);
        nOptSvrIdx = 0;
    } else {
        chkRmtSvr->setEnabled(true);
        // The starting server depends on the source: none after a command-line choice, the default
        // server's position, or otherwise the position OK stored in selectedIndex.
        switch (ServerTable::instance().serverSource) {
        case CommandLineSource:
            nOptSvrIdx = 0;
            break;
        case DefaultServerSource:
            nOptSvrIdx = table.defaultIndex;
            break;
        default:
            nOptSvrIdx = table.selectedIndex;
            break;
        }
    }
    // Positions are 1-based; 0 or anything past the list leaves remote unchecked with nothing
    // selected. Example: defaultIndex 3 with two servers gives no selection.
    if (nOptSvrIdx >= 1 && nOptSvrIdx <= table.servers.size()) {
        chkRmtSvr->setChecked(true);
        lstServers->setCurrentRow(nOptSvrIdx - 1);
    } else {
        nOptSvrIdx = 0;
        lstServers->setCurrentRow(-1);
    }
    // The handlers are connected only after this, so the setChecked and setCurrentRow calls above
    // ran none of them; this call sets the enabled state and fills the credential boxes once.
    applyRemoteServerRule();

    // Changed means different from the stored value exactly as stored, while the box shows it
    // trimmed; typing the stored text back clears the flag.
    connect(txtEditor, &QLineEdit::textChanged, this, [this](const QString &text) {
        bolEditorChanged = text != ProgramSettings::textEditor();
    });
    connect(chkshow, &QCheckBox::toggled, this, &frmoptions::onShowToggled);
    connect(chkRmtSvr, &QCheckBox::toggled, this, &frmoptions::applyRemoteServerRule);
    connect(lstServers, &QListWidget::currentRowChanged, this, &frmoptions::onServerSelected);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmoptions::onBrowse);
    connect(cmdOk, &QPushButton::clicked, this, &frmoptions::onOk);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { FormSetup::ShowHelpTopic(3589); });

    adjustSize();
    FormSetup::CenterForm(this);
}

// Unchecked, it disables the server controls and clears nOptSvrIdx, leaving the list selection and
// box texts as they were. Checked, it shows nOptSvrIdx if that is a valid position, else the
// default server if valid, else the first. Example: nOptSvrIdx 0 and defaultIndex 2 select the
// second server.
void frmoptions::applyRemoteServerRule()
{
    const bool remote = chkRmtSvr->isChecked();
    for (QWidget *control : std::initializer_list<QWidget *>{
             lblSvrName, lstServers, lblDomName, txtDomName, lblUsrID, txtUsrID, lblPswd, txtPswd})
        control->setEnabled(remote);
    if (!remote) {
        nOptSvrIdx = 0;
        return;
    }
    const ServerTable &table = ServerTable::instance();
    const int size = int(table.servers.size());
    int position = 1;
    if (nOptSvrIdx >= 1 && nOptSvrIdx <= size)
        position = nOptSvrIdx;
    else if (table.defaultIndex >= 1 && table.defaultIndex <= size)
        position = table.defaultIndex;
    // Blocking the list's signals keeps onServerSelected from filling the boxes a second time;
    // showServer below does it once.
    const QSignalBlocker quiet(lstServers);
    lstServers->setCurrentRow(position - 1);
    showServer(position);
}

// Out-of-range positions change nothing. Switching servers overwrites the boxes, so at OK only the
// selected server's record takes their texts.
void frmoptions::showServer(int position)
{
    const ServerTable &table = ServerTable::instance();
    if (position < 1 || position > table.servers.size())
        return;
    const ServerRecord &record = table.servers[position - 1];
    txtDomName->setText(record.Domain);
    txtUsrID->setText(record.UserID);
    txtPswd->setText(record.Password);
    // The password as shown, kept so onOk can tell whether the user changed it.
    szOptUsrPswd = record.Password;
    nOptSvrIdx = position;
    QListWidgetItem *item = lstServers->item(position - 1);
    lstServers->setToolTip(tr("Selected Item #") + QString::number(position) +
                           QLatin1String(" = ") + (item ? item->text() : QString()));
}

// Row -1 comes when the list has no current item and is ignored.
void frmoptions::onServerSelected(int row)
{
    if (row >= 0)
        showServer(row + 1);
}

// Checking always selects Leave; unchecking only disables both options, which onOk then ignores.
void frmoptions::onShowToggled(bool checked)
{
    optLeave->setEnabled(checked);
    optClose->setEnabled(checked);
    if (checked)
        optLeave->setChecked(true);
}

void frmoptions::onBrowse()
{
    Interaction::FileDialog request;
    request.title = StringTable::text(MessageId::EditorCaption);
    // Programs carry no extension here, so the editor pattern lists every file.
    QStringList parts = StringTable::text(MessageId::EditorFilter).split(QLatin1Char('|'));
    // The filter alternates descriptions and patterns split by "|", so odd indices are patterns.
    // Example: "Programs|*.exe" becomes "Programs|*".
    for (int i = 1; i < parts.size(); i += 2)
        if (parts[i].trimmed() == QLatin1String("*.exe"))
            parts[i] = QStringLiteral("*");
    request.filter = parts.join(QLatin1Char('|'));
    // The file dialog starts at the stored editor setting, not at the box text, and only when the
    // box is not empty.
    if (!txtEditor->text().isEmpty())
        request.fileName = ProgramSettings::textEditor();
    request.mustExist = true;
    const QString chosen = Interaction::current().openFileName(request);
    if (chosen.isEmpty())
        return;
    // The chosen file passes the same test OK uses before it enters the box.
    if (!isEditorFile(chosen)) {
        MessageReporter::report(chosen, MessageId::FileNotFound);
        return;
    }
    txtEditor->setText(chosen);
}

// An editor path that is not an existing file is reported and the dialog stays open with the text
// selected; otherwise both settings and the server choice are written and the dialog accepts.
void frmoptions::onOk()
{
    const QString editor = txtEditor->text().trimmed();
    if (!isEditorFile(editor)) {
        MessageReporter::report(txtEditor->text(), MessageId::FileNotFound);
        txtEditor->selectAll();
        txtEditor->setFocus();
        return;
    }
    SettingsStore &store = SettingsStore::instance();
    // Only a changed box writes its trimmed text; otherwise the stored value is written back as it
    // was.
    store.writeProgramSetting(QStringLiteral("Text Editor"),
                              bolEditorChanged ? editor : ProgramSettings::textEditor());
    // 1 not shown, 2 shown with Leave, 3 shown with Close, the same values the constructor reads.
    const int visible = !chkshow->isChecked() ? 1 : optLeave->isChecked() ? 2 : 3;
    store.writeProgramSetting(QStringLiteral("Qorv Visible"), QString::number(visible));

    // With OptionsSource the next opening starts from selectedIndex, through the default branch of
    // the constructor's switch.
    ServerTable::instance().serverSource = OptionsSource;
    ServerTable &table = ServerTable::instance();
    const int row = lstServers->currentRow();
    // Remote unchecked or no valid row stores 0 and leaves every record untouched.
    if (!chkRmtSvr->isChecked() || row < 0 || row >= table.servers.size()) {
        table.selectedIndex = 0;
    } else {
        table.selectedIndex = row + 1;
        ServerRecord &record = table.servers[row];
        record.Domain = txtDomName->text();
        record.UserID = txtUsrID->text();
        // The password is replaced, and storedPassword set to 0, only when the box differs from
        // the password shown for this server.
        if (txtPswd->text() != szOptUsrPswd) {
            record.Password = txtPswd->text();
            record.storedPassword = 0;
        }
    }
    accept();
}
