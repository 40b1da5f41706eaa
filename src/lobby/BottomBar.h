#pragma once

// The row of buttons at the bottom of the lobby: back, lucky wheel, friends, inbox, shop, settings
// and leaderboard. The bar opens nothing itself: each button raises its own event (a Qt signal, so
// nothing happens without a subscriber) and the lobby decides. It also shows the unread-message and
// friend-request badges, and switches between the back button (a game choice is open) and the
// lucky-wheel button.

#include "platform/ui/Elements.h"

namespace pavonex::lobby {

class BottomBar : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ButtonElement *btnBack MEMBER btnBack CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnGift MEMBER btnGift CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnFriend MEMBER btnFriend CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnMessage MEMBER btnMessage CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnShop MEMBER btnShop CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnSetting MEMBER btnSetting CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnTopPlayer MEMBER btnTopPlayer CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *messageBadge MEMBER messageBadge CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *unreadMessageText MEMBER unreadMessageText CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *friendBadge MEMBER friendBadge CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *inviteFriendCountText MEMBER inviteFriendCountText CONSTANT)
public:
    explicit BottomBar(ui::UiElement *parent = nullptr);

    // The bar's start: both badges, then the wheel state on the first entry of the run (no game
    // played yet) and the back state when the lobby is entered from a match.
    void Start();

    void OnBtnBackClicked();
    void OnBtnMinigameClicked() { emit OnClickMinigameEvent(); }
    void OnBtnFriendClicked() { emit OnClickFriendEvent(); }
    void OnBtnMessageClicked() { emit OnClickMessageEvent(); }
    void OnBtnShopClicked() { emit OnClickShopEvent(); }
    void OnBtnSettingClicked() { emit OnClickSettingEvent(); }
    void OnBtnTopPlayerClicked() { emit OnClickTopPlayerEvent(); }

    void ChangeState(bool isShowBack);
    void ShowBtnBack();
    void HideBtnBack();
    // Unread = system messages of the login minus ids marked read; shown while there are fewer
    // read ids than messages.
    Q_INVOKABLE void ResetUnReadMessage();
    // Pending friend requests of the login (or the last profile update).
    Q_INVOKABLE void ResetFriendRequest();

    ui::ButtonElement *const btnBack;
    ui::ButtonElement *const btnGift;
    ui::ButtonElement *const btnFriend;
    ui::ButtonElement *const btnMessage;
    ui::ButtonElement *const btnShop;
    ui::ButtonElement *const btnSetting;
    ui::ButtonElement *const btnTopPlayer;
    ui::UiElement *const messageBadge;
    ui::TextElement *const unreadMessageText;
    ui::UiElement *const friendBadge;
    ui::TextElement *const inviteFriendCountText;

signals:
    void OnClickBackEvent();
    void OnClickMinigameEvent();
    void OnClickFriendEvent();
    void OnClickMessageEvent();
    void OnClickShopEvent();
    void OnClickSettingEvent();
    void OnClickTopPlayerEvent();

private:
    bool showMiniGame() const;
};

} // namespace pavonex::lobby
