#pragma once

#include "JsonLineServer.h"

#include <functional>

class StatsApplication;

// darerur's automation objects: turns protocol requests into calls on the application's
// object model. Handles are fixed: 0 the application, 1 the server manager, 2 the
// connection, 3 the data editor window, 4 the options, 5 the Viewer document, 6 the Zavod
// Idezuv document.
class DarerurAutomation
{
public:
    enum Handle
    {
        Application = 0,
        ServerManager = 1,
        Connection = 2,
        DataEditorWindow = 3,
        Options = 4,
        ViewerDocument = 5,
        DraftDocument = 6
    };

    explicit DarerurAutomation(StatsApplication *app);

    AutomationReply handle(const AutomationRequest &request);

    // Where diagnostics go (standard error by default).
    std::function<void(const QString &)> diagnostic;
    // Makes sure a graphical application object exists before printing.
    std::function<bool()> ensureGui;

private:
    AutomationReply application(const AutomationRequest &r);
    AutomationReply document(const AutomationRequest &r, int kind);

    StatsApplication *m_app;
    bool m_printPrepared = false;
};
