#pragma once

#include "RunOptions.h"

#include <functional>
#include <QString>

class DocumentFlows;

// What a job window needs from the program around it, handed in when it is made: the document
// flows for New, Open, Save, Save As and the closing question, the options of a run started
// from the window, and the publishing server address (whether "Publish to Web" shows).
struct JobWindowServices
{
    DocumentFlows *flows = nullptr;
    std::function<RunOptions()> runOptions;
    std::function<QString()> publisherUrl;
};
