/*
 * Lets a second start hand its command line to the running one. A lock file decides which start is
 * first. That process's InstanceServer listens on a local socket, reads each connection into a
 * CopyDataReader, answers and emits the message. Other starts act as clients: InstanceRunning
 * probes, WaitForInstance polls until the holder listens, and SendCopyData sends one message and
 * decodes the reply. The order is lock, then listen; a start that loses the lock waits for the
 * listener and then sends.
 */
#include "app/ui/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace quillory {

namespace {
constexpr int kReadTimeoutMs = 5000;
// How often a waiting start looks for the first instance's socket.
constexpr int kPollMs = 50;

QString lockPath(const QString& name)
{
    // RuntimeLocation can be empty on some platforms, so the temp folder is the fallback.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QString file = name;
    // A slash in the name would point into a subfolder, so each slash becomes '_'.
    file.replace(QLatin1Char('/'), QLatin1Char('_'));
    return dir + QLatin1Char('/') + file + QStringLiteral(".lock");
}
} // namespace

InstanceLock::InstanceLock(const QString& name) : lock_(std::make_unique<QLockFile>(lockPath(name)))
{
    // Only a holder that no longer runs makes the lock stale, however old it is.
    lock_->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryLock()
{
    // tryLock(0) does not wait; the isLocked check lets a repeated call while the lock is held
    // return true.
    return lock_->isLocked() || lock_->tryLock(0);
}

bool WaitForInstance(const QString& name, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Each probe can take up to its own 200 ms timeout, so this may return up to about one probe
    // and one sleep after the deadline.
    while (!InstanceRunning(name)) {
        if (deadline.hasExpired())
            return false;
        // Sleeps the calling thread; no events are handled while it waits.
        QThread::msleep(kPollMs);
    }
    return true;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer()
{
    if (server_)
        server_->close();
}

bool InstanceServer::listen(const QString& name)
{
    // A live listener accepts a connection, so another instance already holds the name.
    if (InstanceRunning(name))
        return false;
    server_ = new QLocalServer(this);
    // UserAccessOption limits the socket to the current user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        // A socket left behind by a crashed run: nobody answered above, so take it over.
        QLocalServer::removeServer(name);
        if (!server_->listen(name))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::onNewConnection);
    return true;
}

QString InstanceServer::name() const
{
    return server_ ? server_->serverName() : QString();
}

void InstanceServer::onNewConnection()
{
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        // Each connection gets its own reader, kept alive by the shared pointer for as long as the
        // lambda exists.
        auto reader = std::make_shared<CopyDataReader>();
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // A client that sends nothing useful is dropped after a while.
        QTimer::singleShot(kReadTimeoutMs, s, [s] { s->abort(); });
        connect(s, &QLocalSocket::readyRead, this, [this, s, reader] {
            // Data may come in pieces; the reader gathers them until the message is complete or
            // found invalid.
            CopyDataReader::State st = reader->feed(s->readAll());
            if (st == CopyDataReader::State::Invalid) {
                s->abort();
                return;
            }
            if (st != CopyDataReader::State::Complete)
                return;
            // The reply is written and the connection closed before the signal, so the sender's
            // wait does not depend on how long the slot runs.
            s->write(EncodeReply(kCopyDataReply));
            s->flush();
            s->disconnectFromServer();
            Q_EMIT copyDataReceived(reader->message().id, reader->message().payload);
        });
    }
}

bool InstanceRunning(const QString& name, int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(name);
    bool up = s.waitForConnected(timeoutMs);
    // abort drops the probe connection at once instead of closing it gracefully.
    s.abort();
    return up;
}

std::optional<std::uint32_t> SendCopyData(const QString& name, const CopyData& message, int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(name);
    if (!s.waitForConnected(timeoutMs))
        return std::nullopt;
    s.write(EncodeCopyData(message));
    if (!s.waitForBytesWritten(timeoutMs))
        return std::nullopt;
    QByteArray reply;
    // Reads until at least 4 bytes have come or a wait times out; DecodeReply judges whatever
    // arrived.
    while (reply.size() < 4) {
        if (!s.waitForReadyRead(timeoutMs))
            break;
        reply += s.readAll();
    }
    s.abort();
    return DecodeReply(reply);
}

} // namespace quillory
