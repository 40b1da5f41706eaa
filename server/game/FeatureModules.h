#pragma once

#include "server/game/GameModule.h"

#include <QString>

#include <memory>
#include <vector>

namespace pavonex::server {

// The feature modules of the real server, in the order they are installed. A new feature adds one
// line to FeatureModules.cpp.
std::vector<std::unique_ptr<GameModule>> featureModules(const QString &levelsFile = {});

} // namespace pavonex::server
