#include "server/game/FeatureModules.h"

#include "server/match/MatchService.h"

namespace pavonex::server {

std::vector<std::unique_ptr<GameModule>> featureModules()
{
    std::vector<std::unique_ptr<GameModule>> modules;
    // modules.push_back(std::make_unique<SomeFeatureModule>());
    modules.push_back(std::make_unique<MatchModule>());
    return modules;
}

} // namespace pavonex::server
