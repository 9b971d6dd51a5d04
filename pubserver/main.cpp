// qorvpubd: the reference publishing server. It registers job configurations ("authenticate"),
// serves the set-up page where the owner confirms them, answers "confirm", accepts published
// documents and lists them on its index page.
#include "DataFolder.h"
#include "HttpServer.h"
#include "PublishingService.h"
#include "PublishStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Prefixes each line with the current local time in ISO 8601 form with milliseconds; the HTTP
// server gets this function as its log sink, and main uses it for its own messages too.
void writeLog(const QString &line)
{
    std::fprintf(stdout, "%s %s\n",
                 qPrintable(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)),
                 qPrintable(line));
    // Flushing after every line keeps the log current when standard output is a pipe or file,
    // where it would otherwise be block-buffered.
    std::fflush(stdout);
}

// The write end [1] is for the signal handler and the read end [0] for the event loop; both stay
// -1 until pipe2 succeeds.
int g_stopPipe[2] = {-1, -1};

// It runs in signal context, so it only writes one byte with write(), which may be called from a
// handler; the actual quit happens later on the event loop, once the notifier sees the byte.
void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so the database is closed cleanly.
void quitOnStopSignals(QCoreApplication *app)
{
    // If the pipe cannot be made, no handler is installed, and SIGTERM and SIGINT keep their
    // default action of ending the process at once.
    if (::pipe2(g_stopPipe, O_CLOEXEC) != 0)
        return;
    // The notifier is parented to the application; activated fires when the handler's byte is
    // readable, and quit makes app.exec() in main return.
    auto *notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, &QCoreApplication::quit);
    // Zeroed, so the mask is empty and no flags are set; the same handler serves both signals.
    struct sigaction action = {};
    action.sa_handler = &onStopSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Every start-up error goes to standard error with the program name, and main returns the 2 as the
// exit status.
int fail(const QString &why)
{
    std::fprintf(stderr, "qorvpubd: %s\n", qPrintable(why));
    return 2;
}

// Accepts only a whole number above zero: "0", "-5", "12abc" and an empty text give false, and
// "512" gives true with *number set to 512. *number is written even when false is returned.
bool positive(const QString &text, qint64 *number)
{
    bool ok = false;
    *number = text.toLongLong(&ok);
    return ok && *number > 0;
}
} // namespace

