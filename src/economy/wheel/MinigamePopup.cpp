/*
 * Runs the prize wheel: a chip steps round a ring of prize slots and stops on the prize the server
 * has drawn. Showing the popup picks one of two ring layouts by the configured wheel mode and
 * subscribes to server answers. A click only sends the request; the answer stores the result,
 * works out the slot and starts the spin, which ends in a flash and, a second later, a popup
 * naming the prize. Both buttons stay hidden from the click until that popup is confirmed or an
 * error answer arrives, so spins never overlap.
 */
#include "economy/wheel/MinigamePopup.h"

#include "lobby/HomeScene.h"
#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/records/WireConstants.h"
#include "platform/clock/FrameClock.h"
#include "platform/clock/Routine.h"
#include "platform/log/LogCategories.h"
#include "services/popups/Extension.h"

#include <QMetaMethod>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pavonex::economy {

using net::OperationCode;
using net::PrizeName;
using net::ResultCode;
using platform::lcEconomy;

namespace {

// One prize in its two wordings: `text` is the full name for the result popup, `label` the short
// form for a slot, with its own line break where it needs two lines.
struct PrizeText
{
    std::string_view id;
    const char *text;
    const char *label;
};

// Rows are found by id, so their order is free. A prize placed on a ring without a row here would
// get an empty label and an empty name in the result popup.
const PrizeText kPrizeTexts[] = {
    {PrizeName::PRIZE_MISS, "MẤT LƯỢT", "MẤT\nLƯỢT"},
    {PrizeName::PRIZE_MORE, "THÊM LƯỢT", "THÊM\nLƯỢT"},
    {PrizeName::PRIZE_1000, "1000 HUY CHƯƠNG", "1K"},
    {PrizeName::PRIZE_2000, "2000 HUY CHƯƠNG", "2K"},
    {PrizeName::PRIZE_5000, "5000 HUY CHƯƠNG", "5K"},
    {PrizeName::PRIZE_10000, "10000 HUY CHƯƠNG", "10K"},
    {PrizeName::PRIZE_15000, "15000 HUY CHƯƠNG", "15K"},
    {PrizeName::PRIZE_25000, "25000 HUY CHƯƠNG", "25K"},
    {PrizeName::PRIZE_50000, "50000 HUY CHƯƠNG", "50K"},
    {PrizeName::PRIZE_100000, "100000 HUY CHƯƠNG", "100K"},
    {PrizeName::PRIZE_SP01, "PLX PLUS VIP 3\nHãy liên hệ với chúng tôi để nhận phần thưởng", "VIP 3"},
    {PrizeName::PRIZE_SP02, "PLX PLUS VIP 4\nHãy liên hệ với chúng tôi để nhận phần thưởng", "VIP 4"},
    {PrizeName::PRIZE_SP03, "CABLE SẠC PISEN 2in1\nHãy liên hệ với chúng tôi để nhận phần thưởng",
     "CÁP\nSẠC"},
    {PrizeName::PRIZE_SP04, "IPHONE X\nHãy liên hệ với chúng tôi để nhận phần thưởng", "IPHONE\nX"},
};

// Gives a pointer into the static table, so it stays valid and nobody frees it; null for an
// unknown prize, which both callers turn into an empty string.
const PrizeText *findPrize(const QString &prize)
{
    const std::string id = prize.toStdString();
    for (const PrizeText &entry : kPrizeTexts)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

QString id(std::string_view prize)
{
    // The length is passed because a string_view does not promise a terminating zero.
    return QString::fromLatin1(prize.data(), qsizetype(prize.size()));
}

// Slots 0 and 8 miss, 3 and 7 give another turn; the rest shows what the mode's table can draw.
const std::string_view kVersion1[] = {
    PrizeName::PRIZE_MISS, PrizeName::PRIZE_1000,  PrizeName::PRIZE_2000,  PrizeName::PRIZE_MORE,
    PrizeName::PRIZE_5000, PrizeName::PRIZE_10000, PrizeName::PRIZE_15000, PrizeName::PRIZE_MORE,
    PrizeName::PRIZE_MISS, PrizeName::PRIZE_25000, PrizeName::PRIZE_50000, PrizeName::PRIZE_100000};
// This ring has 14 slots against 12 in the other, yet the misses stay at 0 and 8 and the extra
// turns at 3 and 7: targetSlot uses those positions for both layouts, so a changed layout must
// keep them.
const std::string_view kVersion2[] = {PrizeName::PRIZE_MISS,  PrizeName::PRIZE_5000,   PrizeName::PRIZE_10000,
                                      PrizeName::PRIZE_MORE,  PrizeName::PRIZE_15000,  PrizeName::PRIZE_25000,
                                      PrizeName::PRIZE_SP01,  PrizeName::PRIZE_MORE,   PrizeName::PRIZE_MISS,
                                      PrizeName::PRIZE_50000, PrizeName::PRIZE_100000, PrizeName::PRIZE_SP02,
                                      PrizeName::PRIZE_SP03,  PrizeName::PRIZE_SP04};

// N comes from the array itself, so the spacing follows the layout: 12 slots stand 30 degrees
// apart, 14 about 25.7.
template <std::size_t N>
void fill(ui::ListElement *list, const std::string_view (&layout)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        const QString prize = id(layout[i]);
        // The template is replaced before each addItem because the prize is captured in it; one
        // shared template would give all slots the same prize.
        list->setTemplate(
            [prize](ui::UiElement *parent) -> ui::UiElement * { return new PrizeItem(parent, prize); });
        auto *item = list->addItem<PrizeItem>();
        item->setObjectName(QStringLiteral("slot %1").arg(i));
        // Clockwise from the top; y points up.
        const double angle = std::numbers::pi / 2 - 2 * std::numbers::pi * double(i) / double(N);
        // With N = 12, slot 0 has angle pi/2 and sits at (0, radius); slot 3 has angle 0 and sits
        // at (radius, 0), at three o'clock; slot 6 is at the bottom.
        item->setAnchoredPosition(QPointF(MinigamePopup::kRingRadius * std::cos(angle),
                                          MinigamePopup::kRingRadius * std::sin(angle)));
    }
}

} // namespace

