#pragma once

// The client under test in the lobby of a real local game server (match and social features), with
// other players on plain hub connections, so the friends and leaderboard screens get the server's own
// answers. Helpers edit the users table where a test needs a name, a balance or a rating.

#include "integration/link_Environment.h"
#include "server/game_Support.h"

#include "server/game/GameServer.h"
#include "social/SocialResources.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace pavonex::testing {

// Another player: a guest on a plain hub connection that keeps what the server sent it.
struct OtherPlayer
{
    std::unique_ptr<server::testing::GameClient> client;
    std::int64_t id = 0;
};

class ClientFixture
{
public:
    ClientFixture();
    ~ClientFixture();

    std::unique_ptr<server::GameServer> server;
    std::unique_ptr<LinkEnvironment> env;
    net::SignalRController &link() { return *env->controller(); }
    std::int64_t myId() { return link().User.Id; }
    // The lobby the client is in; the social popups are made under it, as the lobby makes them.
    ui::UiElement *lobby() const;
    // The lobby's popup of that resource name, shown as its bottom bar's button shows it.
    ui::UiElement *openPopup(const QString &resource);

    OtherPlayer guest(const QString &name);
    void rename(std::int64_t userId, const QString &name);
    void setGold(std::int64_t userId, std::int64_t gold);
    void setElo(std::int64_t userId, std::int64_t elo);
    void befriend(std::int64_t a, std::int64_t b);

    // Waits for one answer with that code to reach the client after the call (a round trip).
    bool roundTrip(const std::function<void()> &send, std::string_view operationCode);
    // The texts of the toasts under an element, oldest first.
    static QStringList toasts(ui::UiElement *parent);

private:
    QTemporaryDir m_serverDir;
};

} // namespace pavonex::testing
