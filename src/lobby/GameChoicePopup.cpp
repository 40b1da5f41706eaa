/*
 * Turns a press on a stake level into a loaded match screen, by way of an explanation that can be
 * skipped. The base class builds the widgets, writes the choice into GameStateManager and calls
 * play(); each subclass supplies the server switches that decide which levels show, and its own
 * way into the match screen. A stored preference per level makes later presses go straight to
 * play(). The two popups know each other, so switching games hides one and shows the other.
 */
#include "lobby/GameChoicePopup.h"

#include "lobby/LobbyTexts.h"
#include "net/link/SignalRController.h"
#include "net/state/Constant.h"
#include "net/state/GameStateManager.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "services/format/Utils.h"
#include "services/popups/Extension.h"

namespace pavonex::lobby {

namespace {

// Prefers the store that the link holds, which is also where the lobby saves its account values,
// and falls back to the process-wide store when there is no link.
platform::PreferenceStore &preferences()
{
    if (net::SignalRController *link = net::SignalRController::Instance())
        return link->preferences();
    return platform::PreferenceStore::instance();
}

QString grouped(std::int64_t value)
{
    return format::Utils::Grouped(value);
}

// What each level means, shown the first time it is chosen: who plays there (or, in the face-down
// game, what that game is), the clock, the stake and, in the face-down game, the gold it asks for.
QString explanation(std::uint8_t gameType, int level)
{
    // Indexed by level. The array takes its size from kLevelCount, so a missing sentence would
    // still compile and leave the last level with an empty text.
    static const std::array<QString, GameChoicePopup::kLevelCount> who{
        QStringLiteral("Bàn dành cho người mới làm quen: đối thủ cùng trình, ván cờ ngắn, nước đi nhanh."),
        QStringLiteral("Bàn của đông đảo kỳ thủ: nhịp cờ vừa phải, đối thủ đã quen tay."),
        QStringLiteral("Bàn của những người chơi lâu năm: mỗi nước đi đều phải tính kỹ."),
        QStringLiteral("Bàn của các kỳ thủ hàng đầu: cược lớn, không chỗ cho sai lầm."),
        QStringLiteral("Bàn cao nhất của sàn đấu: chỉ dành cho những bậc thầy thật sự."),
    };
    static const QString faceDown = QStringLiteral(
        "Trừ hai quân tướng, mọi quân đều úp mặt và được xáo trộn trên các điểm xuất phát của bên "
        "mình. Quân úp đi như quân của điểm nó đứng; nước đầu tiên lật nó lên thành quân thật, từ "
        "đó sĩ và tượng được đi khắp bàn cờ.");
    const bool coUp = gameType == std::uint8_t(net::GameTypes::CO_UP);
    QString text = coUp ? faceDown : who[level];
    // The numbers come from the header's tables by level: level 2 reads 15 minutes for the game
    // and 60 seconds for a move.
    text += QStringLiteral("\n\nMỗi bên có %1 phút cho cả ván và %2 giây cho mỗi nước đi; hết một "
                           "trong hai là thua.")
                .arg(GameChoicePopup::kTotalMinutes[level])
                .arg(GameChoicePopup::kTurnSeconds[level]);
    text += QStringLiteral("\nMỗi ván cược %1 HUY CHƯƠNG; người thắng nhận phần cược của đối thủ.")
                .arg(grouped(GameChoicePopup::kStake[level]));
    // Only the face-down game has an entry limit to quote; in the table it is twice the stake,
    // such as 16000 against 8000 at level 2.
    if (coUp)
        text += QStringLiteral("\nCần ít nhất %1 HUY CHƯƠNG để vào bàn.")
                    .arg(grouped(GameChoicePopup::kLeastGold[level]));
    return text;
}

} // namespace

GameChoicePopup::GameChoicePopup(ui::UiElement *parent, const QString &name, std::uint8_t gameType,
                                 bool withVuotAi)
    : ui::UiElement(parent, name), tutorial(new ui::UiElement(this, QStringLiteral("tutorial"))),
      buttonParent(new ui::UiElement(this, QStringLiteral("buttonParent"))),
      remember(new ui::ToggleElement(tutorial, QStringLiteral("remember"))),
      btnDone(new ui::ButtonElement(tutorial, QStringLiteral("btnDone"))),
      btnClose(new ui::ButtonElement(tutorial, QStringLiteral("btnClose"))),
      btnOtherGame(new ui::ButtonElement(this, QStringLiteral("btnOtherGame"))),
      btnVuotAi(withVuotAi ? new ui::ButtonElement(this, QStringLiteral("btnVuotAi")) : nullptr),
      gameType_(gameType)
{
    setActive(false);
    tutorial->setActive(false);
    // Each pass adds one text and one button, so the position in texts, in both models and among
    // the children of buttonParent is the level itself. Code further down relies on that.
    for (int level = 0; level < kLevelCount; ++level) {
        auto *text = new ui::TextElement(tutorial, QStringLiteral("text %1").arg(level));
        text->setText(explanation(gameType, level));
        text->setActive(false);
        texts.append(text);
        textsModel_.append(text);
        auto *button = new ui::ButtonElement(buttonParent, QStringLiteral("level %1").arg(level));
        levelsModel_.append(button);
        connect(button, &ui::ButtonElement::clicked, this, [this, level] { OnBtnPlayClicked(level); });
    }
    // levelOffered is pure virtual here and cannot be called from this constructor. Waiting for
    // the popup to be shown means the subclass exists by then, and that the switches are read
    // afresh at each showing.
    connect(this, &ui::UiElement::becameActive, this, &GameChoicePopup::applyModeSwitches);
    connect(btnDone, &ui::ButtonElement::clicked, this, &GameChoicePopup::OnBtnDoneClicked);
    connect(btnClose, &ui::ButtonElement::clicked, this, &GameChoicePopup::OnBtnCloseClicked);
    connect(btnOtherGame, &ui::ButtonElement::clicked, this, &GameChoicePopup::onOtherGameClicked);
}

void GameChoicePopup::applyModeSwitches()
{
    // A button's place among the children stands for its level, so another child put before or
    // between them would shift the switches. The upper bound keeps levelOffered inside its array
    // of five.
    const QList<ui::UiElement *> &buttons = buttonParent->childElements();
    for (int i = 0; i < buttons.size() && i < kLevelCount; ++i)
        buttons[i]->setActive(levelOffered(i));
}

void GameChoicePopup::OnBtnPlayClicked(int index)
{
    // The method can be invoked from QML with any number, and the narrowing below would wrap: 256
    // would pass for level 0.
    if (index < 0 || index >= kLevelCount)
        return;
    m_timeType = std::uint8_t(index);
    emit timeTypeChanged();
    net::GameStateManager &state = net::GameStateManager::Instance();
    // Written before the explanation shows, so the choice stays in the client state even when the
    // player closes the explanation without playing.
    state.GameType = gameType_;
    state.TimeType = std::uint8_t(index);
    // Only the presence of the key counts, not its value.
    if (preferences().HasKey(net::Constant::TutorialKey(index))) {
        OnBtnDoneClicked();
        return;
    }
    tutorial->setActive(true);
    // Closing the explanation hides just its frame, so the text of an earlier choice may still be
    // active and would show together with the new one.
    for (ui::TextElement *text : texts)
        text->setActive(false);
    texts[index]->setActive(true);
}

void GameChoicePopup::OnBtnDoneClicked()
{
    // Saved under the level chosen last, and before play(), so the tick is kept even if play()
    // then turns the player away for lack of gold.
    if (remember->isOn()) {
        preferences().SetInt(net::Constant::TutorialKey(m_timeType), 1);
        preferences().Save();
    }
    play();
}

void GameChoicePopup::OnBtnCloseClicked()
{
    tutorial->setActive(false);
}

void GameChoicePopup::onOtherGameClicked()
{
    setActive(false);
    if (other_)
        other_->setActive(true);
}

void GameChoicePopup::loadMatchScreen()
{
    if (scenes::SceneHost *host = scenes::SceneHost::instance())
        host->load(QStringLiteral("PlayChessScene"));
}

// ---- CỜ TƯỚNG

CoTuongPopup::CoTuongPopup(ui::UiElement *parent)
    : GameChoicePopup(parent, QStringLiteral("cotuongPopup"), std::uint8_t(net::GameTypes::CO_TUONG), true)
{
    // The button exists because this constructor passes true for withVuotAi; in the other popup it
    // is null.
    connect(btnVuotAi, &ui::ButtonElement::clicked, this, &CoTuongPopup::OnBtnVuotAiClicked);
}

// The endgame levels' ladder, where the server offers them.
void CoTuongPopup::OnBtnVuotAiClicked()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    if (!link || !link->ClientConfig.Levels) {
        popups::Extension::ShowToast(this, LobbyTexts::NotYetAvailable);
        return;
    }
    if (scenes::SceneHost *host = scenes::SceneHost::instance())
        host->load(QStringLiteral("LevelScene"));
}

