/*
 * Gets an access token from the Facebook test provider and keeps it in token_. A login request
 * first drops whatever an earlier one left waiting, then either asks for the token by HTTP or
 * opens the sign-in page and listens for the browser's redirect. Both ways end in finish(), which
 * clears the listener and its address before it runs the stored callback. On success token_ is set
 * before finish(), so the callback can already read it.
 */
#include "platform/facebook/DesktopFacebookLogin.h"

#include "platform/http/HttpClient.h"
#include "platform/links/SystemBrowser.h"
#include "platform/log/LogCategories.h"
#include "platform/settings/AppSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace pavonex::platform {

namespace {

// Not owned. A DesktopFacebookLogin clears it on destruction if it is the one installed.
FacebookLogin *installedLogin = nullptr;

// Built on first use, so it exists whichever comes first, the setter or the default constructor.
QString &defaultTestUser()
{
    static QString name;
    return name;
}

// Bounds both the bytes a connection may send without ending its first line and the length read of
// that line.
constexpr qint64 kMaxCallbackHead = 16384;

// Content-Length counts bytes, so the size is taken after the conversion to UTF-8: "ỷ" is one
// character but three bytes.
QByteArray callbackPage(const QString &message)
{
    const QByteArray body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Pavonex</title></head>"
                            "<body style=\"font-family:sans-serif;text-align:center;margin-top:60px\"><h1>" +
                            message.toHtmlEscaped().toUtf8() + "</h1></body></html>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

FacebookLogin &FacebookLogin::instance()
{
    if (!installedLogin) {
        // Made once: after setInstance(nullptr) the next call installs this same object again,
        // with the token it holds.
        static DesktopFacebookLogin *desktop = new DesktopFacebookLogin();
        installedLogin = desktop;
    }
    return *installedLogin;
}

void FacebookLogin::setInstance(FacebookLogin *login)
{
    installedLogin = login;
}

void DesktopFacebookLogin::setDefaultTestUser(const QString &name)
{
    defaultTestUser() = name;
}

// The name is copied here, so setDefaultTestUser() has to run before instance() first makes the
// layer; a later call does not change an existing object.
DesktopFacebookLogin::DesktopFacebookLogin() : DesktopFacebookLogin(Options{{}, defaultTestUser(), nullptr})
{}

DesktopFacebookLogin::DesktopFacebookLogin(Options options) : options_(std::move(options)) {}

DesktopFacebookLogin::~DesktopFacebookLogin()
{
    if (installedLogin == this)
        installedLogin = nullptr;
}

QString DesktopFacebookLogin::providerBase() const
{
    // Looked up for each request, so a changed identity host applies from the next login on.
    return options_.providerBase.isEmpty() ? AppSettings::instance().identityHost() : options_.providerBase;
}

void DesktopFacebookLogin::Init(InitCallback onInit, VisibilityCallback onVisibility)
{
    initialized_ = true;
    onVisibility_ = std::move(onVisibility);
    // Queued, so the callback runs from the event loop after Init() has returned, and is dropped
    // if this object is destroyed first.
    if (onInit)
        QMetaObject::invokeMethod(this, std::move(onInit), Qt::QueuedConnection);
}

void DesktopFacebookLogin::ActivateApp()
{
    qCDebug(lcPlatform) << "Facebook layer: app activated";
}

void DesktopFacebookLogin::LogInWithReadPermissions(const QStringList &permissions, ResultCallback done)
{
    qCDebug(lcPlatform).noquote() << "Facebook layer: log in with" << permissions.join(QLatin1Char(','));
    if (listener_)
        listener_->deleteLater(); // a second login replaces the one waiting
    listener_ = nullptr;
    redirect_.clear();
    // Dropping the handle aborts a token request still in flight, so its answer cannot finish the
    // new login. The replaced login's callback is discarded without being called.
    pending_.reset();
    done_ = std::move(done);
    // Cleared before the outcome is known: a login that fails or is cancelled leaves the player
    // logged out.
    token_.reset();
    if (!options_.testUser.isEmpty())
        askDirectly(options_.testUser);
    else
        signInInBrowser();
}

void DesktopFacebookLogin::finish(const FacebookLoginResult &result)
{
    if (listener_)
        listener_->deleteLater();
    listener_ = nullptr;
    redirect_.clear();
    // Emptied before the call, so a second finish() reports nothing and a login started from
    // inside the callback keeps the callback it stores.
    if (ResultCallback done = std::exchange(done_, {}))
        done(result);
}

void DesktopFacebookLogin::askDirectly(const QString &name)
{
    const QUrl url =
        buildUrl(providerBase(), QStringLiteral("/facebook-test/token"), {{QStringLiteral("user"), name}});
    QPointer<DesktopFacebookLogin> self(this);
    pending_ = HttpClient::instance().get(url, [self](HttpResult result) {
        if (!self)
            return;
        if (!result.ok) {
            self->finish({false, QStringLiteral("test provider: ") + result.errorText});
            return;
        }
        // A body that is not a JSON object gives an empty object here, and so ends in the error
        // for a missing token.
        const QJsonObject answer = QJsonDocument::fromJson(result.body).object();
        const QString token = answer.value(QStringLiteral("access_token")).toString();
        if (token.isEmpty()) {
            self->finish({false, QStringLiteral("test provider: no access token in the answer")});
            return;
        }
        FacebookAccessToken access{token, answer.value(QStringLiteral("user_id")).toString(), {}};
        for (const QJsonValue &permission : answer.value(QStringLiteral("permissions")).toArray())
            access.Permissions << permission.toString();
        self->token_ = access;
        self->finish({});
    });
}

void DesktopFacebookLogin::signInInBrowser()
{
    auto *listener = new QTcpServer(this);
    // Port 0 lets the system pick a free port, which serverPort() then reports for the redirect
    // address. Only this machine can connect to the loopback address.
    if (!listener->listen(QHostAddress::LocalHost, 0)) {
        listener->deleteLater();
        finish({false, QStringLiteral("no loopback port for the answer")});
        return;
    }
    listener_ = listener;
    // Ties the answer to this login: the value goes out with the page address, and a redirect that
    // brings back another one is refused.
    state_ = QString::number(QRandomGenerator::system()->generate64(), 16);
    redirect_ = QUrl(QStringLiteral("http://127.0.0.1:%1/facebook-callback").arg(listener->serverPort()));
    connect(listener, &QTcpServer::newConnection, this, [this, listener] {
        while (QTcpSocket *socket = listener->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, listener] {
                // The request line may arrive in pieces, so nothing is parsed until its line end
                // is there.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxCallbackHead)
                        socket->abort();
                    return;
                }
                const QList<QByteArray> line = socket->readLine(kMaxCallbackHead).trimmed().split(' ');
                // "GET /facebook-callback?state=1f HTTP/1.1" splits into three parts and the
                // middle one is the target. Any other shape gives an empty address, which gets the
                // 404, as does a browser's request for an icon; the login goes on waiting.
                const QUrl target = line.size() == 3 ? QUrl::fromEncoded(line[1]) : QUrl();
                if (target.path() != QLatin1String("/facebook-callback")) {
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
                const QUrlQuery query(target);
                const QString token =
                    query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
                const bool ours = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == state_;
                if (!ours) {
                    socket->write(callbackPage(QStringLiteral("Yêu cầu không hợp lệ")));
                    socket->disconnectFromHost();
                    return;
                }
                if (listener_ != listener)
                    return; // an answer to a login that was replaced
                // The right state without a token counts as the player's cancellation, not as an
                // error.
                if (token.isEmpty()) {
                    socket->write(
                        callbackPage(QStringLiteral("Đã huỷ đăng nhập. Bạn có thể quay lại trò chơi.")));
                    socket->disconnectFromHost();
                    finish({true, {}});
                    return;
                }
                token_ =
                    FacebookAccessToken{token,
                                        query.queryItemValue(QStringLiteral("user_id"), QUrl::FullyDecoded),
                                        {QStringLiteral("public_profile")}};
                socket->write(
                    callbackPage(QStringLiteral("Đăng nhập thành công. Bạn có thể quay lại trò chơi.")));
                socket->disconnectFromHost();
                finish({});
            });
        }
    });
    // The listener is already running when the page opens, so the redirect cannot come too early.
    // buildUrl() percent-encodes the redirect address, which keeps its own ":" and "/" out of the
    // query's syntax.
    const QUrl page = buildUrl(providerBase(), QStringLiteral("/facebook-test/sign-in"),
                               {{QStringLiteral("redirect_uri"), redirect_.toString()},
                                {QStringLiteral("state"), state_},
                                {QStringLiteral("scope"), QStringLiteral("public_profile")}});
    SystemBrowser &browser = options_.browser ? *options_.browser : SystemBrowser::instance();
    // The last field sets NoBrowser, so the caller can tell this from other errors; finish() also
    // closes the listener.
    if (!browser.open(page))
        finish({false, QStringLiteral("no browser for the sign-in page"), true});
}

} // namespace pavonex::platform
