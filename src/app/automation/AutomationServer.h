#pragma once

// The automation surface: a small HTTP JSON service on loopback through which a test or a script
// drives the window as a finger would and reads what the screen shows.
//
//   GET  /state                 screen, popups, client state flags, the signed-in user, the hub
//   GET  /tree[?path=P]         the screen's elements (see ElementTree)
//   POST /tap {"path": P} | {"x": X, "y": Y}
//                               press and release at the element's centre, through the window
//   POST /text {"path": P, "text": T}
//                               types into the input field as the keyboard (input method) would
//   POST /key {"key": K, "modifiers": [M...]} | {"text": T}
//                               real key presses on the window, to the item with the keyboard
//                               focus (K: Tab, Enter, Space, Escape, Left, Right, Up, Down, ... or
//                               one character; M: Shift, Control, Alt, Meta); answers with the
//                               focused item's path and its accessible role and name
//   GET  /screenshot            the window as PNG
//   GET  /log[?since=N]         the log lines kept in memory after mark N, and the next mark
//   POST /wait {"for": "scene", "name": N} | {"for": "element", "path": P} | {"for": "text",
//              "text": T}, with "timeout" in seconds (default 10)
//                               answers when it holds, re-checked on the window's frames and on
//                               screen changes; 408 when the time runs out
//
// Only loopback peers are served, and only requests whose Host is the loopback address (so a
// page in a browser cannot reach it through a name that resolves to 127.0.0.1) and that carry no
// Origin (browsers send one with every cross-site request). One request per connection. Errors
// are a 4xx with {"error": "one line"}. Nothing here shows a token, hash or password.

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>

class QQuickWindow;
class QTcpSocket;

namespace pavonex::scenes {
class SceneHost;
}

namespace pavonex::app::automation {

class AutomationServer : public QObject
{
    Q_OBJECT
public:
    AutomationServer(QQuickWindow *window, scenes::SceneHost *host, QObject *parent = nullptr);
    ~AutomationServer() override;

    // Listens on 127.0.0.1:port (0: a free one); false with the reason logged when it cannot.
    bool listen(quint16 port);
    quint16 port() const;

    struct Reply
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };
    using Respond = std::function<void(const Reply &)>;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handle(const QByteArray &method, const QString &path, const QHash<QString, QString> &query,
                const QByteArray &body, Respond respond);
    void tap(const QJsonObject &request, Respond respond);
    void scroll(const QJsonObject &request, Respond respond);
    void typeText(const QJsonObject &request, Respond respond);
    void pressKeys(const QJsonObject &request, Respond respond);
    void wait(const QJsonObject &request, Respond respond);
    QJsonObject state() const;

    QPointer<QQuickWindow> window_;
    QPointer<scenes::SceneHost> host_;
    QTcpServer server_;
};

} // namespace pavonex::app::automation
