/*
 * Answers small HTTP requests from scripts on the same machine that look at the client's window
 * and operate it. Each connection carries one request: its bytes are gathered until head and body
 * are complete, checked, and passed to a route that reads the state, the element tree, the log or
 * a picture, or that taps, drags, types or waits. Routes answer through a callback, which may run
 * long after the request was read. Progress is kept on the socket in two dynamic properties, the
 * bytes so far and a flag that the request is being answered; the flag must be set before a route
 * runs.
 */
#include "app/automation/AutomationServer.h"

#include "app/automation/ElementTree.h"
#include "app/automation/Finger.h"
#include "app/automation/Keyboard.h"
#include "net/link/SignalRController.h"
#include "net/state/GameStateManager.h"
#include "platform/hub/HubConnection.h"
#include "platform/log/LogSink.h"
#include "platform/scenes/SceneHost.h"
#include "platform/ui/UiElement.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

Q_LOGGING_CATEGORY(lcAutomation, "pavonex.automation")

namespace pavonex::app::automation {

namespace {

// The largest head is 16384 bytes and the largest declared body 1048576 bytes; beyond them the
// answer is 431 or 413.
constexpr qsizetype kMaxHead = 16 * 1024;
constexpr qsizetype kMaxBody = 1024 * 1024;
// Counted from the moment a connection is accepted, not from its last byte.
constexpr int kIdleMs = 10000;
constexpr double kDefaultWaitSeconds = 10;
constexpr double kMaxWaitSeconds = 300;

// The reason phrase for the status line. A status that is not listed still gets a phrase, which
// matters because refusals from touches bring a status of their own.
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// The line feed after the compact JSON ends the output cleanly in a terminal. It is part of the
// body, so Content-Length counts it.
AutomationServer::Reply json(const QJsonObject &object, int status = 200)
{
    return {status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n'};
}

// Every refusal has this one shape, an object with a single "error" text, so a script can tell it
// from a result by that key.
AutomationServer::Reply error(int status, const QString &message)
{
    return json({{QStringLiteral("error"), message}}, status);
}

// A type that is neither of the two games, such as one for no game chosen, reads as "none" and is
// not an error.
QString gameName(std::uint8_t type)
{
    switch (type) {
    case std::uint8_t(net::GameTypes::CO_TUONG):
        return QStringLiteral("cotuong");
    case std::uint8_t(net::GameTypes::CO_UP):
        return QStringLiteral("coup");
    default:
        return QStringLiteral("none");
    }
}

// Walks the popups depth first and appends each one before the popups it holds itself. The result
// is one flat list, and inactive popups are listed too, with active set to false.
void popupNames(const ui::UiElement *element, const QString &prefix, QJsonArray &out)
{
    for (const ui::UiElement *popup : element->popups()) {
        const QString path = prefix + u'/' + popup->objectName();
        out.append(QJsonObject{{QStringLiteral("name"), popup->resource()},
                               {QStringLiteral("active"), popup->isActiveInHierarchy()}});
        popupNames(popup, path, out);
    }
}

// Something that waits for the screen to reach a state: checked at once, then after every
// frame and screen change, until it holds or its time runs out.
class Waiter : public QObject
{
public:
    // The waiter has no parent and owns itself: whichever comes first of the condition, the
    // timeout and the end of the window answers the request and deletes it. The caller is expected
    // to have tested the condition once already, since this constructor does not call holds.
    Waiter(QQuickWindow *window, scenes::SceneHost *host, std::function<bool()> holds, QString what,
           double seconds, AutomationServer::Respond respond)
        : holds_(std::move(holds)), what_(std::move(what)), respond_(std::move(respond))
    {
        // With a threaded render loop this signal comes from the render thread. Queued delivery
        // moves the check to the waiter's own thread, where items may be read, and out of the
        // drawing of the frame.
        connect(window, &QQuickWindow::frameSwapped, this, &Waiter::check, Qt::QueuedConnection);
        // If only the scene host goes away, the conditions simply stay false and the timeout ends
        // the wait.
        connect(window, &QObject::destroyed, this,
                [this] { finish(error(503, QStringLiteral("window closed"))); });
        // Queued here as well, so the check runs after the code that changed the scene has
        // finished.
        connect(host, &scenes::SceneHost::activeSceneChanged, this, &Waiter::check, Qt::QueuedConnection);
        timer_.setSingleShot(true);
        // A coarse timer may fire a little early; the answer comes at the time asked for.
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this,
                [this] { finish(error(408, QStringLiteral("timed out waiting for ") + what_)); });
        // A wait of 2.5 seconds becomes 2500 ms. Zero fires on the next pass of the event loop,
        // which makes the request a single check followed by 408.
        timer_.start(int(seconds * 1000));
        // Nothing may be drawn while the screen is still: ask for one frame to look at.
        window->update();
    }

    void check()
    {
        // Queued checks can still arrive between the answer and the deletion, and done_ keeps them
        // from evaluating the condition again.
        if (!done_ && holds_())
            finish(json({{QStringLiteral("ok"), true}, {QStringLiteral("waited"), what_}}));
    }

private:
    // The first outcome wins and later ones are ignored, so respond_ is called once. Deletion is
    // deferred because this runs inside a slot of the waiter or a signal of its own timer.
    void finish(const AutomationServer::Reply &reply)
    {
        if (done_)
            return;
        done_ = true;
        timer_.stop();
        respond_(reply);
        deleteLater();
    }

    // Runs after the request handler has returned, so it must hold copies or guarded pointers and
    // no references to locals.
    std::function<bool()> holds_;
    QString what_;
    AutomationServer::Respond respond_;
    QTimer timer_;
    bool done_ = false;
};

bool hostIsLoopback(const QByteArray &host)
{
    // "127.0.0.1:N", "localhost:N", "[::1]:N", or without the port.
    QByteArray name = host.trimmed().toLower();
    // An IPv6 address contains colons itself, so the port can be cut at the last colon only when
    // there are no brackets. In "[::1]:9000" the closing bracket is at index 4 and the three
    // characters before it give "::1". Without a closing bracket the name becomes empty and is
    // refused.
    if (name.startsWith('[')) {
        const qsizetype end = name.indexOf(']');
        name = end > 0 ? name.mid(1, end - 1) : QByteArray();
    } else if (const qsizetype colon = name.lastIndexOf(':'); colon >= 0) {
        name = name.left(colon);
    }
    // QHostAddress understands numeric addresses only, so this name needs a test of its own.
    if (name == "localhost")
        return true;
    const QHostAddress address(QString::fromLatin1(name));
    return !address.isNull() && address.isLoopback();
}

} // namespace

// Opens no port yet; connections arrive only after listen has succeeded.
AutomationServer::AutomationServer(QQuickWindow *window, scenes::SceneHost *host, QObject *parent)
    : QObject(parent), window_(window), host_(host)
{
    connect(&server_, &QTcpServer::newConnection, this, &AutomationServer::onNewConnection);
}

AutomationServer::~AutomationServer() = default;

// Binds to the IPv4 loopback address, so other machines cannot connect. With port 0 the system
// picks a free one, which port() then reports. Returns false, after logging the cause, when the
// port cannot be had.
bool AutomationServer::listen(quint16 port)
{
    if (!server_.listen(QHostAddress::LocalHost, port)) {
        qCCritical(lcAutomation).noquote()
            << "Automation surface cannot listen on port" << port << ":" << server_.errorString();
        return false;
    }
    qCDebug(lcAutomation) << "Automation surface on port" << server_.serverPort();
    return true;
}

// Zero while the server is not listening.
quint16 AutomationServer::port() const
{
    return server_.serverPort();
}

void AutomationServer::onNewConnection()
{
    // One newConnection signal can stand for several waiting connections, so the queue is emptied
    // each time.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        // A second check besides the loopback binding, so the rule still holds if the address
        // passed to listen is ever changed.
        if (!socket->peerAddress().isLoopback()) {
            qCCritical(lcAutomation).noquote() << "Automation surface refused a peer that is not loopback:"
                                               << socket->peerAddress().toString();
            socket->abort();
            // The connection that deletes a socket once it disconnects is made further down, so a
            // refused socket has to be deleted here.
            socket->deleteLater();
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A connection that says nothing is let go; one whose request is being answered (a long
        // wait, say) is kept until its answer is sent.
        QTimer::singleShot(kIdleMs, socket, [socket] {
            // A request that is still arriving in pieces when the ten seconds end is cut off as
            // well, because the flag is set only once it is complete or refused. The timer belongs
            // to the socket and does nothing once the socket is gone.
            if (!socket->property("pavonexAnswering").toBool())
                socket->abort();
        });
    }
}

// Runs for every arrival of bytes and parses the gathered buffer from its start each time. It
// returns early, keeping the buffer, until the request is complete, and then dispatches it once.
void AutomationServer::onReadyRead(QTcpSocket *socket)
{
    // Bytes after the first request are read and thrown away: a second request on the same
    // connection is not answered, and the unread data does not pile up.
    if (socket->property("pavonexAnswering").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property("pavonexBuffer").toByteArray() + socket->readAll();
    // Holds the plain socket pointer, so it may be called only while the socket exists. Refusals
    // use it at once; answers that can come later go through the guard at the end of this
    // function. A peer that has already hung up is skipped.
    auto send = [socket](const Reply &reply) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
        head += "Content-Type: " + reply.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
        socket->write(head + reply.body);
        // Closes only after the pending bytes are written, so the answer is not cut short; the
        // disconnect then deletes the socket.
        socket->disconnectFromHost();
    };
    // Sets the flag before answering, so the rest of a refused request is discarded and not parsed
    // as a new one.
    auto refuse = [&](int status, const QString &message) {
        socket->setProperty("pavonexAnswering", true);
        qCDebug(lcAutomation).noquote() << "Automation request refused:" << status << message;
        send(error(status, message));
    };

    // The empty line that ends the head. Until it has arrived the bytes are kept for the next
    // call, within the limit.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > kMaxHead)
            return refuse(431, QStringLiteral("request head too large"));
        socket->setProperty("pavonexBuffer", buffer);
        return;
    }
    // Needed besides the check above for a head that is too long but arrives complete in one read.
    if (headEnd > kMaxHead)
        return refuse(431, QStringLiteral("request head too large"));
    // Lines end in CR LF. Splitting at the line feed leaves the CR, which trimmed() removes from
    // each line.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // "GET /state HTTP/1.1" splits into exactly three parts. A doubled space gives an extra empty
    // part and is refused.
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return refuse(400, QStringLiteral("malformed request line"));
    qint64 contentLength = 0;
    QByteArray host;
    bool hasOrigin = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Covers both a line without a colon and one whose name is empty.
        if (colon <= 0)
            return refuse(400, QStringLiteral("malformed header"));
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            contentLength = value.toLongLong(&ok);
            if (!ok || contentLength < 0)
                return refuse(400, QStringLiteral("bad Content-Length"));
        } else if (name == "host") {
            host = value;
        } else if (name == "origin") {
            hasOrigin = true;
        } else if (name == "transfer-encoding") {
            // Chunk framing is not parsed, so the end of such a body could not be found.
            return refuse(400, QStringLiteral("chunked bodies are not taken; send Content-Length"));
        }
    }
    // Tested before waiting for the body, so a length that is too large is refused at once and its
    // body is not gathered.
    if (contentLength > kMaxBody)
        return refuse(413, QStringLiteral("body too large"));
    // The 4 is the empty line itself. With the head ending at 120 and a Content-Length of 30, at
    // least 154 bytes are needed.
    if (buffer.size() < headEnd + 4 + contentLength) {
        socket->setProperty("pavonexBuffer", buffer);
        return;
    }
    // Set before the route runs: a wait can last up to 300 seconds, and without the flag the idle
    // timer would close its connection after ten.
    socket->setProperty("pavonexAnswering", true);
    socket->setProperty("pavonexBuffer", QByteArray());
    // Browsers add Origin to the cross-site posts of a web page, and a page that reaches this port
    // under another host name shows that name in Host. Either one means the request does not come
    // from a local script.
    if (hasOrigin || !hostIsLoopback(host))
        return refuse(403, QStringLiteral("only local scripts may drive the client"));

    const QUrl target(QString::fromUtf8(requestLine[1]));
    QHash<QString, QString> query;
    // Keys and values are percent-decoded, but a plus sign stays a plus. When a key is repeated,
    // its last value counts.
    for (const auto &[key, value] : QUrlQuery(target).queryItems(QUrl::FullyDecoded))
        query.insert(key, value);
    const QByteArray body = buffer.mid(headEnd + 4, contentLength);
    // The peer may close during a long wait, which deletes the socket; the answer is then dropped.
    QPointer<QTcpSocket> guard(socket);
    handle(requestLine[0], target.path(), query, body, [guard, send](const Reply &reply) {
        if (guard)
            send(reply);
    });
}

