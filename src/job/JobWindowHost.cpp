/*
 * Keeps the installed host in one pointer, null until install().
 */
#include "JobWindowHost.h"

namespace {
JobWindowHost *g_host = nullptr;
}

JobWindowHost *JobWindowHost::current()
{
    return g_host;
}

void JobWindowHost::install(JobWindowHost *host)
{
    g_host = host;
}
