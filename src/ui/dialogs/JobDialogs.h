#pragma once

class JobRecord;
class QWidget;

// The job setting dialogs as the job window and its menus open them. Each is modal, works on
// a copy of what it edits and writes back only on OK; the functions return true on OK.
namespace JobDialogs {
// The user prompts grid (`frmSubDialog`) over the job's macro table.
bool editUserPrompts(JobRecord &job, QWidget *parent);
// What is exported, in which format and with which chart format (`frmExportOptions`).
bool editExportOptions(JobRecord &job, QWidget *parent);
// The program options (`frmoptions`): syntax editor, visibility, remote server.
bool editOptions(QWidget *parent);
// The output folder chooser (`frmOutputFolder`); writes the chosen folder into the job.
bool chooseOutputFolder(JobRecord &job, QWidget *parent);
} // namespace JobDialogs
