#include "server/game/FeatureModules.h"

#include "server/bots/ServerBot.h"
#include "server/economy/EconomyModule.h"
#include "server/identity/IdentityModule.h"
#include "server/levels/LevelService.h"
#include "server/lobby/LobbyModule.h"
#include "server/match/MatchService.h"
#include "server/missions/MissionsModule.h"
#include "server/profile/ProfileModule.h"
#include "server/rematch/RematchService.h"
#include "server/social/SocialService.h"
#include "server/tracking/TrackingModule.h"

namespace pavonex::server {

std::vector<std::unique_ptr<GameModule>> featureModules(const QString &levelsFile)
{
    std::vector<std::unique_ptr<GameModule>> modules;
    // modules.push_back(std::make_unique<SomeFeatureModule>());
    // Matches seat the engine-backed bots (the built-in search for the face-down game, or when
    // the engine is missing), thinking as long as the match timings say.
    MatchServiceOptions matches;
    ServerBotOptions bots;
    bots.thinkTime = matches.timings.botThinkTime;
    matches.bots = std::make_shared<ServerBotFactory>(bots);
    auto matchModule = std::make_unique<MatchModule>(std::move(matches));
    MatchModule &matchFeature = *matchModule;
    modules.push_back(std::move(matchModule));
    modules.push_back(std::make_unique<LobbyModule>());
    auto identity = std::make_unique<IdentityModule>();
    // The partner points belong to the identity side's accounts.
    EconomyOptions economy;
    economy.identityAccount = [accounts = identity.get()](const QString &hash) {
        return accounts->accountOfHash(hash).has_value();
    };
    modules.push_back(std::make_unique<EconomyModule>(std::move(economy)));
    modules.push_back(std::move(identity));
    modules.push_back(std::make_unique<TrackingModule>());
    // Friends and challenges seat their friendly matches through the match module installed above.
    modules.push_back(std::make_unique<SocialModule>());
    modules.push_back(std::make_unique<ProfileModule>());
    // The endgame levels play their matches beside the match module's and pay through the economy's
    // ledger.
    levels::LevelOptions levelOptions;
    levelOptions.levelsFile = levelsFile;
    modules.push_back(std::make_unique<LevelModule>(matchFeature, std::move(levelOptions)));
    // Daily missions count what the modules above report through GameServer::events(), the level
    // clears included.
    MissionsOptions missions;
    missions.levelMissions = true;
    modules.push_back(std::make_unique<MissionsModule>(missions));
    // Rematches watch and start matches of the match module installed above.
    modules.push_back(std::make_unique<RematchModule>());
    return modules;
}

} // namespace pavonex::server