bool CoTuongPopup::levelOffered(int level) const
{
    const net::SignalRController *link = net::SignalRController::Instance();
    // Without a link the switches of a default-constructed ClientConfig decide.
    const net::ClientConfig config = link ? link->ClientConfig : net::ClientConfig();
    const std::array<bool, kLevelCount> modes{config.CTMode00, config.CTMode01, config.CTMode02,
                                              config.CTMode03, config.CTMode04};
    return modes[level];
}

void CoTuongPopup::play()
{
    // The server's answer to the match screen's request decides whether the gold suffices.
    loadMatchScreen();
}

// ---- CỜ ÚP

CoUpPopup::CoUpPopup(ui::UiElement *parent)
    : GameChoicePopup(parent, QStringLiteral("coupPopup"), std::uint8_t(net::GameTypes::CO_UP), false)
{}

bool CoUpPopup::levelOffered(int level) const
{
    const net::SignalRController *link = net::SignalRController::Instance();
    const net::ClientConfig config = link ? link->ClientConfig : net::ClientConfig();
    const std::array<bool, kLevelCount> modes{config.CUMode00, config.CUMode01, config.CUMode02,
                                              config.CUMode03, config.CUMode04};
    return modes[level];
}

void CoUpPopup::play()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    // No link counts as no gold, so every level refuses. At level 1 the limit is 6000: 5999 is
    // refused and 6000 gets in. The range test comes first because m_timeType is used as an index
    // into kLeastGold.
    const std::int64_t gold = link ? link->User.Gold : 0;
    if (m_timeType >= kLevelCount || gold < kLeastGold[m_timeType]) {
        popups::Extension::ShowToast(this, QStringLiteral("Bạn không đủ điều kiện tham gia sàn đấu !"));
        return;
    }
    loadMatchScreen();
}

} // namespace pavonex::lobby
