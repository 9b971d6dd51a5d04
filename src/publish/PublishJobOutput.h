#pragma once

class AutoDocument;
class JobDocument;
struct PublishRecord;

// Publishes the output of a finished run through the Viewer document when the job asks for
// it, and reports a failed publication (the full answer always goes to the activity log).
void PublishJobOutput(JobDocument &job, PublishRecord &publish, AutoDocument &viewer);
