#pragma once

// The come-to-the-front message between instances of one executable: message
// 1033 with its wParam (1 when the new instance was started with "quit") and
// lParam, sent by a refused instance to the admitted one over a local socket
// that only the same user can open.

#include <QObject>
#include <memory>
#include <string>

class QLocalServer;

namespace startup {

inline constexpr int WM_INSTANCE_MESSAGE = 1033; // WM_USER + 9

class TInstanceChannel : public QObject {
    Q_OBJECT
public:
    // Listens on Name (an old socket of a dead instance is removed first).
    explicit TInstanceChannel(const std::string& Name, QObject* Parent = nullptr);
    ~TInstanceChannel() override;

    bool Listening() const;

signals:
    // A well-formed message arrived.
    void MessageReceived(int Msg, int WParam, int LParam);

private:
    void Accept();

    std::unique_ptr<QLocalServer> server_;
};

// Posts a message to the instance listening on Name; false when no instance
// answers the connection. Waits at most TimeoutMs.
bool SendInstanceMessage(const std::string& Name, int Msg, int WParam, int LParam,
                         int TimeoutMs = 3000);

// Grammar of one message on the socket:  message := int " " int " " int "\n"
bool ParseInstanceMessage(const QByteArray& Line, int& Msg, int& WParam, int& LParam);

} // namespace startup
