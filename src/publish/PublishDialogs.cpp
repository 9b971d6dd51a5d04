/*
 * Connects the publish settings dialog to a job: the dialog edits the job's record modally, and
 * only an accepted dialog changes the job.
 */
#include "PublishDialogs.h"

#include "frmPubToWeb.h"
#include "JobDocument.h"

namespace PublishDialogs {
bool apply(JobDocument &job, const frmPubToWeb &dialog)
{
    if (dialog.result() != QDialog::Accepted)
        return false;
    job.publish = dialog.record();
    job.markChanged();
    return true;
}

bool editPublishSettings(JobDocument &job, QWidget *parent)
{
    frmPubToWeb dialog(job.publish, parent);
    dialog.exec();
    return apply(job, dialog);
}
} // namespace PublishDialogs
