#pragma once

#include "PublishRecord.h"

#include <functional>

// What the publish settings dialog does, without its widgets: the working copy of a job's
// publish record, the enable rules of its controls, Configure and OK.
class PublishSettingsEditor
{
public:
    // The state of the dialog's controls for the working record.
    struct Controls
    {
        qint16 objectsCode = 6;
        bool tablesAsEnabled = false; // the "Publish Tables as" frame and its buttons
        bool layersEnabled = false;   // the "Table Layers" frame and its buttons
        bool configureEnabled = false;
        bool okEnabled = true;
        bool interactive = false;    // else static
        bool separateLayers = false; // else only the visible layer

        bool operator==(const Controls &other) const = default;
    };

    // Shows the login for the working record; false when it was cancelled.
    using Login = std::function<bool(PublishRecord &)>;

    explicit PublishSettingsEditor(const PublishRecord &record) : m_working(record) {}

    const PublishRecord &working() const { return m_working; }
    bool confirmationPending() const { return m_pending; }

    Controls InitState() const;
    void setObjectsCode(qint16 code) { m_working.objectsCode = code; }
    void setInteractive(bool interactive);
    void setSeparateLayers(bool separate) { m_working.allLayers = separate ? 1 : 0; }

    // Configure: address lookup, login, configuration GUID, authenticate, set-up page. True
    // when the set-up page was opened (OK is then enabled and the confirmation pending).
    // context is the Configure button's caption.
    bool configure(const QString &context, const Login &login);
    // OK: asks the server to confirm only when a confirmation is pending. True when the
    // settings may be stored.
    bool confirm(const QString &context);

private:
    PublishRecord m_working;
    bool m_pending = false;
};
