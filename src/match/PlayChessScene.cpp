#include "match/PlayChessScene.h"

#include "net/state/GameStateManager.h"

namespace pavonex::match {

PlayChessScene::PlayChessScene(ui::UiElement *parent)
    : scenes::IScene(parent), titleText(new ui::TextElement(this, QStringLiteral("titleText"))),
      resumeText(new ui::TextElement(this, QStringLiteral("resumeText")))
{
    setObjectName(QStringLiteral("PlayChessScene"));
    titleText->setText(QStringLiteral("PlayChessScene"));
}

void PlayChessScene::Start()
{
    net::GameStateManager &state = net::GameStateManager::Instance();
    resumed_ = state.IsResume;
    resumeText->setText(resumed_ ? QStringLiteral("IsResume: true") : QStringLiteral("IsResume: false"));
    state.IsReconnect = true;
}

} // namespace pavonex::match