// Picks the route by path. Each branch must see to it that respond is called, because a connection
// without an answer stays open once its flag is set.
void AutomationServer::handle(const QByteArray &method, const QString &path,
                              const QHash<QString, QString> &query, const QByteArray &body, Respond respond)
{
    if (!window_ || !host_)
        return respond(error(503, QStringLiteral("the window is gone")));
    const bool get = method == "GET";
    const bool post = method == "POST";
    // Answers 405 itself when the method does not fit, so the caller only has to stop. A GET on
    // /tap gives "/tap takes POST".
    auto needs = [&](bool ok) {
        if (!ok)
            respond(error(405, QStringLiteral("%1 takes %2")
                                   .arg(path, get ? QStringLiteral("POST") : QStringLiteral("GET"))));
        return ok;
    };
    QJsonObject request;
    // Checked before the path is looked at, so a POST without a JSON object gets 400 even on an
    // unknown route. A route that needs no fields still wants "{}".
    if (post) {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        if (!document.isObject())
            return respond(error(400, QStringLiteral("the body must be a JSON object")));
        request = document.object();
    }

    if (path == QLatin1String("/state")) {
        if (needs(get))
            respond(json(state()));
    } else if (path == QLatin1String("/tree")) {
        if (!needs(get))
            return;
        // The tree is built anew for each request, from the scene that is active now.
        const ElementTree tree(window_, host_->activeScene());
        QJsonArray elements;
        const QString subtree = query.value(QStringLiteral("path"));
        if (!tree.describeSubtree(subtree, elements))
            return respond(error(404, QStringLiteral("no element at ") + subtree));
        respond(json(
            {{QStringLiteral("scene"), host_->activeSceneName()}, {QStringLiteral("elements"), elements}}));
    } else if (path == QLatin1String("/tap")) {
        if (needs(post))
            tap(request, respond);
    } else if (path == QLatin1String("/scroll")) {
        if (needs(post))
            scroll(request, respond);
    } else if (path == QLatin1String("/text")) {
        if (needs(post))
            typeText(request, respond);
    } else if (path == QLatin1String("/key")) {
        if (needs(post))
            pressKeys(request, respond);
    } else if (path == QLatin1String("/wait")) {
        if (needs(post))
            wait(request, respond);
    } else if (path == QLatin1String("/screenshot")) {
        if (!needs(get))
            return;
        // The picture is encoded completely in memory first, so a failed grab or encoding can
        // still be answered with 500.
        const QImage image = window_->grabWindow();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&buffer, "PNG"))
            return respond(error(500, QStringLiteral("the window could not be grabbed")));
        respond({200, "image/png", png});
    } else if (path == QLatin1String("/log")) {
        if (!needs(get))
            return;
        bool ok = true;
        // The mark is the "next" value of an earlier answer; without one, reading starts from 0.
        const QString since = query.value(QStringLiteral("since"), QStringLiteral("0"));
        const qulonglong mark = since.toULongLong(&ok);
        if (!ok)
            return respond(error(400, QStringLiteral("since must be a line mark (a whole number)")));
        // Taken before the lines are read. A line logged in between may then be returned twice,
        // but the next poll does not skip it.
        const std::uint64_t next = platform::LogSink::sequence();
        QJsonArray lines;
        // A mark beyond the current end, say 900 kept from an earlier run when the count is now
        // 40, is lowered to 40.
        for (const QString &line : platform::LogSink::linesSince(std::min<std::uint64_t>(mark, next)))
            lines.append(line);
        // The mark travels as text because many JSON readers hold numbers as doubles, which are
        // exact only up to 2^53.
        respond(json({{QStringLiteral("lines"), lines}, {QStringLiteral("next"), QString::number(next)}}));
    } else {
        respond(error(404, QStringLiteral("no route ") + path));
    }
}

