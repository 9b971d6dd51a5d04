/*
 * Runs a minimal HTTP/1.1 server on a loopback port for tests. The constructor binds a
 * kernel-chosen port, opens a wake pipe and starts a thread running serve(). serve() accepts one
 * client at a time and hands it to handle(), which parses the request, records it and answers with
 * the next queued Reply, all under m_mutex. Tests enqueue replies before the code under test
 * connects and read received() afterwards. The destructor writes to the pipe to stop the thread,
 * then closes every descriptor, including connections held open by silent replies.
 */
#include "ScriptedHttpServer.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Longest wait for more bytes from a client, so a stalled client cannot block the serving thread
// forever.
constexpr int ReadWaitMs = 5000;

// Sets fd to -1 after closing, so a second call on the same variable does nothing.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Port 0 in the zeroed address lets the kernel pick a free port, which getsockname reads back; on
// any failure the socket is closed, -1 is returned and *port is left unchanged.
int listenOnLoopback(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Returns false on timeout, on error or when the peer closes (recv gives 0); handle() treats each
// of these as the end of the input.
bool readMore(int fd, QByteArray *buffer)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ReadWaitMs) <= 0)
        return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0)
        return false;
    buffer->append(chunk, n);
    return true;
}

// MSG_NOSIGNAL makes a vanished peer produce an error instead of SIGPIPE, which would otherwise
// end the whole test process.
void sendAll(int fd, const QByteArray &data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n =
            ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the client has gone (it may stop reading once it has enough)
        sent += n;
    }
}

// Any status not listed still gets a syntactically valid status line, with the generic phrase
// "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}
} // namespace

// The target is parsed as a relative URL so that QUrlQuery can split its query; an absent name
// yields a null QString.
QString ScriptedHttpServer::Received::queryValue(const QString &name) const
{
    const QUrl url(QString::fromUtf8(target), QUrl::StrictMode);
    const QUrlQuery query(url);
    if (!query.hasQueryItem(name))
        return QString();
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// Names are matched case-insensitively, and with repeated headers the first one wins.
QByteArray ScriptedHttpServer::Received::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

// If binding or the pipe fails, no thread starts and m_listen stays -1, so isListening() reports
// false.
ScriptedHttpServer::ScriptedHttpServer()
{
    m_listen = listenOnLoopback(&m_port);
    if (m_listen < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        closeFd(m_listen);
        return;
    }
    m_thread = std::thread([this] { serve(); });
}

// The wake byte makes serve() return; joining before closing descriptors keeps the thread from
// polling closed ones.
ScriptedHttpServer::~ScriptedHttpServer()
{
    if (m_thread.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    closeFd(m_listen);
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
    for (int fd : std::as_const(m_held)) {
        // closeFd takes a reference, so a copy is passed rather than the const loop element.
        int copy = fd;
        closeFd(copy);
    }
}

QString ScriptedHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

void ScriptedHttpServer::enqueue(const Reply &reply)
{
    std::lock_guard lock(m_mutex);
    m_script.append(reply);
}

void ScriptedHttpServer::reply(const QByteArray &body, int status)
{
    Reply r;
    r.status = status;
    r.body = body;
    enqueue(r);
}

void ScriptedHttpServer::redirect(const QByteArray &location, int status)
{
    Reply r;
    r.status = status;
    r.headers.append({"Location", location});
    enqueue(r);
}

void ScriptedHttpServer::silence()
{
    Reply r;
    r.silent = true;
    enqueue(r);
}

// Returns a copy taken under the lock, so a test can read it while the serving thread appends.
QList<ScriptedHttpServer::Received> ScriptedHttpServer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

QStringList ScriptedHttpServer::requestLines() const
{
    QStringList lines;
    for (const Received &r : received())
        lines.append(QString::fromUtf8(r.method + ' ' + r.target));
    return lines;
}

// Binds a free port and closes it at once; returns 0 if binding fails.
quint16 ScriptedHttpServer::unusedPort()
{
    quint16 port = 0;
    const int fd = listenOnLoopback(&port);
    if (fd >= 0)
        ::close(fd); // nothing listens there any more
    return port;
}

void ScriptedHttpServer::serve()
{
    // The wake pipe is checked before the listener, so shutdown wins over a waiting client; other
    // clients queue in the listen backlog of 16 while one is handled.
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                handle(client);
        }
    }
}

void ScriptedHttpServer::handle(int client)
{
    QByteArray data;
    qsizetype headerEnd = -1;
    // A client that closes or stalls for ReadWaitMs before the blank line is dropped without being
    // recorded.
    while ((headerEnd = data.indexOf("\r\n\r\n")) < 0) {
        if (!readMore(client, &data)) {
            ::close(client);
            return;
        }
    }
    Received request;
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    // Lines end in "\r" after splitting on "\n"; trimmed() removes it.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    // Path is the target up to the first "?": "/a/b?x=1" gives "/a/b".
    request.path = request.target.left(
        request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.append(
                {lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
    }
    // A missing or non-numeric Content-Length gives 0, so the body is only what arrived with the
    // headers.
    const qsizetype length = request.header("Content-Length").toLongLong();
    request.body = data.mid(headerEnd + 4);
    while (request.body.size() < length && readMore(client, &request.body)) {
    }

    // Every request is recorded, even unscripted or silent ones.
    Reply reply;
    {
        std::lock_guard lock(m_mutex);
        m_received.append(request);
        if (m_script.isEmpty()) {
            reply.status = 404;
            reply.body = "no scripted reply";
        } else {
            reply = m_script.takeFirst();
        }
        // A silent client is kept open in m_held and never answered until the destructor;
        // returning here releases the lock.
        if (reply.silent) {
            m_held.append(client);
            return;
        }
    }
    // Scripted headers follow the fixed ones, so a scripted Content-Type appears as a second
    // header.
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
        "\r\nConnection: close\r\n";
    for (const auto &h : std::as_const(reply.headers))
        head += h.first + ": " + h.second + "\r\n";
    // shutdown(SHUT_WR) signals end of response to the client before the descriptor is closed.
    sendAll(client, head + "\r\n" + reply.body);
    ::shutdown(client, SHUT_WR);
    ::close(client);
}
