#pragma once

// Helpers of the friends, challenge and leaderboard tests: the real server in process with the match
// and social features, guests on real hub connections, and direct edits of the users table where a
// test needs a name, a balance or a rating that play would take long to reach.

#include "match_Support.h"

#include "server/social/SocialService.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace pavonex::server::testing {

class SocialFixture : public MatchFixture
{
public:
    SocialFixture();
    SocialService &social() { return *m_module->service(); }
    FriendStore &friends() { return social().store(); }

    // A guest renamed to name (empty: keeps the generated name).
    std::unique_ptr<Player> guest(const QString &name = {});
    void rename(std::int64_t userId, const QString &name);
    void setGold(std::int64_t userId, std::int64_t gold);
    void setElo(std::int64_t userId, std::int64_t elo);
    // Ends the player's connection and waits until the server saw him go.
    void disconnect(std::unique_ptr<Player> &player);

private:
    SocialModule *m_module = nullptr;
};

std::string nameOf(SocialFixture &fixture, const Player &player);

} // namespace pavonex::server::testing