// Reads everything at the moment of the call. host_ must not be null, which handle has checked.
QJsonObject AutomationServer::state() const
{
    QJsonObject out;
    scenes::IScene *scene = host_->activeScene();
    out.insert(QStringLiteral("scene"), host_->activeSceneName());
    // Without an active scene the list stays empty, but the key is still present.
    QJsonArray popups;
    if (scene)
        popupNames(scene, scene->objectName(), popups);
    out.insert(QStringLiteral("popups"), popups);

    const net::GameStateManager &game = net::GameStateManager::Instance();
    // These fields are present with or without a match and show whatever the game state holds at
    // the moment. Only matchId depends on there being a match.
    QJsonObject flags{
        {QStringLiteral("game"), gameName(game.GameType)},
        {QStringLiteral("gameType"), int(game.GameType)},
        {QStringLiteral("stake"), int(game.TimeType)},
        {QStringLiteral("status"), int(game.PlayerStatus)},
        {QStringLiteral("side"), game.IsRedPlayer ? QStringLiteral("red") : QStringLiteral("black")},
        {QStringLiteral("turn"), game.IsYourTurn},
        {QStringLiteral("watcher"), game.IsWatcher},
        {QStringLiteral("resume"), game.IsResume},
        {QStringLiteral("challenger"), game.IsChallenger},
        {QStringLiteral("reconnect"), game.IsReconnect},
    };
    if (game.MatchInfo)
        flags.insert(QStringLiteral("matchId"), QString::number(game.MatchInfo->Id));
    out.insert(QStringLiteral("match"), flags);

    net::SignalRController *link = net::SignalRController::Instance();
    bool connected = false;
    // Without a link controller the "user" key is absent and connected stays false.
    if (link) {
        const net::DomainUser &user = link->User;
        out.insert(
            QStringLiteral("user"),
            QJsonObject{{QStringLiteral("id"), QString::number(user.Id)},
                        {QStringLiteral("name"), QString::fromStdString(user.DisplayName.value_or(""))},
                        {QStringLiteral("gold"), double(user.Gold)},
                        {QStringLiteral("gems"), double(user.Gem)},
                        {QStringLiteral("rating"), double(user.Elo)},
                        {QStringLiteral("avatar"), user.AvatarId}});
        connected = link->connection() && link->connection()->state() == hub::HubConnection::State::Connected;
    }
    out.insert(QStringLiteral("connected"), connected);
    return out;
}

