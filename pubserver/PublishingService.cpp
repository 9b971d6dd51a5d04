#include "PublishingService.h"

#include "StatsApplication.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
const QString ConfigurationsFile = QStringLiteral("configurations.json");
const QString DocumentsFile = QStringLiteral("documents.json");
const QString DocumentsFolder = QStringLiteral("documents");

PublishingService::Response text(int status, const QString &body)
{
    PublishingService::Response r;
    r.status = status;
    r.body = body.toUtf8();
    return r;
}

PublishingService::Response badRequest(const QString &why)
{
    return text(400, QStringLiteral("400 Bad Request: ") + why);
}

PublishingService::Response html(int status, const QString &title, const QString &content)
{
    PublishingService::Response r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = (QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"UTF-8\"/><title>") +
              title.toHtmlEscaped() +
              QStringLiteral("</title><style>body{font-family:sans-serif;margin:2em}"
                             "table{border-collapse:collapse}td,th{border:1px solid #999;"
                             "padding:4px 8px;text-align:left}</style></head><body><h1>") +
              title.toHtmlEscaped() + QStringLiteral("</h1>\n") + content +
              QStringLiteral("\n</body></html>\n"))
                 .toUtf8();
    return r;
}

bool isGuid(const QString &guid)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{32}$"));
    return pattern.match(guid).hasMatch();
}

QString value(const QUrlQuery &query, const QString &name)
{
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

bool writeAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

QString stamp(const QDateTime &time)
{
    return time.toString(Qt::ISODate);
}
} // namespace

PublishingService::PublishingService(const QString &dataFolder,
                                     const QHash<QString, QString> &users)
    : m_folder(dataFolder), m_users(users)
{
    QDir().mkpath(QDir(m_folder).filePath(DocumentsFolder));
    QFile configs(QDir(m_folder).filePath(ConfigurationsFile));
    if (configs.open(QIODevice::ReadOnly)) {
        const QJsonArray list = QJsonDocument::fromJson(configs.readAll()).array();
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            m_configurations.append(
                {o.value(QStringLiteral("guid")).toString(),
                 o.value(QStringLiteral("user")).toString(),
                 o.value(QStringLiteral("job")).toString(),
                 o.value(QStringLiteral("confirmed")).toBool(),
                 QDateTime::fromString(o.value(QStringLiteral("created")).toString(),
                                       Qt::ISODate)});
        }
    }
    QFile docs(QDir(m_folder).filePath(DocumentsFile));
    if (docs.open(QIODevice::ReadOnly)) {
        const QJsonArray list = QJsonDocument::fromJson(docs.readAll()).array();
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            m_documents.append(
                {o.value(QStringLiteral("id")).toInt(), o.value(QStringLiteral("guid")).toString(),
                 o.value(QStringLiteral("job")).toString(),
                 o.value(QStringLiteral("user")).toString(),
                 o.value(QStringLiteral("title")).toString(),
                 QDateTime::fromString(o.value(QStringLiteral("published")).toString(),
                                       Qt::ISODate)});
        }
    }
}

bool PublishingService::readUsersFile(const QString &path, QHash<QString, QString> *users,
                                      QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the users file %1: %2").arg(path, file.errorString());
        return false;
    }
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0) {
            *error = QStringLiteral("%1:%2: expected \"name:password\"").arg(path).arg(number);
            return false;
        }
        users->insert(line.left(colon), line.mid(colon + 1));
    }
    return true;
}

PublishingService::Configuration *PublishingService::find(const QString &guid)
{
    for (Configuration &c : m_configurations)
        if (c.guid == guid)
            return &c;
    return nullptr;
}

const PublishingService::Configuration *PublishingService::find(const QString &guid) const
{
    for (const Configuration &c : m_configurations)
        if (c.guid == guid)
            return &c;
    return nullptr;
}

bool PublishingService::save()
{
    QJsonArray configs;
    for (const Configuration &c : std::as_const(m_configurations))
        configs.append(QJsonObject{{QStringLiteral("guid"), c.guid},
                                   {QStringLiteral("user"), c.user},
                                   {QStringLiteral("job"), c.job},
                                   {QStringLiteral("confirmed"), c.confirmed},
                                   {QStringLiteral("created"), stamp(c.created)}});
    QJsonArray docs;
    for (const Document &d : std::as_const(m_documents))
        docs.append(QJsonObject{{QStringLiteral("id"), d.id},
                                {QStringLiteral("guid"), d.guid},
                                {QStringLiteral("job"), d.job},
                                {QStringLiteral("user"), d.user},
                                {QStringLiteral("title"), d.title},
                                {QStringLiteral("published"), stamp(d.published)}});
    const QDir dir(m_folder);
    return writeAtomically(dir.filePath(ConfigurationsFile), QJsonDocument(configs).toJson()) &&
           writeAtomically(dir.filePath(DocumentsFile), QJsonDocument(docs).toJson());
}

