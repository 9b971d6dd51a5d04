/*
 * Keeps the installed EditButtons in one file-level pointer, which show() forwards to only when it
 * is set.
 */
#include "EditButtons.h"

namespace {
EditButtons *g_current = nullptr;
}

EditButtons *EditButtons::current()
{
    return g_current;
}

void EditButtons::install(EditButtons *buttons)
{
    g_current = buttons;
}

void EditButtons::show(Button button, bool enabled)
{
    if (g_current)
        g_current->showEditButton(button, enabled);
}
