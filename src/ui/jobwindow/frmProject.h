#pragma once

#include "JobRecord.h"
#include "JobView.h"

#include <functional>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class PictureButton;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The window of one job: a view of its record. The controls show the record; every edit
// writes through to it at once and marks the job changed where the user changed it.
// Refreshing from the record never marks the job changed.
//
// Option buttons are named with their index appended ("optOutputType0", "optOutputType1",
// "optSyntaxInput0", ...) and carry the dynamic property "index".
// The window's menus are not shown inside it: the main frame puts them in its menu bar
// while the window is active (menus()).
class frmProject : public QWidget, public JobView
{
    Q_OBJECT
public:
    explicit frmProject(JobRecord *record, QWidget *parent = nullptr);
    ~frmProject() override;

    JobRecord *record() const { return m_record; }
    int jobNumber() const { return m_jobNumber; }
    QList<QMenu *> menus() const { return m_menus; }

    // Command entry points used by the menus and the main frame's toolbar.
    void runCommand();
    bool saveCommand();
    void saveAsCommand();
    void printCommand();

    // Unloads the window without the save question (the document flows' closeWindow).
    void unloadWithoutAsking();
    bool isUnloaded() const { return m_unloaded; }

    // JobView
    void focusSyntaxFile(int index) override;
    void selectOutputFolder() override;
    void focusPrintCheck() override;
    void refreshFromRecord() override;

    // A box with the program's title as caption; nothing shown and 0 for an empty text.
    static int ShowFrmMsgBox(const QString &MsgStr, int IconInfo);

    // What Run does with the job instead of the run driver (tests); empty restores it.
    using RunHandler = std::function<void(JobRecord *)>;
    static void setRunHandler(RunHandler handler);

    // The publishing server address decides whether "Publish to Web" shows; the publishing
    // part installs its lookup. Without one the button is hidden.
    using PublisherUrlLookup = std::function<QString()>;
    static void setPublisherUrlLookup(PublisherUrlLookup lookup);

Q_SIGNALS:
    // The window was unloaded (its entry is no longer in use).
    void unloaded(int jobNumber);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void loadCaptions();
    void unload();
    void markChanged();
    void outputTypeSelected(int index);
    void syntaxInputSelected(int index);
    void syntaxErrorSelected(int index);
    void updateWindowList();
    QGroupBox *frameOf(const char *name, int left, int top, int width, int height);

    QPointer<JobRecord> m_record;
    int m_jobNumber = 0;
    bool m_refreshing = false;
    bool m_unloaded = false;
    bool m_askOnClose = true;

    QLabel *lblCreateOwn = nullptr;
    QLineEdit *owner = nullptr;
    QLabel *lblSyntaxFile = nullptr;
    QListWidget *syntaxfilenames = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdRemove = nullptr;
    QPushButton *cmdEdit = nullptr;
    QLabel *lblComments = nullptr;
    QPlainTextEdit *Comments = nullptr;
    QCheckBox *chkPrintoutput = nullptr;
    QGroupBox *fraOutputType = nullptr;
    QRadioButton *optOutputType[2] = {};
    QGroupBox *FraFolderOutput = nullptr;
    QLineEdit *FolderforOutput = nullptr;
    QPushButton *cmdBrowse = nullptr;
    QGroupBox *fraSyntaxInput = nullptr;
    QRadioButton *optSyntaxInput[2] = {};
    QGroupBox *fraSyntaxError = nullptr;
    QRadioButton *optSyntaxError[2] = {};
    QPushButton *cmdPubToWeb = nullptr;
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdSubstitute = nullptr;
    PictureButton *cmdUp = nullptr;
    PictureButton *cmdDown = nullptr;

    QList<QMenu *> m_menus;
    QMenu *MnuWindows = nullptr;
    QAction *MnuWinCascade = nullptr;
    QList<QAction *> m_windowListActions;
};
