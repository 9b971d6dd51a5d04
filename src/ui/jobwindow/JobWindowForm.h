#pragma once

class PictureButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The controls of a job window, made on the window in tab order at their design places,
// with their captions, What's-This topics and accessible names. It holds no behaviour:
// frmProject binds the controls to the job record.
//
// Option buttons are named with their index appended ("optOutputType0", "optOutputType1",
// "optSyntaxInput0", ...) and carry the dynamic property "index".
class JobWindowForm
{
public:
    explicit JobWindowForm(QWidget *window);

    // Captions from the string table, in the window's load order; accessible names follow
    // the captions.
    void loadCaptions();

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

    static constexpr int ClientWidth = 7875;
    static constexpr int ClientHeight = 5910;

private:
    QWidget *m_window;
};