QString GetPrizeString(const QString &prize)
{
    const PrizeText *entry = findPrize(prize);
    return entry ? QString::fromUtf8(entry->text) : QString();
}

PrizeItem::PrizeItem(ui::UiElement *parent, const QString &prizeName)
    : ui::UiElement(parent), m_prizeName(prizeName)
{}

QString PrizeItem::label() const
{
    const PrizeText *entry = findPrize(m_prizeName);
    return entry ? QString::fromUtf8(entry->label) : QString();
}

PrizeEffect::PrizeEffect(ui::UiElement *parent) : ui::UiElement(parent, QStringLiteral("prizeEffect"))
{
    setActive(false);
}

void PrizeEffect::Play(QPointF at)
{
    setAnchoredPosition(at);
    // Progress goes back to 0 before the element is shown, so a replay does not begin with the end
    // state of the previous run.
    m_progress = 0;
    emit progressChanged();
    setActive(true);
    // A tween still running from an earlier call has to go first; otherwise its completion would
    // hide the effect in the middle of the new run.
    clockScope().stopAll();
    clockScope()
        .tween(0.f, 1.f, kSeconds,
               [this](float value) {
                   m_progress = value;
                   emit progressChanged();
               })
        .onComplete([this] { setActive(false); });
}

MinigamePopup::MinigamePopup(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("minigamePopup")),
      prizesVersion1(new ui::ListElement(this, QStringLiteral("prizesVersion1"))),
      prizesVersion2(new ui::ListElement(this, QStringLiteral("prizesVersion2"))),
      chip(new ui::ImageElement(this, QStringLiteral("chip"))),
      btnSpin(new ui::ButtonElement(this, QStringLiteral("btnSpin"))),
      btnClose(new ui::ButtonElement(this, QStringLiteral("btnClose"))), prizeEffect(new PrizeEffect(this)),
      spinCostText(new ui::TextElement(this, QStringLiteral("spinCostText")))
{
    fillParent();
    fill(prizesVersion1, kVersion1);
    fill(prizesVersion2, kVersion2);
    // Gives slot() and slotCount() a ring to work on before the popup is first shown;
    // SetupMinigame then chooses the real one.
    prizes = prizesVersion1;
    // Yields 0 or 1, the choice between the two slots that show the same miss or extra turn. It is
    // only a matter of display, as the prize itself is already settled by the server.
    pairDraw = [] { return int(QRandomGenerator::global()->bounded(2)); };
    connect(btnSpin, &ui::ButtonElement::clicked, this, [this] { OnBtnSpinClicked(); });
    connect(btnClose, &ui::ButtonElement::clicked, this, [this] { OnBtnCloseClicked(); });
    connect(this, &ui::UiElement::becameActive, this, [this] { becameVisible(); });
    connect(this, &ui::UiElement::becameInactive, this, [this] { becameHidden(); });
}

