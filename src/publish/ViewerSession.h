#pragma once

#include "AutomationClient.h"

#include <functional>
#include <memory>

// A freshly created statistics application, logged on to the local machine, for one
// operation of its Viewer document (credential texts, authentication string). The
// application is asked to quit at the end.
class ViewerSession
{
public:
    static constexpr const char *ProgId = "QORV.CS_Application";

    // Creates the application, logs on with an empty user and password, runs the operation
    // on the Viewer document and lets the application quit. False when a step before the
    // end failed or the operation returned false; the application is told to quit in every
    // case.
    static bool run(const std::function<bool(AutoDocument &)> &operation);

    // The credential texts of the user ID and of the password, in that order.
    static bool encodeCredentials(const QString &userId, const QString &password,
                                  QString *encodedUser, QString *encodedPassword);
    static bool authenticationString(const QString &guid, const QString &password,
                                     QString *authentication);
};
