/*
 * Answers the publishing HTTP requests: the job-facing /autoclient calls and the browser pages for
 * set-up, revoking and reading documents. handle() routes each request; the browser pages pass
 * through pageLogin() and, for POSTs, a CSRF check against an HMAC of the user name, while
 * autoclient() dispatches authenticate, confirm and publish by the type parameter. Configurations
 * and the document index live in the shared PublishStore and document bodies in the DataFolder. A
 * configuration must be registered by authenticate, confirmed on the set-up page and not revoked
 * before publish accepts documents. Failed logins and failed publish attempts feed the throttle,
 * which can lock out a user name or a peer address for a while.
 */
#include "PublishingService.h"

#include "Credentials.h"
#include "DataFolder.h"
#include "LogText.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
// One text for every wrong name or password, so the reply does not tell which of the two was
// wrong.
const QString Refused = QStringLiteral("401 Unauthorized: invalid user ID or password");
const QByteArray Realm = "Basic realm=\"qorvpubd\", charset=\"UTF-8\"";

// Builds a response whose body is the UTF-8 of the given text; the note goes only to the log.
HttpResponse text(int status, const QString &body, const QString &note = QString())
{
    HttpResponse r;
    r.status = status;
    r.body = body.toUtf8();
    r.logNote = note;
    return r;
}

HttpResponse badRequest(const QString &why)
{
    return text(400, QStringLiteral("400 Bad Request: ") + why);
}

// Pages of the server itself: no framing, no script, forms only back to this server.
HttpResponse html(int status, const QString &title, const QString &content)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.headers = {{"Content-Security-Policy",
                  "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                  "frame-ancestors 'none'; base-uri 'none'"},
                 {"X-Frame-Options", "DENY"},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Referrer-Policy", "no-referrer"}};
    r.body = (QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"UTF-8\"/><title>") +
              title.toHtmlEscaped() +
              QStringLiteral("</title><style>body{font-family:sans-serif;margin:2em}"
                             "table{border-collapse:collapse;max-width:100%}td,th{border:1px "
                             "solid #999;padding:4px 8px;text-align:left;"
                             "overflow-wrap:anywhere}</style></head><body><h1>") +
              title.toHtmlEscaped() + QStringLiteral("</h1>\n") + content +
              QStringLiteral("\n</body></html>\n"))
                 .toUtf8();
    return r;
}

// Accepts exactly 32 uppercase hexadecimal digits; \A and \z anchor the whole string, so a
// trailing newline or lowercase letters fail.
bool isGuid(const QString &guid)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9A-F]{32}\\z"));
    return pattern.match(guid).hasMatch();
}

// Gives the percent-decoded value, and an empty string when the item is absent, so callers that
// must tell absent from empty use hasQueryItem.
QString value(const QUrlQuery &query, const QString &name)
{
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// A literal plus sign arrives as %2B, so turning "+" into a blank here does not touch it; the
// percent escape is decoded later by value().
QUrlQuery formOf(const QByteArray &body)
{
    // A form body encodes blanks as "+".
    QByteArray decoded = body;
    decoded.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(decoded));
}

// Compares without an early exit, so the time does not tell how much of a secret matched.
bool sameSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    unsigned diff = unsigned(x.size() ^ y.size());
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= unsigned(uchar(x.at(i)) ^ uchar(y.isEmpty() ? 0 : y.at(i % y.size())));
    return diff == 0;
}

QString jobName(const QString &job)
{
    return job.isEmpty() ? QStringLiteral("(unnamed)") : job;
}

// The two prefixes keep user names and peer addresses in separate throttle keys, so a user name
// can never share a counter with an address.
QString userKey(const QString &user)
{
    return QStringLiteral("user:") + user;
}

QString addressKey(const QString &peer)
{
    return QStringLiteral("address:") + peer;
}
} // namespace

