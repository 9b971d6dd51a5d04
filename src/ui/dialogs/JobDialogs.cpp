#include "JobDialogs.h"

// Placeholders until the dialogs exist: nothing is shown and nothing changes.
namespace JobDialogs {
bool editUserPrompts(JobRecord &, QWidget *)
{
    return false;
}

bool editExportOptions(JobRecord &, QWidget *)
{
    return false;
}

bool editOptions(QWidget *)
{
    return false;
}

bool chooseOutputFolder(JobRecord &, QWidget *)
{
    return false;
}
} // namespace JobDialogs
