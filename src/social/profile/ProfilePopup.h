#pragma once

// One player's profile over the screen that asked for it: name, id, gem and gold, rating title,
// and the win / lose / draw counts of either game (two tabs; the CỜ TƯỚNG tab also shows the
// rating and the highest rating). Made by name ("ProfilePopup") through Extension::ShowProfile,
// which sets the user and then the stats.

#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/link/ServerMessageEvent.h"
#include "net/records/SocialRecords.h"
#endif
#include "history/HistoryList.h"
#include "net/records/UserRecords.h"
#include "platform/ui/Elements.h"
#include "services/popups/Extension.h"

namespace pavonex::social {

class ProfilePopup : public ui::UiElement, public popups::IProfilePopup
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *nameText MEMBER nameText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *idText MEMBER idText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *level MEMBER level CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *coin MEMBER coin CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *gold MEMBER gold CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *elo MEMBER elo CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *highestElo MEMBER highestElo CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *winMatch MEMBER winMatch CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *looseMatch MEMBER looseMatch CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *drawMatch MEMBER drawMatch CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *eloRow MEMBER eloRow CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *highestEloRow MEMBER highestEloRow CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *counts MEMBER counts CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *avatar MEMBER avatar CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *coTuongBtn MEMBER coTuongBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *coUpBtn MEMBER coUpBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *coTuongImage MEMBER coTuongImage CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *coUpImage MEMBER coUpImage CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnAddFriend MEMBER btnAddFriend CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnChallenge MEMBER btnChallenge CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnHistory MEMBER btnHistory CONSTANT)
    Q_PROPERTY(pavonex::history::HistoryList *historyList MEMBER historyList CONSTANT)
public:
    static constexpr int kAvatarCount = 16;

    explicit ProfilePopup(ui::UiElement *parent = nullptr);

    // "N0": a whole number with thousands separators.
    static QString N0(std::int64_t value);

    void SetUser(const net::DomainUser &user) override;
    void SetStats(const net::DomainUserStat &stats) override;
    void OnBtnCoTuongClicked();
    void OnBtnCoUpClicked();
    void OnBtnCloseClicked();
    // Asks this player as a friend (shown for anyone but oneself who is not a friend yet).
    void OnBtnAddFriendClicked();
    // Opens the friends screen's challenge of this friend (shown for a friend who is free, on a
    // screen that has the friends screen).
    void OnBtnChallengeClicked();
    void OnServerResponse(const net::ServerMessage &message);

    net::DomainUser User;
    net::DomainUserStat Stats;
    int listAvatarSprite = kAvatarCount;

    ui::TextElement *const nameText;
    ui::TextElement *const idText;
    ui::TextElement *const level;
    ui::TextElement *const coin;
    ui::TextElement *const gold;
    ui::UiElement *const eloRow;
    ui::TextElement *const elo;
    ui::UiElement *const highestEloRow;
    ui::TextElement *const highestElo;
    ui::UiElement *const counts; // the block of the three counts
    ui::TextElement *const winMatch;
    ui::TextElement *const looseMatch;
    ui::TextElement *const drawMatch;
    ui::ImageElement *const avatar;
    ui::ButtonElement *const coTuongBtn;
    ui::ButtonElement *const coUpBtn;
    ui::ImageElement *const coTuongImage;
    ui::ImageElement *const coUpImage;
    ui::ButtonElement *const btnClose;
    ui::ButtonElement *const btnAddFriend;
    ui::ButtonElement *const btnChallenge;
    // One's own profile: "LỊCH SỬ", the list of one's finished matches.
    ui::ButtonElement *const btnHistory;
    history::HistoryList *const historyList;

private:
    ui::UiElement *friendScreen() const;

    std::optional<net::DomainFriend> friend_;
    bool askedFriend_ = false;
    net::ServerMessageEvent::Subscription responses_;
};

// Registers "ProfilePopup" with its view.
void registerProfileResources();

} // namespace pavonex::social
