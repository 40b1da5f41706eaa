#pragma once

// The identity server of the local game server, on the hub's HTTP port:
//
//   GET /api/api_game/login?username&password&partner&timestamp&token
//   GET /api/api_game/register?username&password&confirm_password&partner&timestamp&token
//   GET /api/api_user/fb_login?access_token&partner
//   GET /forgot-password                       a page that says how to get a password back
//   GET /support                               the support page of the settings panel
//
// every API answer an XRegisterData {status, error_code, message, user_hash} with HTTP 200; the
// messages are Vietnamese texts for the player. A request whose partner or token does not match
// the partner key (GameServerOptions) is refused.
//
// Accounts: the password arrives as the client's MD5 digest; only an Argon2id hash of that digest
// (libsodium crypto_pwhash_str) is kept. Names are trimmed, 3 to 20 letters, digits, '.' or '_',
// unique without regard to case. After three failed logins for a name, each further attempt must
// wait twice as long as the one before (1 s, 2 s, 4 s, ... up to 5 minutes) after the last
// failure; an attempt inside the wait is refused unchecked.
//
// The user hash is opaque and bound to its account: an HMAC-SHA256, under a key kept in the data
// folder (identity.key, owner-only), of the account's id. It is the same at every login, so the
// hub's "token" login finds the same game account; the server stores only its SHA-256 digest.
// The hub accepts a "token" login only for a hash of an existing account.
//
// The Facebook test provider (FacebookTestProvider.h) issues the access tokens fb_login accepts.
//
// "LINK_PLX_ID" (StringMessageData with a user hash) links the signed-in game account to the
// identity account: "SUCCESS" with the hash in Text; "USER_EXISTED" when the game account is
// linked already; "ALREADY_DID" when the identity account is linked to another game account;
// "FAILED" for a hash that is not an account's.

#include "server/game/GameModule.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

namespace pavonex::server {

class FacebookTestProvider;
struct HttpRequest;
struct HttpReply;

struct IdentityModuleOptions
{
    // Argon2id cost; the defaults are libsodium's interactive limits.
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;
    int freeFailures = 3;           // failed logins for a name before the waits start
    int maxWaitSeconds = 300;       // the longest wait between attempts
    int facebookTokenSeconds = 600; // lifetime of a test provider's access token
};

class IdentityModule : public GameModule
{
public:
    IdentityModule();
    explicit IdentityModule(IdentityModuleOptions options);
    ~IdentityModule() override;
    void install(GameServer &server) override;

    // The hash of an account (for tests and the control surface of the provider).
    QString userHashOf(std::int64_t accountId) const;
    // The account of a user hash, if any.
    std::optional<std::int64_t> accountOfHash(const QString &userHash);

private:
    struct Throttle
    {
        int failures = 0;
        QDateTime lastFailure;
    };

    std::optional<HttpReply> route(const HttpRequest &request);
    // The fields of a request signed with the partner key, in signing order: the name first, then
    // password digests. The request carries the partner number, a timestamp 0..999 and token =
    // MD5(fields, partner, timestamp, partner key). Nothing when any of that is wrong.
    std::optional<QStringList> signedFields(const HttpRequest &request,
                                            std::initializer_list<QStringView> names) const;
    HttpReply login(const HttpRequest &request);
    HttpReply registration(const HttpRequest &request);
    HttpReply facebookLogin(const HttpRequest &request);
    bool loadKey();
    void linkIdentity(class Request const &request);

    IdentityModuleOptions m_options;
    GameServer *m_server = nullptr;
    QByteArray m_hashKey;
    QHash<QString, Throttle> m_throttles; // by case-folded name
    std::unique_ptr<FacebookTestProvider> m_facebook;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace pavonex::server
