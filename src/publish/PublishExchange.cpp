#include "PublishExchange.h"

#include "HttpClient.h"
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

struct Exchange
{
    bool handleFailed = false; // no request could be made (message 308 reported)
    bool failed = false;       // the request failed (message 309 reported)
    QString answer;
};

// Opens the address and reads the answer, reporting 308 or 309 with the display address.
Exchange exchange(const QByteArray &address, const QString &displayAddress)
{
    Exchange result;
    const HttpClient::Answer answer = HttpClient::get(address);
    if (!answer.handleOpened) {
        MessageReporter::report(QString(), 308);
        result.handleFailed = true;
        return result;
    }
    const QString lead = displayAddress + QStringLiteral(": ");
    if (!answer.opened) {
        MessageReporter::report(lead, 309);
        result.failed = true;
        return result;
    }
    if (!answer.readOk && answer.body.isEmpty()) {
        MessageReporter::report(lead, 309, 0);
        result.failed = true;
        return result;
    }
    result.answer = QString::fromUtf8(answer.body);
    return result;
}

QString displayOf(const QByteArray &address)
{
    return QString::fromUtf8(address);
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
    if (!context.isEmpty() && !lookup.pluginFlag)
        MessageReporter::report(QString(), 306);
    return lookup.address;
}

QString PublishExchange::GetGUID()
{
    const QUuid uuid = g_uuidSource ? g_uuidSource() : QUuid::createUuid();
    if (uuid.isNull())
        return QString();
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
    QString result = QStringLiteral("0");
    const QString server = GetPublisherURL(QStringLiteral("PtwSetup"));
    if (server.isEmpty())
        return result;

    QString user;
    QString password;
    if (!ViewerSession::encodeCredentials(record.userId, record.password, &user, &password)) {
        MessageReporter::report(QString(), 312);
        return QStringLiteral("-1");
    }
    const QString name = QStringLiteral("authenticate");
    const QByteArray address =
        requestAddress(server, name, record.configGuid, user, password, true);
    const QString display =
        displayOf(requestAddress(server, name, record.configGuid, user, QString(), false));
    const Exchange reply = exchange(address, display);
    if (reply.handleFailed)
        return result;
    if (reply.failed)
        return QStringLiteral("-1");

    const QString &answer = reply.answer;
    if (beginsWithAddress(answer))
        return answer;
    if (answer.contains(QLatin1String("user ID")) || answer.contains(QLatin1String("401"))) {
        MessageReporter::report(QString(), 311);
    } else if (answer.contains(QLatin1String("400"))) {
        MessageReporter::report(answer + LineBreaks, 312);
    } else {
        MessageReporter::report(answer + LineBreaks, 313);
    }
    return QStringLiteral("-1");
}

bool PublishExchange::GetConfirmation(PublishRecord &record, const QString &context)
{
    const QString server = GetPublisherURL(context);
    if (server.isEmpty())
        return false;

    QString user;
    QString password;
    if (!ViewerSession::encodeCredentials(record.userId, record.password, &user, &password)) {
        MessageReporter::report(QString(), 312);
        return true;
    }
    const QString name = QStringLiteral("confirm");
    const QByteArray address =
        requestAddress(server, name, record.configGuid, user, password, true);
    const QString display =
        displayOf(requestAddress(server, name, record.configGuid, user, QString(), false));
    const Exchange reply = exchange(address, display);
    if (reply.handleFailed)
        return false;
    if (reply.failed)
        return true;

    const QString &answer = reply.answer;
    if (answer.contains(QLatin1String("exists")) || answer.contains(QLatin1String("200")))
        return GetAuthentication(record);
    if (answer.contains(QLatin1String("does not")) || answer.contains(QLatin1String("404")))
        MessageReporter::report(QString(), 310);
    else if (answer.contains(QLatin1String("user ID")) || answer.contains(QLatin1String("401")))
        MessageReporter::report(QString(), 311);
    else if (answer.contains(QLatin1String("400")))
        MessageReporter::report(answer + LineBreaks, 312);
    else
        MessageReporter::report(answer + LineBreaks, 313);
    return true;
}

bool PublishExchange::GetAuthentication(PublishRecord &record)
{
    QString authentication;
    if (!ViewerSession::authenticationString(record.configGuid, record.password, &authentication)) {
        MessageReporter::report(QString(), 312);
        return true;
    }
    record.authentication = authentication;
    return false;
}
