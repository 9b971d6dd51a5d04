/*
 * Holds a working copy of a job's publish record for the settings dialog and derives the controls'
 * state from it. It drives Configure and OK through PublishExchange: configure sets the pending
 * flag, which confirm later checks and clears.
 */
#include "PublishSettingsEditor.h"

#include "Interaction.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "PublishExchange.h"

#include <QUrl>

namespace {
constexpr qint16 Nothing = 6;
} // namespace

PublishSettingsEditor::Controls PublishSettingsEditor::InitState() const
{
    Controls c;
    // Example: code 3, table mode "1" and no GUID give the tables frame and Configure enabled, and
    // the layers frame and OK disabled.
    const bool nothing = m_working.objectsCode == Nothing;
    c.objectsCode = m_working.objectsCode;
    c.interactive = m_working.tableMode == u"1";
    c.separateLayers = m_working.allLayers != 0;
    c.tablesAsEnabled = !nothing;
    c.layersEnabled = !nothing && !c.interactive;
    c.configureEnabled = !nothing;
    c.okEnabled = nothing || !m_working.configGuid.isEmpty();
    return c;
}

void PublishSettingsEditor::setInteractive(bool interactive)
{
    m_working.tableMode = interactive ? QStringLiteral("1") : QStringLiteral("0");
}

bool PublishSettingsEditor::configure(const QString &context, const Login &login)
{
    if (PublishExchange::GetPublisherURL(context).isEmpty())
        return false;
    // The login works on a copy, so a cancelled login leaves the record as it was.
    PublishRecord typed = m_working;
    if (!login || !login(typed))
        return false;
    // Only the login fields are taken from the copy.
    m_working.userId = typed.userId;
    m_working.password = typed.password;
    // An existing GUID is kept; a new one stays in the working record even if a later step fails.
    if (m_working.configGuid.isEmpty()) {
        m_working.configGuid = PublishExchange::GetGUID();
        if (m_working.configGuid.isEmpty()) {
            MessageReporter::report(QString(), MessageId::NoUniqueId);
            return false;
        }
    }
    const QString page = PublishExchange::AuthenticatePublisher(m_working);
    // The "0" and "-1" results of AuthenticatePublisher fail here.
    if (!page.startsWith(QLatin1String("http://")) && !page.startsWith(QLatin1String("https://")))
        return false;
    if (!Interaction::current().openUrl(QUrl(page.trimmed())))
        return false;
    m_pending = true;
    return true;
}

bool PublishSettingsEditor::confirm(const QString &context)
{
    // A refused confirmation leaves the confirmation pending for the next OK.
    if (m_pending && PublishExchange::GetConfirmation(m_working, context))
        return false;
    m_pending = false;
    return true;
}
