#pragma once

#include "Interaction.h"

class QWidget;

// The interaction of the interactive program: message boxes, file dialogs, the run alert and
// the run-time prompts as real windows. Installed only where someone can answer them.
class QtInteraction : public Interaction
{
public:
    int messageBox(const QString &text, const QString &caption, int style) override;
    QString openFileName(const FileDialog &request) override;
    QString saveFileName(const FileDialog &request) override;
    bool runAlert(bool *dontShowAgain) override;
    bool promptValues(const QString &caption, const QList<PromptRow> &rows,
                      QStringList *answers) override;

    // "desc|pattern|desc|pattern" as Qt's "desc (pattern);;..." list; "*.*" becomes "*".
    static QString qtFilter(const QString &filter);

private:
    static QWidget *dialogParent();
};