// The CSRF secret is made anew for each service object, so forms served before a restart fail the
// check and need a reload.
PublishingService::PublishingService(const Options &options, const DataFolder &folder,
                                     PublishStore &store)
    : m_options(options), m_folder(folder), m_store(store), m_throttle(options.throttle)
{
    m_secret.resize(32);
    QRandomGenerator::system()->generate(m_secret.begin(), m_secret.end());
}

// Splits each line at its first colon, so a password may itself contain colons; a later line with
// the same name replaces the earlier one.
bool PublishingService::readUsersFile(const QString &path, QHash<QString, QString> *users,
                                      QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the users file %1: %2").arg(path, file.errorString());
        return false;
    }
    // Counts every line, blank and comment lines too, so the number in an error message matches
    // the file.
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        // Trimming also strips blanks at the ends of the password.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Rejects a line without a colon (-1) and one with an empty name (0).
        if (colon <= 0) {
            *error = QStringLiteral("%1:%2: expected \"name:password\"").arg(path).arg(number);
            return false;
        }
        users->insert(line.left(colon), line.mid(colon + 1));
    }
    return true;
}

HttpResponse PublishingService::handle(const HttpRequest &request)
{
    const QString &path = request.path;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    // /autoclient carries its own credentials in the query, so it skips the page login below.
    if (path == u"/autoclient") {
        if (!get && !post)
            return text(405, QStringLiteral("405 GET or POST"));
        return autoclient(request);
    }
    const bool documentPath = path.startsWith(QLatin1String("/documents/"));
    if (path != u"/" && path != u"/setup" && path != u"/revoke" && !documentPath)
        return text(404, QStringLiteral("404 not found"));
    // Only /setup and /revoke take POST; the index and document pages are GET only.
    if (!(get || (post && (path == u"/setup" || path == u"/revoke"))))
        return text(405, QStringLiteral("405 method not allowed"));

    QString user;
    HttpResponse refusal;
    const bool reading = path == u"/" || documentPath;
    // With publicRead set, the index and documents need no login and user stays empty, which hides
    // the configuration table on the index.
    if (!(reading && m_options.publicRead) && !pageLogin(request, &user, &refusal))
        return refusal;
    if (path == u"/")
        return indexPage(user, request.query);
    // sizeof counts the terminating zero, so subtracting one gives the 11 characters of
    // "/documents/": "/documents/42" passes "42".
    if (documentPath)
        return document(path.mid(int(sizeof "/documents/") - 1));
    if (path == u"/setup" && get)
        return setupPage(user, value(request.query, QStringLiteral("configid")));
    const QUrlQuery form = formOf(request.body);
    // The form must carry the token made for this very user, so a form from another server or
    // another login is refused.
    if (!sameSecret(value(form, QStringLiteral("csrf")), csrfToken(user)))
        return text(403,
                    QStringLiteral("403 the form is stale or was not made by this server; "
                                   "reload the page"),
                    QStringLiteral("CSRF token refused"));
    return path == u"/setup" ? confirmSetup(user, form) : revoke(user, form);
}

// The token is the hex of an HMAC-SHA256 of the user name under the random secret, 64 characters;
// it stays the same for a user until the secret changes.
QString PublishingService::csrfToken(const QString &user) const
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(user.toUtf8(), m_secret, QCryptographicHash::Sha256)
            .toHex());
}

