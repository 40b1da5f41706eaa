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
// unique without regard to case. Failed logins slow down the peer that fails, per address and name
// (LoginThrottle.h): after three, each further attempt must wait twice as long as the one before
// (1 s, 2 s, 4 s, ... up to 5 minutes) after the last failure, and an attempt inside the wait is
// refused unchecked; the owner logging in from elsewhere is not slowed. A login for a name without
// a password is checked against a hash that matches nothing, so that its answer takes as long.
//
// Hashing and checking run on a few worker threads (HashingPool.h) and the answer follows on the
// server's thread, where the accounts are written. When the pool is full, or a peer has as many
// requests in it as it may, the request is answered at once with "try again".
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
#include "server/hub/HubServer.h"
#include "server/identity/HashingPool.h"
#include "server/identity/LoginThrottle.h"

#include <QByteArray>
#include <QDateTime>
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
    LoginThrottleOptions throttle;
    HashingPoolOptions hashing;
    // A pool shared with others (a test keeps its workers busy); the module makes its own when empty.
    std::shared_ptr<HashingPool> hashingPool;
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
    // The peer and name pairs with failed logins kept.
    std::size_t throttledPairs() const { return m_throttle.size(); }

private:
    using HttpAnswer = HubServer::HttpAnswer;

    bool route(const HttpRequest &request, const HttpAnswer &answer);
    // The fields of a request signed with the partner key, in signing order: the name first, then
    // password digests. The request carries the partner number, a timestamp 0..999 and token =
    // MD5(fields, partner, timestamp, partner key). Nothing when any of that is wrong.
    std::optional<QStringList> signedFields(const HttpRequest &request,
                                            std::initializer_list<QStringView> names) const;
    void login(const HttpRequest &request, const HttpAnswer &answer);
    void registration(const HttpRequest &request, const HttpAnswer &answer);
    HttpReply facebookLogin(const HttpRequest &request);
    // The answer to a registration whose password was hashed.
    HttpReply createAccount(const QString &name, const QByteArray &passwordHash);
    bool loadKey();
    void linkIdentity(class Request const &request);

    IdentityModuleOptions m_options;
    GameServer *m_server = nullptr;
    QByteArray m_hashKey;
    LoginThrottle m_throttle;
    std::shared_ptr<HashingPool> m_hashing;
    QByteArray m_unmatchable; // checked against for names without a password
    std::unique_ptr<FacebookTestProvider> m_facebook;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace pavonex::server
