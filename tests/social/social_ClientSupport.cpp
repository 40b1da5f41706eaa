/*
 * Starts a real game server on a temporary directory and a client that has already entered its
 * lobby, then offers the steps that tests repeat on the pair. The server has to run before the
 * client environment is made, because the client connects to the address the server reports. The
 * table helpers write straight to the server's database, so a test sees an edit on screen only
 * through data requested afterwards.
 */
#include "social/social_ClientSupport.h"

#include "server/social/SocialService.h"
#include "social/profile/ProfilePopup.h"

#include <gtest/gtest.h>

namespace pavonex::testing {

ClientFixture::ClientFixture()
{
    social::registerSocialResources();
    social::registerProfileResources();
    server::GameServerOptions options;
    options.dataDir = m_serverDir.path();
    // Port 0 lets the system choose a free port, so the client's address is taken from hubUrl()
    // after start.
    options.port = 0;
    options.botWait = std::chrono::hours(1);
    server = std::make_unique<server::GameServer>(options);
    EXPECT_TRUE(server->start()) << server->errorString().toStdString();
    env = std::make_unique<LinkEnvironment>();
    env->useHub(server->hubUrl());
    account::LoginScene *entry = env->openEntryScreen();
    EXPECT_TRUE(entry && entry->btnPlaynow->click());
    EXPECT_TRUE(env->waitForScreen(QStringLiteral("HomeScene")));
}

ClientFixture::~ClientFixture()
{
    // The client goes before the server it is connected to. Both are reset here because
    // m_serverDir is the last member: left to implicit destruction, the directory would be removed
    // while the server was still running.
    env.reset();
    server.reset();
}

ui::UiElement *ClientFixture::lobby() const
{
    return env->host.activeScene();
}

ui::UiElement *ClientFixture::openPopup(const QString &resource)
{
    // The lobby made its own, hidden, when it was created.
    ui::UiElement *popup = nullptr;
    for (ui::UiElement *made : lobby()->popups())
        if (made->resource() == resource)
            popup = made;
    if (!popup)
        return nullptr;
    popup->setActive(true);
    return popup;
}

OtherPlayer ClientFixture::guest(const QString &name)
{
    // The returned struct owns the connection, so the guest stays connected as long as the test
    // keeps it. Without a login answer the id stays 0.
    OtherPlayer player;
    player.client = std::make_unique<server::testing::GameClient>(
        server->hubUrl() + QStringLiteral("?anon=anon&code=&version=9"));
    EXPECT_TRUE(player.client->logIn());
    if (const auto answer = player.client->loginAnswer())
        player.id = server::testing::userIdOf(*answer);
    rename(player.id, name);
    return player;
}

void ClientFixture::rename(std::int64_t userId, const QString &name)
{
    // The placeholders are numbered, so the id is bound first although ?2 comes first in the text.
    server->database().query("UPDATE users SET display_name = ?2 WHERE id = ?1").bindAll(userId, name).run();
}

void ClientFixture::setGold(std::int64_t userId, std::int64_t gold)
{
    server->database().query("UPDATE users SET gold = ?2 WHERE id = ?1").bindAll(userId, gold).run();
}

void ClientFixture::setElo(std::int64_t userId, std::int64_t elo)
{
    server->database().query("UPDATE users SET elo = ?2 WHERE id = ?1").bindAll(userId, elo).run();
}

void ClientFixture::befriend(std::int64_t a, std::int64_t b)
{
    server::FriendStore(server->database()).makeFriends(a, b);
}

bool ClientFixture::roundTrip(const std::function<void()> &send, std::string_view operationCode)
{
    bool arrived = false;
    // Subscribed before sending, so an answer that arrives during the call itself still counts.
    // Only the operation code is compared: an answer carrying an error also ends the wait with
    // true.
    const net::ServerMessageEvent::Subscription watch(link().OnServerResponse,
                                                      [&](const net::ServerMessage &message) {
                                                          if (message.OperationCode == operationCode)
                                                              arrived = true;
                                                      });
    send();
    return waitFor([&] { return arrived; });
}

QStringList ClientFixture::toasts(ui::UiElement *parent)
{
    QStringList texts;
    for (ui::UiElement *popup : parent->popups())
        if (auto *toast = qobject_cast<popups::Toast *>(popup))
            texts << toast->text->text();
    return texts;
}

} // namespace pavonex::testing
