#include "PublishDialogs.h"

// Placeholder until the publish settings dialog exists: nothing is shown, nothing changes.
namespace PublishDialogs {
bool editPublishSettings(JobRecord &, QWidget *)
{
    return false;
}
} // namespace PublishDialogs