PublishingService::Login PublishingService::login(const QString &user, const QString &password,
                                                  const QString &peer, HttpResponse *refusal)
{
    // The longer of the two lockouts wins, so a locked address stops every user name tried from it
    // and a locked name stops every address.
    const qint64 wait =
        std::max(m_throttle.remainingMs(userKey(user)), m_throttle.remainingMs(addressKey(peer)));
    if (wait > 0) {
        // Rounds up to whole seconds: 1500 ms waiting gives (1500 + 999) / 1000 = 2.
        const qint64 seconds = (wait + 999) / 1000;
        *refusal =
            text(429, QStringLiteral("429 Too Many Requests: too many failed logins; try again "
                                     "in %1 seconds")
                          .arg(seconds));
        refusal->headers.append({"Retry-After", QByteArray::number(seconds)});
        // A refusal while locked out returns before failed() runs, so it does not lengthen the
        // lockout.
        return Login::LockedOut;
    }
    // An unknown user is checked against a stand-in, so it costs as long as a wrong password.
    const auto known = m_options.users.constFind(user);
    const QString expected =
        known != m_options.users.constEnd() ? known.value() : QStringLiteral("\x01unknown");
    // A success clears both the user and the address keys.
    if (known != m_options.users.constEnd() && sameSecret(password, expected)) {
        m_throttle.succeeded(userKey(user));
        m_throttle.succeeded(addressKey(peer));
        return Login::Passed;
    }
    const bool burstByUser = m_throttle.failed(userKey(user));
    const bool burstByAddress = m_throttle.failed(addressKey(peer));
    *refusal = text(401, Refused);
    // Logged once when a burst begins to be slowed; the name tried is never logged.
    if (burstByUser || burstByAddress)
        refusal->logNote = QStringLiteral("repeated failed logins from %1: slowing them down")
                               .arg(LogText::field(peer));
    else
        refusal->logNote = QStringLiteral("login refused");
    return Login::Refused;
}

bool PublishingService::pageLogin(const HttpRequest &request, QString *user, HttpResponse *refusal)
{
    // Only the Basic scheme is read; any other or a malformed header falls through to the generic
    // 401 asking for a login.
    const QByteArray authorization = request.header("authorization");
    const QString peer = request.peer.toString();
    if (authorization.startsWith("Basic ")) {
        const QByteArray decoded = QByteArray::fromBase64(authorization.mid(6).trimmed());
        const qsizetype colon = decoded.indexOf(':');
        // The split is at the first colon, so the password may contain colons; an empty user name
        // (colon at 0) is treated as no credentials.
        if (colon > 0) {
            *user = QString::fromUtf8(decoded.left(colon));
            if (login(*user, QString::fromUtf8(decoded.mid(colon + 1)), peer, refusal) ==
                Login::Passed)
                return true;
            // A 429 lockout gets no WWW-Authenticate header, so the browser does not ask for a
            // password again at once.
            if (refusal->status == 401)
                refusal->headers.append({"WWW-Authenticate", Realm});
            return false;
        }
    }
    *refusal = text(401, QStringLiteral("401 Unauthorized: log in with your user ID and password"),
                    QStringLiteral("login needed"));
    refusal->headers.append({"WWW-Authenticate", Realm});
    return false;
}

HttpResponse PublishingService::checkCredentials(const QUrlQuery &query, const QString &peer,
                                                 QString *user)
{
    // Status 0 in the returned response means the check passed; any other status is the reply to
    // send.
    bool userOk = false;
    *user = Credentials::decodeCredentialText(value(query, QStringLiteral("username")), &userOk);
    if (!query.hasQueryItem(QStringLiteral("username")) || !userOk || user->isEmpty())
        return badRequest(QStringLiteral("missing or malformed username"));
    bool passwordOk = false;
    const QString password =
        Credentials::decodeCredentialText(value(query, QStringLiteral("password")), &passwordOk);
    // The password item must be present but may be empty; whether an empty password passes is left
    // to login().
    if (!query.hasQueryItem(QStringLiteral("password")) || !passwordOk)
        return badRequest(QStringLiteral("missing or malformed password"));
    HttpResponse refusal;
    if (login(*user, password, peer, &refusal) != Login::Passed)
        return refusal;
    HttpResponse passed;
    passed.status = 0;
    return passed;
}

