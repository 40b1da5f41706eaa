// The shop against the real server: tabs and the starting page, offer rows, the partner-point
// exchange and its linked-account rule, renting and choosing board themes, and the answers' toasts.

#include "economy_Client.h"

#include "account/identity/IdentityClient.h"
#include "platform/clock/FrameClock.h"
#include "platform/clock/Routine.h"
#include "server/game/Tokens.h"
#include "services/format/Utils.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::testing;
using economy::BanCoItem;
using economy::ShopController;
using economy::ShopItem;

namespace {

BanCoItem *themeRow(ShopController *shop, int theme)
{
    return qobject_cast<BanCoItem *>(shop->listTableContentObject->itemAt(theme));
}

// What a theme row shows: "buy", "choose" or "chosen".
std::string rowState(BanCoItem *row)
{
    // The parts are joined, so a row that shows two at once gives for example "buychoose" and
    // matches none of the expected words; a row showing none gives an empty string.
    std::string shown;
    if (row->btnBuy->isActive())
        shown += "buy";
    if (row->btnChoose->isActive())
        shown += "choose";
    if (row->chosenMark->isActive())
        shown += "chosen";
    return shown;
}

} // namespace

TEST(Shop, StartingTabAndTabButtonsPerPlatform)
{
    // On iOS with IapOn set, the shop opens on tab 2 whatever page was asked for. With it off,
    // page 0 gives tab 0, as on the other platforms.
    const struct
    {
        platform::PlatformKind platform;
        bool iapOn;
        int page;
        int tab;
        const char *firstLabel;
    } cases[] = {
        {platform::PlatformKind::Other, true, 0, 0, "HUY CHƯƠNG"},
        {platform::PlatformKind::Android, true, 1, 1, "HUY CHƯƠNG"},
        {platform::PlatformKind::IOS, true, 1, 2, "VẬT PHẨM"},
        {platform::PlatformKind::IOS, true, 0, 2, "VẬT PHẨM"},
        {platform::PlatformKind::IOS, false, 0, 0, "HUY CHƯƠNG"},
    };
    for (const auto &c : cases) {
        // The last two digits name the row within a platform: page 1 with IapOn set ends in 11,
        // page 0 with it off in 00.
        SCOPED_TRACE(int(c.platform) * 100 + c.page * 10 + c.iapOn);
        EconomyClient client(c.platform);
        // Has to be set before openShop, because the starting tab is picked while the shop opens.
        client.link().ClientConfig.IapOn = c.iapOn;
        ShopController *shop = client.openShop(c.page);
        EXPECT_EQ(shop->shopTabState, c.tab);
        EXPECT_EQ(shop->panelVang->isActive(), c.tab == 0);
        EXPECT_EQ(shop->panelKimNguyenBao->isActive(), c.tab == 1);
        EXPECT_EQ(shop->panelVatPham->isActive(), c.tab == 2);
        // Two buttons serve three tabs: the first stands for tab 0 or tab 2 and changes its label
        // to suit, the second for tab 1.
        const bool firstSelected = c.tab != 1;
        EXPECT_EQ(shop->btnTabFirst->image->isActive(), firstSelected);
        // The button of the open tab cannot be pressed again; its image is on and its label takes
        // disableColor.
        EXPECT_EQ(shop->btnTabFirst->isInteractable(), !firstSelected);
        EXPECT_EQ(shop->btnTabFirst->label->color(), firstSelected ? shop->disableColor : shop->enableColor);
        EXPECT_EQ(shop->btnTabSecond->label->color(), firstSelected ? shop->enableColor : shop->disableColor);
        EXPECT_EQ(shop->btnTabFirst->label->text(), QString::fromUtf8(c.firstLabel));
        EXPECT_FALSE(client.lobby->bottomBar->isActive()) << "the shop hides the bottom bar";
        if (c.tab == 0) {
            EXPECT_EQ(shop->focusName->text(), ShopController::themeName(0));
        }
        // The themes are paid in gold: they sit with the gold, not with the gem packs.
        EXPECT_EQ(shop->listTableContentObject->isActiveInHierarchy(), c.tab == 0);
        shop->btnBack->click();
        EXPECT_TRUE(client.lobby->bottomBar->isActive());
    }
}