MinigamePopup::~MinigamePopup() = default;

net::SignalRController *MinigamePopup::link() const
{
    return net::SignalRController::Instance();
}

// Null for an index outside the current ring, which lets moveChipTo ignore such an index instead
// of checking it itself.
PrizeItem *MinigamePopup::slot(int index) const
{
    if (!prizes || index < 0 || index >= prizes->count())
        return nullptr;
    return qobject_cast<PrizeItem *>(prizes->itemAt(index));
}

// True selects the 12-slot ring, false the 14-slot one. `prizes` must be switched here before
// anything asks for a slot, since slot(), targetSlot() and Spin() all read the ring through it.
void MinigamePopup::SetupMinigame(bool version)
{
    prizes = version ? prizesVersion1 : prizesVersion2;
    for (ui::ListElement *layout : {prizesVersion1, prizesVersion2})
        for (ui::UiElement *item : layout->items())
            item->setActive(false);
    for (ui::UiElement *item : prizes->items())
        item->setActive(true);
    prizesVersion1->setActive(version);
    prizesVersion2->setActive(!version);
}

void MinigamePopup::becameVisible()
{
    net::SignalRController *current = link();
    // Without a connection the popup falls back to the layout of mode 0.
    SetupMinigame(!current || current->ClientConfig.WheelMode == 0);
    if (current) {
        m_responses = net::ServerMessageEvent::Subscription(
            current->OnServerResponse,
            [this](const net::ServerMessage &message) { OnServerResponse(message); });
        m_notifies =
            net::ServerMessageEvent::Subscription(current->OnServerNotify, [](const net::ServerMessage &) {});
    }
    // Has to follow SetupMinigame, because the position of slot 0 is read from the ring just
    // chosen.
    moveChipTo(0);
    showButtons(true);
    showSpinCost();
}

void MinigamePopup::showSpinCost()
{
    const net::SignalRController *current = link();
    const net::ClientConfig *config = current ? &current->ClientConfig : nullptr;
    // A negative count of free turns means there is nothing to tell, so the line is hidden rather
    // than shown with a wrong number.
    if (!config || config->WheelFreeLeft < 0) {
        spinCostText->setText(QString());
        spinCostText->setActive(false);
        return;
    }
    // A gold price above 0 wins; otherwise the gem price is shown. With WheelPrice 0,
    // WheelGemPrice 5 and 2 free turns left, the text names 2 free turns and then "5 KNB" for each
    // later one.
    const QString price = config->WheelPrice > 0 ? QStringLiteral("%1 HUY CHƯƠNG").arg(config->WheelPrice)
                                                 : QStringLiteral("%1 KNB").arg(config->WheelGemPrice);
    spinCostText->setText(config->WheelFreeLeft > 0
                              ? QStringLiteral("Còn %1 lượt quay miễn phí\nSau đó mỗi lượt: %2")
                                    .arg(config->WheelFreeLeft)
                                    .arg(price)
                              : QStringLiteral("Hết lượt miễn phí hôm nay\nMỗi lượt quay: %1").arg(price));
    spinCostText->setActive(true);
}

