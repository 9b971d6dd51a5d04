#pragma once

class JobRecord;
class QWidget;

namespace PublishDialogs {
// The publish settings of a job (`frmPubToWeb`), modal; true when closed with OK, after which
// the job's publish record holds the new settings and the job is marked changed.
bool editPublishSettings(JobRecord &job, QWidget *parent);
} // namespace PublishDialogs