TEST(Shop, OfferRowsShowTheServersOffers)
{
    // The line has more dashes than the text has characters: 16 for six, 13 for five.
    EXPECT_EQ(ShopController::strikeLine(6), QString(16, u'-'));
    EXPECT_EQ(ShopController::strikeLine(5), QString(13, u'-'));
    EconomyClient client;
    ShopController *shop = client.openShop();
    auto *row = qobject_cast<ShopItem *>(shop->listShopItem->itemAt(1)); // 500 points, 50000 + 5000
    ASSERT_TRUE(row);
    EXPECT_EQ(row->xpointText->text(), format::Utils::FormatNumber(500) + " XPoints");
    EXPECT_EQ(row->goldText->text(), format::Utils::FormatNumber(50000) + " HC");
    // The length is that of the whole label, " HC" included, not of the number alone.
    EXPECT_EQ(row->strikeText->text(), ShopController::strikeLine(row->goldText->text().size()));
    EXPECT_EQ(row->totalText->text(), format::Utils::FormatNumber(55000) + " HC");
    EXPECT_TRUE(row->goldText->isActive() && row->strikeText->isActive());
    // 100 points for 10000 without a bonus: no old price to strike out.
    auto *plain = qobject_cast<ShopItem *>(shop->listShopItem->itemAt(0));
    EXPECT_EQ(plain->totalText->text(), format::Utils::FormatNumber(10000) + " HC");
    EXPECT_FALSE(plain->goldText->isActive());
    EXPECT_FALSE(plain->strikeText->isActive());
}

TEST(Shop, ExchangeNeedsALinkedAccountThenAsksAndShowsTheAnswer)
{
    EconomyClient client;
    ShopController *shop = client.openShop();
    const std::int64_t goldBefore = client.gold();
    auto *offer = qobject_cast<ShopItem *>(shop->listShopItem->itemAt(1));

    EXPECT_FALSE(shop->balanceXPoints->isActive()) << "no points shown while none are known";
    offer->btnPay->click();
    // Comparing the whole list shows that this is the first toast. It comes without a wait and
    // without a dialog, so the refusal is made in the client.
    EXPECT_EQ(EconomyClient::toasts(shop), QStringList{"Bạn cần link tài khoản để mua bán !"});
    EXPECT_FALSE(EconomyClient::dialog(shop));

    // For the shop, a stored PlxHash is what makes an account count as linked. This one belongs to
    // the partner account that the server starts with 600 points.
    client.env->store().SetString("PlxHash", kPartnerHash);
    offer->btnPay->click();
    popups::DialogPopup *ask = EconomyClient::dialog(shop);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->descriptionText->text(), "Bạn có muốn đổi 500 Xpoints lấy 55.000 HUY CHƯƠNG ?");
    ask->yesBtn->click();
    // The count is 2 because the refusal above is still listed.
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).size() == 2; }));
    EXPECT_EQ(EconomyClient::toasts(shop).last(), "Đổi HUY CHƯƠNG thành công.");
    EXPECT_EQ(client.gold(), goldBefore + 55000);
    EXPECT_TRUE(shop->balanceXPoints->isActive());
    // 600 points less the 500 of this offer leave 100. The balance, hidden until now, becomes
    // known through the answer.
    EXPECT_EQ(shop->balanceXPoints->text(), "100");

    // 100 points left: too few for the same offer.
    offer->btnPay->click();
    // The helper returns the first dialog listed, so an answered dialog must have left the list or
    // the old one would be pressed here.
    EconomyClient::dialog(shop)->yesBtn->click();
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).size() == 3; }));
    EXPECT_EQ(EconomyClient::toasts(shop).last(), "Bạn không đủ XPOINT để đổi.");
    EXPECT_EQ(shop->balanceXPoints->text(), "100");

    // A hash the partner side does not know: the login has expired, the link panel opens.
    client.env->store().SetString("PlxHash", "stale-hash");
    // Planted to show that opening the link panel empties the field.
    shop->inputUserName->setText("left over");
    offer->btnPay->click();
    EconomyClient::dialog(shop)->yesBtn->click();
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).size() == 4; }));
    EXPECT_EQ(EconomyClient::toasts(shop).last(), "Phiên đăng nhập hết hạn !");
    EXPECT_TRUE(shop->linkAccountPanel->isActive());
    EXPECT_TRUE(shop->inputUserName->text().isEmpty());
    EXPECT_EQ(client.gold(), goldBefore + 55000);
    EXPECT_EQ(shop->balanceXPoints->text(), "100") << "a refused exchange tells nothing new";
}

