#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>

struct PublishRecord;

// The program's own requests to the publishing server: the lookup of its address, the
// configuration identifier, "authenticate" and "confirm", and the authentication string.
// Every failure is reported once through the message reporter; messages and log entries
// carry the display address, which never holds the password.
class PublishExchange
{
public:
    // The server address from the settings, or "". A non-empty context reports message 306
    // when the publishing plug-in flag is not set.
    static QString GetPublisherURL(const QString &context);
    // 32 upper-case hexadecimal digits from a new GUID, or "" when none could be made.
    static QString GetGUID();
    // The set-up page address; "0" when no request was made, "-1" when it failed.
    static QString AuthenticatePublisher(const PublishRecord &record);
    // Runs "confirm" and, when confirmed, GetAuthentication; true when publishing may not be
    // accepted. context is the caption of the button that asked (for message 306).
    static bool GetConfirmation(PublishRecord &record, const QString &context);
    // Stores the authentication string of (configuration GUID, password) into the record;
    // true on failure.
    static bool GetAuthentication(PublishRecord &record);

    // "server" + "autoclient?type=NAME&configid=...&username=..." with each query value
    // percent-encoded; with the password piece when withPassword.
    static QByteArray requestAddress(const QString &server, const QString &requestName,
                                     const QString &configGuid, const QString &encodedUser,
                                     const QString &encodedPassword, bool withPassword);

    // Tests replace the GUID generator; an empty function restores QUuid::createUuid.
    static void setUuidSource(std::function<QUuid()> source);
};
