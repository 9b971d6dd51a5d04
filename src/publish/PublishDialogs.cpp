#include "PublishDialogs.h"

#include "frmPubToWeb.h"
#include "JobRecord.h"

namespace PublishDialogs {
bool editPublishSettings(JobRecord &job, QWidget *parent)
{
    frmPubToWeb dialog(job.jobNumber, parent);
    return dialog.exec() == QDialog::Accepted;
}
} // namespace PublishDialogs
