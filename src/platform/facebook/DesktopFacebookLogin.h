#pragma once

// The Facebook layer of the desktop build, against the local server's Facebook test provider
// (its sign-in page lists test users and issues short-lived access tokens):
//  - with a test user named (--facebook-test-user NAME), the token is asked for directly;
//  - otherwise the provider's sign-in page opens in the system browser with a loopback redirect
//    address (http://127.0.0.1:PORT/facebook-callback) on which this layer listens for the one
//    answer: the access token, or the cancellation.
// The game window stays shown beside the browser, so the visibility callback is never called
// (a phone's SDK covers the game; pausing here would freeze a window the user can still see).
//
// The token is a credential: it is kept in memory only and never logged.

#include "platform/facebook/FacebookLogin.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QTcpServer;

namespace pavonex::platform {

class HttpClient;
class SystemBrowser;

class DesktopFacebookLogin : public QObject, public FacebookLogin
{
    Q_OBJECT
public:
    struct Options
    {
        QString providerBase; // e.g. http://127.0.0.1:50001; empty: the identity host of the app settings
        QString testUser;     // empty: the sign-in page in the browser
        SystemBrowser *browser = nullptr; // null: SystemBrowser::instance()
    };

    DesktopFacebookLogin();
    explicit DesktopFacebookLogin(Options options);
    ~DesktopFacebookLogin() override;

    bool IsInitialized() const override { return initialized_; }
    void Init(InitCallback onInit, VisibilityCallback onVisibility) override;
    void ActivateApp() override;
    void LogInWithReadPermissions(const QStringList &permissions, ResultCallback done) override;
    bool IsLoggedIn() const override { return token_.has_value(); }
    std::optional<FacebookAccessToken> CurrentAccessToken() const override { return token_; }
    void LogOut() override { token_.reset(); }

    // The test user of the command line for the layer the program makes.
    static void setDefaultTestUser(const QString &name);

    // The loopback address waiting for the browser's answer (empty when none waits).
    QUrl pendingRedirect() const { return redirect_; }

private:
    void finish(const FacebookLoginResult &result);
    void askDirectly(const QString &name);
    void signInInBrowser();
    QString providerBase() const;

    Options options_;
    bool initialized_ = false;
    VisibilityCallback onVisibility_;
    ResultCallback done_;
    std::optional<FacebookAccessToken> token_;
    QPointer<QTcpServer> listener_;
    QUrl redirect_;
    QString state_;
    std::shared_ptr<void> pending_;
};

} // namespace pavonex::platform
