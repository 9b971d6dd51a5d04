#include "JobDialogs.h"

#include "FileChecks.h"
#include "frmExportOptions.h"
#include "frmoptions.h"
#include "frmOutputFolder.h"
#include "frmSubDialog.h"
#include "JobRecord.h"
#include "MacroExchange.h"
#include "MacroTable.h"
#include "OpenJobTable.h"

namespace JobDialogs {
bool editUserPrompts(JobRecord &job, QWidget *parent)
{
    MacroExchange::copyTo(job.macros);
    {
        frmSubDialog dialog(parent);
        dialog.exec();
    }
    if (frmSubDialog::bolPromptsCancelled)
        return false;
    frmSubDialog::bolPromptsCancelled = true;
    OpenJobTable::instance().markChanged(job.jobNumber);
    MacroExchange::copyFrom(job.macros);
    return true;
}

bool editExportOptions(JobRecord &job, QWidget *parent)
{
    frmExportOptions dialog(job, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool editOptions(QWidget *parent)
{
    frmoptions dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

bool chooseOutputFolder(JobRecord &job, QWidget *parent)
{
    frmOutputFolder chooser(job, parent);
    // The chooser opens on the job's folder, on "/" when that is gone, and where the
    // program stands when the job names none.
    if (!job.outputFolder.trimmed().isEmpty())
        chooser.setFolder(FileChecks::folderExists(job.outputFolder, &job) ? job.outputFolder
                                                                           : QStringLiteral("/"));
    return chooser.exec() == QDialog::Accepted;
}
} // namespace JobDialogs
