#include "lobby/HomeScene.h"

#include "net/state/GameStateManager.h"

namespace pavonex::lobby {

HomeScene::HomeScene(ui::UiElement *parent)
    : scenes::IScene(parent), titleText(new ui::TextElement(this, QStringLiteral("titleText")))
{
    setObjectName(QStringLiteral("HomeScene"));
    titleText->setText(QStringLiteral("HomeScene"));
}

void HomeScene::Start()
{
    net::GameStateManager &state = net::GameStateManager::Instance();
    state.IsWatcher = false;
    state.IsChallenger = false;
    state.IsReconnect = true;
}

} // namespace pavonex::lobby