// Opens the data folder and database first, then either revokes one configuration and exits, or
// checks the remaining options, builds the service and server, and runs the event loop until it is
// stopped.
int main(int argc, char **argv)
{
    // Everything the server makes in its data folder is for its own user only.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qorvpubd"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The reference publishing server for Qorv Jobwright."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Default limits supply the numbers in the help texts and stay in force for any limit not
    // given.
    const HttpServer::Limits defaults;
    const QCommandLineOption portOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("Port to listen on (required)."),
                                        QStringLiteral("port"));
    const QCommandLineOption addressOption(
        QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption dataOption(
        QStringList{QStringLiteral("d"), QStringLiteral("data")},
        QStringLiteral("Folder for the database and published documents (required; made 0700)."),
        QStringLiteral("folder"));
    const QCommandLineOption usersOption(
        QStringLiteral("users"), QStringLiteral("File of users, one \"name:password\" a line."),
        QStringLiteral("file"));
    const QCommandLineOption userOption(
        QStringLiteral("user"),
        QStringLiteral("A user as \"name:password\" (may be repeated; prefer --users, since "
                       "other users of the machine can see a command line)."),
        QStringLiteral("name:password"));
    const QCommandLineOption publicUrlOption(
        QStringLiteral("public-url"),
        QStringLiteral("The address users reach the server at, for the set-up page link "
                       "(default: the listening address)."),
        QStringLiteral("url"));
    const QCommandLineOption publicReadOption(
        QStringLiteral("public-read"),
        QStringLiteral("Anyone may read the index and the documents without a login."));
    const QCommandLineOption certOption(QStringLiteral("cert"),
                                        QStringLiteral("Serve HTTPS with this PEM certificate "
                                                       "chain (needs --key)."),
                                        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("key"),
                                       QStringLiteral("The PEM private key of --cert."),
                                       QStringLiteral("file"));
    const QCommandLineOption maxBodyOption(
        QStringLiteral("max-body"),
        QStringLiteral("Largest request body in bytes (default %1).").arg(defaults.maxBodyBytes),
        QStringLiteral("bytes"));
    const QCommandLineOption maxConnectionsOption(
        QStringLiteral("max-connections"),
        QStringLiteral("Most open connections; more are refused at once (default %1).")
            .arg(defaults.maxConnections),
        QStringLiteral("count"));
    // The help shows seconds, while the limit itself is kept in milliseconds.
    const QCommandLineOption idleOption(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds an idle connection stays open (default %1).")
            .arg(defaults.idleTimeoutMs / 1000),
        QStringLiteral("seconds"));
    const QCommandLineOption revokeOption(
        QStringLiteral("revoke"),
        QStringLiteral("Revoke the configuration GUID in the --data folder and exit."),
        QStringLiteral("GUID"));
    parser.addOptions({portOption, addressOption, dataOption, usersOption, userOption,
                       publicUrlOption, publicReadOption, certOption, keyOption, maxBodyOption,
                       maxConnectionsOption, idleOption, revokeOption});
    // process() answers --help and --version itself and exits on an unknown option.
    parser.process(app);

    if (parser.value(dataOption).isEmpty())
        return fail(QStringLiteral("give the data folder with --data"));
    // An unusable data folder or database stops the start, never the first request.
    QString error;
    DataFolder folder;
    if (!folder.open(parser.value(dataOption), &error))
        return fail(error);
    PublishStore store;
    if (!store.open(folder, &error))
        return fail(error);
    // A revoke needs no port, users or TLS, only an open data folder. The GUID is trimmed and
    // upper-cased first, so " ab12 " and "AB12" name the same configuration; the printed line
    // echoes the text as given.
    if (parser.isSet(revokeOption)) {
        if (!store.revoke(parser.value(revokeOption).trimmed().toUpper(), &error))
            return fail(QStringLiteral("cannot revoke: ") + error);
        std::fprintf(stdout, "revoked %s\n", qPrintable(parser.value(revokeOption)));
        return 0;
    }

    bool portOk = false;
    // An empty or non-numeric value fails toUInt, so a missing --port is caught here; "70000"
    // converts but fails the range check.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535)
        return fail(QStringLiteral("give the port with --port (1 to 65535)"));
    QHostAddress address;
    if (!address.setAddress(parser.value(addressOption)))
        return fail(QStringLiteral("not an address: ") + parser.value(addressOption));

    PublishingService::Options options;
    // The file is read first, and --user entries are inserted afterwards, so a --user with a name
    // from the file replaces that password.
    if (parser.isSet(usersOption) &&
        !PublishingService::readUsersFile(parser.value(usersOption), &options.users, &error))
        return fail(error);
    for (const QString &entry : parser.values(userOption)) {
        // Split at the first colon, so "ann:a:b" gives the name "ann" and the password "a:b"; no
        // colon (-1) or an empty name (0) is refused, while an empty password is accepted.
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            return fail(QStringLiteral("--user takes \"name:password\""));
        options.users.insert(entry.left(colon), entry.mid(colon + 1));
    }
    if (options.users.isEmpty())
        return fail(QStringLiteral("no users: give --users FILE or --user name:password"));

    HttpServer::Limits limits;
    qint64 number = 0;
    if (parser.isSet(maxBodyOption)) {
        if (!positive(parser.value(maxBodyOption), &number))
            return fail(QStringLiteral("--max-body takes a number of bytes"));
        limits.maxBodyBytes = number;
    }
    if (parser.isSet(maxConnectionsOption)) {
        // The upper bound keeps the value within int when it is narrowed below.
        if (!positive(parser.value(maxConnectionsOption), &number) || number > 100000)
            return fail(QStringLiteral("--max-connections takes a count"));
        limits.maxConnections = int(number);
    }
    if (parser.isSet(idleOption)) {
        if (!positive(parser.value(idleOption), &number) || number > 86400)
            return fail(QStringLiteral("--idle-timeout takes seconds"));
        // At most 86400 seconds, this is 86,400,000 ms, which fits in an int. The head timeout is
        // lowered to the idle timeout when it is larger, so waiting for headers never outlasts an
        // idle connection.
        limits.idleTimeoutMs = int(number * 1000);
        limits.headTimeoutMs = std::min(limits.headTimeoutMs, limits.idleTimeoutMs);
    }

    const bool tls = parser.isSet(certOption) || parser.isSet(keyOption);
    // Giving only one of the two is an error, not a quiet fallback to plain HTTP.
    if (tls && (!parser.isSet(certOption) || !parser.isSet(keyOption)))
        return fail(QStringLiteral("--cert and --key go together"));
    const QString scheme = tls ? QStringLiteral("https") : QStringLiteral("http");
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    options.publicUrl = parser.isSet(publicUrlOption)
                            ? parser.value(publicUrlOption)
                            : QStringLiteral("%1://%2:%3/").arg(scheme, host).arg(port);
    if (!options.publicUrl.endsWith(QLatin1Char('/')))
        options.publicUrl += QLatin1Char('/');
    options.publicRead = parser.isSet(publicReadOption);

    PublishingService service(options, folder, store);
    // The lambda captures service by reference; both live on main's stack until app.exec()
    // returns.
    HttpServer server(
        limits, [&](const HttpRequest &request) { return service.handle(request); }, &writeLog);
    // The certificate and key are loaded before listen, so a bad file stops the start before any
    // port opens.
    if (tls && !server.setTls(parser.value(certOption), parser.value(keyOption), &error))
        return fail(error);
    if (!server.listen(address, quint16(port)))
        return fail(QStringLiteral("cannot listen on %1:%2: %3")
                        .arg(address.toString())
                        .arg(port)
                        .arg(server.errorString()));
    writeLog(
        QStringLiteral("listening on %1://%2:%3/ with %4 users, data in %5, set-up pages at %6")
            .arg(scheme, host)
            .arg(port)
            .arg(options.users.size())
            .arg(folder.path(), options.publicUrl));
    if (!tls && !address.isLoopback())
        writeLog(QStringLiteral("warning: without --cert and --key, logins and passwords cross "
                                "the network unencrypted"));
    if (!parser.isSet(publicUrlOption) &&
        (address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6))
        writeLog(QStringLiteral("warning: set-up page links name %1; give --public-url with the "
                                "address users reach the server at")
                     .arg(options.publicUrl));
    // Installed only after listening has succeeded; a signal that arrives earlier still ends the
    // process with the default action.
    quitOnStopSignals(&app);
    const int status = app.exec();
    writeLog(QStringLiteral("stopped"));
    return status;
}
