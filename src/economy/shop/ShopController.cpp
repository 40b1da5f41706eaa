/*
 * Runs the lobby's shop: exchanging points or gems for gold, buying gem packs, renting and
 * choosing board themes, and linking an identity account. The constructor builds the rows and
 * wires the buttons; after that the element's active state drives everything, with subscriptions
 * and purchase listeners taken on showing and given up on hiding. A click sends a request on the
 * current link, often after a yes/no question, and the outcome comes back later through
 * OnServerResponse, which updates the link's record and redraws. Rows hold no prices or ownership
 * of their own but read them from the link, which can be null, so handlers check it first.
 */
#include "economy/shop/ShopController.h"

#include "account/identity/IdentityClient.h"
#include "economy/shop/IAPManager.h"
#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "platform/clock/FrameClock.h"
#include "platform/clock/Routine.h"
#include "platform/device/Device.h"
#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"
#include "services/format/Utils.h"
#include "services/popups/Extension.h"

#include <QPointer>

#include <algorithm>

namespace pavonex::economy {

using format::Utils;
using net::OperationCode;
using net::ResultCode;
using platform::lcEconomy;

namespace {

// Preference key of the hash that a successful link answer stores. ExchangeFromGemToGold refuses
// to go on while no hash is stored and sends it with the exchange.
const QString kPlxHashKey = QStringLiteral("PlxHash");

// Holds the shop that Instance() returns. The constructor writes it and the destructor clears it,
// so it is null while no shop exists.
ShopController *&instanceSlot()
{
    static ShopController *instance = nullptr;
    return instance;
}

// The login set by SetIdentityLogin. While it holds no function, LinkAccount sends its own request
// to the identity server.
ShopController::IdentityLogin &identityLogin()
{
    static ShopController::IdentityLogin login;
    return login;
}

// Uses the preference store the connection options name, falling back to the shared instance, so
// the shop reads and writes the hash in the store those options point to.
platform::PreferenceStore &preferences()
{
    const auto &options = net::SignalRController::defaultOptions();
    return options.preferences ? *options.preferences : platform::PreferenceStore::instance();
}

// Chosen like the preferences: a device named in the connection options wins over the shared one,
// and with it the platform that iPhoneWithStore sees.
platform::Device &device()
{
    const auto &options = net::SignalRController::defaultOptions();
    return options.device ? *options.device : platform::Device::instance();
}

// The context object bounds the connection: Qt drops it when the context is destroyed, so a
// handler that captured this is not called on a dead row or shop.
void onClick(ui::ButtonElement *button, QObject *context, std::function<void()> handler)
{
    QObject::connect(button, &ui::ButtonElement::clicked, context, std::move(handler));
}

// An exact amount, grouped in threes ("1.234.567"): balances, prices and what an exchange gives.
QString amount(std::int64_t value)
{
    // The formatter is given 32 bits, so larger values are held at the limit instead of wrapping:
    // 3000000000 is shown as 2147483647.
    return Utils::GetMoneyFont(std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)));
}

