#include "ViewerSession.h"

bool ViewerSession::run(const std::function<bool(AutoDocument &)> &operation)
{
    std::unique_ptr<AutoApplication> app;
    if (!AutoApplication::create(QString::fromLatin1(ProgId), &app).ok || !app)
        return false;

    // The application answers only once it is ready, so no settling time is needed here.
    bool ok = false;
    AutoServerManager manager;
    AutoConnection connection;
    AutoDocument viewer;
    bool loggedOn = false;
    if (app->GetServerManager(&manager).ok && manager.SetConnectionString(QString()).ok &&
        manager.GetConnection(&connection).ok &&
        connection.LogOn(QString(), QString(), 0, &loggedOn).ok && loggedOn &&
        app->GetViewerDocument(&viewer).ok) {
        ok = operation(viewer);
    }
    // Asked to quit whatever happened; one that does not answer is ended when the session
    // object goes. The texts are already in hand, so that does not fail the operation.
    app->Quit();
    return ok;
}

bool ViewerSession::encodeCredentials(const QString &userId, const QString &password,
                                      QString *encodedUser, QString *encodedPassword)
{
    return run([&](AutoDocument &viewer) {
        return viewer.CredentialText(userId, encodedUser).ok &&
               viewer.CredentialText(password, encodedPassword).ok;
    });
}

bool ViewerSession::authenticationString(const QString &guid, const QString &password,
                                         QString *authentication)
{
    return run([&](AutoDocument &viewer) {
        return viewer.AuthenticationString(guid, password, authentication).ok;
    });
}