// Dropping the subscriptions means that an answer arriving while the popup is hidden is not
// handled here.
void MinigamePopup::becameHidden()
{
    m_responses.reset();
    m_notifies.reset();
}

void MinigamePopup::showButtons(bool shown)
{
    btnSpin->setActive(shown);
    btnClose->setActive(shown);
}

void MinigamePopup::moveChipTo(int index)
{
    if (PrizeItem *target = slot(index))
        chip->setAnchoredPosition(target->anchoredPosition());
}

void MinigamePopup::OnBtnSpinClicked()
{
    // Hidden before the request goes out, so a second spin cannot be sent while the first is
    // unanswered.
    showButtons(false);
    net::SignalRController *current = link();
    if (current)
        current->PlayWheel(net::IntegerMessageData(current->ClientConfig.WheelMode));
}

void MinigamePopup::OnBtnCloseClicked()
{
    showButtons(true);
    redrawInfoBar();
    setActive(false);
}

// `pick` matters only for the two prizes that appear twice: an extra turn with pick 1 gives slot
// 7. Other prizes take the first slot with that name, so 15000 is slot 6 on the 12-slot ring and
// slot 4 on the 14-slot one. A prize the ring lacks gives slot 0.
int MinigamePopup::targetSlot(const QString &prize, int pick) const
{
    if (prize == id(PrizeName::PRIZE_MISS))
        return pick == 0 ? 0 : 8;
    if (prize == id(PrizeName::PRIZE_MORE))
        return pick == 0 ? 3 : 7;
    for (int i = 0; i < slotCount(); ++i)
        if (slot(i)->prizeName() == prize)
            return i;
    return 0;
}

void MinigamePopup::OnServerResponse(const net::ServerMessage &message)
{
    if (message.OperationCode != OperationCode::PLAY_WHEEL)
        return;
    const std::string error = message.ErrorCode.value_or(std::string());
    net::SignalRController *current = link();
    if (error == ResultCode::SUCCESS) {
        chip->setActive(true);
        std::string problem;
        std::optional<net::PlayWheelData> data;
        if (message.Data)
            data = net::readRecord<net::PlayWheelData>(*message.Data, &problem);
        if (!data) {
            qCWarning(lcEconomy).noquote()
                << "PLAY_WHEEL answer without its data dropped:" << QString::fromStdString(problem);
            popups::Extension::ShowToast(this, QStringLiteral("Có lỗi xảy ra"));
            showButtons(true);
            return;
        }
        wheelData = *data;
        if (current) {
            // The new balance is stored at once, but this popup redraws the info bar only after
            // the prize popup is confirmed, so the bar does not give the result away during the
            // spin.
            current->User.Gold = data->Gold;
            // A negative count leaves the previous number of free turns in place.
            if (data->FreeLeft >= 0)
                current->ClientConfig.WheelFreeLeft = data->FreeLeft;
        }
        showSpinCost();
        const QString prize = QString::fromStdString(data->Prize.value_or(std::string()));
        const bool paired = prize == id(PrizeName::PRIZE_MISS) || prize == id(PrizeName::PRIZE_MORE);
        clockScope().start(Spin(targetSlot(prize, paired ? pairDraw() : 0)));
        return;
    }
    if (error == ResultCode::NOT_ENOUGH_MONEY) {
        popups::Extension::ShowToast(this, QStringLiteral("Bạn không đủ tiền để chơi mini game này !"));
    } else if (error == ResultCode::INVALID) {
        std::optional<net::PlayWheelData> data;
        if (message.Data)
            data = net::readRecord<net::PlayWheelData>(*message.Data);
        if (data && current) {
            // The corrected mode is kept for the next request. The refused spin is not sent again;
            // the player has to click once more.
            current->ClientConfig.WheelMode = data->Mode;
            // Hidden and shown again: the set-up runs anew with the other layout.
            setActive(false);
            setActive(true);
        } else {
            qCWarning(lcEconomy) << "PLAY_WHEEL INVALID answer without the expected mode dropped";
        }
    } else if (error == ResultCode::MAINTENANCE) {
        std::optional<net::StringMessageData> data;
        if (message.Data)
            data = net::readRecord<net::StringMessageData>(*message.Data);
        popups::Extension::ShowToast(this, data ? QString::fromStdString(data->Text.value_or(std::string()))
                                                : QString());
    } else {
        popups::Extension::ShowToast(this, QStringLiteral("Có lỗi xảy ra"));
    }
    // Reached by the error branches only: a started spin has returned above and leaves the buttons
    // hidden until its prize popup is confirmed.
    showButtons(true);
}

