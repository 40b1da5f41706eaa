// The lucky wheel against the real server, its animation run on the frame clock by hand: the slot
// the chip comes to rest on, the time the run takes, the prize message and the info bar, the mode
// change and the failures.

#include "economy_Client.h"

#include "platform/clock/FrameClock.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::testing;
using economy::MinigamePopup;

namespace {

// Tickets of the mode-0 draw table (prizes in id order, weights 8287, 800, 700, 150, 40, 12 ...).
constexpr std::int64_t kMiss = 0;
constexpr std::int64_t kMore = 8287;
constexpr std::int64_t kGold1000 = 9087;
constexpr std::int64_t kGold10000 = 9977;

struct Wheel
{
    explicit Wheel(EconomyClient &client)
        : client(client), popup(ui::UiResources::instantiate<MinigamePopup>("MinigamePopup", client.lobby))
    {
        popup->setActive(false);
        popup->setActive(true);
    }

    // Spins and waits for the answer; the chip then runs on the clock.
    void spin()
    {
        const std::int64_t before = lastSpin();
        popup->prizeEffect->setActive(false); // its start marks the chip at rest
        popup->btnSpin->click();
        EXPECT_FALSE(popup->btnSpin->isActive());
        EXPECT_TRUE(waitFor([&] { return lastSpin() != before; }));
    }
    std::int64_t lastSpin() const { return popup->wheelData ? popup->wheelData->HistoryId : 0; }

    // Seconds of clock until the chip comes to rest, ticking in small steps (-1: it never does).
    double runUntilRest(int slot)
    {
        double elapsed = 0;
        while (elapsed < 60) {
            if (popup->prizeEffect->isActive())
                return popup->lastIndex == slot ? elapsed : -1;
            platform::FrameClock::main().tick(kStep);
            elapsed += kStep;
        }
        return -1;
    }
    void tick(double seconds)
    {
        for (double t = 0; t < seconds - 1e-9; t += kStep)
            platform::FrameClock::main().tick(kStep);
    }
    QPointF slotPosition(int index) { return popup->slot(index)->anchoredPosition(); }

    static constexpr double kStep = 0.01;
    EconomyClient &client;
    MinigamePopup *popup;
};

} // namespace

