#pragma once

#include "HttpServer.h"
#include "LoginThrottle.h"
#include "PublishStore.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrlQuery>

class DataFolder;

// The reference publishing server's logic over its HTTP requests: the users, the job
// configurations registered through "authenticate" and confirmed on the set-up page, the
// documents published to them, and who may see what. Passwords are only held in memory.
class PublishingService
{
public:
    struct Options
    {
        QHash<QString, QString> users; // name to password
        QString publicUrl;             // "https://host:port/", for the set-up page link
        bool publicRead = false;       // the index and documents need no login
        LoginThrottle::Policy throttle;
    };

    // folder and store stay owned by the caller and must outlive the service.
    PublishingService(const Options &options, const DataFolder &folder, PublishStore &store);

    // Reads "name:password" lines (blank lines and lines starting with "#" are skipped).
    static bool readUsersFile(const QString &path, QHash<QString, QString> *users, QString *error);

    HttpResponse handle(const HttpRequest &request);

    static constexpr int IndexPageSize = 100;

private:
    enum class Login
    {
        Passed,
        Refused,
        LockedOut,
    };

    HttpResponse autoclient(const HttpRequest &request);
    HttpResponse authenticate(const QUrlQuery &query, const QString &peer);
    HttpResponse confirm(const QUrlQuery &query, const QString &peer);
    HttpResponse publish(const QUrlQuery &query, const QByteArray &body, const QString &peer);
    HttpResponse setupPage(const QString &user, const QString &guid);
    HttpResponse confirmSetup(const QString &user, const QUrlQuery &form);
    HttpResponse revoke(const QString &user, const QUrlQuery &form);
    HttpResponse indexPage(const QString &user, const QUrlQuery &query) const;
    HttpResponse document(const QString &id) const;

    // The credentials of an autoclient request: a 400 when they are missing or malformed,
    // a 401 or 429 when they do not pass, otherwise status 0.
    HttpResponse checkCredentials(const QUrlQuery &query, const QString &peer, QString *user);
    Login login(const QString &user, const QString &password, const QString &peer,
                HttpResponse *refusal);
    // The Basic login of a page request; false with the answer to give.
    bool pageLogin(const HttpRequest &request, QString *user, HttpResponse *refusal);
    QString csrfToken(const QString &user) const;
    QString expectedAuthentication(const QString &guid, const QString &user);

    Options m_options;
    const DataFolder &m_folder;
    PublishStore &m_store;
    LoginThrottle m_throttle;
    QByteArray m_secret;                      // keys the forms' CSRF tokens; new at every start
    QHash<QString, QString> m_authentication; // configuration GUID to its string
};
