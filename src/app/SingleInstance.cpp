/*
 * Passes file arguments from a later launch to the instance already running, over a local socket.
 * handOver() is the sending side: it writes one message and disconnects, and that disconnect marks
 * the message's end. accept() is the receiving side: it collects bytes per connection and parses
 * them once the peer has gone, then emits filesReceived. Call handOver() first and listen() only
 * after it returned false, because listen() removes a socket file that is in its way.
 */
#include "app/SingleInstance.h"

#include "platform/desktop/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

namespace ostrel {
namespace {

const QByteArray greeting = QByteArrayLiteral("ostrel-open 1\n");

bool peerIsThisUser(const QLocalSocket& socket)
{
    // The kernel supplies the peer's user id, so the message itself carries no identity. A failed
    // lookup counts as a stranger.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , socketPath_(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath))
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

QString SingleInstance::defaultSocketPath()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return PrivateFolder::temporary(QStringLiteral("instance")) + QStringLiteral("/socket");
    return runtime + QStringLiteral("/ostrel/instance");
}

bool SingleInstance::handOver(const QStringList& paths, int timeoutMs) const
{
    // timeoutMs bounds each of the three waits separately, so the default of 2000 can add up to
    // about 6 seconds.
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message = greeting;
    // Paths are resolved here because the receiver may have another working directory.
    for (const QString& path : paths)
        message += QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toUtf8() + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    // True means the bytes were written; no reply is read from the receiver.
    return true;
}

bool SingleInstance::listen()
{
    if (!PrivateFolder::ensure(QFileInfo(socketPath_).path()))
        return false;
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(socketPath_))
        return true;
    // Nobody answered handOver(), so the socket is a leftover.
    QLocalServer::removeServer(socketPath_);
    return server_.listen(socketPath_);
}

void SingleInstance::close()
{
    server_.close();
}

void SingleInstance::accept()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > maximumMessageBytes) {
                // abort() leads to the disconnected handler below; the emptied buffer fails its
                // greeting test, so nothing is emitted.
                buffer->clear();
                socket->abort();
            }
        });
        auto finish = [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (!buffer->startsWith(greeting) || buffer->size() > maximumMessageBytes)
                return;
            // "/a\n" after the greeting splits into "/a" and an empty piece, which is skipped. A
            // greeting alone still emits, with an empty list.
            QStringList paths;
            for (const QByteArray& line : buffer->mid(greeting.size()).split('\n')) {
                const QString path = QString::fromUtf8(line);
                // Only whole absolute paths; the sender resolved them.
                if (!path.isEmpty() && QDir::isAbsolutePath(path))
                    paths.append(QDir::cleanPath(path));
            }
            emit filesReceived(paths);
        };
        connect(socket, &QLocalSocket::disconnected, this, finish);
        // A quick sender may be gone before we listened for it.
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish();
    }
}

} // namespace ostrel

#include "moc_SingleInstance.cpp"
