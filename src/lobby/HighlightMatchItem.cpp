/*
 * Turns one running match into a row of three texts and, on a press, into a watching session.
 * BindingData() must come before the press, since the click handler takes everything from the
 * record stored there. The handler passes game, level and the full record on through the shared
 * game state and then loads the match scene.
 */
#include "lobby/HighlightMatchItem.h"

#include "net/state/GameStateManager.h"
#include "platform/log/LogCategories.h"
#include "platform/scenes/SceneHost.h"
#include "services/format/Utils.h"

namespace pavonex::lobby {

namespace {

QString text(const net::Text &value)
{
    return value ? QString::fromStdString(*value) : QString();
}

} // namespace

HighlightMatchItem::HighlightMatchItem(ui::UiElement *parent)
    : ui::ButtonElement(parent), chessTypeText(new ui::TextElement(this, QStringLiteral("chessTypeText"))),
      rankText(new ui::TextElement(this, QStringLiteral("rankText"))),
      playerText(new ui::TextElement(this, QStringLiteral("playerText")))
{
    connect(this, &ui::ButtonElement::clicked, this, &HighlightMatchItem::OnClickButtonHighlightMatch);
}

void HighlightMatchItem::BindingData(const net::SimpleDomainMatch &match)
{
    // The row keeps its own copy, so it does not depend on the list it was filled from.
    simpleDomainMatch = match;
    // Rows are found by their match: "match 17".
    setObjectName(QStringLiteral("match %1").arg(match.Id));
    chessTypeText->setText(QStringLiteral("Thể loại cờ : ") +
                           format::Utils::GetTitleFromGameType(match.GameType));
    rankText->setText(QStringLiteral("Cấp bậc : ") + format::Utils::GetTitleFromGameTimeType(match.TimeType));
    playerText->setText(QStringLiteral("Người chơi : ") + text(match.Player1Name).toUpper() +
                        QStringLiteral("  vs  ") + text(match.Player2Name).toUpper());
    emit bound();
}

void HighlightMatchItem::OnClickButtonHighlightMatch()
{
    net::GameStateManager &state = net::GameStateManager::Instance();
    state.GameType = simpleDomainMatch.GameType;
    state.TimeType = simpleDomainMatch.TimeType;
    qCCritical(platform::lcLobby).noquote()
        << "OnClickButtonHighlightMatch : " + text(simpleDomainMatch.Player1Name) + " - " +
               text(simpleDomainMatch.Player2Name);
    // The watcher flag and the match are in place before the load is asked for, so the scene
    // cannot start without them; HomeScene::Start() clears the flag again.
    state.IsWatcher = true;
    state.SimpleDomainMatchInfo = simpleDomainMatch;
    if (scenes::SceneHost *host = scenes::SceneHost::instance())
        host->load(QStringLiteral("PlayChessScene"));
}

} // namespace pavonex::lobby
