/*
 * Shows the ladder of levels and starts the one that is tapped. Start asks for the list, and
 * onList rebuilds the rungs from the answer. A tap on an open rung sends a start request, and
 * starting_ blocks further taps until onStart has its answer. On success onStart prepares the
 * shared game state, leaves the level in LevelSession and loads the match screen; on a refusal it
 * tells the player why and, where the list may be stale, asks for it again.
 */
#include "levels/LevelScene.h"

#include "levels/LevelSession.h"
#include "levels/LevelTexts.h"
#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/records/RecordJson.h"
#include "net/state/GameStateManager.h"
#include "platform/scenes/SceneHost.h"
#include "services/popups/Extension.h"

#include <QLoggingCategory>

#include <algorithm>

namespace pavonex::levels {

// Defined once here and shared with LevelMode.cpp, which only declares it.
Q_LOGGING_CATEGORY(lcLevels, "pavonex.levels")

using net::OperationCode;
using net::ResultCode;

namespace {

QString qs(const net::Text &text)
{
    return text ? QString::fromStdString(*text) : QString();
}

std::string_view codeOf(const net::ServerMessage &message)
{
    return message.ErrorCode ? std::string_view(*message.ErrorCode) : std::string_view();
}

void loadScene(const QString &name)
{
    if (scenes::SceneHost *host = scenes::SceneHost::instance())
        host->load(name);
}

} // namespace

LevelItem::LevelItem(ui::UiElement *parent)
    : ui::ButtonElement(parent), titleText(new ui::TextElement(this, QStringLiteral("titleText"))),
      movesText(new ui::TextElement(this, QStringLiteral("movesText")))
{}

void LevelItem::BindingData(const net::LevelInfo &info)
{
    info_ = info;
    // Kept within 0 to 3 in the item's own copy, so stars() never gives a number outside that
    // range.
    info_.Stars = std::clamp(info_.Stars, 0, 3);
    setObjectName(QStringLiteral("level %1").arg(info_.Number));
    titleText->setText(LevelTexts::LevelTitle(info_.Number, qs(info_.Title)));
    movesText->setText(LevelTexts::MovesAllowed(info_.Moves));
    // The number, stars and open properties all notify through this signal, so it comes after
    // info_ is complete.
    emit bound();
}

LevelScene::LevelScene(ui::UiElement *parent)
    : scenes::IScene(parent), btnBack(new ui::ButtonElement(this, QStringLiteral("btnBack"))),
      levelList(new ui::ListElement(this, QStringLiteral("levelList"))),
      progressText(new ui::TextElement(this, QStringLiteral("progressText"))),
      rewardText(new ui::TextElement(this, QStringLiteral("rewardText"))),
      spinner(new feedback::RotateForever(this, QStringLiteral("spinner")))
{
    setObjectName(QStringLiteral("LevelScene"));
    levelList->setTemplate<LevelItem>();
    connect(btnBack, &ui::ButtonElement::clicked, this, &LevelScene::OnBtnBackClicked);
    // Without a link nothing is subscribed, and the ladder gets no answers.
    if (net::SignalRController *link = net::SignalRController::Instance())
        responseSubscription_ = net::ServerMessageEvent::Subscription(
            link->OnServerResponse, [this](const net::ServerMessage &m) { OnServerResponse(m); });
}

void LevelScene::Start()
{
    spinner->setActive(true);
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->ListLevels();
}

// A list is taken whenever it comes, but a start answer only after a tap on this screen.
void LevelScene::OnServerResponse(const net::ServerMessage &message)
{
    const std::string_view code = message.OperationCode ? std::string_view(*message.OperationCode) : "";
    if (code == OperationCode::LEVEL_LIST)
        onList(message);
    else if (code == OperationCode::LEVEL_START && starting_)
        onStart(message);
}

void LevelScene::onList(const net::ServerMessage &message)
{
    // The spinner is shared by both requests, so a list that arrives while a level is being
    // started must leave it turning.
    if (!starting_)
        spinner->setActive(false);
    std::string error;
    const std::optional<net::LevelListData> list = codeOf(message) == ResultCode::SUCCESS
                                                       ? net::readPayload<net::LevelListData>(message, &error)
                                                       : std::nullopt;
    // Reached on a refusal and on an unreadable payload. It returns before the list is cleared, so
    // the rungs already shown stay.
    if (!list) {
        qCWarning(lcLevels).noquote()
            << "level list dropped:" << QString::fromStdString(std::string(codeOf(message)))
            << QString::fromStdString(error);
        toast(LevelTexts::ListFailed);
        return;
    }
    levelList->clear();
    std::int32_t cleared = 0;
    // An answer without levels is treated as an empty list, which leaves an empty ladder and a
    // progress of 0 out of 0.
    for (const net::LevelInfo &info : list->Levels.value_or(std::vector<net::LevelInfo>{})) {
        LevelItem *item = levelList->addItem<LevelItem>();
        item->BindingData(info);
        connect(item, &ui::ButtonElement::clicked, this, [this, item] { OnLevelClicked(item); });
        // One star is enough for a level to count as cleared: levels with 3, 1 and 0 stars give 2
        // out of 3.
        cleared += info.Stars > 0 ? 1 : 0;
    }
    progressText->setText(LevelTexts::Progress(cleared, levelList->count()));
    rewardText->setText(list->Reward > 0 ? LevelTexts::FirstClearReward(list->Reward) : QString());
}

// Gives null when no rung has that number, as before the first list has arrived.
LevelItem *LevelScene::itemOf(int number) const
{
    for (ui::UiElement *element : levelList->items())
        if (auto *item = qobject_cast<LevelItem *>(element); item && item->number() == number)
            return item;
    return nullptr;
}

void LevelScene::OnLevelClicked(LevelItem *item)
{
    if (!item || starting_)
        return;
    // Checked here to spare a request, but the server may still refuse, which onStart handles.
    if (!item->isOpen()) {
        toast(LevelTexts::Locked(item->number()));
        return;
    }
    net::SignalRController *link = net::SignalRController::Instance();
    if (!link)
        return;
    starting_ = true;
    // Kept because a refusal is worded with the level's number, which onStart takes from here and
    // not from the answer.
    startingNumber_ = item->number();
    spinner->setActive(true);
    link->StartLevel(net::IntegerMessageData(item->number()));
}

void LevelScene::onStart(const net::ServerMessage &message)
{
    starting_ = false;
    spinner->setActive(false);
    const std::string_view code = codeOf(message);
    if (code == ResultCode::SUCCESS) {
        std::string error;
        std::optional<net::LevelPlayData> play = net::readPayload<net::LevelPlayData>(message, &error);
        if (!play) {
            qCWarning(lcLevels).noquote() << "level start dropped:" << QString::fromStdString(error);
            toast(LevelTexts::Failure);
            return;
        }
        // The match screen takes the level; its board follows as the start of a match.
        net::GameStateManager &state = net::GameStateManager::Instance();
        // Whatever an earlier match left in the shared state is overwritten. Above all IsResume
        // and MatchInfo are reset, since LevelMode::Start would otherwise start the game from an
        // old match.
        state.GameType = std::uint8_t(net::GameTypes::CO_TUONG);
        state.IsResume = false;
        state.IsChallenger = false;
        state.IsWatcher = false;
        state.MatchInfo.reset();
        state.PlayerStatus = net::PlayerStatus::Playing;
        // Stored before the scene is loaded, so that the level is already there when the match
        // screen looks for it.
        LevelSession::pending() = std::move(play);
        loadScene(QStringLiteral("PlayChessScene"));
        return;
    }
    if (code == ResultCode::LIMIT_REACHED)
        toast(LevelTexts::Locked(startingNumber_));
    else if (code == ResultCode::BUSY)
        toast(LevelTexts::Busy);
    else
        toast(LevelTexts::Failure);
    // The ladder may be out of date (a level closed, or gone): ask again.
    if (code == ResultCode::LIMIT_REACHED || code == ResultCode::INVALID) {
        // onStart has just stopped the spinner, so it is set going again for the new list; onList
        // stops it, as starting_ is false by now.
        spinner->setActive(true);
        if (net::SignalRController *link = net::SignalRController::Instance())
            link->ListLevels();
    }
}

void LevelScene::OnBtnBackClicked()
{
    loadScene(QStringLiteral("HomeScene"));
}

void LevelScene::toast(const QString &text)
{
    popups::Extension::ShowToast(popupParent(), text);
}

} // namespace pavonex::levels
