#pragma once

// The shop popup of the lobby ("ShopPopup"): three tabs, the partner-point exchange for gold (which
// needs a linked identity account), renting board themes for 3, 7 or 30 days and choosing the theme
// in use, and gem packs bought through the store. Every result is the server's; each answer is shown
// as a toast on the shop.
//
// Layout of the panels: the gold tab (VANG) holds what is paid in or paid out as gold: the
// partner-point offers with the link button, the gems-for-gold exchange at the server's rate, the
// focus display and the board-theme rows; the gem tab (KIM_NGUYEN_BAO) the two packs with their
// store prices; the items tab (VAT_PHAM, what an iPhone shows instead of the exchange while store
// purchases are on) the two packs. The player's gold and gems stay in sight above the tabs, and the partner
// points beside them when the server tells them.
//
// The lobby it sits in is reached through its element: the lobby's `shopPage` property gives the
// starting tab, its element "bottomBar" is hidden while the shop is shown.

// Qt first: the moc, reading this header as C++17, then skips the C++20 parts of the records.
#include <QObject>

#include "net/link/ServerMessageEvent.h"
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace pavonex::net {
class SignalRController;
}

namespace pavonex::economy {

class ShopController;

// One exchange offer row; its offer is its position among the rows.
class ShopItem : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *xpointText MEMBER xpointText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *goldText MEMBER goldText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *strikeText MEMBER strikeText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *totalText MEMBER totalText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnPay MEMBER btnPay CONSTANT)
public:
    explicit ShopItem(ui::UiElement *parent);
    // Draws the offer of its position (once, when the row starts).
    void Start(ShopController &shop);
    void OnClickPay();

    ui::TextElement *const xpointText;
    ui::TextElement *const goldText;
    ui::TextElement *const strikeText;
    ui::TextElement *const totalText;
    ui::ButtonElement *const btnPay;

private:
    ShopController *m_shop = nullptr;
};

// One board-theme row; its theme is its position among the rows.
class BanCoItem : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ButtonElement *btnBuy MEMBER btnBuy CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnChoose MEMBER btnChoose CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnTable MEMBER btnTable CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *chosenMark MEMBER chosenMark CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *picture MEMBER picture CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *priceText MEMBER priceText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *nameString MEMBER nameString CONSTANT)
public:
    explicit BanCoItem(ui::UiElement *parent);
    void Start(ShopController &shop);
    void OnButtonBuyClick();
    void OnButtonChooseClick();
    void OnButtonTableClick();
    void SetTableStatus();
    bool IsRent() const;
    int theme() const { return siblingIndex(); }

    ui::ButtonElement *const btnBuy;
    ui::ButtonElement *const btnChoose;
    ui::ButtonElement *const btnTable;
    ui::ImageElement *const chosenMark;
    ui::ImageElement *const picture;
    ui::TextElement *const priceText;
    ui::TextElement *const nameString;

private:
    ShopController *m_shop = nullptr;
};

// A tab button: its picture shows when it is the selected tab, its label takes the tab colour.
class ShopTabButton : public ui::ButtonElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ImageElement *image MEMBER image CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *label MEMBER label CONSTANT)
public:
    ShopTabButton(ui::UiElement *parent, const QString &name);
    ui::ImageElement *const image;
    ui::TextElement *const label;
};

// A day option of the rent panel.
class DayButton : public ui::ButtonElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ImageElement *image MEMBER image CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *label MEMBER label CONSTANT)
public:
    DayButton(ui::UiElement *parent, const QString &name, const QString &text);
    ui::ImageElement *const image;
    ui::TextElement *const label;
};

class ShopController : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::UiElement *panelVang MEMBER panelVang CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *panelKimNguyenBao MEMBER panelKimNguyenBao CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *panelVatPham MEMBER panelVatPham CONSTANT)
    Q_PROPERTY(pavonex::economy::ShopTabButton *btnTabFirst MEMBER btnTabFirst CONSTANT)
    Q_PROPERTY(pavonex::economy::ShopTabButton *btnTabSecond MEMBER btnTabSecond CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *loading MEMBER loading CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *listShopItem MEMBER listShopItem CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *listTableContentObject MEMBER listTableContentObject CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *focusImage MEMBER focusImage CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *focusName MEMBER focusName CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *hirePanel MEMBER hirePanel CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *hireName MEMBER hireName CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *hireImage MEMBER hireImage CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *hirePrice MEMBER hirePrice CONSTANT)
    Q_PROPERTY(pavonex::economy::DayButton *btnDay3 READ btnDay3 CONSTANT)
    Q_PROPERTY(pavonex::economy::DayButton *btnDay7 READ btnDay7 CONSTANT)
    Q_PROPERTY(pavonex::economy::DayButton *btnDay30 READ btnDay30 CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnHire MEMBER btnHire CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCloseHire MEMBER btnCloseHire CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *linkAccountPanel MEMBER linkAccountPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::InputFieldElement *inputUserName MEMBER inputUserName CONSTANT)
    Q_PROPERTY(pavonex::ui::InputFieldElement *inputPassword MEMBER inputPassword CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnLink MEMBER btnLink CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCloseLink MEMBER btnCloseLink CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnOpenLink MEMBER btnOpenLink CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnPack20 MEMBER btnPack20 CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnPack50 MEMBER btnPack50 CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnPack20b MEMBER btnPack20b CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnPack50b MEMBER btnPack50b CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnBack MEMBER btnBack CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *balanceGold MEMBER balanceGold CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *balanceGem MEMBER balanceGem CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *balanceXPoints MEMBER balanceXPoints CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *gemRateText MEMBER gemRateText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *gemAmountText MEMBER gemAmountText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *gemGoldText MEMBER gemGoldText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnGemLess MEMBER btnGemLess CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnGemMore MEMBER btnGemMore CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnGemExchange MEMBER btnGemExchange CONSTANT)
    Q_PROPERTY(QString pack20Price READ pack20Price CONSTANT)
    Q_PROPERTY(QString pack50Price READ pack50Price CONSTANT)
