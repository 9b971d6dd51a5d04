/*
 * Drives one client connection as a small state machine. Socket bytes collect in m_buffer,
 * readAvailable cuts out each request head and body, parseHead fills m_request, and dispatch hands
 * it to the server's handler and sends the answer. A single-shot timer is re-armed on each state
 * change with that state's limit from the server's Limits, and timedOut either drops the
 * connection or refuses with 408. refuse, and any answer that ends the connection, move to
 * Closing, after which input is discarded; finish runs at most once, freeing the server's slot and
 * deleting the object later.
 */
#include "HttpConnection.h"

#include "LogText.h"

#include <QTcpSocket>
#include <QUrl>

#include <algorithm>

namespace {
// At most 18 digits keeps the value below the qint64 maximum, which has 19, so toLongLong cannot
// overflow; empty text, signs, spaces and hex are refused.
bool allDigits(const QByteArray &text)
{
    return !text.isEmpty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

// The connection is a child of the server and takes the socket as its own child, so deleting the
// connection deletes the socket.
HttpConnection::HttpConnection(HttpServer *server, QTcpSocket *socket)
    : QObject(server), m_server(server), m_socket(socket)
{
    socket->setParent(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::timedOut);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readAvailable);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    // A failed TLS handshake or a reset may end the socket without "disconnected".
    connect(socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            finish();
    });
    m_request.peer = socket->peerAddress();
    // The idle timer starts at once: a client that connects and never sends is dropped after
    // idleTimeoutMs.
    arm(State::Idle);
}

void HttpConnection::finish()
{
    // Both disconnected and errorOccurred can lead here; the flag keeps connectionClosed from
    // lowering the server's count twice.
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    m_server->connectionClosed();
    // deleteLater rather than delete, because this can run inside a signal of the socket the
    // connection owns.
    deleteLater();
}

void HttpConnection::arm(State state)
{
    m_state = state;
    const HttpServer::Limits &limits = m_server->m_limits;
    switch (state) {
    case State::Idle:
        // start restarts the single-shot timer, so each state change replaces the previous
        // deadline.
        m_timer.start(limits.idleTimeoutMs);
        break;
    case State::Head:
        m_timer.start(limits.headTimeoutMs);
        break;
    case State::Body:
        m_timer.start(limits.bodyTimeoutMs);
        break;
    case State::Closing:
        // Bounded time for the last answer to leave; then the connection goes regardless.
        m_timer.start(limits.idleTimeoutMs);
        break;
    }
}

void HttpConnection::timedOut()
{
    switch (m_state) {
    // No request is in progress, or the last answer has had its time: the socket is cut without a
    // reply.
    case State::Idle:
    case State::Closing:
        m_socket->abort();
        finish();
        break;
    // refuse answers 408 and moves to Closing, whose timer then bounds how long that answer may
    // take to leave.
    case State::Head:
        refuse(408, QStringLiteral("the request head did not arrive in time"));
        break;
    case State::Body:
        refuse(408, QStringLiteral("the request body did not arrive in time"));
        break;
    }
}

void HttpConnection::readAvailable()
{
    // Bytes after the final answer are read and thrown away so they do not pile up in the socket.
    if (m_state == State::Closing) {
        m_socket->readAll();
        return;
    }
    m_buffer += m_socket->readAll();
    // Loops so that several pipelined requests in one read are answered in turn; dispatch returns
    // the state to Idle and refuse sets Closing, which ends the loop.
    while (m_state != State::Closing) {
        if (m_state == State::Idle || m_state == State::Head) {
            if (m_buffer.isEmpty())
                return;
            // The head timer starts with the first byte of a request, not when the connection went
            // idle.
            if (m_state == State::Idle)
                arm(State::Head);
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                // No blank line yet: waits for more bytes unless the partial head already exceeds
                // maxHeadBytes.
                if (m_buffer.size() > m_server->m_limits.maxHeadBytes)
                    refuse(431, QStringLiteral("request head too large"));
                return;
            }
            // A head can arrive whole in one read; with a limit of 16384, a head ending at offset
            // 17000 is refused even though its end was found.
            if (end > m_server->m_limits.maxHeadBytes) {
                refuse(431, QStringLiteral("request head too large"));
                return;
            }
            const QByteArray head = m_buffer.left(end);
            // Removes the head and its 4-byte blank line; what stays is the start of the body or
            // of the next request.
            m_buffer.remove(0, end + 4);
            if (!parseHead(head))
                return;
            arm(State::Body);
        }
        // Later reads in Body state skip the head step and come straight here; with m_bodyLength
        // 0, as for a GET without a body, the request dispatches at once.
        if (m_buffer.size() < m_bodyLength)
            return;
        m_request.body = m_buffer.left(m_bodyLength);
        m_buffer.remove(0, m_bodyLength);
        dispatch();
    }
}

