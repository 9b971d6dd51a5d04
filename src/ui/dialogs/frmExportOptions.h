#pragma once

#include "JobDocument.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// What of a job's run output is exported, in which document format and with which chart
// image format. It works on a copy of the job's choices: OK keeps `intExportWhat`,
// `intExpFileType` and `strImgFileType` as values(), Cancel keeps nothing. A list that shows
// no entry (a code it does not offer, no image formats) leaves its field as it was. Every
// selection counts as a change of the job (touched()), whether or not OK follows.
class frmExportOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmExportOptions(const ExportSettings &settings, QWidget *parent = nullptr);

    ExportSettings values() const { return m_job; }
    // A selection was made (also while the lists were filled): the opener marks the job
    // changed.
    bool touched() const { return m_touched; }

private:
    void GetImageFormats();
    void LoadComboString();
    void LoadFrmString();
    void onExportWhatSelected();
    void onExportFormatSelected();
    void applyImageRule();
    void markChanged();
    void onOk();

    ExportSettings m_job;
    bool m_touched = false;
    bool m_loading = true;
    QLabel *lblExport = nullptr;
    QComboBox *cboExportWhat = nullptr;
    QGroupBox *fraExportFormat = nullptr;
    QLabel *lblExpFileType = nullptr;
    QComboBox *cboExportFormat = nullptr;
    QGroupBox *fraImageFormat = nullptr;
    QLabel *lblImgFileType = nullptr;
    QComboBox *cboImageFormat = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;
};