TEST(Wheel, PrizeTexts)
{
    const struct
    {
        const char *id;
        const char *text;
    } cases[] = {
        {"PRIZE_01", "MẤT LƯỢT"},
        {"PRIZE_02", "THÊM LƯỢT"},
        {"PRIZE_03", "1000 HUY CHƯƠNG"},
        {"PRIZE_10", "100000 HUY CHƯƠNG"},
        {"PRIZE_SP01", "PLX PLUS VIP 3\nHãy liên hệ với chúng tôi để nhận phần thưởng"},
        {"PRIZE_SP04", "IPHONE X\nHãy liên hệ với chúng tôi để nhận phần thưởng"},
        {"PRIZE_11", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(economy::GetPrizeString(c.id), QString::fromUtf8(c.text)) << c.id;
}

TEST(Wheel, LayoutsKeepTheSlotsTheChipReliesOn)
{
    EconomyClient client;
    Wheel wheel(client);
    for (const bool version : {true, false}) {
        wheel.popup->SetupMinigame(version);
        SCOPED_TRACE(version);
        ASSERT_GE(wheel.popup->slotCount(), 9);
        EXPECT_EQ(wheel.popup->slot(0)->prizeName(), "PRIZE_01");
        EXPECT_EQ(wheel.popup->slot(8)->prizeName(), "PRIZE_01");
        EXPECT_EQ(wheel.popup->slot(3)->prizeName(), "PRIZE_02");
        EXPECT_EQ(wheel.popup->slot(7)->prizeName(), "PRIZE_02");
        // Every prize the server's table of the mode can draw has a slot.
        for (const auto &prize : client.economyModule->store().wheelPrizes(version ? 0 : 1)) {
            const QString id = QString::fromStdString(prize.prize);
            const int target = wheel.popup->targetSlot(id, 0);
            EXPECT_EQ(wheel.popup->slot(target)->prizeName(), id);
        }
        EXPECT_EQ(wheel.popup->targetSlot("PRIZE_01", 1), 8);
        EXPECT_EQ(wheel.popup->targetSlot("PRIZE_02", 0), 3);
        EXPECT_EQ(wheel.popup->targetSlot("PRIZE_02", 1), 7);
        EXPECT_EQ(wheel.popup->targetSlot("NO_SUCH_PRIZE", 1), 0);
        for (ui::UiElement *slot : wheel.popup->prizesVersion1->items())
            EXPECT_EQ(slot->isActive(), version);
        for (ui::UiElement *slot : wheel.popup->prizesVersion2->items())
            EXPECT_EQ(slot->isActive(), !version);
    }
}

TEST(Wheel, TheChipRunsItsLapsToThePrizeThenTheMessageRedrawsTheInfoBar)
{
    EconomyClient client;
    client.setBalances(500, 0);
    Wheel wheel(client);
    EXPECT_EQ(wheel.popup->chip->anchoredPosition(), wheel.slotPosition(0));
    client.ticket = kGold10000; // slot 5 of the first layout
    wheel.spin();
    EXPECT_EQ(client.link().User.Gold, 10500) << "stored when the answer arrives";
    EXPECT_EQ(client.lobby->infoBarRedraws, 0) << "but the bar waits for the message";
    // 12 slots, s = 0.1, slot 5: 12 x 0.1 x 47/12 + 5 x 0.2 = 5.7 s.
    const double run = wheel.runUntilRest(5);
    EXPECT_NEAR(run, 5.7, 0.02);
    EXPECT_EQ(wheel.popup->chip->anchoredPosition(), wheel.slotPosition(5));
    EXPECT_FALSE(wheel.popup->btnSpin->isActive());
    wheel.tick(0.98);
    EXPECT_FALSE(EconomyClient::dialog(wheel.popup)) << "the message comes 1 s after the chip rests";
    wheel.tick(0.04);
    popups::DialogPopup *message = EconomyClient::dialog(wheel.popup);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->descriptionText->text(), "Bạn đã nhận được phần quà : 10000 HUY CHƯƠNG");
    EXPECT_TRUE(message->okBtn->isActive());
    message->okBtn->click();
    EXPECT_EQ(client.lobby->infoBarRedraws, 1);
    EXPECT_TRUE(wheel.popup->btnSpin->isActive());
    EXPECT_TRUE(wheel.popup->btnClose->isActive());

    // The next spin walks from slot 5 to the end at the base step, then the eight laps.
    client.ticket = kGold1000; // slot 1
    wheel.spin();
    EXPECT_NEAR(wheel.runUntilRest(1), 7 * 0.1 + 12 * 0.1 * 47 / 12 + 1 * 0.2, 0.02);
}

TEST(Wheel, ShowsTheSpinsLeftThatCostNothingAndThePriceOfAPaidSpin)
{
    EconomyClient client;
    client.setBalances(500, 0);
    Wheel wheel(client);
    const auto shown = [&] { return wheel.popup->spinCostText->text(); };
    EXPECT_TRUE(wheel.popup->spinCostText->isActive());
    EXPECT_EQ(shown(), "Còn 1 lượt quay miễn phí\nSau đó mỗi lượt: 200 HUY CHƯƠNG");
    const struct
    {
        std::int64_t ticket;
        const char *after;
    } spins[] = {
        {kMiss, "Hết lượt miễn phí hôm nay\nMỗi lượt quay: 200 HUY CHƯƠNG"},
        {kMore, "Còn 1 lượt quay miễn phí\nSau đó mỗi lượt: 200 HUY CHƯƠNG"}, // paid, won a turn
        {kMiss, "Hết lượt miễn phí hôm nay\nMỗi lượt quay: 200 HUY CHƯƠNG"},  // the turn used
    };
    for (const auto &step : spins) {
        SCOPED_TRACE(step.after);
        client.ticket = step.ticket;
        wheel.spin();
        EXPECT_EQ(shown(), QString::fromUtf8(step.after));
        ASSERT_GE(wheel.runUntilRest(wheel.popup->lastIndex == 0 ? 0 : wheel.popup->lastIndex), -1);
        wheel.tick(1.1);
        if (popups::DialogPopup *message = EconomyClient::dialog(wheel.popup))
            message->okBtn->click();
    }
    EXPECT_EQ(client.link().User.Gold, 300) << "two paid spins, no gold won";

    // A server that does not tell the free spins: nothing is shown.
    client.link().ClientConfig.WheelFreeLeft = -1;
    wheel.popup->setActive(false);
    wheel.popup->setActive(true);
    EXPECT_FALSE(wheel.popup->spinCostText->isActive());
}

TEST(Wheel, AMissOrAnExtraTurnRestsOnlyOnItsPairOfSlots)
{
    EconomyClient client;
    client.setBalances(100000, 0);
    Wheel wheel(client);
    const struct
    {
        std::int64_t ticket;
        int pick;
        int slot;
    } cases[] = {{kMiss, 0, 0}, {kMiss, 1, 8}, {kMore, 0, 3}, {kMore, 1, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.slot);
        client.ticket = c.ticket;
        wheel.popup->pairDraw = [pick = c.pick] { return pick; };
        wheel.spin();
        EXPECT_GT(wheel.runUntilRest(c.slot), 0);
        EXPECT_EQ(wheel.popup->lastIndex, c.slot);
        wheel.tick(1.05);
        ASSERT_TRUE(EconomyClient::dialog(wheel.popup));
        EconomyClient::dialog(wheel.popup)->okBtn->click();
    }
}

TEST(Wheel, FailuresToastAndGiveTheButtonsBackAndAnotherModeReloadsTheLayout)
{
    EconomyClient client;
    client.setBalances(0, 0);
    Wheel wheel(client);
    client.ticket = kMiss;
    wheel.spin(); // the day's free spin
    wheel.tick(12);
    EconomyClient::dialog(wheel.popup)->okBtn->click();

    wheel.popup->btnSpin->click();
    ASSERT_TRUE(waitFor([&] { return !EconomyClient::toasts(wheel.popup).isEmpty(); }));
    EXPECT_EQ(EconomyClient::toasts(wheel.popup).last(), "Bạn không đủ tiền để chơi mini game này !");
    EXPECT_TRUE(wheel.popup->btnSpin->isActive());

    // The server expects the gem mode: the popup takes it and shows the other layout.
    net::ClientConfig config = client.server->clientConfig();
    config.WheelMode = 1;
    client.server->setClientConfig(config);
    wheel.popup->btnSpin->click();
    ASSERT_TRUE(waitFor([&] { return client.link().ClientConfig.WheelMode == 1; }));
    EXPECT_EQ(wheel.popup->prizes, wheel.popup->prizesVersion2);
    EXPECT_TRUE(wheel.popup->btnSpin->isActive());
    EXPECT_EQ(wheel.popup->chip->anchoredPosition(), wheel.slotPosition(0));

    // The wheel's own maintenance switch: its message as a toast.
    client.economyModule->store().setWheelMaintenance(true, "Bảo trì");
    const int toasts = int(EconomyClient::toasts(wheel.popup).size());
    wheel.popup->btnSpin->click();
    ASSERT_TRUE(waitFor([&] { return int(EconomyClient::toasts(wheel.popup).size()) > toasts; }));
    EXPECT_EQ(EconomyClient::toasts(wheel.popup).last(), "Bảo trì");
    EXPECT_TRUE(wheel.popup->btnSpin->isActive());

    // Closing redraws the info bar.
    const int redraws = client.lobby->infoBarRedraws;
    wheel.popup->btnClose->click();
    EXPECT_FALSE(wheel.popup->isActive());
    EXPECT_EQ(client.lobby->infoBarRedraws, redraws + 1);
}