TEST(Shop, ShowsThePointsOfTheLinkedAccountFromTheLoginOn)
{
    EconomyClient client;
    // The link is written into the server's database, which holds a digest of the hash, while the
    // points below are set under the hash itself.
    client.server->database()
        .query("UPDATE users SET identity_hash = ?1 WHERE id = ?2")
        .bindAll(server::secretDigest(kPartnerHash), client.userId())
        .run();
    client.economyModule->store().setXPoints(kPartnerHash, 123456);
    client.stopClient();
    // The data folder still holds the hub token, so the same user logs in again, and this login is
    // what brings the points to the client.
    client.startClient();
    ShopController *shop = client.openShop();
    EXPECT_TRUE(shop->balanceXPoints->isActive());
    EXPECT_EQ(shop->balanceXPoints->text(), "123.456");

    client.env->store().SetString("PlxHash", kPartnerHash);
    // PlxHash had to be stored first: the balance shows without it, but an exchange asks for it.
    // Offer 0 costs 100 points, so 123456 becomes 123356.
    shop->listShopItem->itemAt(0)->findChild<ui::ButtonElement *>("btnPay")->click();
    EconomyClient::dialog(shop)->yesBtn->click();
    // This shop was opened anew and has shown no toast yet, so the first one is the answer.
    ASSERT_TRUE(waitFor([&] { return !EconomyClient::toasts(shop).isEmpty(); }));
    EXPECT_EQ(EconomyClient::toasts(shop).last(), "Đổi HUY CHƯƠNG thành công.");
    EXPECT_EQ(shop->balanceXPoints->text(), "123.356");
    // Opened again, the shop shows what the last exchange left.
    shop->setActive(false);
    shop->setActive(true);
    EXPECT_EQ(shop->balanceXPoints->text(), "123.356");
}

TEST(Shop, LinkPanelChecksItsFieldsAndStoresTheHashOfASuccessfulLogin)
{
    EconomyClient client;
    ShopController *shop = client.openShop();
    int logins = 0;
    // The replacement is set on the class, not on this shop. It answers inside the call, so the
    // rows below read their toast without waiting.
    ShopController::SetIdentityLogin([&](const QString &user, const QString &password, auto answer) {
        ++logins;
        if (password == "right")
            answer({{}, "success", {}, "hash-of-" + user});
        else
            answer({{}, "error", "Sai mật khẩu", {}});
    });
    const struct
    {
        const char *user;
        const char *password;
        const char *toast;
        // The count so far, not per row: an empty field must stop before the login is called, so
        // it reaches 1 with the third row.
        int logins;
    } cases[] = {
        {"", "right", "Vui lòng nhập user name", 0},
        {"an", "", "Vui lòng nhập password", 0},
        {"an", "wrong", "Sai mật khẩu", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.toast);
        shop->OpenLinkAccountPopup();
        shop->inputUserName->setText(c.user);
        shop->inputPassword->setText(c.password);
        shop->btnLink->click();
        EXPECT_EQ(EconomyClient::toasts(shop).last(), QString::fromUtf8(c.toast));
        EXPECT_EQ(logins, c.logins);
        EXPECT_EQ(shop->linkAccountPanel->isActive(), c.logins == 0) << "an answer closes the panel";
    }
    // A hash the identity server never gave out: the game server refuses to tie it to the player,
    // and nothing is stored.
    shop->OpenLinkAccountPopup();
    shop->inputUserName->setText("an");
    shop->inputPassword->setText("right");
    shop->btnLink->click();
    EXPECT_FALSE(shop->linkAccountPanel->isActive());
    // The login answers with "hash-of-an" at once and the panel closes, but the game server still
    // has to agree to the link. Its refusal comes later, hence the wait.
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).last() == "Link tài khoản thất bại."; }));
    EXPECT_TRUE(client.env->store().GetString("PlxHash").isEmpty());
    // Takes the replacement out again. It holds a reference to logins, which ends with this test,
    // and later tests in the same process need the real login.
    ShopController::SetIdentityLogin({});
}