void AutomationServer::tap(const QJsonObject &request, Respond respond)
{
    // Keeps its own copy of respond, so it stays usable after tap has returned. A refusal other
    // than zero is the HTTP status to answer with.
    auto answer = [respond](const Touch &touch) {
        if (touch.refusal)
            return respond(error(touch.refusal, touch.message));
        QJsonObject out{
            {QStringLiteral("ok"), true},
            {QStringLiteral("point"),
             QJsonObject{{QStringLiteral("x"), touch.point.x()}, {QStringLiteral("y"), touch.point.y()}}},
            {QStringLiteral("hit"), touch.hitPath.isEmpty() ? QJsonValue() : QJsonValue(touch.hitPath)}};
        // A tap by coordinates may have no element path; "path" and "enabled" are then left out,
        // whereas "hit" is always there and null when nothing was hit.
        if (!touch.path.isEmpty()) {
            out.insert(QStringLiteral("path"), touch.path);
            out.insert(QStringLiteral("enabled"), touch.enabled);
        }
        respond(json(out));
    };
    // A path takes precedence: x and y are ignored when both forms are given.
    if (request.value(QStringLiteral("path")).isString())
        return Finger::tapElement(window_, host_, request.value(QStringLiteral("path")).toString(), answer);
    // Both must be JSON numbers; a coordinate sent as text, such as "12", leads to the 400 below.
    if (request.value(QStringLiteral("x")).isDouble() && request.value(QStringLiteral("y")).isDouble()) {
        const QPointF point(request.value(QStringLiteral("x")).toDouble(),
                            request.value(QStringLiteral("y")).toDouble());
        return Finger::tapPoint(window_, host_, point, answer);
    }
    respond(error(400, QStringLiteral("tap needs a path or x and y")));
}

