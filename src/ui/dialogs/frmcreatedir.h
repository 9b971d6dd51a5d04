#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Makes one new folder inside the folder open in the output folder chooser, named as typed.
// A failure shows the system's reason followed by "Try Again." and keeps the box open.
class frmcreatedir : public QDialog
{
    Q_OBJECT
public:
    explicit frmcreatedir(const QString &currentFolder, QWidget *parent = nullptr);

    // The folder made by OK; empty before.
    QString createdFolder() const { return m_created; }

private:
    void onOk();

    QLabel *LblCurrFolder = nullptr;
    QLabel *lblFolderName = nullptr;
    QLabel *lblName = nullptr;
    QLineEdit *TxtName = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QString m_created;
};
