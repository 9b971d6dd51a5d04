/*
 * Lets the user pick which part of a job's run output to export, its document format and its chart
 * image format, working on a copy of the job's ExportSettings. The constructor builds and lays out
 * the lists, fills them from ExportChoices for the job's intOutputType, and selects the stored
 * codes. It then replays the selection handlers, which enable or disable the dependent frames by
 * the ExportChoices rules and mark the job touched. m_loading stays true while this happens so the
 * spreadsheet warning is not shown. onOk writes back only the fields whose list shows an entry.
 */
#include "frmExportOptions.h"

#include "NamedComboBoxAccessible.h"

#include "ExportChoices.h"
#include "FormSetup.h"
#include "frmXlsExpWarning.h"
#include "JobDocument.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace {
// Returns -1 when the list shows no entry, else the code stored as the item's data (the second
// argument of addItem in LoadComboString).
int selectedCode(const QComboBox *list)
{
    return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}
} // namespace

frmExportOptions::frmExportOptions(const ExportSettings &settings, QWidget *parent)
    : QDialog(parent), m_job(settings)
{
    setObjectName(QStringLiteral("frmExportOptions"));
    NamedComboBoxAccessible::install();
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FormSetup::ApplyDesignFont(this);

    // AdjustToContents with a 220-pixel floor lets the widest entry set each list's width.
    const auto makeCombo = [this](QWidget *parent, const char *name) {
        auto *list = new QComboBox(parent);
        list->setObjectName(QLatin1String(name));
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->setMinimumWidth(220);
        return list;
    };
    // The buddy lets the label's mnemonic move focus to its list.
    const auto makeLabel = [](QWidget *parent, const char *name, QWidget *buddy) {
        auto *label = new QLabel(parent);
        label->setObjectName(QLatin1String(name));
        label->setBuddy(buddy);
        return label;
    };
    cboExportWhat = makeCombo(this, "cboExportWhat");
    lblExport = makeLabel(this, "lblExport", cboExportWhat);
    fraExportFormat = new QGroupBox(this);
    fraExportFormat->setObjectName(QStringLiteral("fraExportFormat"));
    cboExportFormat = makeCombo(fraExportFormat, "cboExportFormat");
    lblExpFileType = makeLabel(fraExportFormat, "lblExpFileType", cboExportFormat);
    fraImageFormat = new QGroupBox(this);
    fraImageFormat->setObjectName(QStringLiteral("fraImageFormat"));
    cboImageFormat = makeCombo(fraImageFormat, "cboImageFormat");
    lblImgFileType = makeLabel(fraImageFormat, "lblImgFileType", cboImageFormat);

    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));

    auto *top = new QHBoxLayout;
    top->addWidget(lblExport);
    top->addWidget(cboExportWhat, 1);
    // Both frames get the same inner row: the label, then the list taking the spare width.
    for (auto [frame, label, list] : {std::tuple{fraExportFormat, lblExpFileType, cboExportFormat},
                                      std::tuple{fraImageFormat, lblImgFileType, cboImageFormat}}) {
        auto *inner = new QHBoxLayout(frame);
        inner->addWidget(label);
        inner->addWidget(list, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fraExportFormat);
    layout->addWidget(fraImageFormat);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to the layout's size hint, so it cannot be resized and follows
    // the width of the filled lists.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // activated is emitted only for a user's choice, not for setCurrentIndex, so the loaders below
    // call these handlers themselves after selecting the stored codes.
    connect(cboExportWhat, &QComboBox::activated, this, &frmExportOptions::onExportWhatSelected);
    connect(cboExportFormat, &QComboBox::activated, this,
            &frmExportOptions::onExportFormatSelected);
    // The image list feeds no other rule; choosing in it only marks the job changed.
    connect(cboImageFormat, &QComboBox::activated, this, &frmExportOptions::markChanged);
    connect(cmdOk, &QPushButton::clicked, this, &frmExportOptions::onOk);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { FormSetup::ShowHelpTopic(3595); });

    FormSetup::SetWhatsThisTopic(lblExport, 137);
    FormSetup::SetWhatsThisTopic(lblExpFileType, 139);
    FormSetup::SetWhatsThisTopic(lblImgFileType, 141);
    FormSetup::SetWhatsThisTopic(cmdCancel, 143);
    FormSetup::SetWhatsThisTopic(cmdOk, 144);

    m_loading = true;
    FormSetup::ApplyLocaleFonts(this);
    GetImageFormats();
    // This disabling lasts only if applyImageRule does not run later; that rule returns early
    // unless both the what and format lists show an entry.
    if (m_job.intOutputType != 0)
        cboImageFormat->setEnabled(false);
    LoadComboString();
    LoadFrmString();
    adjustSize();
    FormSetup::CenterForm(this);
    m_loading = false;
}

