#pragma once

class JobDocument;
class QWidget;
class frmPubToWeb;

namespace PublishDialogs {
// What OK in the dialog means for the job, applied once: the job takes the dialog's record
// and is marked changed. False (and nothing applied) when the dialog was not accepted.
bool apply(JobDocument &job, const frmPubToWeb &dialog);
// The publish settings of a job (`frmPubToWeb`), modal; true when closed with OK, after which
// the job's publish record holds the new settings and the job is marked changed.
bool editPublishSettings(JobDocument &job, QWidget *parent);
} // namespace PublishDialogs