HttpResponse PublishingService::autoclient(const HttpRequest &request)
{
    const QUrlQuery &query = request.query;
    const QString type = value(query, QStringLiteral("type"));
    const QString guid = value(query, QStringLiteral("configid"));
    const QString peer = request.peer.toString();
    HttpResponse r;
    // The configid is checked first, so a malformed one is refused whatever the type.
    if (!isGuid(guid))
        r = badRequest(QStringLiteral("missing or malformed configid"));
    else if (type == u"authenticate")
        r = authenticate(query, peer);
    else if (type == u"confirm")
        r = confirm(query, peer);
    else if (type == u"publish")
        r = publish(query, request.body, peer);
    else
        r = badRequest(QStringLiteral("unknown request type"));
    // A malformed configid is logged as "-" for both type and configid, so text the request chose
    // does not reach the log; for example "publish configid=<guid> user=..." for a good one.
    const QString what = QStringLiteral("%1 configid=%2")
                             .arg(isGuid(guid) ? type : QStringLiteral("-"),
                                  isGuid(guid) ? guid : QStringLiteral("-"));
    r.logNote = r.logNote.isEmpty() ? what : what + QLatin1Char(' ') + r.logNote;
    return r;
}

HttpResponse PublishingService::authenticate(const QUrlQuery &query, const QString &peer)
{
    QString user;
    const HttpResponse checked = checkCredentials(query, peer, &user);
    if (checked.status != 0)
        return checked;
    const QString note = QStringLiteral("user=") + LogText::field(user);
    const QString guid = value(query, QStringLiteral("configid"));
    // An existing configuration of the same user, not revoked, is answered with its set-up address
    // again, so repeating authenticate is harmless.
    if (const auto existing = m_store.configuration(guid)) {
        if (existing->user != user)
            return text(401,
                        QStringLiteral("401 Unauthorized: the configuration belongs to another "
                                       "user ID"),
                        note);
        if (existing->revoked)
            return text(401,
                        QStringLiteral("401 Unauthorized: the configuration has been revoked; "
                                       "make a new one"),
                        note);
    } else {
        QString error;
        // A new configuration starts unconfirmed and revoked false, with an empty job name, until
        // the set-up page confirms it.
        if (!m_store.addConfiguration(
                {guid, user, QString(), false, false, QDateTime::currentDateTime()}, &error))
            return text(500, QStringLiteral("500 the configuration could not be stored"),
                        note + QStringLiteral(" store failed: ") + LogText::field(error));
    }
    // The body is the set-up page address, made by appending "setup?configid=" and the id directly
    // to publicUrl.
    return text(200, m_options.publicUrl + QStringLiteral("setup?configid=") + guid, note);
}

HttpResponse PublishingService::confirm(const QUrlQuery &query, const QString &peer)
{
    QString user;
    const HttpResponse checked = checkCredentials(query, peer, &user);
    if (checked.status != 0)
        return checked;
    const QString note = QStringLiteral("user=") + LogText::field(user);
    const auto c = m_store.configuration(value(query, QStringLiteral("configid")));
    // Every other case, including another user's configuration, gives the same 404, so the reply
    // does not tell them apart.
    if (c && c->user == user && c->confirmed && !c->revoked)
        return text(200, QStringLiteral("the configuration exists"), note);
    return text(404, QStringLiteral("the configuration does not exist"), note);
}

// The cache is keyed by configuration id alone and uses the password from the users table;
// revoke() drops the entry.
QString PublishingService::expectedAuthentication(const QString &guid, const QString &user)
{
    // The slow derivation runs once per configuration, not at every publish.
    auto it = m_authentication.constFind(guid);
    if (it == m_authentication.constEnd())
        it = m_authentication.insert(
            guid, Credentials::authenticationString(guid, m_options.users.value(user)));
    return it.value();
}

