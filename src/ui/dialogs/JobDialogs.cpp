#include "JobDialogs.h"

#include "FileChecks.h"
#include "frmExportOptions.h"
#include "frmoptions.h"
#include "frmOutputFolder.h"
#include "frmSubDialog.h"
#include "JobDocument.h"

namespace JobDialogs {
bool editUserPrompts(JobDocument &job, QWidget *parent)
{
    frmSubDialog dialog(job.macros, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    job.macros = dialog.rows();
    job.markChanged();
    return true;
}

bool editExportOptions(JobDocument &job, QWidget *parent)
{
    frmExportOptions dialog(job.exportSettings(), parent);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Every selection counts as a change, also one that Cancel then drops.
    if (dialog.touched())
        job.markChanged();
    if (accepted)
        job.setExportSettings(dialog.values());
    return accepted;
}

bool editOptions(QWidget *parent)
{
    frmoptions dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

bool chooseOutputFolder(JobDocument &job, QWidget *parent)
{
    frmOutputFolder chooser(parent);
    // The chooser opens on the job's folder, on "/" when that is gone, and where the
    // program stands when the job names none.
    if (!job.outputFolder.trimmed().isEmpty())
        chooser.setFolder(FileChecks::folderExists(job.outputFolder, &job) ? job.outputFolder
                                                                           : QStringLiteral("/"));
    const bool accepted = chooser.exec() == QDialog::Accepted;
    if (!chooser.fallbackFolder().isEmpty()) {
        job.outputFolder = chooser.fallbackFolder();
        job.notifyChanged();
    }
    if (!accepted)
        return false;
    job.outputFolder = chooser.chosenFolder();
    job.markChanged();
    return true;
}
} // namespace JobDialogs