// Walks the chip to the end of the ring, then does seven full laps and a last one that stops at
// `target`, which must lie in 0 to n - 1 for the run to end on a prize.
platform::Routine MinigamePopup::Spin(int target)
{
    platform::FrameClock &clock = clockScope().clock();
    showButtons(false);
    const int n = slotCount();
    const double s = speed;
    // Each step is due a step time after the one before it, not after the frame that ran it: the
    // run keeps its length at any frame rate.
    double due = clock.timeNow();
    const auto step = [&clock, &due](double seconds) {
        due += seconds;
        // If a step of 0.1 s is run 0.03 s late, the next wait is only 0.07 s. When a frame
        // overruns a whole step the wait is clamped to 0 and the chip catches up.
        return clock.wait(std::max(0.0, due - clock.timeNow()));
    };
    // Finishes the ring from the last resting slot so that lap 1 can begin at 0: with lastIndex 9
    // and 12 slots, the chip visits 9, 10 and 11 first.
    if (lastIndex != 0) {
        for (int i = lastIndex; i < n; ++i) {
            moveChipTo(i);
            co_await step(s);
        }
    }
    // Wait per slot for each lap: fastest in lap 4, slowest in lap 8. The first seven laps add up
    // to 47 times `speed` on 12 slots; a target of 5 adds five double steps, making 57.
    const double steps[] = {s, s * 0.5, s / 3, s * 0.25, s / 3, s * 0.5, s, s * 2};
    for (int lap = 1; lap <= 8; ++lap) {
        for (int i = 0; i < n; ++i) {
            // Tested before the wait, so the chip rests on the target without a further step;
            // target 0 ends the run as soon as lap 8 begins.
            if (lap == 8 && i == target) {
                moveChipTo(i);
                lastIndex = i;
                if (PrizeItem *rest = slot(i))
                    prizeEffect->Play(rest->anchoredPosition());
                // Started as a routine of its own, since this one ends here.
                clockScope().start(IEShowPrize());
                co_return;
            }
            moveChipTo(i);
            co_await step(steps[lap - 1]);
        }
    }
}

platform::Routine MinigamePopup::IEShowPrize()
{
    // Leaves the chip and the flash in view for a second before the popup covers them.
    co_await clockScope().clock().wait(1);
    const QString prize =
        wheelData ? QString::fromStdString(wheelData->Prize.value_or(std::string())) : QString();
    popups::Extension::ShowAskPopup(this, popups::AskPopupType::OK,
                                    QStringLiteral("Bạn đã nhận được phần quà : ") + GetPrizeString(prize),
                                    [self = QPointer<MinigamePopup>(this)] {
                                        if (!self)
                                            return;
                                        self->redrawInfoBar();
                                        self->showButtons(true);
                                    });
}

void MinigamePopup::redrawInfoBar()
{
    // The lobby's SetupUserInfo (another host may offer it as an invokable method).
    ui::UiElement *lobby = parentElement();
    if (!lobby)
        return;
    if (auto *home = qobject_cast<lobby::HomeScene *>(lobby))
        home->SetupUserInfo();
    else if (lobby->metaObject()->indexOfMethod("SetupUserInfo()") >= 0)
        QMetaObject::invokeMethod(lobby, "SetupUserInfo");
    else
        qCDebug(lcEconomy) << "the lobby has no SetupUserInfo to redraw its info bar";
}

} // namespace pavonex::economy
