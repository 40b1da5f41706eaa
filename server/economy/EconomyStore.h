#pragma once

// The tables of the economy and every change of a balance they settle: partner points exchanged for
// gold, rented board themes, store purchases credited as gems, gems exchanged for gold and spins of the
// lucky wheel.
//
// Every operation that changes a balance runs in one transaction together with the record of what it
// pays for (a row of economy_ledger, a rental, a purchase, a spin), so a crash leaves both or neither.
// A balance never goes below zero: charges are conditional updates that change no row when the balance
// is short, and the operation then ends without changing anything.

#include "net/records/Records.h"
#include "server/game/Database.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pavonex::server::economy {

// How an operation ended; the module turns it into the operation's result code.
enum class Outcome {
    Done,
    NotEnoughMoney,
    UnknownAccount, // partner points: the identity hash is not an account of the partner side
    NoSuchOffer,    // an offer, theme, day option, product or mode that does not exist
    NotHeld,        // a board theme the user does not hold (or whose rental expired)
    AlreadyCredited,
    WrongMode,    // a wheel spin for another mode than the current one
    NotNeeded,    // a relief asked with gold enough for the smallest stake
    LimitReached, // the day's reliefs are used up
};

struct Balances
{
    std::int64_t gold = 0;
    std::int64_t gem = 0;
};

struct ExchangeResult
{
    Outcome outcome = Outcome::NoSuchOffer;
    Balances before;
    Balances after;
};

struct RentResult
{
    Outcome outcome = Outcome::NoSuchOffer;
    std::int32_t itemId = 0;
    QDateTime expiresAt;
    Balances before;
    Balances after;
};

struct PurchaseResult
{
    Outcome outcome = Outcome::NoSuchOffer;
    std::int64_t gems = 0;
    Balances after;
};

// One mode of the wheel: its daily free spins and what a spin costs after them.
struct WheelMode
{
    std::int32_t mode = 0;
    std::int32_t freePerDay = 0;
    std::int64_t goldPrice = 0;
    std::int64_t gemPrice = 0;
};

struct WheelPrize
{
    std::string prize; // a PrizeName value
    std::int64_t weight = 0;
    std::int64_t gold = 0;  // gold credited
    bool extraSpin = false; // another turn
};

enum class SpinCharge { Free, Extra, Gold, Gem };

struct SpinResult
{
    Outcome outcome = Outcome::NoSuchOffer;
    std::int64_t historyId = 0;
    std::string prize;
    SpinCharge charge = SpinCharge::Free;
    Balances before;
    Balances after;
};

// The daily relief: `gold` granted to a player whose gold is below `below` (what the smallest stake
// level asks), at most `perDay` times a UTC day. A gold of 0 switches it off.
struct ReliefRules
{
    std::int64_t gold = 0;
    std::int32_t perDay = 0;
    std::int64_t below = 0;
};

struct ReliefResult
{
    Outcome outcome = Outcome::NoSuchOffer;
    std::int32_t left = 0; // claims left today, after this one
    Balances before;
    Balances after;
};

class EconomyStore
{
public:
    // Draws an index below the total weight; the wheel uses the system CSPRNG.
    using WeightDraw = std::function<std::int64_t(std::int64_t totalWeight)>;

    explicit EconomyStore(Database &db);

    // The offers as the login answer carries them.
    std::vector<net::ExchangeXpItem> exchangeOffers();
    std::vector<net::ItemPrice> itemPrices();
    int themeCount();

    // Partner points of an identity account (by the identity hash, kept as its digest).
    void setXPoints(const QString &identityHash, std::int64_t points);
    std::optional<std::int64_t> xpoints(const QString &identityHash);
    // Whether the user is linked to an identity account, and that account's points when it has some.
    struct LinkedXPoints
    {
        bool linked = false;
        std::optional<std::int64_t> points;
    };
    LinkedXPoints linkedXPoints(std::int64_t userId);

    ExchangeResult exchangeXPoints(std::int64_t userId, const QString &identityHash, std::int64_t offerIndex,
                                   const QDateTime &now);
    // position: 1-based in itemPrices().
    RentResult rent(std::int64_t userId, std::int64_t position, const QDateTime &now);
    // themeId 0 chooses the free board; others must be held and not expired.
    Outcome selectTheme(std::int64_t userId, std::int64_t themeId, const QDateTime &now);
    // Sets the chosen theme back to the free board where its rental has expired (one user or all);
    // returns the users changed.
    std::vector<std::int64_t> dropExpiredThemes(const QDateTime &now,
                                                std::optional<std::int64_t> userId = {});
    // The earliest expiry of a chosen theme after now.
    std::optional<QDateTime> nextThemeExpiry(const QDateTime &now);

    // Gems of a store product (generic or per-store id), nothing for an unknown product.
    std::optional<std::int64_t> productGems(const QString &productId);
    // The product's generic id, so per-store ids compare equal.
    std::optional<QString> genericProduct(const QString &productId);
    PurchaseResult creditPurchase(std::int64_t userId, const QString &purchaseId, const QString &productId,
                                  const QDateTime &now);

    std::int64_t gemToGoldRate();
    ExchangeResult exchangeGems(std::int64_t userId, std::int64_t gems, const QDateTime &now);

    std::optional<WheelMode> wheelMode(std::int32_t mode);
    std::vector<WheelPrize> wheelPrizes(std::int32_t mode);
    SpinResult spin(std::int64_t userId, std::int32_t mode, const QDateTime &now, const WeightDraw &draw);
    // Spins of the mode that cost nothing now: the day's free spins left and the extra turns won.
    std::int32_t freeSpinsLeft(std::int64_t userId, std::int32_t mode, const QDateTime &now);
    bool wheelMaintenance();
    QString wheelMaintenanceMessage();
    void setWheelMaintenance(bool on, const QString &message);

    ReliefRules reliefRules();
    void setReliefRules(std::int64_t gold, std::int32_t perDay);
    std::int32_t reliefClaimsLeft(std::int64_t userId, const QDateTime &now);
    ReliefResult claimRelief(std::int64_t userId, const QDateTime &now);

    std::optional<Balances> balances(std::int64_t userId);

    // Gold paid by another feature (a mission's reward, ...) with its ledger row of `kind`, in one
    // transaction (joining the caller's). The balances after; nothing for an unknown user.
    std::optional<Balances> grantGold(std::int64_t userId, std::int64_t gold, std::string_view kind,
                                      const QString &reference, const QDateTime &now);

private:
    // Adds the deltas to the user's balances when neither goes below zero; no value otherwise.
    std::optional<Balances> changeBalances(std::int64_t userId, std::int64_t goldDelta,
                                           std::int64_t gemDelta);
    void record(std::int64_t userId, const QDateTime &now, std::string_view kind, std::int64_t goldDelta,
                std::int64_t gemDelta, std::int64_t xpointDelta, const QString &reference);
    QString setting(std::string_view key, const QString &fallback);
    void setSetting(std::string_view key, const QString &value);

    Database &m_db;
};

// The wheel's draw from the system's cryptographically secure generator (libsodium).
std::int64_t secureDraw(std::int64_t totalWeight);

} // namespace pavonex::server::economy
