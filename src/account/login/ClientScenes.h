#pragma once

// Registers the screens under their names, each with its view next to its code. Inline
// here, in the one header that knows them all, so that the app and the tests that call it link
// every screen whatever the order of the libraries.

#include "account/login/LoginScene.h"
#include "account/settings/SettingPanel.h"
#include "levels/LevelMode.h"
#include "lobby/HomeScene.h"
#include "match/PlayChessScene.h"
#include "platform/scenes/SceneHost.h"

namespace pavonex::account {

inline void registerClientScenes()
{
    using scenes::SceneHost;
    using ui::UiResources;
    SceneHost::registerScene<LoginScene>(
        QStringLiteral("LoginScene"),
        UiResources::viewIn(QStringLiteral("account/login"), QStringLiteral("LoginScene")));
    SceneHost::registerScene<lobby::HomeScene>(
        QStringLiteral("HomeScene"),
        UiResources::viewIn(QStringLiteral("lobby"), QStringLiteral("HomeScene")));
    SceneHost::registerScene<match::PlayChessScene>(
        QStringLiteral("PlayChessScene"),
        UiResources::viewIn(QStringLiteral("match"), QStringLiteral("PlayChessScene")));
    registerSettingResources();
    levels::registerLevelScreens();
}

} // namespace pavonex::account
