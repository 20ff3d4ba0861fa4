/*
 * Carries one short text line from a refused instance to the running one over a local socket.
 * SendInstanceMessage writes three decimal numbers and a newline; Accept collects that line,
 * ParseInstanceMessage checks it, and MessageReceived is emitted only for a well-formed one. The
 * receiving side is driven by the event loop, while the sender blocks in timed waits.
 */
#include "startup/InstanceChannel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <memory>

namespace startup {

namespace {

constexpr qint64 kMaxLine = 64;

} // namespace

// The out parameters are written only on success. Two spaces in a row give an empty fourth part,
// so "1033  1 0" is refused.
bool ParseInstanceMessage(const QByteArray& Line, int& Msg, int& WParam, int& LParam) {
    const QList<QByteArray> parts = Line.trimmed().split(' ');
    if (parts.size() != 3) return false;
    bool ok[3] = {};
    const int m = parts[0].toInt(&ok[0]);
    const int w = parts[1].toInt(&ok[1]);
    const int l = parts[2].toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2]) return false;
    Msg = m;
    WParam = w;
    LParam = l;
    return true;
}

TInstanceChannel::TInstanceChannel(const std::string& Name, QObject* Parent)
    : QObject(Parent), server_(std::make_unique<QLocalServer>()) {
    const QString name = QString::fromStdString(Name);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // main builds the channel after CheckPreviousInstance has let it go on, so a name that is
    // taken counts as left over.
    if (!server_->listen(name)) {
        // The socket of an instance that died without cleaning up.
        QLocalServer::removeServer(name);
        server_->listen(name);
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &TInstanceChannel::Accept);
}

TInstanceChannel::~TInstanceChannel() {
    server_->close();
}

bool TInstanceChannel::Listening() const {
    return server_->isListening();
}

void TInstanceChannel::Accept() {
    while (QLocalSocket* raw = server_->nextPendingConnection()) {
        QPointer<QLocalSocket> socket(raw);
        raw->setParent(this);
        auto done = std::make_shared<bool>(false);
        const auto readLine = [this, socket, done]() {
            if (!socket || *done) return;
            // Keeps waiting only while more can come: "1033 1" without a newline stays unread
            // until the peer disconnects, then fails to parse.
            if (!socket->canReadLine() && socket->bytesAvailable() < kMaxLine &&
                socket->state() == QLocalSocket::ConnectedState)
                return;
            *done = true;
            const QByteArray line = socket->readLine(kMaxLine);
            int msg = 0, w = 0, l = 0;
            const bool ok = ParseInstanceMessage(line, msg, w, l);
            socket->disconnectFromServer();
            socket->deleteLater();
            if (ok) emit MessageReceived(msg, w, l);
        };
        connect(raw, &QLocalSocket::readyRead, this, readLine);
        connect(raw, &QLocalSocket::disconnected, this, readLine);
        // Data that came before the connects raises no new readyRead.
        if (raw->bytesAvailable() > 0) readLine();
    }
}

bool SendInstanceMessage(const std::string& Name, int Msg, int WParam, int LParam, int TimeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(Name));
    if (!socket.waitForConnected(TimeoutMs)) return false;
    socket.write(QByteArray::number(Msg) + ' ' + QByteArray::number(WParam) + ' ' +
                 QByteArray::number(LParam) + '\n');
    const bool sent = socket.waitForBytesWritten(TimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(TimeoutMs);
    return sent;
}

} // namespace startup
