#pragma once

// The Facebook login layer: initialise, report the app's activation, log in with read permissions,
// and the current access token. On a phone this is the vendor's SDK; on this machine it is
// DesktopFacebookLogin, which signs in at the local server's Facebook test provider. Screens see
// only this interface; tests install a fake.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pavonex::platform {

struct FacebookAccessToken
{
    QString TokenString; // a credential: never log or show it
    QString UserId;
    QStringList Permissions;
};

struct FacebookLoginResult
{
    bool Cancelled = false;
    QString Error;          // why the login did not complete; empty when it did or was cancelled
    bool NoBrowser = false; // the sign-in page needed a browser and none opened
};

class FacebookLogin
{
public:
    using InitCallback = std::function<void()>;
    // True when the game is shown again, false while the layer's own interface covers it.
    using VisibilityCallback = std::function<void(bool isGameShown)>;
    using ResultCallback = std::function<void(const FacebookLoginResult &)>;

    virtual ~FacebookLogin() = default;

    virtual bool IsInitialized() const = 0;
    virtual void Init(InitCallback onInit, VisibilityCallback onVisibility) = 0;
    virtual void ActivateApp() = 0;
    // Runs done once, later, on the UI thread. A second call while one runs replaces it.
    virtual void LogInWithReadPermissions(const QStringList &permissions, ResultCallback done) = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::optional<FacebookAccessToken> CurrentAccessToken() const = 0;
    virtual void LogOut() = 0;

    // The layer the program uses: the installed one, else the desktop layer with the app settings.
    static FacebookLogin &instance();
    static void setInstance(FacebookLogin *login);
};

} // namespace pavonex::platform
