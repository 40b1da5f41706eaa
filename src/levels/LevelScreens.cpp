#include "levels/LevelMode.h"
#include "levels/LevelScene.h"
#include "levels/LevelSession.h"
#include "net/state/GameStateManager.h"
#include "platform/scenes/SceneHost.h"

namespace pavonex::levels {

void registerLevelScreens()
{
    scenes::SceneHost::registerScene<LevelScene>(
        QStringLiteral("LevelScene"),
        ui::UiResources::viewIn(QStringLiteral("levels"), QStringLiteral("LevelScene")));
    // A match screen made right after the ladder started a level plays that level; one that
    // resumes the level's match after a reconnect plays it on.
    match::MatchMode::SetFactory([](match::PlayChessScene &scene) -> match::MatchMode * {
        std::optional<net::LevelPlayData> play = LevelSession::take();
        const net::GameStateManager &state = net::GameStateManager::Instance();
        if (!play && state.IsResume && state.MatchInfo)
            play = LevelSession::resuming(state.MatchInfo->Id);
        return play ? new LevelMode(scene, std::move(*play)) : nullptr;
    });
}

} // namespace pavonex::levels
