/*
 * Sends the publishing server its authenticate and confirm requests and turns the answers into
 * return codes and reported messages. Both go through sendRequest, which encodes the credentials,
 * sends a GET built by requestAddress and reads the answer through HttpClient. The callers then
 * sort the answer text by the words and status numbers it contains. GetGUID draws from a
 * replaceable generator kept in one program-wide function object.
 */
#include "PublishExchange.h"

#include "HttpClient.h"
#include "MessageIds.h"
#include "MessageReporter.h"
#include "PublisherAddress.h"
#include "PublishRecord.h"
#include "ViewerSession.h"

#include <QUrl>

namespace {
std::function<QUuid()> g_uuidSource;

const QString LineBreaks = QStringLiteral("\r\n\r\n");

bool beginsWithAddress(const QString &answer)
{
    return answer.startsWith(QLatin1String("http://")) ||
           answer.startsWith(QLatin1String("https://"));
}

// NoHandle is kept apart because callers handle it differently from the other failures: "0" rather
// than "-1" in AuthenticatePublisher, and false rather than true in GetConfirmation.
enum class Outcome
{
    NoCredentials, // the credential texts could not be made (message 312 reported)
    NoHandle,      // no request could be made (message 308 reported)
    Failed,        // the request failed (message 309 reported)
    Answered
};

// Encodes the credentials with the statistics application, sends the request and reads the
// answer. Messages carry the display address, which leaves out the password.
Outcome sendRequest(const QString &server, const QString &name, const PublishRecord &record,
                    QString *answerText)
{
    QString user;
    QString password;
    if (!ViewerSession::encodeCredentials(record.userId, record.password, &user, &password)) {
        MessageReporter::report(QString(), MessageId::NoAuthentication);
        return Outcome::NoCredentials;
    }
    // Two addresses are built: the one sent carries the encoded password, and the one shown in
    // messages has none.
    const QByteArray address =
        PublishExchange::requestAddress(server, name, record.configGuid, user, password, true);
    const QString display = QString::fromUtf8(
        PublishExchange::requestAddress(server, name, record.configGuid, user, QString(), false));

    const HttpClient::Answer answer = HttpClient::get(address);
    if (!answer.handleOpened) {
        MessageReporter::report(QString(), MessageId::CannotOpenPublisher);
        return Outcome::NoHandle;
    }
    const QString lead = display + QStringLiteral(": ");
    if (!answer.opened) {
        MessageReporter::report(lead, MessageId::CannotReachPublisher);
        return Outcome::Failed;
    }
    // A read that failed after part of a body arrived still counts as an answer; only a failed
    // read with nothing received is reported.
    if (!answer.readOk && answer.body.isEmpty()) {
        MessageReporter::report(lead, MessageId::CannotReachPublisher, 0);
        return Outcome::Failed;
    }
    *answerText = QString::fromUtf8(answer.body);
    return Outcome::Answered;
}
} // namespace

void PublishExchange::setUuidSource(std::function<QUuid()> source)
{
    g_uuidSource = std::move(source);
}

QString PublishExchange::GetPublisherURL(const QString &context)
{
    // With the plug-in flag set a missing address is a failed lookup, which stays quiet;
    // message 306 is for a missing plug-in.
    const PublisherAddress::Lookup lookup = PublisherAddress::lookUp();
    // The address is returned whether or not a message was reported, and it may be empty.
    if (!context.isEmpty() && !lookup.pluginFlag)
        MessageReporter::report(QString(), MessageId::PublisherUrlMissing);
    return lookup.address;
}

QString PublishExchange::GetGUID()
{
    // When a test source is set it supplies the GUID; a null GUID from either source gives "".
    const QUuid uuid = g_uuidSource ? g_uuidSource() : QUuid::createUuid();
    if (uuid.isNull())
        return QString();
    // Id128 gives the 32 hex digits without braces or hyphens.
    return QString::fromLatin1(uuid.toByteArray(QUuid::Id128)).toUpper();
}

