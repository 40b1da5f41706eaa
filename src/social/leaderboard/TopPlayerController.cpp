/*
 * Shows one of two rankings and fills it from server answers that arrive later. Choosing a tab
 * clears the list, switches the headings and buttons, and sends a leaderboard request; the answer
 * comes back through the subscription to OnServerResponse, which appends the rows. A row press
 * takes the same path with a profile request, whose answer opens the profile popup. The flag
 * isCoTuong_ ties these steps together: it stops a second request for the tab already shown and
 * tells new rows whether to display Elo or gold. The subscription lasts from showing to hiding.
 */
#include "social/leaderboard/TopPlayerController.h"

#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/records/RecordJson.h"
#include "services/popups/Extension.h"

namespace pavonex::social {

TopPlayerController::TopPlayerController(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("TopPlayerPopup")),
      content(new ui::ListElement(this, QStringLiteral("content"))),
      eloHeading(new ui::UiElement(this, QStringLiteral("eloHeading"))),
      goldHeading(new ui::UiElement(this, QStringLiteral("goldHeading"))),
      coTuongBtn(new ui::ButtonElement(this, QStringLiteral("coTuongBtn"))),
      coUpBtn(new ui::ButtonElement(this, QStringLiteral("coUpBtn"))),
      coTuongImage(new ui::ImageElement(coTuongBtn, QStringLiteral("image"))),
      coUpImage(new ui::ImageElement(coUpBtn, QStringLiteral("image"))),
      coTuongLabel(new ui::TextElement(coTuongBtn, QStringLiteral("label"))),
      coUpLabel(new ui::TextElement(coUpBtn, QStringLiteral("label"))),
      btnBack(new ui::ButtonElement(this, QStringLiteral("btnBack")))
{
    // A whole-screen popup over the lobby.
    fillParent();
    content->setTemplate<TopPlayerItem>();
    coTuongLabel->setText(QStringLiteral("CỜ TƯỚNG"));
    coUpLabel->setText(QStringLiteral("CỜ ÚP"));
    // Until the first showing, neither tab is chosen: both look pressable.
    for (ui::TextElement *label : {coTuongLabel, coUpLabel})
        label->setColor(enableColor);
    coTuongImage->setActive(false);
    coUpImage->setActive(false);
    goldHeading->setActive(false);
    connect(coTuongBtn, &ui::ButtonElement::clicked, this, &TopPlayerController::OnClickCoTuongButton);
    connect(coUpBtn, &ui::ButtonElement::clicked, this, &TopPlayerController::OnClickCoUpButton);
    connect(btnBack, &ui::ButtonElement::clicked, this, &TopPlayerController::OnClickBackButton);
    connect(this, &ui::UiElement::becameActive, this, &TopPlayerController::onShown);
    // Dropping the subscription on hiding keeps server messages from adding rows or opening a
    // profile over a screen that is not shown.
    connect(this, &ui::UiElement::becameInactive, this, [this] { responses_.reset(); });
}

// Subscribes before asking for the ranking, so that the answer finds a listener. The flag starts
// false, so the first showing always loads the Elo ranking; a reopening on the gold tab switches
// back to Elo with a new request.
void TopPlayerController::onShown()
{
    if (net::SignalRController *link = net::SignalRController::Instance())
        responses_ = net::ServerMessageEvent::Subscription(
            link->OnServerResponse, [this](const net::ServerMessage &message) { OnServerResponse(message); });
    OnClickCoTuongButton();
}

void TopPlayerController::OnClickCoTuongButton()
{
    if (!isCoTuong_)
        showRanking(true);
}

void TopPlayerController::OnClickCoUpButton()
{
    if (isCoTuong_)
        showRanking(false);
}

// Both tabs come through here, and the callers make sure that the ranking really changes.
void TopPlayerController::showRanking(bool coTuong)
{
    // Answers only append, so the rows of the former tab must go before the new ones arrive.
    content->clear();
    isCoTuong_ = coTuong;
    goldHeading->setActive(!coTuong);
    eloHeading->setActive(coTuong);
    ui::ButtonElement *chosen = coTuong ? coTuongBtn : coUpBtn;
    ui::ButtonElement *other = coTuong ? coUpBtn : coTuongBtn;
    (coTuong ? coTuongImage : coUpImage)->setActive(true);
    (coTuong ? coUpImage : coTuongImage)->setActive(false);
    // The chosen tab cannot be pressed again, while the other becomes the way back.
    chosen->setInteractable(false);
    other->setInteractable(true);
    (coTuong ? coTuongLabel : coUpLabel)->setColor(disableColor);
    (coTuong ? coUpLabel : coTuongLabel)->setColor(enableColor);
    // Emitted once the flag and both tabs agree, so a listener reads the new state.
    emit isCoTuongChanged();
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->GetLeaderboard(net::GetListMessageData(
            coTuong ? net::LeaderboardTypes::ELO : net::LeaderboardTypes::GOLD, 0, kTopPlaces));
}

// Only sends the request; the popup opens when OnServerResponse gets the profile answer. Without a
// link the press has no effect.
void TopPlayerController::GetUserData(std::int64_t userId)
{
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->GetUserInfo(net::IntegerMessageData(userId));
}

void TopPlayerController::OnClickBackButton()
{
    setActive(false);
}

void TopPlayerController::OnServerResponse(const net::ServerMessage &message)
{
    // The const reference keeps the temporary string from value_or alive until the function ends.
    const std::string &code = message.OperationCode.value_or(std::string());
    if (code == net::OperationCode::GET_LEADERBOARD) {
        // A missing result code counts as a failure too, and the rows already shown stay as they
        // are.
        if (message.ErrorCode.value_or(std::string()) != net::ResultCode::SUCCESS)
            return;
        std::string why;
        // With no Data the parser is not called, so the warning below is logged with an empty
        // reason.
        const auto data =
            message.Data ? net::readRecord<net::GetLeaderboardData>(*message.Data, &why) : std::nullopt;
        if (!data) {
            qCWarning(ui::lcUi) << "leaderboard answer dropped:" << QString::fromStdString(why);
            return;
        }
        // The place comes from the position in this answer, starting again at 0 each time: 20
        // users get indexes 0 to 19 and show as places 1 to 20.
        int index = 0;
        for (const net::SimpleDomainUser &user : data->List.value_or(std::vector<net::SimpleDomainUser>{})) {
            if (auto *row = content->addItem<TopPlayerItem>()) {
                row->setScreen(this);
                row->BindingData(user, isCoTuong_, index);
                // A late answer of the other tab appends to these rows; names stay unique.
                row->setObjectName(QStringLiteral("row %1").arg(content->count()));
            }
            // Advances even if no row could be made, so the players after it keep their true
            // places.
            ++index;
        }
        return;
    }
    if (code == net::OperationCode::GET_USER_PROFILE) {
        std::string why;
        const auto data =
            message.Data ? net::readRecord<net::GetUserInfoData>(*message.Data, &why) : std::nullopt;
        if (!data) {
            qCWarning(ui::lcUi) << "profile answer dropped:" << QString::fromStdString(why);
            return;
        }
        // A part missing from the answer is replaced by a default record, so the popup still
        // opens.
        popups::Extension::ShowProfile(this, data->User.value_or(net::DomainUser{}),
                                       data->Stats.value_or(net::DomainUserStat{}));
    }
}

} // namespace pavonex::social
