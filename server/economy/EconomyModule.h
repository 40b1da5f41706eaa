#pragma once

// The economy of the game server: partner points exchanged for gold ("XPOINT_EXCHANGE2"), board themes
// rented and chosen ("RENT_ITEM", "SELECT_BOARD_THEME"), store receipts credited as gems ("IAP_IOS"),
// gems exchanged for gold ("EXCHANGE_GEM_TO_GOLD"), the lucky wheel ("PLAY_WHEEL") and the daily relief
// ("CLAIM_RELIEF", our own).
//
// Answers, where the client leaves the codes to the server:
//   XPOINT_EXCHANGE2   SUCCESS; NOT_ENOUGH_MONEY (too few partner points), both with IntegerMessageData:
//                      the points left; TOKEN_INVALID (the hash is no account of the partner side); FAILED
//                      (no such offer, a payload that does not read).
//                      The partner points are kept per identity account (by the digest of its hash).
//   RENT_ITEM          SUCCESS with RentItemData; NOT_ENOUGH_MONEY; FAILED (no such price position)
//   SELECT_BOARD_THEME SUCCESS with the chosen id; FAILED (not held, expired, unknown)
//   IAP_IOS            SUCCESS (gems credited); ALREADY_DID (that purchase was credited before: nothing
//                      credited again); INVALID (forged, re-signed or truncated receipt, or a receipt of
//                      another product or an unknown one: nothing credited); FAILED (a server fault: the
//                      client may send it again)
//   EXCHANGE_GEM_TO_GOLD SUCCESS; NOT_ENOUGH_MONEY; FAILED (zero or negative gems)
//   PLAY_WHEEL         SUCCESS with PlayWheelData; NOT_ENOUGH_MONEY; INVALID with the expected mode;
//                      MAINTENANCE with StringMessageData while the wheel is switched off; FAILED.
//                      PlayWheelData.FreeLeft tells the spins left that cost nothing.
//   CLAIM_RELIEF       SUCCESS with ReliefData (gold granted, claims left today); INVALID when the gold
//                      is enough for the smallest stake; LIMIT_REACHED when the day's claims are used;
//                      FAILED when the relief is switched off. A ledger row "daily_relief" each.
// Every change of gold or gems is also pushed as "NOTIFY_UPDATE_GOLD" / "NOTIFY_UPDATE_GEM", except the
// gold of a wheel spin, which the wheel shows itself after its animation.
//
// The login answer carries the offers and prices from the tables (ClientConfig.ExchangePrices and
// ItemPrices), the wheel's price and the user's free spins (WheelPrice, WheelGemPrice, WheelFreeLeft),
// the relief (ReliefGold, 0 when switched off; ReliefBelow; the user's ReliefLeft), the partner points of
// the identity account the user is linked to (XPoints; -1 when not linked), and the chosen board
// theme falls back to the free board once its rental has expired (at login, when a request looks at it, and
// by a timer at the next expiry, so the next match's record carries the right theme).
//
// Control routes (with the server's control option, loopback peers only):
//   GET  /control-economy/xpoint           body {"Hash":H}: {"Points":N} (404 for no account)
//   POST /control-economy/xpoint           body {"Hash":H,"Points":N}: creates or sets the account
//   POST /control-economy/wheel?maintenance=true|false[&message=TEXT]
//   POST /control-economy/relief?gold=N&perDay=M   the relief's amount and claims a day (0: off)
//   GET  /control-economy/purchases?id=N   {"Purchases":[{"PurchaseId":…,"ProductId":…,"Gems":N},…]}

#include "server/economy/EconomyStore.h"
#include "server/game/GameModule.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pavonex::server {

struct EconomyOptions
{
    // The dev store's public key (64 hexadecimal digits); the default matches the client's default key.
    QString storePublicKeyHex;
    // Partner-point accounts created at start when missing: identity hash and points.
    std::vector<std::pair<QString, std::int64_t>> seedXPoints;
    // Whether a hash is an account of the identity side; such an account gets startingXPoints the
    // first time it exchanges (the local server's accounts start with points to try the exchange).
    std::function<bool(const QString &identityHash)> identityAccount;
    std::int64_t startingXPoints = 1000;
    // The wheel's draw; the system CSPRNG when empty (tests give a fixed one).
    economy::EconomyStore::WeightDraw draw;
};

class EconomyService;

class EconomyModule : public GameModule
{
public:
    explicit EconomyModule(EconomyOptions options = {});
    ~EconomyModule() override;
    void install(GameServer &server) override;
    // The module's tables (valid once installed).
    economy::EconomyStore &store();
    // Drops expired chosen themes now and sets the timer for the next expiry.
    void sweepThemes();

private:
    EconomyOptions m_options;
    std::unique_ptr<EconomyService> m_service;
};

// The dev store's default public key as hexadecimal digits.
QString defaultStorePublicKeyHex();

// Why a server may not start with this store public key (empty: the development key), or nothing.
// A production server refuses the development key: anyone with the source signs receipts for it.
std::optional<QString> storeKeyRefusal(const QString &publicKeyHex, bool production);

} // namespace pavonex::server
