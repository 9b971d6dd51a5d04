#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// Hands job files from an editor started with "--in-running" to the editor already running
// for this user, over a local socket beside the single-instance lock (a folder only the user
// can enter). The running editor listens; the new one sends and ends.
class EditorHandOver : public QObject
{
    Q_OBJECT
public:
    explicit EditorHandOver(QObject *parent = nullptr);
    ~EditorHandOver() override;

    static QString socketPath();

    // Listens for hand-overs; only the holder of the single-instance lock may, as it removes
    // a socket a dead editor left behind. False when the socket cannot be made.
    bool listen();
    void close();

    // Sends the absolute paths to the running editor and waits for its answer. True once it
    // has taken them. An editor that is still starting is given a few seconds to listen.
    static bool send(const QStringList &paths);

Q_SIGNALS:
    // A whole, well-formed message arrived: the paths, not yet checked against the files.
    void filesHandedOver(const QStringList &paths);

private:
    void takeConnection();
    void readFrom(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
};
