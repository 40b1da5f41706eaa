#pragma once

// The lucky wheel popup of the lobby ("MinigamePopup"): a ring of prize slots and a chip that hops
// from slot to slot. The server draws the prize and charges the spin; the popup asks for a spin, runs
// the chip on the frame clock so that it comes to rest on a slot showing the drawn prize, plays a
// short burst on that slot and names the prize in a message.
//
// Under the wheel: the spins left that cost nothing today and the price of a paid spin, from the
// login answer and then from every spin's answer.
//
// The two layouts: version 1 (wheel mode 0) has 12 slots, version 2 (other modes) 14, both with
// "PRIZE_01" on slots 0 and 8 and "PRIZE_02" on slots 3 and 7, and every prize the server's table of
// that mode can draw on some slot.

// Qt first: the moc, reading this header as C++17, then skips the C++20 parts of the records.
#include <QObject>

#include "net/link/ServerMessageEvent.h"
#include "net/records/Records.h"
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"

#include <QString>

#include <functional>
#include <optional>

namespace pavonex::net {
class SignalRController;
}

// Kept out of the moc's sight: it cannot read the coroutine headers.
namespace pavonex::platform {
class Routine;
}

namespace pavonex::economy {

// The text of a prize id ("PRIZE_03" -> "1000 HUY CHƯƠNG"); the empty text for any other id.
QString GetPrizeString(const QString &prize);

// One slot of the ring.
class PrizeItem : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(QString prizeName READ prizeName CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
public:
    PrizeItem(ui::UiElement *parent, const QString &prizeName);
    QString prizeName() const { return m_prizeName; }
    // The short text drawn on the slot.
    QString label() const;

private:
    QString m_prizeName;
};

// Our burst on the slot where the chip came to rest: plays once (progress 0 to 1) and hides itself.
class PrizeEffect : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
public:
    static constexpr double kSeconds = 1.2;
    explicit PrizeEffect(ui::UiElement *parent);
    void Play(QPointF at);
    qreal progress() const { return m_progress; }
signals:
    void progressChanged();

private:
    qreal m_progress = 0;
};

class MinigamePopup : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ListElement *prizesVersion1 MEMBER prizesVersion1 CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *prizesVersion2 MEMBER prizesVersion2 CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *chip MEMBER chip CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnSpin MEMBER btnSpin CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
    Q_PROPERTY(pavonex::economy::PrizeEffect *prizeEffect MEMBER prizeEffect CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *spinCostText MEMBER spinCostText CONSTANT)
public:
    static constexpr double kRingRadius = 360; // design units from the wheel's centre

    explicit MinigamePopup(ui::UiElement *parent = nullptr);
    ~MinigamePopup() override;

    void SetupMinigame(bool version);
    void OnBtnSpinClicked();
    void OnBtnCloseClicked();
    void OnServerResponse(const net::ServerMessage &message);

    // The slot the chip goes to for a drawn prize (pick: the 0-or-1 draw for the paired prizes).
    int targetSlot(const QString &prize, int pick) const;
    int slotCount() const { return prizes ? prizes->count() : 0; }
    PrizeItem *slot(int index) const;

    ui::ListElement *const prizesVersion1;
    ui::ListElement *const prizesVersion2;
    ui::ListElement *prizes = nullptr;
    ui::ImageElement *const chip;
    ui::ButtonElement *const btnSpin;
    ui::ButtonElement *const btnClose;
    PrizeEffect *const prizeEffect;
    // What the next spins cost: the spins left that cost nothing and the price of a paid one. Empty
    // (and hidden) against a server that does not tell.
    ui::TextElement *const spinCostText;

    double speed = 0.1;
    int lastIndex = 0;
    std::optional<net::PlayWheelData> wheelData;
    // The 0-or-1 draw of the paired prizes; a uniform random draw unless a test sets it.
    std::function<int()> pairDraw;

private:
    void becameVisible();
    void becameHidden();
    void showButtons(bool shown);
    void moveChipTo(int index);
    platform::Routine Spin(int target);
    platform::Routine IEShowPrize();
    void redrawInfoBar();
    void showSpinCost();
    net::SignalRController *link() const;

    net::ServerMessageEvent::Subscription m_responses;
    net::ServerMessageEvent::Subscription m_notifies;
};

} // namespace pavonex::economy