QByteArray PublishExchange::requestAddress(const QString &server, const QString &requestName,
                                           const QString &configGuid, const QString &encodedUser,
                                           const QString &encodedPassword, bool withPassword)
{
    // Each value is percent-encoded, so a text holding "&", "#", "+", "%" or a blank reaches
    // the server as it was; hexadecimal texts pass unchanged.
    QByteArray address = server.toUtf8() +
                         "autoclient?type=" + QUrl::toPercentEncoding(requestName) +
                         "&configid=" + QUrl::toPercentEncoding(configGuid) +
                         "&username=" + QUrl::toPercentEncoding(encodedUser);
    if (withPassword)
        address += "&password=" + QUrl::toPercentEncoding(encodedPassword);
    return address;
}

QString PublishExchange::AuthenticatePublisher(const PublishRecord &record)
{
    const QString server = GetPublisherURL(QStringLiteral("PtwSetup"));
    // Without a server address no request is made, and the result is "0".
    if (server.isEmpty())
        return QStringLiteral("0");
    QString answer;
    switch (sendRequest(server, QStringLiteral("authenticate"), record, &answer)) {
    case Outcome::NoHandle:
        return QStringLiteral("0");
    case Outcome::NoCredentials:
    case Outcome::Failed:
        return QStringLiteral("-1");
    case Outcome::Answered:
        break;
    }
    // An answer that starts with an http or https address is the set-up page and is returned as it
    // stands.
    if (beginsWithAddress(answer))
        return answer;
    // The checks run in order, so an answer holding both "401" and "400" is reported as a bad
    // login.
    if (answer.contains(QLatin1String("user ID")) || answer.contains(QLatin1String("401")))
        MessageReporter::report(QString(), MessageId::BadLogin);
    else if (answer.contains(QLatin1String("400")))
        MessageReporter::report(answer + LineBreaks, MessageId::NoAuthentication);
    else
        MessageReporter::report(answer + LineBreaks, MessageId::UnknownAnswer);
    return QStringLiteral("-1");
}

bool PublishExchange::GetConfirmation(PublishRecord &record, const QString &context)
{
    const QString server = GetPublisherURL(context);
    // Without a server address the result is false, the same value a confirmed configuration with
    // a good authentication string gives.
    if (server.isEmpty())
        return false;
    QString answer;
    switch (sendRequest(server, QStringLiteral("confirm"), record, &answer)) {
    case Outcome::NoHandle:
        return false;
    case Outcome::NoCredentials:
    case Outcome::Failed:
        // A failed request still returns true, so the settings are not accepted.
        return true;
    case Outcome::Answered:
        break;
    }
    // A confirmed configuration returns GetAuthentication's result, which is true only when the
    // authentication string could not be made.
    if (answer.contains(QLatin1String("exists")) || answer.contains(QLatin1String("200")))
        return GetAuthentication(record);
    // "does not" and "404" are tested before the login words, so "404" wins over "401" when both
    // appear.
    if (answer.contains(QLatin1String("does not")) || answer.contains(QLatin1String("404")))
        MessageReporter::report(QString(), MessageId::NoConfiguration);
    else if (answer.contains(QLatin1String("user ID")) || answer.contains(QLatin1String("401")))
        MessageReporter::report(QString(), MessageId::BadLogin);
    else if (answer.contains(QLatin1String("400")))
        MessageReporter::report(answer + LineBreaks, MessageId::NoAuthentication);
    else
        MessageReporter::report(answer + LineBreaks, MessageId::UnknownAnswer);
    // Every unconfirmed answer blocks acceptance after its message is reported.
    return true;
}

bool PublishExchange::GetAuthentication(PublishRecord &record)
{
    QString authentication;
    // On failure the record's authentication is left as it was.
    if (!ViewerSession::authenticationString(record.configGuid, record.password, &authentication)) {
        MessageReporter::report(QString(), MessageId::NoAuthentication);
        return true;
    }
    record.authentication = authentication;
    return false;
}
