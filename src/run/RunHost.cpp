/*
 * Keeps the installed host; current returns null until install sets it.
 */
#include "RunHost.h"

namespace {
RunHost *g_host = nullptr;
}

RunHost *RunHost::current()
{
    return g_host;
}

void RunHost::install(RunHost *host)
{
    g_host = host;
}
