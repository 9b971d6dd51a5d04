#include "EditorHandOver.h"

#include "HandOverMessage.h"
#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QVariant>

namespace {
// A sender that has not said all within this time is cut off: nobody may hold the
// editor's listener open.
constexpr int ReadTimeoutMs = 5000;
// Senders served at once; more wait in the queue of the socket.
constexpr int MaxConnections = 4;
// How long a new editor looks for a listener: the running one may still be starting.
constexpr int ConnectTimeoutMs = 3000;
// How long it waits for the answer: the running editor answers from its event loop, which
// may be busy opening the files it was started with.
constexpr int AnswerTimeoutMs = 15000;
} // namespace

EditorHandOver::EditorHandOver(QObject *parent) : QObject(parent) {}

EditorHandOver::~EditorHandOver()
{
    close();
}

QString EditorHandOver::socketPath()
{
    return SingleInstance::lockFolder() + QStringLiteral("/qorvprod.socket");
}

bool EditorHandOver::listen()
{
    close();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(MaxConnections);
    const QString path = socketPath();
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &EditorHandOver::takeConnection);
    return true;
}

void EditorHandOver::close()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

void EditorHandOver::takeConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        QTimer::singleShot(ReadTimeoutMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void EditorHandOver::readFrom(QLocalSocket *socket)
{
    QByteArray received = socket->property("received").toByteArray();
    // Never more than a message can hold, however much the sender writes.
    received += socket->read(HandOverMessage::MaxBytes + 1 - received.size());
    socket->setProperty("received", received);
    const HandOverMessage::Reading reading = HandOverMessage::decode(received);
    if (reading.state == HandOverMessage::State::Incomplete)
        return;
    if (reading.state == HandOverMessage::State::Bad) {
        socket->abort();
        return;
    }
    socket->write(HandOverMessage::accepted());
    socket->disconnectFromServer();
    Q_EMIT filesHandedOver(reading.paths);
}

bool EditorHandOver::send(const QStringList &paths)
{
    const QByteArray message = HandOverMessage::encode(paths);
    if (message.isEmpty())
        return false;
    QLocalSocket socket;
    const QDeadlineTimer connectDeadline(ConnectTimeoutMs);
    for (;;) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(ConnectTimeoutMs))
            break;
        if (connectDeadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    socket.write(message);
    const QDeadlineTimer answerDeadline(AnswerTimeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(answerDeadline.remainingTime())))
            return false;
    }
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < 16) {
        if (!socket.waitForReadyRead(int(answerDeadline.remainingTime())))
            return false;
        answer += socket.readAll();
    }
    return answer == HandOverMessage::accepted();
}