// Publish carries no password: it is checked by the authentication string derived from the
// configuration and the user's password.
HttpResponse PublishingService::publish(const QUrlQuery &query, const QByteArray &body,
                                        const QString &peer)
{
    bool userOk = false;
    const QString user =
        Credentials::decodeCredentialText(value(query, QStringLiteral("username")), &userOk);
    // The username need not be present, only decode well and be non-empty; an absent one yields an
    // empty name and is refused here.
    if (!userOk || user.isEmpty())
        return badRequest(QStringLiteral("missing or malformed username"));
    const QString guid = value(query, QStringLiteral("configid"));
    const auto c = m_store.configuration(guid);
    // An unknown user and a configuration of someone else answer alike.
    if (!m_options.users.contains(user) || !c || c->user != user || !c->confirmed)
        return text(404, QStringLiteral("404 the configuration does not exist"));
    const QString note = QStringLiteral("user=") + LogText::field(user);
    // Revocation is reported only after ownership is proved above, so a stranger cannot learn that
    // a configuration was revoked.
    if (c->revoked)
        return text(401,
                    QStringLiteral("401 Unauthorized: the configuration has been revoked; "
                                   "configure the job again"),
                    note + QStringLiteral(" revoked"));
    // Only the peer address is throttled here, and a success does not clear it; failures below are
    // counted against the address alone.
    const qint64 wait = m_throttle.remainingMs(addressKey(peer));
    if (wait > 0)
        return text(429, QStringLiteral("429 Too Many Requests: too many failed attempts; try "
                                        "again in %1 seconds")
                             .arg((wait + 999) / 1000));
    if (!sameSecret(value(query, QStringLiteral("auth")), expectedAuthentication(guid, user))) {
        m_throttle.failed(addressKey(peer));
        return text(401,
                    QStringLiteral("401 Unauthorized: the authentication string does not "
                                   "match; configure the job again"),
                    note + QStringLiteral(" authentication string refused"));
    }
    // The body is checked after the authentication string, so an unauthenticated empty request
    // gets 401, not 400.
    if (body.isEmpty())
        return badRequest(QStringLiteral("no document"));

    PublishStore::Document d;
    d.guid = guid;
    d.job = c->job;
    d.user = user;
    d.title = value(query, QStringLiteral("title"));
    d.published = QDateTime::currentDateTime();
    QString error;
    // The lambda writes into the same error string passed to addDocument, so a failed body write
    // is reported with its own reason.
    const auto write = [&](qint64 id) { return m_folder.writeDocument(id, body, &error); };
    // addDocument fills d.id; with a key already used for this configuration it gives back the
    // earlier document instead of storing the body again.
    if (!m_store.addDocument(&d, value(query, QStringLiteral("key")), write, &error))
        return text(500, QStringLiteral("500 the document could not be stored"),
                    note + QStringLiteral(" store failed: ") + LogText::field(error));
    return text(200, QStringLiteral("200 successful publish: document %1").arg(d.id),
                note + QStringLiteral(" document=%1").arg(d.id));
}

HttpResponse PublishingService::setupPage(const QString &user, const QString &guid)
{
    // An id that is not a GUID is never looked up in the store.
    const auto c = isGuid(guid) ? m_store.configuration(guid) : std::nullopt;
    // Somebody else's configuration looks like one that does not exist.
    if (!c || c->user != user)
        return html(404, QStringLiteral("Unknown configuration"),
                    QStringLiteral("<p>No configuration %1 of yours has been registered. Press "
                                   "Configure in the job's publish settings.</p>")
                        .arg(guid.left(64).toHtmlEscaped()));
    const QString state = c->revoked     ? QStringLiteral("revoked")
                          : c->confirmed ? QStringLiteral("confirmed")
                                         : QStringLiteral("waiting");
    // The multi-argument arg replaces %1 to %5 in one pass, so a job or user name containing "%2"
    // is not substituted again. The guid goes in unescaped since it passed isGuid and holds only
    // hex digits.
    HttpResponse r = html(
        200, QStringLiteral("Publishing set-up"),
        QStringLiteral("<p>Configuration <code>%1</code> of user <b>%2</b> (%3).</p>\n"
                       "<form method=\"post\" action=\"setup\">\n"
                       "<input type=\"hidden\" name=\"configid\" value=\"%1\"/>\n"
                       "<input type=\"hidden\" name=\"csrf\" value=\"%5\"/>\n"
                       "<p><label>Job name: <input name=\"job\" value=\"%4\" "
                       "size=\"40\" maxlength=\"200\"/></label></p>\n"
                       "<p><button type=\"submit\">Confirm configuration</button></p>\n"
                       "</form>\n<p>After confirming, press OK in the publish settings.</p>\n"
                       "<p><a href=\"./\">Published documents</a></p>")
            .arg(c->guid, c->user.toHtmlEscaped(), state, c->job.toHtmlEscaped(), csrfToken(user)));
    r.logNote = QStringLiteral("setup page configid=") + guid;
    return r;
}