bool HttpConnection::parseHead(const QByteArray &head)
{
    // Lines are split on LF and trimmed, which drops the CR and surrounding blanks.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Exactly three parts separated by single spaces: "GET / HTTP/1.1" passes, while two spaces
    // after GET give four parts and are refused.
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
        refuse(400, QStringLiteral("malformed request line"));
        return false;
    }
    m_request.method = requestLine.at(0);
    m_target = requestLine.at(1);
    m_request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // A missing colon, or an empty name with the colon first, is refused.
        if (colon <= 0) {
            refuse(400, QStringLiteral("malformed header line"));
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A repeated Content-Length with the same value is accepted; differing values would leave
        // the body's length ambiguous. Other repeated headers keep the last value.
        if (name == "content-length" && m_request.headers.contains(name) &&
            m_request.headers.value(name) != value) {
            refuse(400, QStringLiteral("conflicting Content-Length headers"));
            return false;
        }
        m_request.headers.insert(name, value);
    }
    const bool http10 = requestLine.at(2) == "HTTP/1.0";
    const QByteArray connection = m_request.header("connection").toLower();
    // HTTP/1.0 closes unless asked to keep alive; later 1.x versions keep alive unless asked to
    // close.
    m_keepAlive = http10 ? connection == "keep-alive" : connection != "close";

    // Any Transfer-Encoding, chunked or not, is refused, so the body length always comes from
    // Content-Length.
    if (m_request.headers.contains("transfer-encoding")) {
        refuse(411, QStringLiteral("a body must be sent with Content-Length"));
        return false;
    }
    const QByteArray length = m_request.header("content-length");
    // Only GET and HEAD may omit the length; any other method, known or not, needs it, even for an
    // empty body.
    const bool bodyMethod = m_request.method != "GET" && m_request.method != "HEAD";
    if (length.isEmpty()) {
        if (bodyMethod) {
            refuse(411, QStringLiteral("Content-Length required"));
            return false;
        }
        m_bodyLength = 0;
    } else if (!allDigits(length)) {
        refuse(400, QStringLiteral("malformed Content-Length"));
        return false;
    } else {
        m_bodyLength = length.toLongLong();
        // Judged before a byte of the body is read.
        if (m_bodyLength > m_server->m_limits.maxBodyBytes) {
            refuse(413, QStringLiteral("the body is larger than %1 bytes")
                            .arg(m_server->m_limits.maxBodyBytes));
            return false;
        }
    }
    // StrictMode rejects malformed percent escapes; the leading-slash test refuses absolute-form
    // targets such as a full URL, and "*".
    const QUrl url = QUrl::fromEncoded(m_target, QUrl::StrictMode);
    if (!url.isValid() || !m_target.startsWith('/')) {
        refuse(400, QStringLiteral("malformed request target"));
        return false;
    }
    m_request.path = url.path(QUrl::FullyDecoded);
    m_request.query = QUrlQuery(url);
    return true;
}

void HttpConnection::dispatch()
{
    // The handler sees GET for a HEAD request, while m_request keeps the method as received for
    // the log line.
    const bool head = m_request.method == "HEAD";
    HttpRequest request = m_request;
    if (head)
        request.method = "GET";
    const HttpResponse response = m_server->m_handler(request);
    // The peer, the method cut to 16 bytes and the decoded path go through LogText::field so they
    // cannot break the line; the status and the optional note follow.
    m_server->m_logger(
        QStringLiteral("%1 %2 %3 %4%5")
            .arg(m_request.peer.toString(),
                 LogText::field(QString::fromLatin1(m_request.method.left(16))),
                 LogText::field(m_request.path))
            .arg(response.status)
            .arg(response.logNote.isEmpty() ? QString() : QLatin1Char(' ') + response.logNote));
    // The body is dropped once handled, so a large upload is not kept while the connection idles.
    m_request.body.clear();
    // HEAD gets GET's headers, Content-Length included, without the body.
    send(response, head, !m_keepAlive);
    if (m_state != State::Closing)
        arm(State::Idle);
}

void HttpConnection::send(const HttpResponse &response, bool headOnly, bool close)
{
    // Content-Length always gives the full body size, headOnly answers included; Cache-Control:
    // no-store is on every answer.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     HttpServer::reasonPhrase(response.status) +
                     "\r\nContent-Type: " + response.contentType +
                     "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                     "\r\nCache-Control: no-store"
                     "\r\nConnection: " +
                     (close ? "close" : "keep-alive") + "\r\n";
    // The handler's headers follow the fixed ones and are not checked against them.
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    if (!headOnly)
        out += response.body;
    m_socket->write(out);
    if (close) {
        arm(State::Closing);
        // disconnectFromHost closes only after the written bytes have left; the Closing timer cuts
        // off a client that does not read them.
        m_socket->disconnectFromHost();
    }
}

void HttpConnection::refuse(int status, const QString &why)
{
    // Logged with dashes in place of method and path, which may not have been parsed yet.
    m_server->m_logger(
        QStringLiteral("%1 - - %2 %3").arg(m_request.peer.toString()).arg(status).arg(why));
    HttpResponse r;
    r.status = status;
    r.body = QByteArray::number(status) + ' ' + HttpServer::reasonPhrase(status) + ": " +
             why.toUtf8() + '\n';
    // Anything buffered, such as pipelined requests after the bad one, is dropped, and the answer
    // always closes the connection.
    m_buffer.clear();
    send(r, false, true);
}