PublishingService::Response PublishingService::checkUser(const QUrlQuery &query, bool withPassword,
                                                         QString *user)
{
    bool userOk = false;
    *user =
        StatsApplication::decodeCredentialText(value(query, QStringLiteral("username")), &userOk);
    if (!query.hasQueryItem(QStringLiteral("username")) || !userOk || user->isEmpty())
        return badRequest(QStringLiteral("missing or malformed username"));
    if (withPassword) {
        bool passwordOk = false;
        const QString password = StatsApplication::decodeCredentialText(
            value(query, QStringLiteral("password")), &passwordOk);
        if (!query.hasQueryItem(QStringLiteral("password")) || !passwordOk)
            return badRequest(QStringLiteral("missing or malformed password"));
        if (!m_users.contains(*user) || m_users.value(*user) != password)
            return text(401, QStringLiteral("401 Unauthorized: invalid user ID or password"));
    } else if (!m_users.contains(*user)) {
        return text(401, QStringLiteral("401 Unauthorized: unknown user ID"));
    }
    Response passed;
    passed.status = 0;
    return passed;
}

PublishingService::Response PublishingService::autoclient(const QUrlQuery &query,
                                                          const QByteArray &body,
                                                          const QString &baseUrl)
{
    const QString type = value(query, QStringLiteral("type"));
    const QString guid = value(query, QStringLiteral("configid"));
    m_logLine = QStringLiteral("%1 configid=%2")
                    .arg(type.isEmpty() ? QStringLiteral("-") : type,
                         guid.isEmpty() ? QStringLiteral("-") : guid);
    Response r;
    if (!isGuid(guid))
        r = badRequest(QStringLiteral("missing or malformed configid"));
    else if (type == u"authenticate")
        r = authenticate(query, baseUrl);
    else if (type == u"confirm")
        r = confirm(query);
    else if (type == u"publish")
        r = publish(query, body);
    else
        r = badRequest(QStringLiteral("unknown request type"));
    m_logLine += QStringLiteral(" -> %1").arg(r.status);
    return r;
}

PublishingService::Response PublishingService::authenticate(const QUrlQuery &query,
                                                            const QString &baseUrl)
{
    QString user;
    const Response checked = checkUser(query, true, &user);
    m_logLine += QStringLiteral(" user=") + user;
    if (checked.status != 0)
        return checked;
    const QString guid = value(query, QStringLiteral("configid"));
    if (Configuration *existing = find(guid)) {
        if (existing->user != user)
            return text(401, QStringLiteral("401 Unauthorized: the configuration belongs to "
                                            "another user ID"));
    } else {
        m_configurations.append({guid, user, QString(), false, QDateTime::currentDateTime()});
        if (!save())
            return text(500, QStringLiteral("500 the configuration could not be stored"));
    }
    return text(200, baseUrl + QStringLiteral("setup?configid=") + guid);
}

PublishingService::Response PublishingService::confirm(const QUrlQuery &query)
{
    QString user;
    const Response checked = checkUser(query, true, &user);
    m_logLine += QStringLiteral(" user=") + user;
    if (checked.status != 0)
        return checked;
    const Configuration *c = find(value(query, QStringLiteral("configid")));
    if (c && c->user == user && c->confirmed)
        return text(200, QStringLiteral("the configuration exists"));
    return text(404, QStringLiteral("the configuration does not exist"));
}

PublishingService::Response PublishingService::publish(const QUrlQuery &query,
                                                       const QByteArray &body)
{
    QString user;
    const Response checked = checkUser(query, false, &user);
    m_logLine += QStringLiteral(" user=") + user;
    if (checked.status != 0)
        return checked;
    const QString guid = value(query, QStringLiteral("configid"));
    const Configuration *c = find(guid);
    if (!c || c->user != user || !c->confirmed)
        return text(404, QStringLiteral("404 the configuration does not exist"));
    const QString expected = StatsApplication::authenticationString(guid, m_users.value(user));
    if (value(query, QStringLiteral("auth")) != expected)
        return text(401, QStringLiteral("401 Unauthorized: the authentication string does not "
                                        "match; configure the job again"));
    if (body.isEmpty())
        return badRequest(QStringLiteral("no document"));

    Document d;
    d.id = m_documents.isEmpty() ? 1 : m_documents.last().id + 1;
    d.guid = guid;
    d.job = c->job;
    d.user = user;
    d.title = value(query, QStringLiteral("title"));
    d.published = QDateTime::currentDateTime();
    const QString path =
        QDir(m_folder).filePath(DocumentsFolder + QStringLiteral("/%1.htm").arg(d.id));
    if (!writeAtomically(path, body))
        return text(500, QStringLiteral("500 the document could not be stored"));
    m_documents.append(d);
    if (!save())
        return text(500, QStringLiteral("500 the document list could not be stored"));
    m_logLine += QStringLiteral(" document=%1").arg(d.id);
    return text(200, QStringLiteral("200 successful publish: document %1").arg(d.id));
}