HttpResponse PublishingService::confirmSetup(const QString &user, const QUrlQuery &form)
{
    const QString guid = value(form, QStringLiteral("configid"));
    const auto c = isGuid(guid) ? m_store.configuration(guid) : std::nullopt;
    // Unknown, foreign or revoked configurations go back to the set-up page, which answers 404 for
    // the first two and shows the revoked state for the last.
    if (!c || c->user != user || c->revoked)
        return setupPage(user, guid);
    // The job name is trimmed and cut to 200 characters, the same limit as the input's maxlength.
    // Confirming again only replaces the name.
    const QString job = value(form, QStringLiteral("job")).trimmed().left(200);
    QString error;
    if (!m_store.confirm(guid, job, &error))
        return text(500, QStringLiteral("500 the configuration could not be stored"),
                    QStringLiteral("store failed: ") + LogText::field(error));
    HttpResponse r = html(200, QStringLiteral("Configuration confirmed"),
                          QStringLiteral("<p>The job <b>%1</b> may now publish. Return to the "
                                         "publish settings and press OK.</p>\n<p><a "
                                         "href=\"./\">Published documents</a></p>")
                              .arg(jobName(job).toHtmlEscaped()));
    r.logNote = QStringLiteral("setup configid=%1 confirmed").arg(guid);
    return r;
}

HttpResponse PublishingService::revoke(const QString &user, const QUrlQuery &form)
{
    const QString guid = value(form, QStringLiteral("configid"));
    const auto c = isGuid(guid) ? m_store.configuration(guid) : std::nullopt;
    if (!c || c->user != user)
        return text(404, QStringLiteral("404 the configuration does not exist"));
    QString error;
    // The cached authentication string is dropped only after the store has recorded the
    // revocation.
    if (!m_store.revoke(guid, &error))
        return text(500, QStringLiteral("500 the configuration could not be revoked"),
                    QStringLiteral("store failed: ") + LogText::field(error));
    m_authentication.remove(guid);
    HttpResponse r = html(200, QStringLiteral("Configuration revoked"),
                          QStringLiteral("<p>The job <b>%1</b> can no longer publish with its "
                                         "present settings.</p>\n<p><a href=\"./\">Published "
                                         "documents</a></p>")
                              .arg(jobName(c->job).toHtmlEscaped()));
    r.logNote = QStringLiteral("revoke configid=%1").arg(guid);
    return r;
}

