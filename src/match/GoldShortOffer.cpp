/*
 * Puts up the popup for a player whose gold falls short and decides which ways forward it shows.
 * showGoldShortOffer reads the server settings and the balance from the link; the wheel and shop
 * callbacks leave a feature name in GameStateManager and load the lobby. The relief callback goes
 * to a ReliefClaim, a child of the popup, which sends the claim, listens for its answer and then
 * grants, withdraws or gives back the button. The claim needs the popup as its parent, so the
 * popup is made first and the ways are set last.
 */
#include "match/GoldShortOffer.h"

#include "net/OperationCode.h"
#include "net/link/ServerMessageEvent.h"
#include "net/link/SignalRController.h"
#include "net/records/RecordJson.h"
#include "net/state/GameStateManager.h"
#include "services/format/Utils.h"
#include "services/popups/Extension.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <memory>

namespace pavonex::match {

namespace {

using net::OperationCode;

// Gold grouped in threes ("2.000").
QString goldText(std::int64_t gold)
{
    // The formatter takes 32 bits, so the amount is clamped first: 3000000000 is shown as
    // 2147483647 and a negative amount as 0.
    return format::Utils::GetMoneyFont(std::int32_t(std::clamp<std::int64_t>(gold, 0, INT32_MAX)));
}

const QString kGeneralError = QStringLiteral("Có lỗi xảy \u001D\u001Dra, vui lòng thử lại sau !");

bool reliefOffered(const net::SignalRController &link)
{
    const net::ClientConfig &config = link.ClientConfig;
    // Strictly below the limit: with ReliefBelow at 500, a balance of 499 is offered the relief
    // and 500 is not.
    return config.ReliefGold > 0 && config.ReliefLeft > 0 && link.User.Gold < config.ReliefBelow;
}

// The claim's answer, for as long as the popup lives.
class ReliefClaim : public QObject
{
public:
    ReliefClaim(popups::GoldShortPopup *popup, std::function<void(const QString &)> loadScene)
        : QObject(popup), popup_(popup), loadScene_(std::move(loadScene))
    {}

    void send()
    {
        net::SignalRController *link = net::SignalRController::Instance();
        if (!link)
            return;
        // Disabled before the request goes out, so a second press cannot send another claim while
        // the first is open.
        popup_->reliefBtn->setInteractable(false);
        // Listening starts before the claim is sent, so its answer cannot be missed.
        subscription_ = net::ServerMessageEvent::Subscription(
            link->OnServerResponse, [this](const net::ServerMessage &message) {
                if (message.OperationCode.value_or(std::string()) == OperationCode::CLAIM_RELIEF)
                    answered(message);
            });
        link->ClaimRelief();
    }

private:
    void answered(const net::ServerMessage &message)
    {
        net::SignalRController *link = net::SignalRController::Instance();
        const std::string code = message.ErrorCode.value_or(std::string());
        ui::UiElement *parent = popup_->parentElement();
        if (code == net::ResultCode::SUCCESS) {
            const auto data = net::readRecord<net::ReliefData>(message.Data.value_or(std::string()));
            const std::int64_t gold = data ? data->Gold : 0;
            const std::int32_t left = data ? data->Left : 0;
            if (link)
                link->ClientConfig.ReliefLeft = left;
            // Copied out because destroying the popup takes this object along; from there on only
            // locals may be used.
            const auto loadScene = loadScene_;
            popup_->destroy(); // this claim goes with it
            popups::Extension::ShowAskPopup(
                parent, popups::AskPopupType::OK,
                QStringLiteral("Bạn đã nhận được %1 HUY CHƯƠNG hỗ trợ.\nHôm nay còn %2 lượt hỗ trợ.")
                    .arg(goldText(gold))
                    .arg(left),
                [loadScene] { loadScene(QStringLiteral("HomeScene")); });
            return;
        }
        subscription_.reset();
        if (code == net::ResultCode::LIMIT_REACHED || code == net::ResultCode::INVALID) {
            // Only a used-up limit zeroes the count, which stops reliefOffered from offering
            // again; INVALID leaves it as it was.
            if (link && code == net::ResultCode::LIMIT_REACHED)
                link->ClientConfig.ReliefLeft = 0;
            popup_->reliefBtn->setActive(false);
            popups::Extension::ShowToast(parent, code == net::ResultCode::LIMIT_REACHED
                                                     ? QStringLiteral("Bạn đã nhận hết lượt hỗ trợ hôm nay !")
                                                     : QStringLiteral("Bạn chưa cần hỗ trợ !"));
            return;
        }
        // Any other failure, a missing error code included, gives the button back for another try,
        // and send() subscribes anew.
        popup_->reliefBtn->setInteractable(true);
        popups::Extension::ShowToast(parent, kGeneralError);
    }

    popups::GoldShortPopup *popup_;
    std::function<void(const QString &)> loadScene_;
    net::ServerMessageEvent::Subscription subscription_;
};

} // namespace

popups::GoldShortPopup *showGoldShortOffer(ui::UiElement *parent, const QString &text,
                                           std::function<void(const QString &scene)> loadScene)
{
    const net::SignalRController *link = net::SignalRController::Instance();
    const auto toLobbyWith = [loadScene](const QString &feature) {
        return [loadScene, feature] {
            net::GameStateManager::Instance().LobbyOpens = feature;
            loadScene(QStringLiteral("HomeScene"));
        };
    };
    popups::GoldShortPopup::Ways ways;
    // Without a link the settings are unknown: the wheel is offered all the same, the relief is
    // not.
    if (!link || link->ClientConfig.ShowMiniGame)
        ways.wheel = toLobbyWith(QStringLiteral("MinigamePopup"));
    ways.shop = toLobbyWith(QStringLiteral("ShopPopup"));
    const bool relief = link && reliefOffered(*link);
    popups::GoldShortPopup *popup = popups::Extension::ShowGoldShortPopup(
        parent, text, [loadScene] { loadScene(QStringLiteral("HomeScene")); }, {});
    if (!popup)
        return nullptr;
    if (relief) {
        auto *claim = new ReliefClaim(popup, loadScene);
        ways.relief = [claim] { claim->send(); };
        ways.reliefLabel = QStringLiteral("NHẬN HỖ TRỢ %1").arg(goldText(link->ClientConfig.ReliefGold));
    }
    popup->SetWays(std::move(ways));
    return popup;
}

} // namespace pavonex::match