void AutomationServer::scroll(const QJsonObject &request, Respond respond)
{
    // One direction is enough and the other counts as 0, so {"dy": -200} moves the finger 200
    // pixels up and not sideways.
    if (!request.value(QStringLiteral("dx")).isDouble() && !request.value(QStringLiteral("dy")).isDouble())
        return respond(error(400, QStringLiteral("scroll needs dx or dy (pixels the finger moves)")));
    const QPointF delta(request.value(QStringLiteral("dx")).toDouble(0),
                        request.value(QStringLiteral("dy")).toDouble(0));
    // "to" is computed as the start plus the requested distance, not measured: from (100, 500)
    // with dy -200 it reads (100, 300), however far the content really moved.
    auto answer = [respond, delta](const Touch &touch) {
        if (touch.refusal)
            return respond(error(touch.refusal, touch.message));
        QJsonObject out{
            {QStringLiteral("ok"), true},
            {QStringLiteral("from"),
             QJsonObject{{QStringLiteral("x"), touch.point.x()}, {QStringLiteral("y"), touch.point.y()}}},
            {QStringLiteral("to"), QJsonObject{{QStringLiteral("x"), touch.point.x() + delta.x()},
                                               {QStringLiteral("y"), touch.point.y() + delta.y()}}},
            {QStringLiteral("hit"), touch.hitPath.isEmpty() ? QJsonValue() : QJsonValue(touch.hitPath)}};
        if (!touch.path.isEmpty())
            out.insert(QStringLiteral("path"), touch.path);
        respond(json(out));
    };
    // As with a tap, a path wins over coordinates.
    if (request.value(QStringLiteral("path")).isString())
        return Finger::dragElement(window_, host_, request.value(QStringLiteral("path")).toString(), delta,
                                   answer);
    if (request.value(QStringLiteral("x")).isDouble() && request.value(QStringLiteral("y")).isDouble()) {
        const QPointF point(request.value(QStringLiteral("x")).toDouble(),
                            request.value(QStringLiteral("y")).toDouble());
        return Finger::dragPoint(window_, host_, point, delta, answer);
    }
    respond(error(400, QStringLiteral("scroll needs a path or x and y to start from")));
}