// Each image format shows its text and carries its description as item data; onOk stores that data
// as strImgFileType. A stored type that is not found gives position -1, which leaves the list
// showing no entry.
void frmExportOptions::GetImageFormats()
{
    const QList<ExportChoices::ImageFormat> formats = ExportChoices::imageFormats();
    for (const ExportChoices::ImageFormat &format : formats)
        cboImageFormat->addItem(format.text, format.description);
    const int position = ExportChoices::imageFormatPosition(formats, m_job.strImgFileType);
    cboImageFormat->setCurrentIndex(position);
    // A stored type that is found already counts as a change, so touched() is true as soon as the
    // dialog opens.
    if (position >= 0)
        markChanged();
}

// Adding items to an empty QComboBox selects the first, so when onExportWhatSelected runs here the
// format list still shows its first entry. The stored format is selected only afterwards, and
// onExportFormatSelected then reapplies the image rule to the real pair of codes.
void frmExportOptions::LoadComboString()
{
    const int type = m_job.intOutputType;
    for (const ExportChoices::Entry &entry : ExportChoices::exportWhatEntries(type))
        cboExportWhat->addItem(entry.text, entry.code);
    for (const ExportChoices::Entry &entry : ExportChoices::exportFormatEntries(type))
        cboExportFormat->addItem(entry.text, entry.code);
    const int what = ExportChoices::exportWhatPosition(type, m_job.intExportWhat);
    cboExportWhat->setCurrentIndex(what);
    if (what >= 0)
        onExportWhatSelected();
    const int format = ExportChoices::exportFormatPosition(type, m_job.intExpFileType);
    cboExportFormat->setCurrentIndex(format);
    if (format >= 0)
        onExportFormatSelected();
}

void frmExportOptions::LoadFrmString()
{
    FormSetup::LoadFormCaption(this, 134);
    FormSetup::LoadControlCaption(lblExport, 137);
    FormSetup::LoadControlCaption(fraExportFormat, 135);
    FormSetup::LoadControlCaption(lblExpFileType, 138);
    FormSetup::LoadControlCaption(fraImageFormat, 136);
    // The export and image labels share caption 138; the accessible names set below are what
    // distinguishes the lists.
    FormSetup::LoadControlCaption(lblImgFileType, 138);
    FormSetup::LoadControlCaption(cmdOk, 65);
    FormSetup::LoadControlCaption(cmdCancel, 66);
    FormSetup::LoadControlCaption(cmdHelp, 67);
    // Both lists share the caption "File Type:"; the frame tells them apart.
    cboExportWhat->setAccessibleName(lblExport->text().remove(QLatin1Char('&')));
    // The frame titles name the two format lists because their own labels read the same.
    cboExportFormat->setAccessibleName(fraExportFormat->title());
    cboImageFormat->setAccessibleName(fraImageFormat->title());
}

// The format frame, label and list follow the export-what code, which is -1 when nothing is
// selected. The image rule is then rechecked because it depends on both codes.
void frmExportOptions::onExportWhatSelected()
{
    const bool enabled = ExportChoices::formatEnabled(selectedCode(cboExportWhat));
    fraExportFormat->setEnabled(enabled);
    lblExpFileType->setEnabled(enabled);
    cboExportFormat->setEnabled(enabled);
    applyImageRule();
    markChanged();
}

void frmExportOptions::onExportFormatSelected()
{
    applyImageRule();
    markChanged();
}

// Leaves the image frame as it was unless both lists show an entry. The spreadsheet-with-charts
// warning appears only after loading and only when ExportChoices still wants it shown; its exec()
// blocks until it is closed.
void frmExportOptions::applyImageRule()
{
    if (cboExportWhat->currentIndex() < 0 || cboExportFormat->currentIndex() < 0)
        return;
    const int what = selectedCode(cboExportWhat);
    const int format = selectedCode(cboExportFormat);
    const bool enabled = ExportChoices::imageEnabled(what, format);
    fraImageFormat->setEnabled(enabled);
    lblImgFileType->setEnabled(enabled);
    cboImageFormat->setEnabled(enabled);
    if (ExportChoices::isSpreadsheetWithCharts(what, format) && !m_loading &&
        ExportChoices::spreadsheetWarningWanted()) {
        frmXlsExpWarning warning(this);
        warning.exec();
    }
}

void frmExportOptions::markChanged()
{
    m_touched = true;
}

// Each field is written only when its list shows an entry. The codes are narrowed to qint16 to fit
// the job's fields. Without an entry the copied value stays, and Cancel never reaches here.
void frmExportOptions::onOk()
{
    if (cboExportFormat->currentIndex() >= 0)
        m_job.intExpFileType = qint16(selectedCode(cboExportFormat));
    if (cboImageFormat->currentIndex() >= 0)
        m_job.strImgFileType = cboImageFormat->currentData().toString();
    if (cboExportWhat->currentIndex() >= 0)
        m_job.intExportWhat = qint16(selectedCode(cboExportWhat));
    accept();
}
