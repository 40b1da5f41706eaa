/*
 * Drives the rematch part of the result panel as a state machine: the panel's showing, the
 * player's taps and the server's messages move phase_, and setPhase changes it together with what
 * is visible. matchId_ is fixed when the panel opens, so later requests name the match that ended.
 * An offer may arrive before that and then waits in offer_ until panelShown looks at it. Answers
 * count only in Phase::Asking, so the phase is set before a request goes out. Leaving sends a
 * cancel, and told_ keeps it from going out twice.
 */
#include "match/rematch/RematchOffer.h"

#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/records/RecordJson.h"
#include "services/format/Utils.h"

#include <QLoggingCategory>

namespace pavonex::match {

Q_LOGGING_CATEGORY(lcRematch, "pavonex.match.rematch")

namespace {

using net::OperationCode;
using net::RematchReason;
using net::ResultCode;

// May be null, so callers check it on each use instead of keeping a pointer.
net::SignalRController *link()
{
    return net::SignalRController::Instance();
}

// A missing name and an empty one both fall back to the general word for an opponent.
QString nameOf(const net::NotifyRematchData &data)
{
    const QString name = data.Name ? QString::fromStdString(*data.Name) : QString();
    return name.isEmpty() ? QStringLiteral("Đối thủ") : name;
}

// Gives nothing both for a message without a payload, silently, and for one that does not read,
// with a warning that names the operation.
std::optional<net::NotifyRematchData> noticeOf(const net::ServerMessage &message)
{
    if (!message.Data)
        return std::nullopt;
    std::string error;
    auto data = net::readRecord<net::NotifyRematchData>(*message.Data, &error);
    if (!data)
        qCWarning(lcRematch).noquote()
            << QString::fromStdString(message.OperationCode.value_or(std::string()))
            << "dropped:" << QString::fromStdString(error);
    return data;
}

const QString kWaiting = QStringLiteral("Đang chờ đối thủ…");

// Empty without a match and for a stake of zero or less, which clears the line on the panel. A
// stake of 1000 is written with its digits grouped.
QString stakeLine(const std::optional<net::DomainMatch> &match)
{
    if (!match || match->GoldCost <= 0)
        return {};
    return QStringLiteral("Mức cược ván mới: %1 HUY CHƯƠNG").arg(format::Utils::Grouped(match->GoldCost));
}

} // namespace

RematchOffer::RematchOffer(ui::UiElement *panel,
                           std::function<std::optional<net::DomainMatch>()> matchOnScreen)
    : ui::UiElement(panel, QStringLiteral("rematch")),
      btnRematch(new ui::ButtonElement(this, QStringLiteral("btnRematch"))),
      btnAcceptRematch(new ui::ButtonElement(this, QStringLiteral("btnAcceptRematch"))),
      btnRefuseRematch(new ui::ButtonElement(this, QStringLiteral("btnRefuseRematch"))),
      status(new ui::TextElement(this, QStringLiteral("status"))),
      nextStake(new ui::TextElement(this, QStringLiteral("nextStake"))),
      waiting(new feedback::RotateForever(this, QStringLiteral("waiting"))),
      matchOnScreen_(std::move(matchOnScreen))
{
    // phase_ is Closed already; the call brings the visibility of the buttons and the spinner in
    // line with it.
    setPhase(Phase::Closed);
    // Opening hangs on a change of the panel's active state, so this has to be built before the
    // panel is shown.
    connect(panel, &ui::UiElement::activeChanged, this, &RematchOffer::panelShown);
    connect(btnRematch, &ui::ButtonElement::clicked, this, &RematchOffer::OnBtnRematchClicked);
    connect(btnAcceptRematch, &ui::ButtonElement::clicked, this, [this] { OnBtnAnswerClicked(true); });
    connect(btnRefuseRematch, &ui::ButtonElement::clicked, this, [this] { OnBtnAnswerClicked(false); });
    // Without a controller at this moment there are no subscriptions, and none are made later.
    if (net::SignalRController *controller = link()) {
        // Held for the life of this object and not just while the panel is open, because an offer
        // may come before the panel shows.
        notifySubscription_ = net::ServerMessageEvent::Subscription(
            controller->OnServerNotify, [this](const net::ServerMessage &m) { onNotify(m); });
        responseSubscription_ = net::ServerMessageEvent::Subscription(
            controller->OnServerResponse, [this](const net::ServerMessage &m) { onResponse(m); });
    }
}

// Leaving the screen from the result panel leaves the panel too. The screen's own state is gone by
// now: only what this keeps is read.
RematchOffer::~RematchOffer()
{
    net::SignalRController *controller = link();
    // A closed phase means panelShown has dealt with the leaving already. What is left is a screen
    // torn down with the panel still open.
    if (phase_ != Phase::Closed && !told_ && matchId_ != 0 && controller && controller->ClientConfig.Rematch)
        controller->CancelRematch(net::RematchRequestData(matchId_));
}

std::int64_t RematchOffer::myId() const
{
    const net::SignalRController *controller = link();
    return controller ? controller->User.Id : 0;
}

// 0 stands for no match. The function object is tested first because calling an empty
// std::function throws.
std::int64_t RematchOffer::endedMatchId() const
{
    const std::optional<net::DomainMatch> match = matchOnScreen_ ? matchOnScreen_() : std::nullopt;
    return match ? match->Id : 0;
}

void RematchOffer::panelShown(bool shown)
{
    if (shown) {
        const std::optional<net::DomainMatch> ended = matchOnScreen_ ? matchOnScreen_() : std::nullopt;
        // Taken once at opening. The screen may move on to another match while the panel is up,
        // and comparing the two ids later shows that it did.
        matchId_ = ended ? ended->Id : 0;
        nextStake->setText(stakeLine(ended));
        offeredByMe_ = false;
        told_ = false;
        // An offer that came early opens straight as a question. One kept for another match is
        // passed over and the plain button shows.
        if (offer_ && offer_->MatchId == matchId_)
            showOffer();
        else
            setPhase(Phase::Ready);
        return;
    }
    if (phase_ == Phase::Closed)
        return;
    // Play again, or anything else that closes the panel while its match is still on screen (a
    // rematch that started replaced it, and the server knows).
    net::SignalRController *controller = link();
    // With matchId_ 7 and match 7 still on screen the cancel is sent. If the screen already shows
    // match 8, the ids differ and nothing goes out.
    if (!told_ && matchId_ != 0 && endedMatchId() == matchId_ && controller &&
        controller->ClientConfig.Rematch)
        controller->CancelRematch(net::RematchRequestData(matchId_));
    // Set even when nothing was sent: from here on this match needs no cancel. matchId_ is cleared
    // after the request that carries it.
    told_ = true;
    offer_.reset();
    matchId_ = 0;
    setPhase(Phase::Closed);
}

// The line defaults to empty, so a phase change without a text also wipes the status of the phase
// before.
void RematchOffer::setPhase(Phase phase, const QString &line)
{
    phase_ = phase;
    setActive(phase != Phase::Closed);
    btnRematch->setActive(phase == Phase::Ready);
    btnAcceptRematch->setActive(phase == Phase::Offered);
    btnRefuseRematch->setActive(phase == Phase::Offered);
    waiting->setActive(phase == Phase::Asking);
    status->setText(line);
}

// Needs a value in offer_: panelShown checks for one and onNotify has just stored it.
void RematchOffer::showOffer()
{
    setPhase(Phase::Offered, QStringLiteral("%1 mời tái đấu").arg(nameOf(*offer_)));
}

QString RematchOffer::reasonLine(const net::NotifyRematchData &data) const
{
    switch (data.Reason) {
    case RematchReason::REFUSED:
        return QStringLiteral("%1 từ chối tái đấu").arg(nameOf(data));
    case RematchReason::LAPSED:
        return QStringLiteral("Lời mời tái đấu đã hết hạn");
    case RematchReason::LEFT:
        return QStringLiteral("%1 đã rời bàn").arg(nameOf(data));
    case RematchReason::NOT_ENOUGH_MONEY:
        // The same reason reads differently by whose id it carries: this player is addressed
        // directly, the opponent by name.
        return data.UserId == myId() ? QStringLiteral("Bạn không đủ HUY CHƯƠNG để tái đấu")
                                     : QStringLiteral("%1 không đủ HUY CHƯƠNG để tái đấu").arg(nameOf(data));
    default:
        return QStringLiteral("Không thể tái đấu");
    }
}

void RematchOffer::OnBtnRematchClicked()
{
    if (phase_ != Phase::Ready)
        return;
    net::SignalRController *controller = link();
    if (!controller || !controller->ClientConfig.Rematch) {
        // Finished takes the button away, so the hint is given once per showing of the panel.
        setPhase(Phase::Finished, QStringLiteral("Tính năng tái đấu chưa có trên máy chủ này"));
        return;
    }
    // Remembered until the panel opens again: after an own offer, a lapse does not bring the
    // button back.
    offeredByMe_ = true;
    // Set before the request, since onResponse drops an answer that finds another phase. It also
    // makes a second tap do nothing.
    setPhase(Phase::Asking, kWaiting);
    controller->RequestRematch(net::RematchRequestData(matchId_));
}

void RematchOffer::OnBtnAnswerClicked(bool accept)
{
    if (phase_ != Phase::Offered)
        return;
    net::SignalRController *controller = link();
    if (!controller)
        return;
    // Kept because onResponse reads a success the same way for yes and no and needs this to tell
    // them apart.
    lastAnswer_ = accept;
    setPhase(Phase::Asking, accept ? QStringLiteral("Đang vào ván mới…") : kWaiting);
    controller->AnswerRematch(net::AnswerRematchData(matchId_, accept));
}

void RematchOffer::onResponse(const net::ServerMessage &message)
{
    const std::string code = message.OperationCode.value_or(std::string());
    const bool request = code == OperationCode::REQUEST_REMATCH;
    // An answer that comes after the panel closed, or after a notice has already ended the wait,
    // is dropped here and cannot overwrite the status line.
    if ((!request && code != OperationCode::ANSWER_REMATCH) || phase_ != Phase::Asking)
        return;
    const std::string result = message.ErrorCode.value_or(std::string());
    if (result == ResultCode::SUCCESS) {
        // An offer waits for the opponent, an acceptance for the new match.
        if (!request && !lastAnswer_)
            setPhase(Phase::Finished, QStringLiteral("Bạn đã từ chối tái đấu"));
        // The phase stays Asking; a notice of the end or the closing of the panel finishes it.
        return;
    }
    if (result == ResultCode::NOT_ENOUGH_MONEY) {
        // The payload is optional. When it reads, the line follows its Reason and UserId;
        // otherwise the general sentence about gold is shown.
        const std::optional<net::NotifyRematchData> who = noticeOf(message);
        setPhase(Phase::Finished, who ? reasonLine(*who) : QStringLiteral("Không đủ HUY CHƯƠNG để tái đấu"));
    } else if (request && result == ResultCode::BUSY) {
        setPhase(Phase::Finished, QStringLiteral("Đối thủ đã rời bàn"));
    } else if (request && result == ResultCode::ALREADY_DID) {
        setPhase(Phase::Finished, QStringLiteral("Bạn đã mời tái đấu rồi"));
    } else if (request) {
        // A server that does not know the operation answers with a failure too.
        qCDebug(lcRematch) << "rematch refused:" << QString::fromStdString(result);
        setPhase(Phase::Finished, QStringLiteral("Máy chủ không nhận lời mời tái đấu"));
    } else {
        // Failures of an answer other than lack of gold end here, whatever their code, BUSY and
        // ALREADY_DID included.
        setPhase(Phase::Finished, QStringLiteral("Lời mời tái đấu không còn"));
    }
}

void RematchOffer::onNotify(const net::ServerMessage &message)
{
    const std::string code = message.OperationCode.value_or(std::string());
    if (code == OperationCode::NOTIFY_REMATCH_OFFER) {
        std::optional<net::NotifyRematchData> offer = noticeOf(message);
        // The offer may come before this panel shows (the result waits a moment after the end).
        if (!offer || offer->MatchId == 0 || offer->MatchId != endedMatchId())
            return;
        // Stored in any phase but shown at once only in Ready. While Closed it waits for
        // panelShown, and while Asking it does not disturb the wait.
        offer_ = offer;
        if (phase_ == Phase::Ready)
            showOffer();
    } else if (code == OperationCode::NOTIFY_REMATCH_END) {
        std::optional<net::NotifyRematchData> end = noticeOf(message);
        // While the panel is closed matchId_ is 0, so the kept offer is compared too. With an
        // early offer for match 7, an end for match 7 gets through and clears it.
        if (!end || (end->MatchId != matchId_ && !(offer_ && offer_->MatchId == end->MatchId)))
            return;
        // Before the Closed check, so that the panel does not open later with a question that is
        // already over.
        offer_.reset();
        if (phase_ == Phase::Closed)
            return;
        // The opponent's offer lapsed: this player may still make one.
        const bool mayOffer = end->Reason == RematchReason::LAPSED && !offeredByMe_;
        // The reason is shown in both cases; with Ready the rematch button stands beside it.
        setPhase(mayOffer ? Phase::Ready : Phase::Finished, reasonLine(*end));
    }
}

} // namespace pavonex::match
