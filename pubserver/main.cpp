// qorvpubd: the reference publishing server. It registers job configurations ("authenticate"),
// serves the set-up page where a person confirms them, answers "confirm", accepts published
// documents and lists them on its index page.
#include "PublishingService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

#include <cstdio>

namespace {
QHttpServerResponse toHttp(const PublishingService::Response &r)
{
    return QHttpServerResponse(r.contentType, r.body, QHttpServerResponse::StatusCode(r.status));
}

void log(const QString &line)
{
    std::fprintf(stdout, "%s %s\n", qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)),
                 qPrintable(line));
    std::fflush(stdout);
}

// The address the client used, for links back to this server.
QString baseUrl(const QHttpServerRequest &request, const QHostAddress &address, quint16 port)
{
    QString host = QString::fromLatin1(request.value("Host"));
    if (host.isEmpty())
        host = QStringLiteral("%1:%2").arg(address.toString()).arg(port);
    return QStringLiteral("http://") + host + QLatin1Char('/');
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qorvpubd"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The reference publishing server for Qorv Jobwright."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("Port to listen on (required)."),
                                        QStringLiteral("port"));
    const QCommandLineOption addressOption(
        QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption dataOption(
        QStringList{QStringLiteral("d"), QStringLiteral("data")},
        QStringLiteral("Folder for configurations and published documents (required)."),
        QStringLiteral("folder"));
    const QCommandLineOption usersOption(
        QStringLiteral("users"), QStringLiteral("File of users, one \"name:password\" a line."),
        QStringLiteral("file"));
    const QCommandLineOption userOption(
        QStringLiteral("user"),
        QStringLiteral("A user as \"name:password\" (may be repeated; prefer --users, since "
                       "other users of the machine can see a command line)."),
        QStringLiteral("name:password"));
    parser.addOptions({portOption, addressOption, dataOption, usersOption, userOption});
    parser.process(app);

    const auto fail = [](const QString &why) {
        std::fprintf(stderr, "qorvpubd: %s\n", qPrintable(why));
        return 2;
    };
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535)
        return fail(QStringLiteral("give the port with --port (1 to 65535)"));
    if (parser.value(dataOption).isEmpty())
        return fail(QStringLiteral("give the data folder with --data"));
    QHostAddress address;
    if (!address.setAddress(parser.value(addressOption)))
        return fail(QStringLiteral("not an address: ") + parser.value(addressOption));

    QHash<QString, QString> users;
    QString error;
    if (parser.isSet(usersOption) &&
        !PublishingService::readUsersFile(parser.value(usersOption), &users, &error))
        return fail(error);
    for (const QString &entry : parser.values(userOption)) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            return fail(QStringLiteral("--user takes \"name:password\""));
        users.insert(entry.left(colon), entry.mid(colon + 1));
    }
    if (users.isEmpty())
        return fail(QStringLiteral("no users: give --users FILE or --user name:password"));

    PublishingService service(parser.value(dataOption), users);
    QHttpServer server;
    const quint16 listenPort = quint16(port);
    const auto respond = [&](const PublishingService::Response &r, const QString &line) {
        log(line);
        return toHttp(r);
    };
    server.route(QStringLiteral("/autoclient"), [&](const QHttpServerRequest &request) {
        const PublishingService::Response r = service.autoclient(
            request.query(), request.body(), baseUrl(request, address, listenPort));
        return respond(r, service.lastLogLine());
    });
    server.route(QStringLiteral("/setup"), QHttpServerRequest::Method::Get,
                 [&](const QHttpServerRequest &request) {
                     const QString guid = request.query().queryItemValue(QStringLiteral("configid"),
                                                                         QUrl::FullyDecoded);
                     return respond(service.setupPage(guid), QStringLiteral("setup page"));
                 });
    server.route(QStringLiteral("/setup"), QHttpServerRequest::Method::Post,
                 [&](const QHttpServerRequest &request) {
                     const PublishingService::Response r = service.confirmSetup(request.body());
                     return respond(r, service.lastLogLine());
                 });
    server.route(QStringLiteral("/documents/<arg>"), [&](const QString &id) {
        return respond(service.document(id), QStringLiteral("document ") + id);
    });
    server.route(QStringLiteral("/"),
                 [&]() { return respond(service.indexPage(), QStringLiteral("index page")); });

    if (server.listen(address, listenPort) == 0)
        return fail(QStringLiteral("cannot listen on %1:%2").arg(address.toString()).arg(port));
    log(QStringLiteral("listening on http://%1:%2/ with %3 users, data in %4")
            .arg(address.toString())
            .arg(port)
            .arg(users.size())
            .arg(parser.value(dataOption)));
    return app.exec();
}
