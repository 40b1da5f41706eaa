#pragma once

// The game choice of the lobby: one popup per game ("CỜ TƯỚNG": CoTuongPopup, "CỜ ÚP": CoUpPopup)
// with one button per stake level. The levels the server's switches turn off are hidden each time
// the popup becomes visible; a level is explained the first time it is chosen (unless remembered,
// a remembering shared by both games), then the choice goes into the client state and the match
// screen takes over, which asks the server for a game itself. The face-down game also checks the
// player's gold against the least gold of the level before it lets the player in.

#include "platform/ui/Elements.h"

#include <array>
#include <cstdint>

namespace pavonex::lobby {

class GameChoicePopup : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::UiElement *tutorial MEMBER tutorial CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *buttonParent MEMBER buttonParent CONSTANT)
    Q_PROPERTY(pavonex::ui::ToggleElement *remember MEMBER remember CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnDone MEMBER btnDone CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnOtherGame MEMBER btnOtherGame CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnVuotAi MEMBER btnVuotAi CONSTANT)
    Q_PROPERTY(QObject *texts READ textsModel CONSTANT)
    Q_PROPERTY(QObject *levels READ levelsModel CONSTANT)
    Q_PROPERTY(int gameType READ gameTypeValue CONSTANT)
    Q_PROPERTY(int m_timeType READ timeTypeValue NOTIFY timeTypeChanged)
public:
    static constexpr int kLevelCount = 5;
    // The least gold each level of the face-down game asks for.
    static constexpr std::array<std::int64_t, kLevelCount> kLeastGold{2000, 6000, 16000, 60000, 250000};
    // The gold each player stakes at a level (what the explanations quote).
    static constexpr std::array<std::int64_t, kLevelCount> kStake{1000, 3000, 8000, 30000, 125000};
    // The server's clock of each level, as the explanations quote it: each side's minutes for
    // the whole game and seconds for one move.
    static constexpr std::array<int, kLevelCount> kTotalMinutes{5, 10, 15, 20, 30};
    static constexpr std::array<int, kLevelCount> kTurnSeconds{30, 60, 60, 90, 120};

    // Shows or hides the level buttons by the server's switches of this game.
    void applyModeSwitches();

    // Chooses level index: into the client state, then the explanation or straight to playing.
    Q_INVOKABLE void OnBtnPlayClicked(int index);
    // Plays the chosen level (remembering the explanation when ticked).
    void OnBtnDoneClicked();
    void OnBtnCloseClicked();

    // The other game's popup, switched to by btnOtherGame.
    void setOtherPopup(GameChoicePopup *other) { other_ = other; }
    GameChoicePopup *otherPopup() const { return other_; }

    std::uint8_t m_timeType = 0;
    ui::UiElement *const tutorial;
    // One explanation per level; index = level.
    QList<ui::TextElement *> texts;
    ui::UiElement *const buttonParent;
    ui::ToggleElement *const remember;
    ui::ButtonElement *const btnDone;
    ui::ButtonElement *const btnClose;
    ui::ButtonElement *const btnOtherGame;
    ui::ButtonElement *const btnVuotAi; // null where the game has none

    std::uint8_t gameType() const { return gameType_; }
    int gameTypeValue() const { return gameType_; }
    int timeTypeValue() const { return m_timeType; }
    QObject *textsModel() { return &textsModel_; }
    QObject *levelsModel() { return &levelsModel_; }

signals:
    void timeTypeChanged();

protected:
    GameChoicePopup(ui::UiElement *parent, const QString &name, std::uint8_t gameType, bool withVuotAi);
    // Whether the server offers level i of this game.
    virtual bool levelOffered(int level) const = 0;
    // After the explanation: enter the match screen, or say why not.
    virtual void play() = 0;
    void loadMatchScreen();
    void onOtherGameClicked();

private:
    std::uint8_t gameType_;
    GameChoicePopup *other_ = nullptr;
    ui::ObjectListModel textsModel_;
    ui::ObjectListModel levelsModel_;
};

class CoTuongPopup : public GameChoicePopup
{
    Q_OBJECT
public:
    explicit CoTuongPopup(ui::UiElement *parent = nullptr);
    void OnBtnCoUpClicked() { onOtherGameClicked(); }
    void OnBtnVuotAiClicked();
    GameChoicePopup *coupPopup() const { return otherPopup(); }

protected:
    bool levelOffered(int level) const override;
    void play() override;
};

class CoUpPopup : public GameChoicePopup
{
    Q_OBJECT
public:
    explicit CoUpPopup(ui::UiElement *parent = nullptr);
    void OnBtnCoTuongClicked() { onOtherGameClicked(); }
    GameChoicePopup *cotuongPopup() const { return otherPopup(); }

protected:
    bool levelOffered(int level) const override;
    void play() override;
};

} // namespace pavonex::lobby