void AutomationServer::pressKeys(const QJsonObject &request, Respond respond)
{
    QString problem;
    // The whole request is turned into key presses before the first one is sent, so a request that
    // is refused presses nothing.
    const QList<KeyPress> presses = keyPressesOf(request, &problem);
    if (presses.isEmpty())
        return respond(error(400, problem));
    sendKeys(window_, presses);
    // Built after the keys were sent, so the focus in the answer is where they left it.
    const ElementTree tree(window_, host_->activeScene());
    respond(json({{QStringLiteral("ok"), true}, {QStringLiteral("focus"), focusOf(window_, tree)}}));
}

// Checks in a fixed order: the element must exist (404), then be shown, contain a text field and
// accept input (409 for each). The field is changed only after all of them pass.
void AutomationServer::typeText(const QJsonObject &request, Respond respond)
{
    const QString path = request.value(QStringLiteral("path")).toString();
    if (!request.value(QStringLiteral("text")).isString())
        return respond(error(400, QStringLiteral("text needs a path and a text")));
    const QString text = request.value(QStringLiteral("text")).toString();
    const ElementTree tree(window_, host_->activeScene());
    const Node *target = tree.find(path);
    if (!target)
        return respond(error(404, QStringLiteral("no element at ") + path));
    if (!tree.isShown(*target))
        return respond(error(409, QStringLiteral("%1 is hidden").arg(path)));

    // The text field that draws the element: the item itself or the first one inside it.
    std::function<QQuickItem *(QQuickItem *)> findInput = [&](QQuickItem *item) -> QQuickItem * {
        // Compared by class name because these Qt Quick types have no public header. Controls
        // derived from them, such as TextField and TextArea, match too.
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            return item;
        // Depth first in child order, so with several fields inside the element the first one
        // found is used.
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findInput(child))
                return found;
        return nullptr;
    };
    QQuickItem *input = findInput(target->item);
    if (!input)
        return respond(error(409, QStringLiteral("%1 is not an input field").arg(path)));
    if (!input->isEnabled() || input->property("readOnly").toBool())
        return respond(error(409, QStringLiteral("%1 does not take text").arg(path)));
    input->forceActiveFocus(Qt::OtherFocusReason);
    // What is there is replaced, as a keyboard's select-all and type would.
    QMetaObject::invokeMethod(input, "selectAll");
    QInputMethodEvent event;
    event.setCommitString(text);
    // Delivered directly and handled before the call returns, so the text can be read back right
    // away.
    QCoreApplication::sendEvent(input, &event);
    // Looked up again because typing may have changed the screen. The answer carries what the
    // element shows now, which can differ from the text sent when the field limits its input, and
    // null when the element is gone.
    const ElementTree after(window_, host_->activeScene());
    const Node *typed = after.find(path);
    respond(json({{QStringLiteral("ok"), true},
                  {QStringLiteral("path"), path},
                  {QStringLiteral("text"),
                   typed ? after.describe(*typed).value(QStringLiteral("text")) : QJsonValue()}}));
}