HttpResponse PublishingService::indexPage(const QString &user, const QUrlQuery &query) const
{
    const qint64 total = m_store.documentCount();
    // Always at least one page, so an empty index still shows page 1; with a page size of 20, 45
    // documents would give (45 + 19) / 20 = 3 pages.
    const qint64 pages = std::max<qint64>(1, (total + IndexPageSize - 1) / IndexPageSize);
    // A missing or non-numeric page parses as 0 and becomes 1; a page past the end becomes the
    // last page.
    const qint64 page =
        std::clamp<qint64>(value(query, QStringLiteral("page")).toLongLong(), 1, pages);
    QString rows;
    for (const PublishStore::Document &d :
         m_store.documents((page - 1) * IndexPageSize, IndexPageSize)) {
        rows +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td><a "
                           "href=\"documents/%4\">%5</a></td></tr>\n")
                .arg(d.published.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     jobName(d.job).toHtmlEscaped(), d.user.toHtmlEscaped(), QString::number(d.id),
                     (d.title.isEmpty() ? QStringLiteral("document %1").arg(d.id) : d.title)
                         .toHtmlEscaped());
    }
    QString content =
        total == 0 ? QStringLiteral("<p>Nothing has been published yet.</p>")
                   : QStringLiteral("<table>\n<tr><th>Published</th><th>Job</th><th>User</th>"
                                    "<th>Document</th></tr>\n") +
                         rows + QStringLiteral("</table>");
    if (pages > 1) {
        content += QStringLiteral("\n<p>Page %1 of %2").arg(page).arg(pages);
        if (page > 1)
            content += QStringLiteral(" <a href=\"./?page=%1\">Newer</a>").arg(page - 1);
        if (page < pages)
            content += QStringLiteral(" <a href=\"./?page=%1\">Older</a>").arg(page + 1);
        content += QStringLiteral("</p>");
    }
    // An empty user means the page was served without login under publicRead, so no configurations
    // are listed.
    if (!user.isEmpty()) {
        QString configs;
        for (const PublishStore::Configuration &c : m_store.configurationsOf(user)) {
            configs += QStringLiteral("<tr><td><code>%1</code></td><td>%2</td><td>%3</td><td>")
                           .arg(c.guid, jobName(c.job).toHtmlEscaped(),
                                c.revoked     ? QStringLiteral("revoked")
                                : c.confirmed ? QStringLiteral("confirmed")
                                              : QStringLiteral("waiting"));
            // Only configurations not yet revoked get a Revoke button, each carrying the user's
            // CSRF token.
            if (!c.revoked)
                configs += QStringLiteral("<form method=\"post\" action=\"revoke\">"
                                          "<input type=\"hidden\" name=\"configid\" "
                                          "value=\"%1\"/><input type=\"hidden\" name=\"csrf\" "
                                          "value=\"%2\"/><button type=\"submit\">Revoke</button>"
                                          "</form>")
                               .arg(c.guid, csrfToken(user));
            configs += QStringLiteral("</td></tr>\n");
        }
        if (!configs.isEmpty())
            content += QStringLiteral("\n<h2>Your configurations</h2>\n<table>\n<tr><th>"
                                      "Configuration</th><th>Job</th><th>State</th><th></th>"
                                      "</tr>\n") +
                       configs + QStringLiteral("</table>");
    }
    return html(200, QStringLiteral("Published documents"), content);
}

HttpResponse PublishingService::document(const QString &id) const
{
    bool ok = false;
    // Only a positive whole number is accepted, and the document must exist both in the index and
    // as a file; any failure gives the same 404.
    const qint64 number = id.toLongLong(&ok);
    QByteArray body;
    if (!ok || number <= 0 || !m_store.document(number) || !m_folder.readDocument(number, &body))
        return text(404, QStringLiteral("404 no such document"));
    // A link back to the index, inside the body when there is one.
    const QByteArray back = "\n<p><a href=\"../\">Published documents</a></p>\n";
    // The search is case-sensitive and takes the last match, so a body with "</BODY>" or without a
    // closing tag gets the link appended at the end.
    const qsizetype end = body.lastIndexOf("</body>");
    if (end >= 0)
        body.insert(end, back);
    else
        body.append(back);
    HttpResponse r;
    r.contentType = "text/html; charset=utf-8";
    r.body = body;
    // Published HTML is somebody's output, not this server's page: no script runs in it.
    r.headers = {{"Content-Security-Policy", "sandbox"},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Referrer-Policy", "no-referrer"}};
    return r;
}