PublishingService::Response PublishingService::setupPage(const QString &guid) const
{
    const Configuration *c = find(guid);
    if (!c)
        return html(404, QStringLiteral("Unknown configuration"),
                    QStringLiteral("<p>No configuration %1 has been registered. Press "
                                   "Configure in the job's publish settings.</p>")
                        .arg(guid.toHtmlEscaped()));
    const QString state = c->confirmed ? QStringLiteral("confirmed") : QStringLiteral("waiting");
    return html(
        200, QStringLiteral("Publishing set-up"),
        QStringLiteral("<p>Configuration <code>%1</code> of user <b>%2</b> (%3).</p>\n"
                       "<form method=\"post\" action=\"setup\">\n"
                       "<input type=\"hidden\" name=\"configid\" value=\"%1\"/>\n"
                       "<p><label>Job name: <input name=\"job\" value=\"%4\" "
                       "size=\"40\"/></label></p>\n"
                       "<p><button type=\"submit\">Confirm configuration</button></p>\n"
                       "</form>\n<p>After confirming, press OK in the publish settings.</p>\n"
                       "<p><a href=\"./\">Published documents</a></p>")
            .arg(c->guid, c->user.toHtmlEscaped(), state, c->job.toHtmlEscaped()));
}

PublishingService::Response PublishingService::confirmSetup(const QByteArray &formBody)
{
    // A form body encodes blanks as "+".
    QByteArray decoded = formBody;
    decoded.replace('+', ' ');
    const QUrlQuery form(QString::fromUtf8(decoded));
    const QString guid = value(form, QStringLiteral("configid"));
    m_logLine = QStringLiteral("setup configid=") + guid;
    Configuration *c = find(guid);
    if (!c)
        return setupPage(guid);
    c->confirmed = true;
    c->job = value(form, QStringLiteral("job")).trimmed();
    if (c->job.isEmpty())
        c->job = guid;
    if (!save())
        return text(500, QStringLiteral("500 the configuration could not be stored"));
    m_logLine += QStringLiteral(" confirmed");
    return html(200, QStringLiteral("Configuration confirmed"),
                QStringLiteral("<p>The job <b>%1</b> may now publish. Return to the publish "
                               "settings and press OK.</p>\n<p><a href=\"./\">Published "
                               "documents</a></p>")
                    .arg(c->job.toHtmlEscaped()));
}

PublishingService::Response PublishingService::indexPage() const
{
    QString rows;
    for (qsizetype i = m_documents.size() - 1; i >= 0; --i) {
        const Document &d = m_documents.at(i);
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td><a "
                               "href=\"documents/%4\">%5</a></td></tr>\n")
                    .arg(d.published.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         d.job.toHtmlEscaped(), d.user.toHtmlEscaped(), QString::number(d.id),
                         (d.title.isEmpty() ? QStringLiteral("document %1").arg(d.id) : d.title)
                             .toHtmlEscaped());
    }
    const QString content =
        m_documents.isEmpty()
            ? QStringLiteral("<p>Nothing has been published yet.</p>")
            : QStringLiteral("<table>\n<tr><th>Published</th><th>Job</th><th>User</th>"
                             "<th>Document</th></tr>\n") +
                  rows + QStringLiteral("</table>");
    return html(200, QStringLiteral("Published documents"), content);
}

PublishingService::Response PublishingService::document(const QString &id) const
{
    bool ok = false;
    const int number = id.toInt(&ok);
    for (const Document &d : m_documents) {
        if (ok && d.id == number) {
            QFile file(
                QDir(m_folder).filePath(DocumentsFolder + QStringLiteral("/%1.htm").arg(number)));
            if (file.open(QIODevice::ReadOnly)) {
                Response r;
                r.contentType = "text/html; charset=utf-8";
                r.body = file.readAll();
                return r;
            }
        }
    }
    return text(404, QStringLiteral("404 no such document"));
}
