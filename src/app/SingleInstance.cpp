/*
 * Decides which process is the one running copy, and carries later command lines to it. The
 * constructor picks the user's runtime folder, or the temp folder if there is none. claim() is
 * then called once. The winner keeps the lock file and listens on the socket. A loser sends its
 * arguments as one serialised QStringList and gets false. readConnection() takes each incoming
 * connection and emits activationRequested once a whole list has arrived.
 */
#include "app/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
    m_folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (m_folder.isEmpty())
        m_folder = QDir::tempPath();
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim(const QStringList &arguments)
{
    const QString socketPath = QDir(m_folder).filePath(m_name + QStringLiteral(".socket"));
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(m_name + QStringLiteral(".lock")));
    // A lock left by a copy that crashed is taken over (QLockFile checks
    // whether its process still lives).
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        // This process holds the lock, so any socket file of that name is left over and is
        // removed, or listen() would fail on it.
        QLocalServer::removeServer(socketPath);
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
        m_server->listen(socketPath);
        return true;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(2000)) {
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out << arguments;
        socket.write(message);
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    }
    return false;
}

void SingleInstance::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QStringList arguments;
            in >> arguments;
            // The transaction rolls back on a partial read, so a list split across several
            // readyRead signals is read whole on a later signal.
            if (!in.commitTransaction())
                return; // more bytes to come
            emit activationRequested(arguments);
        });
    }
}
