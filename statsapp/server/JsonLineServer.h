#pragma once

#include "AutomationReply.h"
#include "AutomationRequest.h"

#include <QByteArray>

#include <functional>

// The server side of the protocol: reads one JSON object per line from a file descriptor,
// hands each request to the handler and writes one reply line for it.
class JsonLineServer
{
public:
    using Handler = std::function<AutomationReply(const AutomationRequest &)>;

    // Serves until the input ends or a reply asks to quit; returns the exit status
    // (0, or 1 when a reply could not be written).
    static int serve(int inFd, int outFd, const Handler &handler);

    static bool writeAll(int fd, const QByteArray &data);
};
