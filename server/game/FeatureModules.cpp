#include "server/game/FeatureModules.h"

namespace pavonex::server {

std::vector<std::unique_ptr<GameModule>> featureModules()
{
    std::vector<std::unique_ptr<GameModule>> modules;
    // modules.push_back(std::make_unique<SomeFeatureModule>());
    return modules;
}

} // namespace pavonex::server