TEST(Shop, LinkingThroughTheIdentityServerLetsTheAccountsPointsBeExchanged)
{
    EconomyClient client;
    ShopController *shop = client.openShop();
    // An account of the identity server, registered as the entry screen would.
    std::optional<account::IdentityOutcome> registered;
    // The request runs on the shop's clock and fills registered by reference. It is optional so
    // that the wait can tell an answer of any kind from none, and the kind is checked afterwards.
    shop->clockScope().start(account::runIdentityRequest(
        account::IdentityRequests().registrationUrl("linh.shop", "matkhau1", "matkhau1"),
        [&](const account::IdentityOutcome &outcome) { registered = outcome; }));
    ASSERT_TRUE(waitFor([&] { return registered.has_value(); }));
    ASSERT_EQ(registered->kind, account::IdentityOutcome::Kind::Success) << registered->text.toStdString();

    shop->OpenLinkAccountPopup();
    shop->inputUserName->setText("linh.shop");
    shop->inputPassword->setText("sai");
    shop->btnLink->click();
    // Waits for the panel, not for a toast: an answer closes it, also when the password was wrong.
    ASSERT_TRUE(waitFor([&] { return !shop->linkAccountPanel->isActive(); }));
    EXPECT_TRUE(client.env->store().GetString("PlxHash").isEmpty());

    shop->OpenLinkAccountPopup();
    shop->inputUserName->setText("linh.shop");
    shop->inputPassword->setText("matkhau1");
    shop->btnLink->click();
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).last() == "Link tài khoản thành công !"; }));
    EXPECT_FALSE(shop->linkAccountPanel->isActive());
    // The hash is stored once the link has succeeded, and it is the very one the registration
    // returned.
    EXPECT_EQ(client.env->store().GetString("PlxHash"), registered->userHash);

    // The identity account starts with its points: 1000 pay for offer 2 (1000 points).
    const std::int64_t goldBefore = client.gold();
    shop->listShopItem->itemAt(2)->findChild<ui::ButtonElement *>("btnPay")->click();
    EconomyClient::dialog(shop)->yesBtn->click();
    // The link toast is still the last one when the exchange is sent, so any other text marks the
    // answer.
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).last() != "Link tài khoản thành công !"; }));
    EXPECT_EQ(EconomyClient::toasts(shop).last(), "Đổi HUY CHƯƠNG thành công.");
    EXPECT_EQ(client.gold(), goldBefore + 115000);

    // Another player on this phone (a new guest) links the same identity account: the game server
    // keeps it with the first player, the shop says so, and the points cannot be spent here.
    client.env->store().DeleteKey("HubToken");
    // Both keys have to go. Without HubToken the next client presses the play button and becomes a
    // new guest; a PlxHash left behind would make that guest look linked already.
    client.env->store().DeleteKey("PlxHash");
    // Written out before the client goes, since the next one reads the same folder.
    client.env->store().Save();
    // Read before the restart, because startClient overwrites the stored user id.
    const std::int64_t firstPlayer = client.userId();
    client.stopClient();
    client.startClient();
    ASSERT_NE(client.userId(), firstPlayer);
    // The old shop went away with its client, so the pointer has to be set again before use.
    shop = client.openShop();
    shop->OpenLinkAccountPopup();
    shop->inputUserName->setText("linh.shop");
    shop->inputPassword->setText("matkhau1");
    shop->btnLink->click();
    ASSERT_TRUE(waitFor([&] { return !EconomyClient::toasts(shop).isEmpty(); }));
    EXPECT_EQ(EconomyClient::toasts(shop).last(), "Tài khoản này đã link rồi !");
    EXPECT_TRUE(client.env->store().GetString("PlxHash").isEmpty());
    const std::int64_t secondGold = client.gold();
    shop->listShopItem->itemAt(0)->findChild<ui::ButtonElement *>("btnPay")->click();
    // With no hash stored the press is refused in the client at once: no wait, no dialog, and the
    // gold stays the same.
    EXPECT_EQ(EconomyClient::toasts(shop).last(), "Bạn cần link tài khoản để mua bán !");
    EXPECT_FALSE(EconomyClient::dialog(shop));
    EXPECT_EQ(client.gold(), secondGold);
}

