#pragma once

// The leaderboard screen, a popup of the lobby: the top 20 players by Elo (the CỜ TƯỚNG tab) or by
// gold (the CỜ ÚP tab). Rows are appended from each "SUCCESS" answer and removed only by a change of
// tab; a row press asks for that player's profile and the answer opens the shared profile popup
// ("ProfilePopup", Extension::ShowProfile) on this screen. The shown ranking survives hiding: opening
// again on the Elo ranking keeps its rows and sends nothing.

#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"
#include "social/leaderboard/TopPlayerItem.h"
#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/link/ServerMessageEvent.h"
#endif

#include <QColor>

namespace pavonex::social {

class TopPlayerController : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ListElement *content MEMBER content CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *eloHeading MEMBER eloHeading CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *goldHeading MEMBER goldHeading CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *coTuongBtn MEMBER coTuongBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *coUpBtn MEMBER coUpBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *coTuongImage MEMBER coTuongImage CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *coUpImage MEMBER coUpImage CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *coTuongLabel MEMBER coTuongLabel CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *coUpLabel MEMBER coUpLabel CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnBack MEMBER btnBack CONSTANT)
    Q_PROPERTY(bool isCoTuong READ isCoTuong NOTIFY isCoTuongChanged)
public:
    static constexpr int kTopPlaces = 20;
    // The selected tab's label and the other tab's label.
    static inline const QColor disableColor = QColor(68, 46, 20);
    static inline const QColor enableColor = QColor(244, 183, 105);

    explicit TopPlayerController(ui::UiElement *parent = nullptr);

    bool isCoTuong() const { return isCoTuong_; }

    void OnClickCoTuongButton();
    void OnClickCoUpButton();
    void GetUserData(std::int64_t userId);
    void OnClickBackButton();
    void OnServerResponse(const net::ServerMessage &message);

    ui::ListElement *const content;
    ui::UiElement *const eloHeading;
    ui::UiElement *const goldHeading;
    ui::ButtonElement *const coTuongBtn;
    ui::ButtonElement *const coUpBtn;
    ui::ImageElement *const coTuongImage;
    ui::ImageElement *const coUpImage;
    ui::TextElement *const coTuongLabel;
    ui::TextElement *const coUpLabel;
    ui::ButtonElement *const btnBack;

signals:
    void isCoTuongChanged();

private:
    void onShown();
    void showRanking(bool coTuong);

    bool isCoTuong_ = false;
    net::ServerMessageEvent::Subscription responses_;
};

} // namespace pavonex::social