// The names of the board pictures' materials, theme 1 to 9.
const QString kThemeNames[ShopController::kThemeCount] = {
    QStringLiteral("Gỗ Phong"),     QStringLiteral("Gỗ Óc Chó"), QStringLiteral("Tre"),
    QStringLiteral("Đá Hoa Cương"), QStringLiteral("Đá Phiến"),  QStringLiteral("Sa Thạch"),
    QStringLiteral("Ngọc Bích"),    QStringLiteral("Bạch Ngọc"), QStringLiteral("Sơn Mài"),
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows

ShopItem::ShopItem(ui::UiElement *parent)
    : ui::UiElement(parent), xpointText(new ui::TextElement(this, QStringLiteral("xpointText"))),
      goldText(new ui::TextElement(this, QStringLiteral("goldText"))),
      strikeText(new ui::TextElement(this, QStringLiteral("strikeText"))),
      totalText(new ui::TextElement(this, QStringLiteral("totalText"))),
      btnPay(new ui::ButtonElement(this, QStringLiteral("btnPay")))
{
    onClick(btnPay, this, [this] { OnClickPay(); });
}

// The row's place among its siblings is its offer index, so the row must already be in the list
// when this runs. Without a link or a price list, or for a row beyond the last offer, the texts
// stay as they were built.
void ShopItem::Start(ShopController &shop)
{
    m_shop = &shop;
    setObjectName(QStringLiteral("offer %1").arg(siblingIndex()));
    net::SignalRController *link = shop.link();
    const int i = siblingIndex();
    if (!link || !link->ClientConfig.ExchangePrices || i >= int(link->ClientConfig.ExchangePrices->size()))
        return;
    const net::ExchangeXpItem &o = (*link->ClientConfig.ExchangePrices)[std::size_t(i)];
    const QString base = Utils::FormatNumber(o.Gold) + QStringLiteral(" HC");
    goldText->setText(base);
    // The line of dashes is sized by the whole text, unit included: a base text of 8 characters
    // gets 21 dashes.
    strikeText->setText(ShopController::strikeLine(base.size()));
    // Without a bonus there is no old price to strike out.
    goldText->setActive(o.Bonus != 0);
    strikeText->setActive(o.Bonus != 0);
    xpointText->setText(Utils::FormatNumber(o.XPoint) + QStringLiteral(" XPoints"));
    // The sum is formed in 64 bits, so adding the bonus to a large gold value does not overflow.
    totalText->setText(Utils::FormatNumber(std::int64_t(o.Gold) + o.Bonus) + QStringLiteral(" HC"));
}

// Reads the offer again at the click rather than trusting the drawn texts, with the same bounds
// check as Start. The amounts serve the question alone; what goes on to the server is the offer's
// index.
void ShopItem::OnClickPay()
{
    if (!m_shop)
        return;
    net::SignalRController *link = m_shop->link();
    const int i = siblingIndex();
    if (!link || !link->ClientConfig.ExchangePrices || i >= int(link->ClientConfig.ExchangePrices->size()))
        return;
    const net::ExchangeXpItem &o = (*link->ClientConfig.ExchangePrices)[std::size_t(i)];
    const QString question = QStringLiteral("Bạn có muốn đổi ") + Utils::GetMoneyFont(o.XPoint) +
                             QStringLiteral(" Xpoints lấy ") + Utils::GetMoneyFont(o.Gold + o.Bonus) +
                             QStringLiteral(" HUY CHƯƠNG ?");
    m_shop->ExchangeFromGemToGold(i, question);
}

BanCoItem::BanCoItem(ui::UiElement *parent)
    : ui::UiElement(parent), btnBuy(new ui::ButtonElement(this, QStringLiteral("btnBuy"))),
      btnChoose(new ui::ButtonElement(this, QStringLiteral("btnChoose"))),
      btnTable(new ui::ButtonElement(this, QStringLiteral("btnTable"))),
      chosenMark(new ui::ImageElement(this, QStringLiteral("chosenMark"))),
      picture(new ui::ImageElement(this, QStringLiteral("picture"))),
      priceText(new ui::TextElement(this, QStringLiteral("priceText"))),
      nameString(new ui::TextElement(this, QStringLiteral("nameString")))
{
    onClick(btnBuy, this, [this] { OnButtonBuyClick(); });
    onClick(btnChoose, this, [this] { OnButtonChooseClick(); });
    onClick(btnTable, this, [this] { OnButtonTableClick(); });
}

// Names the row after its theme, fills in the price and sets the buttons. If the price list is
// absent or too short the price text is left alone, while name, picture and status are still set.
void BanCoItem::Start(ShopController &shop)
{
    m_shop = &shop;
    setObjectName(QStringLiteral("theme %1").arg(theme()));
    nameString->setText(ShopController::themeName(theme()));
    picture->setSource(ShopController::themePicture(theme()));
    net::SignalRController *link = shop.link();
    // The price list holds three entries per theme, one for each rental length, shortest first.
    // Theme 2 therefore starts at index 6, and the row shows its three-day price.
    const std::size_t at = std::size_t(theme()) * 3;
    if (link && link->ClientConfig.ItemPrices && at < link->ClientConfig.ItemPrices->size())
        priceText->setText(QString::number((*link->ClientConfig.ItemPrices)[at].Price));
    SetTableStatus();
}

// Sends nothing yet: it shows the theme in the focus picture and opens the hire panel, where
// HireButtonClicked makes the request.
void BanCoItem::OnButtonBuyClick()
{
    if (!m_shop)
        return;
    m_shop->UpdateTableFocus(theme(), nameString->text());
    m_shop->HireTable(theme(), nameString->text());
}

void BanCoItem::OnButtonChooseClick()
{
    if (!m_shop)
        return;
    m_shop->UpdateTableFocus(theme(), nameString->text());
    // Themes count from 0 here and from 1 on the server, so the first row sends 1.
    if (net::SignalRController *link = m_shop->link())
        link->SelectBoardTheme(net::IntegerMessageData(theme() + 1));
    m_shop->LoadStatusTableItem();
}

void BanCoItem::OnButtonTableClick()
{
    if (m_shop)
        m_shop->UpdateTableFocus(theme(), nameString->text());
}

// Searches the player's items for the theme's id counted from 1, so theme 0 matches item 1.
// Without a shop or link the answer is no.
bool BanCoItem::IsRent() const
{
    net::SignalRController *link = m_shop ? m_shop->link() : nullptr;
    if (!link)
        return false;
    for (const net::DomainUserItem &item : link->Items)
        if (item.ItemId == theme() + 1)
            return true;
    return false;
}

// Shows exactly one of the buy button, the choose button and the chosen mark. Being chosen
// outranks being rented: with BoardThemeId 5, the row of theme 4 shows the mark even if item 5 is
// among the rentals. With no link the row falls back to the buy button.
void BanCoItem::SetTableStatus()
{
    net::SignalRController *link = m_shop ? m_shop->link() : nullptr;
    const bool chosen = link && link->User.BoardThemeId == theme() + 1;
    const bool rented = !chosen && IsRent();
    btnBuy->setActive(!chosen && !rented);
    btnChoose->setActive(rented);
    chosenMark->setActive(chosen);
}

ShopTabButton::ShopTabButton(ui::UiElement *parent, const QString &name)
    : ui::ButtonElement(parent, name), image(new ui::ImageElement(this, QStringLiteral("image"))),
      label(new ui::TextElement(this, QStringLiteral("label")))
{}

DayButton::DayButton(ui::UiElement *parent, const QString &name, const QString &text)
    : ui::ButtonElement(parent, name), image(new ui::ImageElement(this, QStringLiteral("image"))),
      label(new ui::TextElement(this, QStringLiteral("label")))
{
    label->setText(text);
}

// ---------------------------------------------------------------------------------------------
// The shop

ShopController::ShopController(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("shopPopup")),
      panelVang(new ui::UiElement(this, QStringLiteral("panelVang"))),
      panelKimNguyenBao(new ui::UiElement(this, QStringLiteral("panelKimNguyenBao"))),
      panelVatPham(new ui::UiElement(this, QStringLiteral("panelVatPham"))),
      btnTabFirst(new ShopTabButton(this, QStringLiteral("btnTabFirst"))),
      btnTabSecond(new ShopTabButton(this, QStringLiteral("btnTabSecond"))),
      loading(new ui::UiElement(this, QStringLiteral("loading"))),
      listShopItem(new ui::ListElement(panelVang, QStringLiteral("listShopItem"))),
      listTableContentObject(new ui::ListElement(panelVang, QStringLiteral("listTableContentObject"))),
      focusImage(new ui::ImageElement(panelVang, QStringLiteral("focusImage"))),
      focusName(new ui::TextElement(panelVang, QStringLiteral("focusName"))),
      hirePanel(new ui::UiElement(this, QStringLiteral("hirePanel"))),
      hireName(new ui::TextElement(hirePanel, QStringLiteral("hireName"))),
      hireImage(new ui::ImageElement(hirePanel, QStringLiteral("hireImage"))),
      hirePrice(new ui::TextElement(hirePanel, QStringLiteral("hirePrice"))),
      btnHire(new ui::ButtonElement(hirePanel, QStringLiteral("btnHire"))),
      btnCloseHire(new ui::ButtonElement(hirePanel, QStringLiteral("btnCloseHire"))),
      linkAccountPanel(new ui::UiElement(this, QStringLiteral("linkAccountPanel"))),
      inputUserName(new ui::InputFieldElement(linkAccountPanel, QStringLiteral("inputUserName"))),
      inputPassword(new ui::InputFieldElement(linkAccountPanel, QStringLiteral("inputPassword"))),
      btnLink(new ui::ButtonElement(linkAccountPanel, QStringLiteral("btnLink"))),
      btnCloseLink(new ui::ButtonElement(linkAccountPanel, QStringLiteral("btnCloseLink"))),
      btnOpenLink(new ui::ButtonElement(panelVang, QStringLiteral("btnOpenLink"))),
      btnPack20(new ui::ButtonElement(panelKimNguyenBao, QStringLiteral("btnPack20"))),
      btnPack50(new ui::ButtonElement(panelKimNguyenBao, QStringLiteral("btnPack50"))),
      btnPack20b(new ui::ButtonElement(panelVatPham, QStringLiteral("btnPack20"))),
      btnPack50b(new ui::ButtonElement(panelVatPham, QStringLiteral("btnPack50"))),
      btnBack(new ui::ButtonElement(this, QStringLiteral("btnBack"))),
      balanceGold(new ui::TextElement(this, QStringLiteral("balanceGold"))),
      balanceGem(new ui::TextElement(this, QStringLiteral("balanceGem"))),
      balanceXPoints(new ui::TextElement(this, QStringLiteral("balanceXPoints"))),
      gemRateText(new ui::TextElement(panelVang, QStringLiteral("gemRateText"))),
      gemAmountText(new ui::TextElement(panelVang, QStringLiteral("gemAmountText"))),
      gemGoldText(new ui::TextElement(panelVang, QStringLiteral("gemGoldText"))),
      btnGemLess(new ui::ButtonElement(panelVang, QStringLiteral("btnGemLess"))),
      btnGemMore(new ui::ButtonElement(panelVang, QStringLiteral("btnGemMore"))),
      btnGemExchange(new ui::ButtonElement(panelVang, QStringLiteral("btnGemExchange")))
{
    // Registered before the rows are built, so Instance() already finds this shop while the rest
    // of the constructor runs.
    instanceSlot() = this;
    fillParent();
    btnTabFirst->label->setText(QStringLiteral("HUY CHƯƠNG"));
    btnTabSecond->label->setText(QStringLiteral("KIM NGUYÊN BẢO"));
    inputPassword->setContentKind(ui::InputFieldElement::ContentKind::Password);
    inputUserName->setPlaceholder(QStringLiteral("Tên đăng nhập"));
    inputPassword->setPlaceholder(QStringLiteral("Mật khẩu"));
    const QString dayTexts[] = {QStringLiteral("3 NGÀY"), QStringLiteral("7 NGÀY"),
                                QStringLiteral("30 NGÀY")};
    const QString dayNames[] = {QStringLiteral("btnDay3"), QStringLiteral("btnDay7"),
                                QStringLiteral("btnDay30")};
    // The position d is also the rental length's index in the price list, so the order of these
    // names and texts must match THREE_DAYS to THIRTY_DAYS. It is captured by value because the
    // loop variable is gone when a click comes.
    for (int d = 0; d < 3; ++d) {
        auto *day = new DayButton(hirePanel, dayNames[d], dayTexts[d]);
        listDaysButton.append(day);
        onClick(day, this, [this, d] { HireOptionButtonClicked(d); });
    }
    // Filled in theme order, since the hire panel and the focus picture look their image up by
    // theme index.
    for (int t = 0; t < kThemeCount; ++t)
        listFocusTableSprite.append(themePicture(t));

    onClick(btnTabFirst, this, [this] { OnClickChoosePanel(0); });
    onClick(btnTabSecond, this, [this] { OnClickChoosePanel(1); });
    onClick(btnHire, this, [this] { HireButtonClicked(); });
    onClick(btnCloseHire, this, [this] { CloseHireTablePanel(); });
    onClick(btnOpenLink, this, [this] { OpenLinkAccountPopup(); });
    onClick(btnLink, this, [this] { LinkAccount(); });
    onClick(btnCloseLink, this, [this] { OnClickCloseLinkAccount(); });
    // The packs are offered on two panels, each with its own pair of buttons, and both pairs lead
    // to the same two purchases: 0 for the smaller pack, 1 for the larger.
    onClick(btnPack20, this, [this] { OnClickPurchase(0); });
    onClick(btnPack50, this, [this] { OnClickPurchase(1); });
    onClick(btnPack20b, this, [this] { OnClickPurchase(0); });
    onClick(btnPack50b, this, [this] { OnClickPurchase(1); });
    onClick(btnBack, this, [this] { OnClickBack(); });
    onClick(btnGemLess, this, [this] { OnClickGemAmount(-1); });
    onClick(btnGemMore, this, [this] { OnClickGemAmount(1); });
    onClick(btnGemExchange, this, [this] { OnClickExchangeGem(); });

    listShopItem->setTemplate<ShopItem>();
    listTableContentObject->setTemplate<BanCoItem>();
    // Start follows addItem because it derives the offer from the row's position in the list. The
    // number of rows is fixed, whatever number of offers the server sent.
    for (int i = 0; i < kOfferRows; ++i)
        listShopItem->addItem<ShopItem>()->Start(*this);
    for (int t = 0; t < kThemeCount; ++t)
        listTableContentObject->addItem<BanCoItem>()->Start(*this);

    hirePanel->setActive(false);
    linkAccountPanel->setActive(false);
    loading->setActive(false);

    // Opening and closing both go through the active state. Code that shows or hides the shop just
    // calls setActive, and these two handlers do the set-up and the cleanup.
    connect(this, &ui::UiElement::becameActive, this, [this] { becameVisible(); });
    connect(this, &ui::UiElement::becameInactive, this, [this] { becameHidden(); });

    // The lobby opens after every login: the receipts of purchases the server has not settled go
    // out again on this connection.
    if (net::SignalRController *current = link())
        IAPManager::Instance().AttachLink(*current);
}

// The purchase listeners capture this and live in the IAPManager, which does not go away with the
// shop, so they must be removed here if the shop is destroyed while open. After a normal close
// both ids are 0 and there is nothing to remove.
ShopController::~ShopController()
{
    // Only the subscriptions: the lobby around it may be going too.
    m_responses.reset();
    if (m_buySuccess)
        IAPManager::Instance().RemoveListener(m_buySuccess);
    if (m_buyFailed)
        IAPManager::Instance().RemoveListener(m_buyFailed);
    // Cleared only if it still points here: a newer shop may have registered itself before this
    // one was destroyed, and its entry has to stay.
    if (instanceSlot() == this)
        instanceSlot() = nullptr;
}

ShopController *ShopController::Instance()
{
    return instanceSlot();
}

// Sets the login for every shop, not just one, as the function is kept in a static. Setting an
// empty function brings the identity server's request back.
void ShopController::SetIdentityLogin(IdentityLogin login)
{
    identityLogin() = std::move(login);
}

// Asked anew on each use instead of being kept, so a shop that outlasts a connection does not hold
// on to the old one. The result can be null.
net::SignalRController *ShopController::link() const
{
    return net::SignalRController::Instance();
}

// An index outside 0 to kThemeCount - 1 gives an empty string instead of reading past the table.
QString ShopController::themeName(int theme)
{
    return theme >= 0 && theme < kThemeCount ? kThemeNames[theme] : QString();
}

// The pictures are numbered from 1, so theme 0 uses boards/1. The index is not checked here.
QString ShopController::themePicture(int theme)
{
    return QStringLiteral("boards/%1").arg(theme + 1);
}

// Adding 9 before the division by 10 rounds up: 9 characters give (234 + 9) / 10 = 24 dashes, for
// an exact value of 23.4.
QString ShopController::strikeLine(qsizetype characters)
{
    // The smallest whole number not below 2.6 x characters, in whole numbers to stay exact.
    return QString(qsizetype((26 * characters + 9) / 10), u'-');
}

// True when the server has in-app purchases switched on and the device runs iOS. The shop then
// shows the VAT_PHAM panel in place of the VANG one.
bool ShopController::iPhoneWithStore() const
{
    net::SignalRController *current = link();
    return current && current->ClientConfig.IapOn && device().platform() == platform::PlatformKind::IOS;
}

void ShopController::toast(const QString &text)
{
    popups::Extension::ShowToast(this, text);
}

// Looks the bar up by name in the parent each time and does nothing if there is no parent or no
// such bar.
void ShopController::setBottomBarShown(bool shown)
{
    if (ui::UiElement *lobby = parentElement())
        if (ui::UiElement *bar = lobby->findElement(QStringLiteral("bottomBar")))
            bar->setActive(shown);
}

// Prepares the shop at each opening: picks the tab, copies the balances from the link's record,
// draws them, and then subscribes to answers, notices and purchases. The amount of gems to
// exchange starts again at 1.
void ShopController::becameVisible()
{
    loading->setActive(false);
    // The lobby can ask for a page through its shopPage property. Its value is used unchecked
    // because OnClickChoosePanel turns an index out of range into VANG.
    int tab = VANG;
    if (ui::UiElement *lobby = parentElement()) {
        const QVariant page = lobby->property("shopPage");
        if (page.isValid())
            tab = page.toInt();
    }
    if (iPhoneWithStore())
        tab = VAT_PHAM;
    OnClickChoosePanel(tab);
    setBottomBarShown(false);
    gemAmount = 1;
    if (net::SignalRController *current = link()) {
        heldGold = current->User.Gold;
        heldGems = current->User.Gem;
        heldXPoints = current->ClientConfig.XPoints;
    }
    redrawBalances();
    if (net::SignalRController *current = link()) {
        // The handler stays attached as long as the member holds the subscription, which
        // becameHidden and the destructor reset.
        m_responses = net::ServerMessageEvent::Subscription(
            current->OnServerResponse,
            [this](const net::ServerMessage &message) { OnServerResponse(message); });
        // The balances follow the server's money notices while the shop is open.
        m_notifies = net::ServerMessageEvent::Subscription(
            current->OnServerNotify, [this](const net::ServerMessage &message) {
                const std::string code = message.OperationCode.value_or(std::string());
                const bool gold = code == OperationCode::NOTIFY_UPDATE_GOLD;
                if (!gold && code != OperationCode::NOTIFY_UPDATE_GEM)
                    return;
                const std::optional<net::UpdateMoneyData> money =
                    net::readPayload<net::UpdateMoneyData>(message);
                // A notice whose payload cannot be read leaves the shown balances as they are.
                if (!money)
                    return;
                (gold ? heldGold : heldGems) = money->Value;
                // A notice can lower the balance below the chosen amount: with 10 chosen and 4
                // gems left, the amount becomes 4. The inner max keeps the upper limit at 1 or
                // more, since std::clamp needs a range that is not reversed.
                gemAmount = std::clamp<std::int64_t>(gemAmount, 1, std::max<std::int64_t>(1, heldGems));
                redrawBalances();
            });
    }
    IAPManager &iap = IAPManager::Instance();
    // Listener ids start at 1, so 0 means none is registered. The check keeps a repeated opening
    // from adding a second listener, which would send each receipt twice.
    if (!m_buySuccess)
        m_buySuccess = iap.AddBuySuccess([this](const QString &productId, const QString &receipt) {
            return OnIAPBuySuccess(productId, receipt);
        });
    if (!m_buyFailed)
        m_buyFailed = iap.AddBuyFailed(
            [this](const QString &productId, const QString &reason) { OnIAPBuyFailed(productId, reason); });
}

// While hidden, the shop handles neither answers nor notices. The ids are set to 0 as they are
// removed, so the destructor does not remove them again and the next opening registers afresh.
void ShopController::becameHidden()
{
    setBottomBarShown(true);
    m_responses.reset();
    m_notifies.reset();
    IAPManager &iap = IAPManager::Instance();
    if (m_buySuccess)
        iap.RemoveListener(std::exchange(m_buySuccess, 0));
    if (m_buyFailed)
        iap.RemoveListener(std::exchange(m_buyFailed, 0));
}

void ShopController::OnClickChoosePanel(int index)
{
    // The range is corrected first, so an index that falls back to VANG still passes through the
    // store check that follows.
    if (index < VANG || index > VAT_PHAM)
        index = VANG;
    if (index == VANG && iPhoneWithStore())
        index = VAT_PHAM;
    shopTabState = ShopTabState(index);
    panelVang->setActive(index == VANG);
    panelKimNguyenBao->setActive(index == KIM_NGUYEN_BAO);
    panelVatPham->setActive(index == VAT_PHAM);
    btnTabFirst->label->setText(index == VAT_PHAM ? QStringLiteral("VẬT PHẨM")
                                                  : QStringLiteral("HUY CHƯƠNG"));
    // Two tabs serve three panels: the first stands for VANG or VAT_PHAM, the second for
    // KIM_NGUYEN_BAO.
    const bool firstSelected = index != KIM_NGUYEN_BAO;
    for (ShopTabButton *button : {btnTabFirst, btnTabSecond}) {
        // A button is selected when being the first tab agrees with the first tab being selected.
        // For KIM_NGUYEN_BAO, firstSelected is false, so the first button gives true == false and
        // the second false == false, which selects the second.
        const bool selected = (button == btnTabFirst) == firstSelected;
        button->image->setActive(selected);
        button->setInteractable(!selected);
        button->label->setColor(selected ? disableColor : enableColor);
    }
    LoadStatusTableItem();
    // Opening the VANG panel puts the focus back on the first theme, whichever was looked at
    // before.
    if (index == VANG && listTableContentObject->count() > 0)
        UpdateTableFocus(0, qobject_cast<BanCoItem *>(listTableContentObject->itemAt(0))->nameString->text());
}

// Takes the offer's index, not an amount. A player without a stored hash is told to link an
// account before any question is asked.
void ShopController::ExchangeFromGemToGold(int val, const QString &text)
{
    if (preferences().GetString(kPlxHashKey).isEmpty()) {
        toast(QStringLiteral("Bạn cần link tài khoản để mua bán !"));
        return;
    }
    // The answer can come after the shop has been destroyed, so the dialog holds a QPointer and
    // checks it before use.
    popups::Extension::ShowAskPopup(
        this, popups::AskPopupType::YES_NO, text, {}, [self = QPointer<ShopController>(this), val] {
            if (!self)
                return;
            net::SignalRController *current = self->link();
            if (!current)
                return;
            // Read again at the yes rather than captured with the question, so a hash stored in
            // the meantime is the one sent.
            const QString hash = preferences().GetString(kPlxHashKey);
            current->XpointExchange(net::XpointExchangeData(val, hash.toStdString()));
        });
}

void ShopController::OnClickPurchase(int index)
{
    // Shown before the purchase starts, because a failure reported during the call hides it again;
    // in the other order it would stay on screen. Otherwise it goes when the IAP_IOS answer
    // arrives.
    loading->setActive(true);
    IAPManager::Instance().BuyProduct(
        QString::fromLatin1(index == 0 ? IAPManager::PACK_20 : IAPManager::PACK_50));
}

// The entry is at theme * 3 + day, so theme 4 for 30 days (day 2) is entry 14. A negative theme
// wraps in the unsigned index but is rejected before the list is read. The day must be 0 to 2, as
// the callers ensure. An unknown price is 0.
std::int32_t ShopController::price(int theme, int day) const
{
    net::SignalRController *current = link();
    const std::size_t at = std::size_t(theme) * 3 + std::size_t(day);
    if (!current || !current->ClientConfig.ItemPrices || theme < 0 ||
        at >= current->ClientConfig.ItemPrices->size())
        return 0;
    return (*current->ClientConfig.ItemPrices)[at].Price;
}

// Opens the hire panel for a theme with three days preselected. hireIndex and hireDayIndex then
// carry the choice until HireButtonClicked sends it.
void ShopController::HireTable(int index, const QString &name)
{
    hireIndex = index;
    hireDayIndex = THREE_DAYS;
    hirePanel->setActive(true);
    hireName->setText(name);
    hireImage->setSource(listFocusTableSprite.value(index));
    hirePrice->setText(QString::number(price(index, THREE_DAYS)));
    redrawDayButtons();
}

void ShopController::HireOptionButtonClicked(int idx)
{
    if (idx < THREE_DAYS || idx > THIRTY_DAYS)
        return;
    hireDayIndex = idx;
    hirePrice->setText(QString::number(price(hireIndex, idx)));
    redrawDayButtons();
}

// The chosen length is marked by its image and cannot be clicked again; the others can.
void ShopController::redrawDayButtons()
{
    for (int d = 0; d < listDaysButton.size(); ++d) {
        listDaysButton[d]->image->setActive(d == hireDayIndex);
        listDaysButton[d]->setInteractable(d != hireDayIndex);
    }
}

void ShopController::HireButtonClicked()
{
    // Rental ids count from 1 across all themes and lengths: theme 4 for 7 days sends 4 * 3 + 1 +
    // 1 = 14, and the nine themes span 1 to 27. The matching price entry is one lower, here 13.
    if (net::SignalRController *current = link())
        current->RentItem(net::IntegerMessageData(std::int64_t(hireIndex) * 3 + hireDayIndex + 1));
    // The panel closes without waiting for the server. The rental is entered when the RENT_ITEM
    // answer comes.
    hirePanel->setActive(false);
    LoadStatusTableItem();
}

void ShopController::CloseHireTablePanel()
{
    hirePanel->setActive(false);
}

// Changes the picture and name on show and nothing else. An index outside the list gives an empty
// picture, because value() returns a default there.
void ShopController::UpdateTableFocus(int idx, const QString &name)
{
    focusImage->setSource(listFocusTableSprite.value(idx));
    focusName->setText(name);
}

// Must run after any change to the link's items or chosen theme, since the rows compute their
// buttons from those and are not told of changes.
void ShopController::LoadStatusTableItem()
{
    for (ui::UiElement *row : listTableContentObject->items())
        if (auto *item = qobject_cast<BanCoItem *>(row))
            item->SetTableStatus();
}

// Both fields are emptied on each opening, so a name or password from an earlier attempt does not
// reappear. An expired session also leads here.
void ShopController::OpenLinkAccountPopup()
{
    linkAccountPanel->setActive(true);
    inputUserName->setText(QString());
    inputPassword->setText(QString());
}

void ShopController::OnClickCloseLinkAccount()
{
    linkAccountPanel->setActive(false);
}

// Linking takes two steps: the identity login turns name and password into a hash, then the game
// server is asked to tie that hash to the player. The stored preference changes only with the
// second answer, in OnServerResponse.
void ShopController::LinkAccount()
{
    const QString user = inputUserName->text();
    const QString password = inputPassword->text();
    if (user.isEmpty()) {
        toast(QStringLiteral("Vui lòng nhập user name"));
        return;
    }
    if (password.isEmpty()) {
        toast(QStringLiteral("Vui lòng nhập password"));
        return;
    }
    // Allows one login at a time; further clicks are ignored until done clears the flag.
    if (m_linking)
        return;
    m_linking = true;
    // Shared by both ways of logging in. The QPointer covers an answer that arrives after the shop
    // is gone.
    auto done = [self = QPointer<ShopController>(this)](IdentityAnswer answer) {
        if (!self)
            return;
        self->m_linking = false;
        // An error is tested before the status, so a login that failed outright shows its error
        // text, while a refused one shows the message that came with it.
        if (!answer.error.isEmpty()) {
            self->toast(answer.error);
        } else if (answer.status == u"success") {
            // The game server ties the identity account to this player, or says why not (an
            // account already tied to another player keeps its points there); its answer is shown
            // and stores the hash.
            if (net::SignalRController *current = self->link())
                current->LinkPlexonID(net::StringMessageData(answer.userHash.toStdString()));
        } else {
            self->toast(answer.message);
        }
        self->linkAccountPanel->setActive(false);
    };
    // A login set from outside must call done in every case, or m_linking stays set and later
    // clicks on the link button have no effect.
    if (identityLogin()) {
        identityLogin()(user, password, done);
        return;
    }
    // The identity server's login; its request ends with the shop.
    clockScope().start(account::runIdentityRequest(account::IdentityRequests().loginUrl(user, password),
                                                   [done](const account::IdentityOutcome &outcome) {
                                                       IdentityAnswer answer;
                                                       // Translates the outcome into the same answer type a
                                                       // replaced login gives, so done needs no second
                                                       // version: a refusal fills the message, a failure
                                                       // the error.
                                                       switch (outcome.kind) {
                                                       case account::IdentityOutcome::Kind::Success:
                                                           answer.status = QStringLiteral("success");
                                                           answer.userHash = outcome.userHash;
                                                           break;
                                                       case account::IdentityOutcome::Kind::Refused:
                                                           answer.status = QStringLiteral("refused");
                                                           answer.message = outcome.text;
                                                           break;
                                                       case account::IdentityOutcome::Kind::Failed:
                                                           answer.error = outcome.text;
                                                           break;
                                                       }
                                                       done(answer);
                                                   }));
}

// Gives 0 without a link, and a rate of 0 or less is treated as the exchange being unavailable.
std::int64_t ShopController::gemRate() const
{
    net::SignalRController *current = link();
    return current ? current->ClientConfig.GemToGoldRate : 0;
}

// Takes the figure from trackedRevenue, so the shown price and the tracked revenue come from one
// place. A product that is not a pack would show 0.
QString ShopController::packPrice(const QString &productId)
{
    return amount(IAPManager::trackedRevenue(productId)) + QStringLiteral(" đ");
}

QString ShopController::pack20Price() const
{
    return packPrice(QString::fromLatin1(IAPManager::PACK_20));
}

QString ShopController::pack50Price() const
{
    return packPrice(QString::fromLatin1(IAPManager::PACK_50));
}

void ShopController::redrawBalances()
{
    balanceGold->setText(amount(heldGold));
    balanceGem->setText(amount(heldGems));
    // Negative points mean that the number is not known, so the text is hidden; the 0 written into
    // it below is not seen.
    balanceXPoints->setActive(heldXPoints >= 0);
    balanceXPoints->setText(amount(std::max<std::int64_t>(heldXPoints, 0)));
    const std::int64_t rate = gemRate();
    gemRateText->setText(rate > 0 ? QStringLiteral("1 KNB = ") + amount(rate) + QStringLiteral(" HC")
                                  : QStringLiteral("Chưa thể đổi KIM NGUYÊN BẢO lúc này"));
    gemAmountText->setText(amount(gemAmount));
    // At a rate of 1000, an amount of 3 gems reads "3.000 HC".
    gemGoldText->setText(amount(gemAmount * rate) + QStringLiteral(" HC"));
    btnGemExchange->setInteractable(rate > 0);
}

// Keeps the amount between 1 and the gems held: with 5 gems, a step up from 5 stays at 5, and a
// step down from 1 stays at 1. With no gems the amount stays 1.
void ShopController::OnClickGemAmount(int step)
{
    gemAmount = std::clamp<std::int64_t>(gemAmount + step, 1, std::max<std::int64_t>(1, heldGems));
    redrawBalances();
}

void ShopController::OnClickExchangeGem()
{
    // Checked again although the button is disabled without a rate, because the button shows the
    // rate of the last redraw, which may have changed since.
    const std::int64_t rate = gemRate();
    if (rate <= 0) {
        toast(QStringLiteral("Chưa thể đổi KIM NGUYÊN BẢO lúc này"));
        return;
    }
    // Nothing is spent before the player says yes to the amounts.
    const std::int64_t gems = gemAmount;
    const QString question = QStringLiteral("Bạn có muốn đổi ") + amount(gems) +
                             QStringLiteral(" KIM NGUYÊN BẢO lấy ") + amount(gems * rate) +
                             QStringLiteral(" HUY CHƯƠNG ?");
    // Captures the amount the question named. A balance notice can change gemAmount while the
    // dialog is open, and the player must not spend a different number than the one agreed to.
    popups::Extension::ShowAskPopup(this, popups::AskPopupType::YES_NO, question, {},
                                    [self = QPointer<ShopController>(this), gems] {
                                        if (!self)
                                            return;
                                        if (net::SignalRController *current = self->link())
                                            current->ExchangeGemToGold(net::IntegerMessageData(gems));
                                    });
}

void ShopController::OnClickBack()
{
    setActive(false);
}

// Passes the store's receipt to the game server, which answers with IAP_IOS. The loading sign
// stays until that answer.
bool ShopController::OnIAPBuySuccess(const QString &productId, const QString &receipt)
{
    if (net::SignalRController *current = link())
        current->GetIAPIOS(net::IosIapData(productId.toStdString(), receipt.toStdString()));
    return true;
}

// The store's reason goes to the log alone; the player sees a general message.
void ShopController::OnIAPBuyFailed(const QString &product, const QString &reason)
{
    loading->setActive(false);
    qCDebug(lcEconomy).noquote() << "store purchase of" << product << "failed:" << reason;
    toast(QStringLiteral("Mua bán thất bại !"));
}

// Sorts answers by operation code, with a missing code read as an empty string. Success is an
// exact match with SUCCESS, and each branch shows a toast for the refusals it knows and a general
// one for the rest.
void ShopController::OnServerResponse(const net::ServerMessage &message)
{
    const std::string code = message.OperationCode.value_or(std::string());
    const std::string error = message.ErrorCode.value_or(std::string());
    const bool ok = error == ResultCode::SUCCESS;
    if (code == OperationCode::XPOINT_EXCHANGE2) {
        // A server that tells the points left with its answer keeps the shown points right; the
        // login record keeps them for the next time the shop opens.
        if (const auto left = net::readPayload<net::IntegerMessageData>(message); left && left->Value >= 0) {
            heldXPoints = left->Value;
            if (net::SignalRController *current = link())
                current->ClientConfig.XPoints = heldXPoints;
            redrawBalances();
        }
        if (ok) {
            toast(QStringLiteral("Đổi HUY CHƯƠNG thành công."));
        } else if (error == ResultCode::NOT_ENOUGH_MONEY) {
            toast(QStringLiteral("Bạn không đủ XPOINT để đổi."));
        } else if (error == ResultCode::TOKEN_INVALID) {
            // The link panel opens along with the message, as logging in again is how a new hash
            // is obtained.
            toast(QStringLiteral("Phiên đăng nhập hết hạn !"));
            OpenLinkAccountPopup();
        } else {
            toast(QStringLiteral("Đổi HUY CHƯƠNG thất bại."));
        }
    } else if (code == OperationCode::EXCHANGE_GEM_TO_GOLD) {
        // The balances are not changed here; the shown gold and gems follow the server's money
        // notices.
        if (ok)
            toast(QStringLiteral("Đổi HUY CHƯƠNG thành công."));
        else if (error == ResultCode::NOT_ENOUGH_MONEY)
            toast(QStringLiteral("Bạn không đủ tiền để đổi."));
        else
            toast(QStringLiteral("Đổi HUY CHƯƠNG thất bại."));
    } else if (code == OperationCode::LINK_PLX_ID) {
        if (ok) {
            const std::optional<net::StringMessageData> hash =
                net::readPayload<net::StringMessageData>(message);
            // An answer without a hash leaves the stored one in place instead of overwriting it
            // with nothing.
            if (hash && hash->Text && !hash->Text->empty()) {
                preferences().SetString(kPlxHashKey, QString::fromStdString(*hash->Text));
                preferences().Save();
            }
            toast(QStringLiteral("Link tài khoản thành công !"));
        } else if (error == ResultCode::USER_EXISTED) {
            toast(QStringLiteral("User này đã link tài khoản rồi !"));
        } else if (error == ResultCode::ALREADY_DID) {
            toast(QStringLiteral("Tài khoản này đã link rồi !"));
        } else {
            toast(QStringLiteral("Link tài khoản thất bại."));
        }
    } else if (code == OperationCode::IAP_IOS) {
        // Any answer ends the wait, whether the purchase was credited or refused.
        loading->setActive(false);
        toast(ok ? QStringLiteral("Mua bán thành công !") : QStringLiteral("Mua bán thất bại !"));
    } else if (code == OperationCode::RENT_ITEM) {
        if (ok) {
            std::string problem;
            std::optional<net::RentItemData> data;
            if (message.Data)
                data = net::readRecord<net::RentItemData>(*message.Data, &problem);
            net::SignalRController *current = link();
            // Without a readable rental there is no item to enter, so the answer is logged and
            // dropped before the items are touched.
            if (!data || !current) {
                qCWarning(lcEconomy).noquote()
                    << "RENT_ITEM answer without its rental dropped:" << QString::fromStdString(problem);
                return;
            }
            // Entered locally so that IsRent finds the theme at once and its row offers the choose
            // button.
            current->Items.push_back(net::DomainUserItem(data->ItemId, data->ExpiredTime));
            LoadStatusTableItem();
            // A theme id of 0 means that no theme is chosen yet, so the first rental is selected
            // right away. A player who already has a theme keeps it.
            if (current->User.BoardThemeId == 0)
                current->SelectBoardTheme(net::IntegerMessageData(data->ItemId));
            toast(QStringLiteral("Bạn đã thuê bàn thành công"));
        } else if (error == ResultCode::NOT_ENOUGH_MONEY) {
            toast(QStringLiteral("Bạn không đủ Huy Chương để thuê bàn."));
        } else {
            toast(QStringLiteral("Thuê bàn thất bại."));
        }
    } else if (code == OperationCode::SELECT_BOARD_THEME) {
        if (!ok) {
            toast(QStringLiteral("Chọn bàn thất bại."));
            return;
        }
        std::string problem;
        std::optional<net::IntegerMessageData> data;
        if (message.Data)
            data = net::readRecord<net::IntegerMessageData>(*message.Data, &problem);
        net::SignalRController *current = link();
        if (!data || !current) {
            qCWarning(lcEconomy).noquote()
                << "SELECT_BOARD_THEME answer without its theme dropped:" << QString::fromStdString(problem);
            return;
        }
        // The theme is taken from the answer, not from the click that asked for it, and it is
        // stored before the rows are redrawn because they compare against it.
        current->User.BoardThemeId = std::int32_t(data->Value);
        LoadStatusTableItem();
        toast(QStringLiteral("Bạn đã chọn bàn số %1 thành công ! ").arg(current->User.BoardThemeId));
    }
}

} // namespace pavonex::economy