TEST(Shop, GemsAreExchangedForGoldAtTheServersRateAfterTheConfirmation)
{
    EconomyClient client;
    // Written straight into the server's database, so that the sums below start from known
    // numbers: 500 gold and no gems.
    client.setBalances(500, 0);
    ShopController *shop = client.openShop(1);
    EXPECT_EQ(shop->gemRateText->text(), "1 KNB = 1.000 HC");
    // A pack from the dev store: the balances above the tabs follow the server's notices.
    shop->btnPack20->click();
    // The dev store's dialog is answered with yes by the test client, and the label changes once
    // the server has credited the 20 gems.
    ASSERT_TRUE(waitFor([&] { return shop->balanceGem->text() == "20"; }));
    shop->OnClickChoosePanel(ShopController::VANG);
    EXPECT_TRUE(shop->btnGemExchange->isActiveInHierarchy());

    // The amount steps between 1 and the gems held.
    shop->btnGemLess->click();
    // The amount starts at its lower end, so a press on less leaves it at 1; two presses on more
    // then give 3.
    EXPECT_EQ(shop->gemAmountText->text(), "1");
    for (int i = 0; i < 2; ++i)
        shop->btnGemMore->click();
    EXPECT_EQ(shop->gemAmountText->text(), "3");
    EXPECT_EQ(shop->gemGoldText->text(), "3.000 HC");
    // From 3, thirty presses would reach 33; the amount stops at the 20 gems held. Seventeen
    // presses on less bring it back to 3.
    for (int i = 0; i < 30; ++i)
        shop->btnGemMore->click();
    EXPECT_EQ(shop->gemAmountText->text(), "20");
    for (int i = 0; i < 17; ++i)
        shop->btnGemLess->click();

    // Nothing is spent before the player says yes to the amounts; no closes without sending.
    shop->btnGemExchange->click();
    popups::DialogPopup *ask = EconomyClient::dialog(shop);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->descriptionText->text(), "Bạn có muốn đổi 3 KIM NGUYÊN BẢO lấy 3.000 HUY CHƯƠNG ?");
    // Read from the database while the question is still open, to show that nothing has been sent
    // yet.
    EXPECT_EQ(client.gem(), 20);
    ask->cancelBtn->click();
    // Refusing keeps the chosen amount, so the second question is again about 3 gems.
    shop->btnGemExchange->click();
    EconomyClient::dialog(shop)->yesBtn->click();
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).last() == "Đổi HUY CHƯƠNG thành công."; }));
    // 20 gems less 3 leave 17, and 3 x 1000 on top of 500 make 3500 gold.
    EXPECT_EQ(client.gem(), 17);
    EXPECT_EQ(client.gold(), 3500);
    // The label gets its own wait, as the toast does not promise that the balance notice has
    // arrived.
    ASSERT_TRUE(waitFor([&] { return shop->balanceGold->text() == "3.500"; }));
    EXPECT_EQ(shop->balanceGem->text(), "17");

    // The gems gone meanwhile: the server's refusal is shown and nothing changes.
    client.setBalances(3500, 1);
    // The client still believes in 17 gems and lets 3 be asked for; the server holds 1, so the
    // refusal has to come from there.
    shop->btnGemExchange->click();
    EconomyClient::dialog(shop)->yesBtn->click();
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).last() == "Bạn không đủ tiền để đổi."; }));
    EXPECT_EQ(client.gold(), 3500);
    EXPECT_EQ(client.gem(), 1);
}

