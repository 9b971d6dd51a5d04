#pragma once

#include <QDialog>

class JobRecord;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// What of a job's run output is exported, in which document format and with which chart
// image format. Every selection marks the job changed; OK writes `intExportWhat`,
// `intExpFileType` and `strImgFileType`, Cancel writes nothing. A list that shows no entry
// (a code it does not offer, no image formats) leaves its field as it was.
class frmExportOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmExportOptions(JobRecord &job, QWidget *parent = nullptr);

    // The job's number in the open-job table, whose changed flag the selections set.
    int ProjFormNum = 0;

private:
    void GetImageFormats();
    void LoadComboString();
    void LoadFrmString();
    void onExportWhatSelected();
    void onExportFormatSelected();
    void applyImageRule();
    void markChanged();
    void onOk();

    JobRecord &m_job;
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
