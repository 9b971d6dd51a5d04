#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QUrl;

// Every modal interaction of the program goes through this interface: message boxes,
// file dialogs, the run alert and the run-time prompts. The application installs the
// Qt implementation; tests install a scripted one that answers and records.
class Interaction
{
public:
    // Message box styles and results of the original platform.
    enum Style
    {
        OkExclamation = 48,
        YesNo = 4,
        YesNoCancel = 3,
        OkOnly = 0
    };
    enum Result
    {
        None = 0,
        Ok = 1,
        Cancel = 2,
        Yes = 6,
        No = 7
    };

    struct FileDialog
    {
        QString title;
        QString filter;   // "desc|pattern|desc|pattern"
        QString fileName; // proposed name
        bool mustExist = false;
    };

    struct PromptRow
    {
        QString prompt;
        QString value;
    };

    virtual ~Interaction() = default;

    // Whether someone can answer a window. Decided once, when the program installs its
    // interaction: without a display the headless one stays installed.
    virtual bool canAnswer() const { return true; }

    // Shows a box with the caption and text; returns the button pressed (Result).
    virtual int messageBox(const QString &text, const QString &caption, int style) = 0;
    // Returns the chosen path, or "" when cancelled.
    virtual QString openFileName(const FileDialog &request) = 0;
    virtual QString saveFileName(const FileDialog &request) = 0;
    // The run alert; true only when it was closed with OK. Sets *dontShowAgain.
    virtual bool runAlert(bool *dontShowAgain) = 0;
    // The run-time prompts; true with one answer per row on OK, false when cancelled.
    virtual bool promptValues(const QString &caption, const QList<PromptRow> &rows,
                              QStringList *answers) = 0;
    // Opens an address with the desktop's default handler (the browser); true when it was
    // handed over.
    virtual bool openUrl(const QUrl &url);

    // The installed interaction; a headless default when none was installed.
    static Interaction &current();
    // Installs an interaction (not owned); nullptr restores the headless default.
    static void install(Interaction *interaction);
};

// The interaction nobody can answer: boxes go to standard error and return 0,
// dialogs are cancelled, the run alert counts as acknowledged and prompts take the defaults.
class HeadlessInteraction : public Interaction
{
public:
    bool canAnswer() const override { return false; }
    int messageBox(const QString &text, const QString &caption, int style) override;
    QString openFileName(const FileDialog &request) override;
    QString saveFileName(const FileDialog &request) override;
    bool runAlert(bool *dontShowAgain) override;
    bool promptValues(const QString &caption, const QList<PromptRow> &rows,
                      QStringList *answers) override;
    bool openUrl(const QUrl &url) override;
};
