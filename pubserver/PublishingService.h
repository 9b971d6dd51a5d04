#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrlQuery>

// The reference publishing server's logic, without the HTTP layer: its users, the job
// configurations registered through "authenticate" and confirmed on the set-up page, and the
// documents published to them. Configurations and documents are kept in the data folder;
// passwords are only ever held in memory.
class PublishingService
{
public:
    struct Response
    {
        int status = 200;
        QByteArray contentType = "text/plain; charset=utf-8";
        QByteArray body;
    };

    struct Configuration
    {
        QString guid;
        QString user;
        QString job; // the name given on the set-up page
        bool confirmed = false;
        QDateTime created;
    };

    struct Document
    {
        int id = 0;
        QString guid;
        QString job;
        QString user;
        QString title;
        QDateTime published;
    };

    // users: name to password. Reads what the data folder holds already.
    PublishingService(const QString &dataFolder, const QHash<QString, QString> &users);

    // Reads "name:password" lines (blank lines and lines starting with "#" are skipped).
    static bool readUsersFile(const QString &path, QHash<QString, QString> *users, QString *error);

    // GET or POST autoclient?type=authenticate|confirm|publish&...; baseUrl is the address
    // the client used to reach the server ("http://host:port/"), for the set-up page link.
    Response autoclient(const QUrlQuery &query, const QByteArray &body, const QString &baseUrl);
    Response setupPage(const QString &guid) const;
    // The set-up page's form: configid and job.
    Response confirmSetup(const QByteArray &formBody);
    Response indexPage() const;
    Response document(const QString &id) const;

    QList<Configuration> configurations() const { return m_configurations; }
    QList<Document> documents() const { return m_documents; }
    // One line describing the last request, for the server's log: never a password.
    QString lastLogLine() const { return m_logLine; }

private:
    Response authenticate(const QUrlQuery &query, const QString &baseUrl);
    Response confirm(const QUrlQuery &query);
    Response publish(const QUrlQuery &query, const QByteArray &body);
    // Decodes username (and password when wanted) and checks them: a 400 or 401 response
    // when they do not pass, otherwise status 0.
    Response checkUser(const QUrlQuery &query, bool withPassword, QString *user);
    Configuration *find(const QString &guid);
    const Configuration *find(const QString &guid) const;
    bool save();

    QString m_folder;
    QHash<QString, QString> m_users;
    QList<Configuration> m_configurations;
    QList<Document> m_documents;
    QString m_logLine;
};