// Turns the request into a condition and a label for the answer, tests it once, and hands it to a
// Waiter only if it does not hold yet.
void AutomationServer::wait(const QJsonObject &request, Respond respond)
{
    const QString kind = request.value(QStringLiteral("for")).toString();
    double seconds = kDefaultWaitSeconds;
    if (request.contains(QStringLiteral("timeout"))) {
        if (!request.value(QStringLiteral("timeout")).isDouble())
            return respond(error(400, QStringLiteral("timeout must be seconds")));
        seconds = request.value(QStringLiteral("timeout")).toDouble();
        // The upper limit also keeps the later conversion to milliseconds, at most 300000, well
        // within an int.
        if (seconds < 0 || seconds > kMaxWaitSeconds)
            return respond(error(400, QStringLiteral("timeout must be from 0 to 300 seconds")));
    }
    // The conditions outlive this call, so they capture these guarded pointers, which turn null
    // when the object is destroyed.
    QPointer<QQuickWindow> window = window_;
    QPointer<scenes::SceneHost> host = host_;
    std::function<bool()> holds;
    QString what;
    if (kind == QLatin1String("scene")) {
        const QString name = request.value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            return respond(error(400, QStringLiteral("waiting for a scene needs its name")));
        holds = [host, name] { return host && host->activeSceneName() == name; };
        what = QStringLiteral("scene ") + name;
    } else if (kind == QLatin1String("element")) {
        const QString path = request.value(QStringLiteral("path")).toString();
        if (path.isEmpty())
            return respond(error(400, QStringLiteral("waiting for an element needs its path")));
        const bool hidden = request.value(QStringLiteral("hidden")).toBool(false);
        holds = [window, host, path, hidden] {
            // Must come before the hidden case: a window that is gone gives no answer about the
            // element and must not count as the element having left.
            if (!window || !host)
                return false;
            const ElementTree tree(window, host->activeScene());
            const Node *node = tree.find(path);
            const bool shown = node && tree.isShown(*node);
            // An element that does not exist and one that exists but is not shown are treated
            // alike, so both satisfy a wait with hidden set to true.
            return hidden ? !shown : shown;
        };
        what = (hidden ? QStringLiteral("element to go: ") : QStringLiteral("element ")) + path;
    } else if (kind == QLatin1String("text")) {
        const QString text = request.value(QStringLiteral("text")).toString();
        if (text.isEmpty())
            return respond(error(400, QStringLiteral("waiting for a text needs the text")));
        // A new tree is built at each check, so text that appears later is found.
        holds = [window, host, text] {
            return window && host && ElementTree(window, host->activeScene()).showsText(text);
        };
        what = QStringLiteral("text ") + text;
    } else {
        return respond(error(400, QStringLiteral("wait for scene, element or text")));
    }
    // A condition that already holds is answered here, without waiting for a frame.
    if (holds())
        return respond(json({{QStringLiteral("ok"), true}, {QStringLiteral("waited"), what}}));
    // The pointer is not kept because the waiter deletes itself once it has answered.
    new Waiter(window_, host_, std::move(holds), what, seconds, std::move(respond));
}

} // namespace pavonex::app::automation