TEST(Shop, RentPanelPricesAndAFirstRentalIsAlsoChosen)
{
    EconomyClient client;
    client.setBalances(100000, 0);
    ShopController *shop = client.openShop(0);
    const auto &prices = *client.link().ClientConfig.ItemPrices;
    themeRow(shop, 1)->btnBuy->click();
    EXPECT_TRUE(shop->hirePanel->isActive());
    EXPECT_EQ(shop->hireName->text(), ShopController::themeName(1));
    // The price list is flat, with the themes one after another: entry 3 is theme 1 for 3 days,
    // entry 5 the same theme for 30 days.
    EXPECT_EQ(shop->hirePrice->text(), QString::number(prices[3].Price));
    // The panel opens with 3 days chosen, and the chosen period is the one that cannot be pressed.
    EXPECT_FALSE(shop->btnDay3()->isInteractable());
    shop->btnDay30()->click();
    EXPECT_EQ(shop->hirePrice->text(), QString::number(prices[5].Price));
    EXPECT_TRUE(shop->btnDay3()->isInteractable());
    EXPECT_TRUE(shop->btnDay30()->image->isActive());
    EXPECT_FALSE(shop->btnDay3()->image->isActive());

    shop->btnHire->click(); // sends 2 x 3 + 2 + 1 = 6
    EXPECT_FALSE(shop->hirePanel->isActive());
    // One press gives two toasts: the rental's answer makes the shop choose the theme as well, and
    // that is answered in turn.
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).size() == 2; }));
    EXPECT_EQ(EconomyClient::toasts(shop),
              (QStringList{"Bạn đã thuê bàn thành công", "Bạn đã chọn bàn số 2 thành công ! "}));
    EXPECT_EQ(client.gold(), 100000 - prices[5].Price);
    ASSERT_EQ(client.link().Items.size(), 1u);
    // Ids count from 1 and rows from 0, so row 1 is item 2, the number the toast names.
    EXPECT_EQ(client.link().Items[0].ItemId, 2);
    EXPECT_EQ(client.link().User.BoardThemeId, 2);
    EXPECT_EQ(rowState(themeRow(shop, 1)), "chosen");
    EXPECT_EQ(rowState(themeRow(shop, 0)), "buy");

    // A second rental is not chosen by itself; choosing it is.
    themeRow(shop, 4)->btnBuy->click();
    shop->btnHire->click();
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).size() == 3; }));
    // Three toasts in all, so no choosing followed this rental: the row is rented but not in use.
    EXPECT_EQ(rowState(themeRow(shop, 4)), "choose");
    themeRow(shop, 4)->btnChoose->click();
    // The focused name changes with the press itself, before the server answers; the row turns to
    // chosen after the answer.
    EXPECT_EQ(shop->focusName->text(), ShopController::themeName(4));
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).size() == 4; }));
    EXPECT_EQ(EconomyClient::toasts(shop).last(), "Bạn đã chọn bàn số 5 thành công ! ");
    EXPECT_EQ(rowState(themeRow(shop, 4)), "chosen");
    // The theme in use before falls back to choose, since it is still rented.
    EXPECT_EQ(rowState(themeRow(shop, 1)), "choose");
    // Asks the server's own user record, so the choice is known to be kept there and not just
    // shown: row 4 is id 5.
    EXPECT_EQ(client.server->users().user(client.userId())->BoardThemeId, 5);

    // Not enough gold.
    client.setBalances(10, 0);
    themeRow(shop, 8)->btnBuy->click();
    shop->btnHire->click();
    // The database was set to 10 gold behind the client's back. The fifth toast is the server's
    // refusal.
    ASSERT_TRUE(waitFor([&] { return EconomyClient::toasts(shop).size() == 5; }));
    EXPECT_EQ(EconomyClient::toasts(shop).last(), "Bạn không đủ Huy Chương để thuê bàn.");
}

