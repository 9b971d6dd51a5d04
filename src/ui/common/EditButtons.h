#pragma once

// The toolbar's edit buttons as the job windows see them: a window's edit commands show the
// buttons' enabled or disabled pictures. The main frame installs its toolbar; without one the
// calls go nowhere.
class EditButtons
{
public:
    enum Button
    {
        Undo,
        Cut,
        Copy,
        Paste,
        Delete
    };

    virtual ~EditButtons() = default;
    // The up picture when enabled, the disabled picture otherwise.
    virtual void showEditButton(Button button, bool enabled) = 0;

    static EditButtons *current();
    // Installs the buttons (not owned); nullptr removes them.
    static void install(EditButtons *buttons);
    // Shows the picture on the installed buttons, if any.
    static void show(Button button, bool enabled);
};
