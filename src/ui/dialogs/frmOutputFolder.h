#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Chooses the folder a job's run output goes to: a drive list `Drive` (the mounted volumes)
// and a folder list `Directories` whose open folder is the choice. OK checks the folder and
// keeps it as chosenFolder(), for the opener to apply; a refused folder puts both lists back where
// they were when the chooser was made (the process's current folder).
class frmOutputFolder : public QDialog
{
    Q_OBJECT
public:
    explicit frmOutputFolder(QWidget *parent = nullptr);

    // The folder chosen with OK (empty until then).
    QString chosenFolder() const { return m_chosen; }
    // The current directory, when the check of a chosen folder found its device not
    // answering and fell back to it (the opener puts it into the job); else empty.
    QString fallbackFolder() const { return m_fallback; }

    // The folder open in `Directories`.
    QString path() const { return m_path; }
    QString drive() const;
    // Moves both lists to the folder (its nearest existing parent when it is gone).
    void setFolder(const QString &folder);
    // Replaces the drives offered (the mounted volumes unless set).
    void setDrives(const QStringList &roots);

private:
    void fillDrives(const QStringList &roots);
    void showDrive(const QString &root);
    void onDriveChosen(int index);
    void onFolderActivated(QListWidgetItem *item);
    void onNewFolder();
    void onOk();

    QString m_chosen;
    QString m_fallback;
    QString m_path;
    QString m_rememberedFolder;
    QComboBox *Drive = nullptr;
    QLabel *lblPath = nullptr;
    QListWidget *Directories = nullptr;
    QPushButton *CmdNewFolder = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *CmdCancel = nullptr;
};
