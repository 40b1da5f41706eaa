#pragma once

// The rematch on the result panel: "TÁI ĐẤU" offers the opponent of the match that just ended
// another one, the same game and stake with the colours swapped; an offer of the opponent's shows
// as a question with accept and refuse; the line under them says what became of an offer (waiting,
// refused, lapsed, the opponent left, who lacks the gold). An accepted rematch arrives like any new
// match ("NOTIFY_MATCHMAKING_DONE") and the screen starts it. Leaving the panel any other way tells
// the server ("CANCEL_REMATCH"), which ends an offer either way. Against a server without the
// feature (ClientConfig.Rematch off) the button says so and sends nothing.
// Both ways on from the panel, the rematch and play on, start a match at the stake of the one that
// ended: the panel names that stake under its buttons before either is tapped, and says nothing
// after a match played for no gold.

// Qt's headers first: moc fails to parse the standard library's <concepts> when it comes first.
#include "platform/ui/Elements.h"
#include "services/feedback/RotateForever.h"

#include "net/link/ServerMessageEvent.h"
#include "net/records/Records.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace pavonex::match {

class RematchOffer : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ButtonElement *btnRematch MEMBER btnRematch CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnAcceptRematch MEMBER btnAcceptRematch CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnRefuseRematch MEMBER btnRefuseRematch CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *status MEMBER status CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *nextStake MEMBER nextStake CONSTANT)
    Q_PROPERTY(pavonex::feedback::RotateForever *waiting MEMBER waiting CONSTANT)
public:
    enum class Phase {
        Closed,   // the panel is not shown
        Ready,    // the button may be tapped
        Asking,   // this player's offer (or answer) waits for the server or the opponent
        Offered,  // the opponent's offer waits for this player's answer
        Finished, // nothing more to do here: the status line says why
    };

    // panel: the result panel this sits on, whose showing opens it. matchOnScreen: the match the
    // screen shows now (the one that ended while the panel is up).
    RematchOffer(ui::UiElement *panel, std::function<std::optional<net::DomainMatch>()> matchOnScreen);
    ~RematchOffer() override;

    void OnBtnRematchClicked();
    void OnBtnAnswerClicked(bool accept);

    Phase phase() const { return phase_; }

    ui::ButtonElement *const btnRematch;
    ui::ButtonElement *const btnAcceptRematch;
    ui::ButtonElement *const btnRefuseRematch;
    ui::TextElement *const status;
    ui::TextElement *const nextStake; // "Mức cược ván mới: 1.000 HUY CHƯƠNG", or empty
    feedback::RotateForever *const waiting;

private:
    void panelShown(bool shown);
    void onResponse(const net::ServerMessage &message);
    void onNotify(const net::ServerMessage &message);
    void showOffer();
    void setPhase(Phase phase, const QString &line = {});
    // The line for a notice or refusal that names a player.
    QString reasonLine(const net::NotifyRematchData &data) const;
    std::int64_t myId() const;
    std::int64_t endedMatchId() const;

    std::function<std::optional<net::DomainMatch>()> matchOnScreen_;
    std::int64_t matchId_ = 0;                    // the ended match while the panel is open
    std::optional<net::NotifyRematchData> offer_; // the opponent's offer, also one that came early
    bool offeredByMe_ = false;
    bool lastAnswer_ = false; // the answer sent to the opponent's offer
    bool told_ = false;       // the server heard that this player left
    Phase phase_ = Phase::Closed;
    net::ServerMessageEvent::Subscription notifySubscription_;
    net::ServerMessageEvent::Subscription responseSubscription_;
};

} // namespace pavonex::match
