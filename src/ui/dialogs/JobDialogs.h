#pragma once

class JobDocument;
class QWidget;

// The job setting dialogs as the job window and its menus open them. Each dialog is modal and
// takes values and returns values; these openers apply the result to the job once (and mark
// it changed) and return true on OK.
namespace JobDialogs {
// The user prompts grid (`frmSubDialog`) over the job's macro table.
bool editUserPrompts(JobDocument &job, QWidget *parent);
// What is exported, in which format and with which chart format (`frmExportOptions`).
bool editExportOptions(JobDocument &job, QWidget *parent);
// The program options (`frmoptions`): syntax editor, visibility, remote server.
bool editOptions(QWidget *parent);
// The output folder chooser (`frmOutputFolder`); writes the chosen folder into the job.
bool chooseOutputFolder(JobDocument &job, QWidget *parent);
} // namespace JobDialogs
