#include "levels/LevelMode.h"
#include "levels/LevelScene.h"
#include "levels/LevelSession.h"
#include "platform/scenes/SceneHost.h"

namespace pavonex::levels {

void registerLevelScreens()
{
    scenes::SceneHost::registerScene<LevelScene>(
        QStringLiteral("LevelScene"),
        ui::UiResources::viewIn(QStringLiteral("levels"), QStringLiteral("LevelScene")));
    // A match screen made right after the ladder started a level plays that level.
    match::MatchMode::SetFactory([](match::PlayChessScene &scene) -> match::MatchMode * {
        std::optional<net::LevelPlayData> play = LevelSession::take();
        return play ? new LevelMode(scene, std::move(*play)) : nullptr;
    });
}

} // namespace pavonex::levels