public:
    enum ShopTabState { VANG = 0, KIM_NGUYEN_BAO = 1, VAT_PHAM = 2 };
    enum HIRE_TYPE { THREE_DAYS = 0, SEVEN_DAYS = 1, THIRTY_DAYS = 2 };
    static constexpr int kThemeCount = 9;
    static constexpr int kOfferRows = 4;

    // The identity-server login of the link panel: (user name, password, answer). The answer gets
    // an error text, or the status, message and user hash of the identity server's answer.
    struct IdentityAnswer
    {
        QString error; // a network error or an error status; empty otherwise
        QString status;
        QString message;
        QString userHash;
    };
    using IdentityLogin = std::function<void(const QString &user, const QString &password,
                                             std::function<void(IdentityAnswer)>)>;
    // Replaces the identity server's login request (tests); empty: the identity client's request.
    static void SetIdentityLogin(IdentityLogin login);

    explicit ShopController(ui::UiElement *parent = nullptr);
    ~ShopController() override;
    static ShopController *Instance();

    void OnClickChoosePanel(int index);
    void ExchangeFromGemToGold(int val, const QString &text);
    void OnClickPurchase(int index);
    void HireTable(int index, const QString &name);
    void HireOptionButtonClicked(int idx);
    void HireButtonClicked();
    void CloseHireTablePanel();
    void UpdateTableFocus(int idx, const QString &name);
    void LoadStatusTableItem();
    void OpenLinkAccountPopup();
    void OnClickCloseLinkAccount();
    void LinkAccount();
    void OnClickBack();
    // The gems-for-gold exchange: step the amount (1 up to the gems held), then confirm and send.
    void OnClickGemAmount(int step);
    void OnClickExchangeGem();
    void OnServerResponse(const net::ServerMessage &message);
    bool OnIAPBuySuccess(const QString &productId, const QString &receipt);
    void OnIAPBuyFailed(const QString &product, const QString &reason);

    // The theme's name and picture name ("boards/N", N = theme id).
    static QString themeName(int theme);
    static QString themePicture(int theme);
    // The strike line over a base text of that many characters.
    static QString strikeLine(qsizetype characters);

    net::SignalRController *link() const;

    ShopTabState shopTabState = VANG;
    int hireIndex = 0;
    int hireDayIndex = THREE_DAYS;
    const QColor disableColor = QColor(68, 46, 20);
    const QColor enableColor = QColor(244, 183, 105);
    QStringList listFocusTableSprite;
    QList<DayButton *> listDaysButton;

    ui::UiElement *const panelVang;
    ui::UiElement *const panelKimNguyenBao;
    ui::UiElement *const panelVatPham;
    ShopTabButton *const btnTabFirst;
    ShopTabButton *const btnTabSecond;
    ui::UiElement *const loading;
    ui::ListElement *const listShopItem;
    ui::ListElement *const listTableContentObject;
    ui::ImageElement *const focusImage;
    ui::TextElement *const focusName;
    ui::UiElement *const hirePanel;
    ui::TextElement *const hireName;
    ui::ImageElement *const hireImage;
    ui::TextElement *const hirePrice;
    ui::ButtonElement *const btnHire;
    ui::ButtonElement *const btnCloseHire;
    ui::UiElement *const linkAccountPanel;
    ui::InputFieldElement *const inputUserName;
    ui::InputFieldElement *const inputPassword;
    ui::ButtonElement *const btnLink;
    ui::ButtonElement *const btnCloseLink;
    ui::ButtonElement *const btnOpenLink;
    ui::ButtonElement *const btnPack20;
    ui::ButtonElement *const btnPack50;
    ui::ButtonElement *const btnPack20b; // the same packs on the items tab
    ui::ButtonElement *const btnPack50b;
    ui::ButtonElement *const btnBack;
    ui::TextElement *const balanceGold;
    ui::TextElement *const balanceGem;
    ui::TextElement *const balanceXPoints; // hidden while the points are not known
    ui::TextElement *const gemRateText;
    ui::TextElement *const gemAmountText;
    ui::TextElement *const gemGoldText;
    ui::ButtonElement *const btnGemLess;
    ui::ButtonElement *const btnGemMore;
    ui::ButtonElement *const btnGemExchange;
    std::int64_t gemAmount = 1;
    // The balances as the server last said: the login record, then its money notices.
    std::int64_t heldGold = 0;
    std::int64_t heldGems = 0;
    // The linked identity account's partner points: the login record, then the exchange answers; -1
    // while not linked or not told.
    std::int64_t heldXPoints = -1;

    // A pack's store price as shown on its buy button.
    static QString packPrice(const QString &productId);
    QString pack20Price() const;
    QString pack50Price() const;

    DayButton *btnDay3() const { return listDaysButton.value(0); }
    DayButton *btnDay7() const { return listDaysButton.value(1); }
    DayButton *btnDay30() const { return listDaysButton.value(2); }

private:
    void becameVisible();
    void becameHidden();
    bool iPhoneWithStore() const;
    void redrawDayButtons();
    std::int32_t price(int theme, int day) const;
    void toast(const QString &text);
    void setBottomBarShown(bool shown);
    void redrawBalances();
    std::int64_t gemRate() const;

    net::ServerMessageEvent::Subscription m_notifies;
    net::ServerMessageEvent::Subscription m_responses;
    std::uint64_t m_buySuccess = 0;
    std::uint64_t m_buyFailed = 0;
    bool m_linking = false;
};

} // namespace pavonex::economy
