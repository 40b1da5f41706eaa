/*
 * Puts the social module into the match fixture's server and writes names, gold and ratings
 * straight into its database, past the services. The server takes ownership of the module and the
 * fixture keeps a bare pointer, so social() and friends() are good only while that server holds
 * it.
 */
#include "social_Support.h"

namespace pavonex::server::testing {

SocialFixture::SocialFixture()
{
    auto module = std::make_unique<SocialModule>();
    m_module = module.get();
    server->addModule(std::move(module));
}

std::unique_ptr<Player> SocialFixture::guest(const QString &name)
{
    auto player = MatchFixture::guest();
    if (!name.isEmpty())
        rename(player->userId, name);
    return player;
}

void SocialFixture::rename(std::int64_t userId, const QString &name)
{
    server->database().query("UPDATE users SET display_name = ?2 WHERE id = ?1").bindAll(userId, name).run();
}

void SocialFixture::setGold(std::int64_t userId, std::int64_t gold)
{
    server->database().query("UPDATE users SET gold = ?2 WHERE id = ?1").bindAll(userId, gold).run();
}

void SocialFixture::setElo(std::int64_t userId, std::int64_t elo)
{
    server->database().query("UPDATE users SET elo = ?2 WHERE id = ?1").bindAll(userId, elo).run();
}

void SocialFixture::disconnect(std::unique_ptr<Player> &player)
{
    // The id is copied out first because reset() destroys the player; on return player is null.
    const std::int64_t id = player->userId;
    player.reset();
    EXPECT_TRUE(waitUntil([&] { return !server->sessions().isOnline(id); }));
}

std::string nameOf(SocialFixture &fixture, const Player &player)
{
    const auto user = fixture.server->users().user(player.userId);
    return user ? user->DisplayName.value_or("") : std::string();
}

} // namespace pavonex::server::testing