TEST(Shop, AnswersWithoutTheirDataOrWithOtherCodesShowTheFailureTexts)
{
    EconomyClient client;
    ShopController *shop = client.openShop();
    const struct
    {
        const char *code;
        const char *error;
        const char *toast;
    } cases[] = {
        {"XPOINT_EXCHANGE2", "FAILED", "Đổi HUY CHƯƠNG thất bại."},
        {"EXCHANGE_GEM_TO_GOLD", "SUCCESS", "Đổi HUY CHƯƠNG thành công."},
        {"EXCHANGE_GEM_TO_GOLD", "NOT_ENOUGH_MONEY", "Bạn không đủ tiền để đổi."},
        {"EXCHANGE_GEM_TO_GOLD", "BUSY", "Đổi HUY CHƯƠNG thất bại."},
        {"IAP_IOS", "INVALID", "Mua bán thất bại !"},
        {"RENT_ITEM", "LIMIT_REACHED", "Thuê bàn thất bại."},
        {"SELECT_BOARD_THEME", "FAILED", "Chọn bàn thất bại."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.error);
        // Built by hand with no Data and given straight to the handler, so the toast is there when
        // the call returns. The gem exchange reports success even so, because its text needs no
        // data.
        net::ServerMessage message;
        message.OperationCode = c.code;
        message.ErrorCode = c.error;
        shop->OnServerResponse(message);
        EXPECT_EQ(EconomyClient::toasts(shop).last(), QString::fromUtf8(c.toast));
    }
    // A success whose data does not read changes nothing and is dropped.
    const std::size_t items = client.link().Items.size();
    // Taken after the rows above, whose toasts are still listed, so the comparison is with this
    // number and not with zero.
    const int toastsBefore = int(EconomyClient::toasts(shop).size());
    net::ServerMessage broken;
    broken.OperationCode = "RENT_ITEM";
    broken.ErrorCode = "SUCCESS";
    // ItemId is text where a number belongs, so the rental cannot be read although the code says
    // SUCCESS.
    broken.Data = "{\"ItemId\":\"two\"}";
    shop->OnServerResponse(broken);
    EXPECT_EQ(client.link().Items.size(), items);
    // Neither the success text nor a failure text may appear.
    EXPECT_EQ(int(EconomyClient::toasts(shop).size()), toastsBefore);
}

TEST(Shop, ThemeRowStateFollowsTheChosenThemeAndTheListedRentals)
{
    EconomyClient client;
    ShopController *shop = client.openShop(0);
    net::SignalRController &link = client.link();
    // An expired rental still listed shows choose: the rows do not compare the expiry.
    link.Items = {net::DomainUserItem(3, net::DateTime{2001, 1, 1}), net::DomainUserItem(7, net::DateTime{})};
    // The controller's fields are set directly and no answer arrives to redraw the table, so the
    // row states are loaded by hand.
    link.User.BoardThemeId = 7;
    shop->LoadStatusTableItem();
    // Ids 3 and 7 are rows 2 and 6. Both are listed as rented, but 7 is also the theme in use, and
    // chosen then takes the place of choose.
    const char *expected[] = {"buy", "buy", "choose", "buy", "buy", "buy", "chosen", "buy", "buy"};
    for (int t = 0; t < ShopController::kThemeCount; ++t)
        EXPECT_EQ(rowState(themeRow(shop, t)), expected[t]) << t;
}
