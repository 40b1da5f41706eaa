/*
 * Keeps the economy's tables and carries out each paid or granted operation as one database
 * transaction. An operation reads its price or rule, changes the balances through one guarded
 * update and adds a ledger row with the signed changes. Refusals return before anything is
 * written, while a failure after a write throws, so a charge is not kept without what it paid for.
 * Time is passed in by the caller, and the day for free spins and relief is the UTC day. Settings
 * such as the gem rate, relief and wheel maintenance are text values in a key table and are read
 * afresh at each use.
 */
#include "server/economy/EconomyStore.h"

#include "net/records/WireConstants.h"
#include "server/game/GameConstants.h"
#include "server/game/Tokens.h"
#include "server/game/UserStore.h"

#include <sodium.h>

#include <algorithm>

#include <limits>
#include <stdexcept>

namespace pavonex::server::economy {

namespace {

// Deltas of one operation stay far from the 64-bit limits, so the sums in SQL cannot overflow.
constexpr std::int64_t kLargestDelta = std::int64_t(1) << 48;

// Gives the UTC date as text, the key by which free spins are counted. At UTC+7, 01:00 on the 2nd
// is 18:00 UTC on the 1st, so the spin still counts for the 1st. Writing and counting both go
// through here and must keep doing so.
QString dayOf(const QDateTime &now)
{
    return now.toUTC().date().toString(Qt::ISODate);
}

// Reads a stored time back as UTC. Text that is no valid time gives nullopt, which callers treat
// as having no such expiry.
std::optional<QDateTime> parseStored(const QString &text)
{
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    return when.toUTC();
}

} // namespace

// Creates or updates the tables, so a store is ready for queries once it is built.
EconomyStore::EconomyStore(Database &db) : m_db(db)
{
    // Offer positions start at 0 and price positions at 1. The price rows are computed: theme 2
    // for 7 days is position (2 - 1) * 3 + 1 + 1 = 5 at 800 * 2 = 1600 gold. The later weights add
    // up to 10000 in each mode, so one unit is 0.01 percent. Mode 0 then pays 163.5 gold on
    // average for 200, and mode 1 pays 1400 for two gems, which are worth 2000 at the initial
    // rate. Version 2 changes rows that Version 1 inserted, so their order matters.
    m_db.migrate(
        "economy",
        {
            // Version 1.
            "CREATE TABLE economy_exchange_offers ("
            " position INTEGER PRIMARY KEY,"
            " id INTEGER NOT NULL,"
            " xpoint INTEGER NOT NULL CHECK (xpoint > 0),"
            " gold INTEGER NOT NULL CHECK (gold > 0),"
            " bonus INTEGER NOT NULL CHECK (bonus >= 0));"
            "INSERT INTO economy_exchange_offers (position, id, xpoint, gold, bonus) VALUES"
            " (0, 1, 100, 10000, 0), (1, 2, 500, 50000, 5000), (2, 3, 1000, 100000, 15000),"
            " (3, 4, 5000, 500000, 100000);"
            // Three rows per board theme (ids 1 to 9), in the order of the day options 3, 7, 30.
            "CREATE TABLE economy_item_prices ("
            " position INTEGER PRIMARY KEY CHECK (position >= 1),"
            " item_id INTEGER NOT NULL,"
            " price INTEGER NOT NULL CHECK (price > 0),"
            " days INTEGER NOT NULL CHECK (days > 0));"
            "WITH RECURSIVE theme(t, base) AS (SELECT 1, 500 UNION ALL SELECT t + 1,"
            "  CASE t + 1 WHEN 2 THEN 800 WHEN 3 THEN 1000 WHEN 4 THEN 1200 WHEN 5 THEN 1500"
            "  WHEN 6 THEN 2000 WHEN 7 THEN 2500 WHEN 8 THEN 3000 ELSE 5000 END FROM theme WHERE t < 9),"
            " option(d, days, factor) AS (VALUES (0, 3, 1), (1, 7, 2), (2, 30, 6))"
            " INSERT INTO economy_item_prices (position, item_id, price, days)"
            " SELECT (t - 1) * 3 + d + 1, t, base * factor, days FROM theme, option;"
            "CREATE TABLE economy_products ("
            " product_id TEXT PRIMARY KEY,"
            " generic_id TEXT NOT NULL,"
            " gems INTEGER NOT NULL CHECK (gems > 0));"
            "INSERT INTO economy_products (product_id, generic_id, gems) VALUES"
            " ('plx.pavonex.20KNB', 'plx.pavonex.20KNB', 20), ('plx.pavonex.20knb', 'plx.pavonex.20KNB', 20),"
            " ('plx.pavonex.50KNB', 'plx.pavonex.50KNB', 50), ('plx.pavonex.50knb', 'plx.pavonex.50KNB', 50);"
            // Partner points by the SHA-256 digest of the identity hash.
            "CREATE TABLE xpoint_accounts ("
            " identity_hash TEXT PRIMARY KEY,"
            " points INTEGER NOT NULL CHECK (points >= 0));"
            "CREATE TABLE iap_purchases ("
            " purchase_id TEXT PRIMARY KEY,"
            " user_id INTEGER NOT NULL REFERENCES users (id),"
            " product_id TEXT NOT NULL,"
            " gems INTEGER NOT NULL,"
            " at TEXT NOT NULL);"
            "CREATE TABLE wheel_modes ("
            " mode INTEGER PRIMARY KEY,"
            " free_per_day INTEGER NOT NULL CHECK (free_per_day >= 0),"
            " gold_price INTEGER NOT NULL CHECK (gold_price >= 0),"
            " gem_price INTEGER NOT NULL CHECK (gem_price >= 0));"
            "INSERT INTO wheel_modes (mode, free_per_day, gold_price, gem_price) VALUES (0, 1, 200, 0), (1, "
            "1, 0, 2);"
            "CREATE TABLE wheel_prizes ("
            " mode INTEGER NOT NULL REFERENCES wheel_modes (mode),"
            " prize TEXT NOT NULL,"
            " weight INTEGER NOT NULL CHECK (weight > 0),"
            " gold INTEGER NOT NULL DEFAULT 0 CHECK (gold >= 0),"
            " extra_spin INTEGER NOT NULL DEFAULT 0,"
            " PRIMARY KEY (mode, prize));"
            "INSERT INTO wheel_prizes (mode, prize, weight, gold, extra_spin) VALUES"
            " (0, 'PRIZE_01', 3000, 0, 0), (0, 'PRIZE_02', 1500, 0, 1), (0, 'PRIZE_03', 2000, 1000, 0),"
            " (0, 'PRIZE_04', 1500, 2000, 0), (0, 'PRIZE_05', 1000, 5000, 0), (0, 'PRIZE_06', 500, 10000, 0),"
            " (0, 'PRIZE_07', 250, 15000, 0), (0, 'PRIZE_08', 150, 25000, 0), (0, 'PRIZE_09', 75, 50000, 0),"
            " (0, 'PRIZE_10', 25, 100000, 0),"
            " (1, 'PRIZE_01', 2500, 0, 0), (1, 'PRIZE_02', 1500, 0, 1), (1, 'PRIZE_05', 2500, 5000, 0),"
            " (1, 'PRIZE_06', 1700, 10000, 0), (1, 'PRIZE_07', 900, 15000, 0), (1, 'PRIZE_08', 500, 25000, "
            "0),"
            " (1, 'PRIZE_09', 250, 50000, 0), (1, 'PRIZE_10', 100, 100000, 0), (1, 'PRIZE_SP01', 30, 0, 0),"
            " (1, 'PRIZE_SP02', 15, 0, 0), (1, 'PRIZE_SP03', 4, 0, 0), (1, 'PRIZE_SP04', 1, 0, 0);"
            "CREATE TABLE wheel_spins ("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " user_id INTEGER NOT NULL REFERENCES users (id),"
            " at TEXT NOT NULL,"
            " day TEXT NOT NULL,"
            " mode INTEGER NOT NULL,"
            " charge TEXT NOT NULL,"
            " cost INTEGER NOT NULL,"
            " prize TEXT NOT NULL,"
            " gold_after INTEGER NOT NULL);"
            "CREATE INDEX wheel_spins_by_day ON wheel_spins (user_id, day, mode, charge);"
            // Every change of a balance with what it paid for.
            "CREATE TABLE economy_ledger ("
            " id INTEGER PRIMARY KEY,"
            " user_id INTEGER NOT NULL,"
            " at TEXT NOT NULL,"
            " kind TEXT NOT NULL,"
            " gold INTEGER NOT NULL,"
            " gem INTEGER NOT NULL,"
            " xpoint INTEGER NOT NULL,"
            " reference TEXT NOT NULL);"
            "CREATE INDEX economy_ledger_by_user ON economy_ledger (user_id);"
            "CREATE TABLE economy_settings ("
            " key TEXT PRIMARY KEY NOT NULL,"
            " value TEXT NOT NULL);"
            "INSERT INTO economy_settings (key, value) VALUES ('gem_to_gold_rate', '1000'),"
            " ('wheel_maintenance', '0'),"
            " ('wheel_maintenance_message', 'Vòng quay đang bảo trì. Vui lòng quay lại sau !');",
            // Version 2: paid spins pay back less than they cost on average (mode 0 paid 2 875 gold for a
            // 200-gold spin, mode 1 7 800 gold for two gems), and the daily relief for a player whose
            // gold is below the smallest stake.
            "UPDATE wheel_prizes SET weight = CASE prize"
            " WHEN 'PRIZE_01' THEN 8287 WHEN 'PRIZE_02' THEN 800 WHEN 'PRIZE_03' THEN 700"
            " WHEN 'PRIZE_04' THEN 150 WHEN 'PRIZE_05' THEN 40 WHEN 'PRIZE_06' THEN 12 WHEN 'PRIZE_07' THEN 6"
            " WHEN 'PRIZE_08' THEN 3 WHEN 'PRIZE_09' THEN 1 WHEN 'PRIZE_10' THEN 1 ELSE weight END WHERE "
            "mode = 0;"
            "UPDATE wheel_prizes SET weight = CASE prize"
            " WHEN 'PRIZE_01' THEN 7195 WHEN 'PRIZE_02' THEN 800 WHEN 'PRIZE_05' THEN 1500"
            " WHEN 'PRIZE_06' THEN 300 WHEN 'PRIZE_07' THEN 100 WHEN 'PRIZE_08' THEN 40 WHEN 'PRIZE_09' THEN "
            "10"
            " WHEN 'PRIZE_10' THEN 5 ELSE weight END WHERE mode = 1;"
            "INSERT INTO economy_settings (key, value) VALUES ('relief_gold', '2000'), ('relief_per_day', "
            "'3');",
        });
}

// The order is part of the contract: exchangeXPoints finds an offer by its position, and the
// seeded positions run from 0 without gaps, so the index in this list is the number to send.
std::vector<net::ExchangeXpItem> EconomyStore::exchangeOffers()
{
    auto q = m_db.query("SELECT id, xpoint, gold, bonus FROM economy_exchange_offers ORDER BY position");
    std::vector<net::ExchangeXpItem> offers;
    while (q.next())
        offers.push_back({std::int32_t(q.integer(0)), std::int32_t(q.integer(1)), std::int32_t(q.integer(2)),
                          std::int32_t(q.integer(3))});
    return offers;
}

// Positions begin at 1 here, so the first entry of the list is position 1 for rent, unlike the
// offers, which begin at 0.
std::vector<net::ItemPrice> EconomyStore::itemPrices()
{
    auto q = m_db.query("SELECT item_id, price, days FROM economy_item_prices ORDER BY position");
    std::vector<net::ItemPrice> prices;
    while (q.next())
        prices.push_back(
            {std::int32_t(q.integer(0)), std::int32_t(q.integer(1)), std::int32_t(q.integer(2))});
    return prices;
}

// Each theme has a row per length of rental, so distinct ids are counted: the 27 seeded rows give
// 9.
int EconomyStore::themeCount()
{
    auto q = m_db.query("SELECT COUNT(DISTINCT item_id) FROM economy_item_prices");
    return q.next() ? int(q.integer(0)) : 0;
}

// Creates the account or replaces its points; it does not add to them. Negative points throw
// before the table's own check is reached. The hash itself is not stored, only its digest.
void EconomyStore::setXPoints(const QString &identityHash, std::int64_t points)
{
    if (points < 0)
        throw std::invalid_argument("partner points below zero");
    m_db.query("INSERT INTO xpoint_accounts (identity_hash, points) VALUES (?1, ?2)"
               " ON CONFLICT (identity_hash) DO UPDATE SET points = excluded.points")
        .bindAll(secretDigest(identityHash), points)
        .run();
}

// No account gives nullopt, while an account that has spent all its points gives 0. Callers rely
// on the difference to tell an unknown account from an empty one.
std::optional<std::int64_t> EconomyStore::xpoints(const QString &identityHash)
{
    auto q = m_db.query("SELECT points FROM xpoint_accounts WHERE identity_hash = ?1");
    q.bind(1, secretDigest(identityHash));
    if (!q.next())
        return std::nullopt;
    return q.integer(0);
}

// Tells three states apart: not linked (also for an unknown user), linked without an account, and
// linked with points. The LEFT JOIN keeps the user's row when no account matches, which makes the
// middle state visible.
EconomyStore::LinkedXPoints EconomyStore::linkedXPoints(std::int64_t userId)
{
    // Both tables keep the digest of the identity hash, so the link finds the account directly.
    auto q = m_db.query("SELECT u.identity_hash IS NOT NULL, x.points FROM users u"
                        " LEFT JOIN xpoint_accounts x ON x.identity_hash = u.identity_hash WHERE u.id = ?1");
    q.bind(1, userId);
    LinkedXPoints result;
    if (!q.next())
        return result;
    result.linked = q.integer(0) != 0;
    // The points are NULL when the join found no account, and they then stay unset so that they
    // are not mistaken for 0.
    if (result.linked && !q.isNull(1))
        result.points = q.integer(1);
    return result;
}

// Gives nullopt for an unknown user. Operations call it first to catch that case and to keep the
// balances from before the change.
std::optional<Balances> EconomyStore::balances(std::int64_t userId)
{
    auto q = m_db.query("SELECT gold, gem FROM users WHERE id = ?1");
    q.bind(1, userId);
    if (!q.next())
        return std::nullopt;
    return Balances{q.integer(0), q.integer(1)};
}

// Changes gold and gems together in a single update, and it is the only place here that writes
// them. The conditions sit in the WHERE clause, so there is no gap between checking and charging.
// With 300 gold a change of -500 matches no row and nothing is written. The nullopt does not say
// whether the user is missing, the balance too low or the ceiling reached, so callers that need to
// know check the user beforehand.
std::optional<Balances> EconomyStore::changeBalances(std::int64_t userId, std::int64_t goldDelta,
                                                     std::int64_t gemDelta)
{
    // Throws instead of returning nullopt, since a caller would read nullopt as too little money.
    if (goldDelta > kLargestDelta || goldDelta < -kLargestDelta || gemDelta > kLargestDelta ||
        gemDelta < -kLargestDelta)
        throw DatabaseError("balance change out of range");
    auto q = m_db.query("UPDATE users SET gold = gold + ?2, gem = gem + ?3"
                        " WHERE id = ?1 AND gold + ?2 >= 0 AND gem + ?3 >= 0"
                        " AND gold <= ?4 - ?2 AND gem <= ?4 - ?3 RETURNING gold, gem");
    // The ceiling is the 64-bit maximum less 2^48. A balance kept under it can take the largest
    // allowed change without overflowing, and subtracting the most negative change from the
    // ceiling gives exactly the maximum.
    q.bindAll(userId, goldDelta, gemDelta, std::numeric_limits<std::int64_t>::max() - kLargestDelta);
    if (!q.next())
        return std::nullopt;
    Balances after{q.integer(0), q.integer(1)};
    // The id matches one user at most, so no further row is expected; the loop runs the statement
    // to its end.
    while (q.next()) {
    }
    return after;
}

// Adds one ledger row; call it in the transaction that changed the balance, so the two stand or
// fall together. The changes are signed, negative for what was paid. The kind is more than a
// label: reliefClaimsLeft counts the rows named "daily_relief".
void EconomyStore::record(std::int64_t userId, const QDateTime &now, std::string_view kind,
                          std::int64_t goldDelta, std::int64_t gemDelta, std::int64_t xpointDelta,
                          const QString &reference)
{
    m_db.query("INSERT INTO economy_ledger (user_id, at, kind, gold, gem, xpoint, reference)"
               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bindAll(userId, storedTime(now), kind, goldDelta, gemDelta, xpointDelta, reference)
        .run();
}

// Charges partner points and credits gold. The offer is looked up first, then the account, then
// the user, and only after these does it write. Position 1 as seeded takes 500 points and gives
// 50000 + 5000 = 55000 gold.
ExchangeResult EconomyStore::exchangeXPoints(std::int64_t userId, const QString &identityHash,
                                             std::int64_t offerIndex, const QDateTime &now)
{
    return m_db.transaction([&] {
        ExchangeResult result;
        auto offer =
            m_db.query("SELECT id, xpoint, gold + bonus FROM economy_exchange_offers WHERE position = ?1");
        offer.bind(1, offerIndex);
        // An unknown position leaves the outcome as the result was created, which the service
        // answers with FAILED.
        if (!offer.next())
            return result;
        const std::int64_t offerId = offer.integer(0);
        const std::int64_t cost = offer.integer(1);
        const std::int64_t gold = offer.integer(2);
        if (identityHash.trimmed().isEmpty() || !xpoints(identityHash)) {
            result.outcome = Outcome::UnknownAccount;
            return result;
        }
        const auto before = balances(userId);
        if (!before)
            return result;
        result.before = *before;
        // The test for enough points is part of the update. With 499 points and a cost of 500 no
        // row matches, changes() is 0 and the account is untouched.
        auto charge = m_db.query("UPDATE xpoint_accounts SET points = points - ?2"
                                 " WHERE identity_hash = ?1 AND points >= ?2");
        charge.bindAll(secretDigest(identityHash), cost).run();
        if (m_db.changes() != 1) {
            result.outcome = Outcome::NotEnoughMoney;
            return result;
        }
        const auto after = changeBalances(userId, gold, 0);
        // The points are already taken at this stage, so a refusal must be an exception; returning
        // normally would leave the charge without its gold.
        if (!after)
            throw DatabaseError("gold of an exchange out of range");
        record(userId, now, "xpoint_exchange", gold, 0, -cost, QStringLiteral("offer %1").arg(offerId));
        result.after = *after;
        result.outcome = Outcome::Done;
        return result;
    });
}

// Charges gold and adds days to the user's rental of a theme. It does not choose the theme; that
// is left to selectTheme.
RentResult EconomyStore::rent(std::int64_t userId, std::int64_t position, const QDateTime &now)
{
    return m_db.transaction([&] {
        RentResult result;
        auto price = m_db.query("SELECT item_id, price, days FROM economy_item_prices WHERE position = ?1");
        price.bind(1, position);
        if (!price.next())
            return result;
        result.itemId = std::int32_t(price.integer(0));
        const std::int64_t cost = price.integer(1);
        const std::int64_t days = price.integer(2);
        const auto before = balances(userId);
        if (!before)
            return result;
        result.before = *before;
        // The charge comes before the rental is touched, so a user with too little gold leaves
        // with nothing written. The user was found just above, which lets nullopt be read as too
        // little money.
        const auto after = changeBalances(userId, -cost, 0);
        if (!after) {
            result.outcome = Outcome::NotEnoughMoney;
            return result;
        }
        // A rental still running is extended from its end; an expired or new one starts now.
        QDateTime start = now.toUTC();
        auto held = m_db.query("SELECT expires_at FROM user_items WHERE user_id = ?1 AND item_id = ?2");
        held.bindAll(userId, result.itemId);
        // An expiry that does not read counts as none, and the rental then starts now.
        if (held.next())
            if (const auto expiry = parseStored(held.text(0)); expiry && *expiry > start)
                start = *expiry;
        // A rental with two days left that is extended by 7 ends nine days from now; one that
        // ended yesterday ends in seven, so the gap is not charged for.
        result.expiresAt = start.addDays(days);
        // There is one row for each user and theme. Renting again moves its end and does not add a
        // second row.
        m_db.query("INSERT INTO user_items (user_id, item_id, expires_at) VALUES (?1, ?2, ?3)"
                   " ON CONFLICT (user_id, item_id) DO UPDATE SET expires_at = excluded.expires_at")
            .bindAll(userId, result.itemId, storedTime(result.expiresAt))
            .run();
        record(userId, now, "rent_item", -cost, 0, 0,
               QStringLiteral("theme %1 for %2 days").arg(result.itemId).arg(days));
        result.after = *after;
        result.outcome = Outcome::Done;
        return result;
    });
}

// Sets the user's board theme. Theme 0 is the free board and needs no rental; others need one that
// ends after now. An unknown user gives NotHeld as well, because the update then changes no row.
Outcome EconomyStore::selectTheme(std::int64_t userId, std::int64_t themeId, const QDateTime &now)
{
    return m_db.transaction([&] {
        if (themeId != 0) {
            auto held = m_db.query(
                "SELECT 1 FROM user_items WHERE user_id = ?1 AND item_id = ?2 AND expires_at > ?3");
            // Times are compared as text in SQL, so this depends on storedTime writing texts that
            // sort in time order. A rental ending exactly now no longer counts.
            held.bindAll(userId, themeId, storedTime(now));
            if (!held.next())
                return Outcome::NotHeld;
        }
        m_db.query("UPDATE users SET board_theme_id = ?2 WHERE id = ?1").bindAll(userId, themeId).run();
        return m_db.changes() == 1 ? Outcome::Done : Outcome::NotHeld;
    });
}

// Puts users back to theme 0 when no running rental covers the theme they chose, whether it ended
// or was never there. Without a user id it covers all users. It returns the ids it changed, and
// users already on theme 0 are not among them.
std::vector<std::int64_t> EconomyStore::dropExpiredThemes(const QDateTime &now,
                                                          std::optional<std::int64_t> userId)
{
    return m_db.transaction([&] {
        auto q = m_db.query("UPDATE users SET board_theme_id = 0"
                            " WHERE board_theme_id <> 0 AND (?2 IS NULL OR id = ?2) AND NOT EXISTS"
                            " (SELECT 1 FROM user_items AS i WHERE i.user_id = users.id"
                            "  AND i.item_id = users.board_theme_id AND i.expires_at > ?1)"
                            " RETURNING id");
        // The test is strictly later than now, the same as in selectTheme. With different tests a
        // theme could be chosen and dropped at the same instant.
        q.bind(1, storedTime(now));
        // A NULL second parameter switches the user filter off in the query, so one statement
        // serves both uses.
        if (userId)
            q.bind(2, *userId);
        else
            q.bind(2, std::nullopt);
        std::vector<std::int64_t> changed;
        while (q.next())
            changed.push_back(q.integer(0));
        return changed;
    });
}

// Finds the earliest end among the themes in use. Rentals that nobody has chosen are left out,
// since their end changes no user's board.
std::optional<QDateTime> EconomyStore::nextThemeExpiry(const QDateTime &now)
{
    auto q = m_db.query("SELECT MIN(i.expires_at) FROM users AS u JOIN user_items AS i"
                        " ON i.user_id = u.id AND i.item_id = u.board_theme_id WHERE i.expires_at > ?1");
    q.bind(1, storedTime(now));
    // MIN over no rows still returns one row holding NULL, so testing next() alone would not
    // notice that there is nothing to wait for.
    if (!q.next() || q.isNull(0))
        return std::nullopt;
    return parseStored(q.text(0));
}

// The gems come from the table by the exact product id, and an id that differs only in case needs
// a row of its own.
std::optional<std::int64_t> EconomyStore::productGems(const QString &productId)
{
    auto q = m_db.query("SELECT gems FROM economy_products WHERE product_id = ?1");
    q.bind(1, productId);
    if (!q.next())
        return std::nullopt;
    return q.integer(0);
}

// Maps the spellings of a product to one common id. Both "plx.pavonex.20KNB" and
// "plx.pavonex.20knb" give "plx.pavonex.20KNB", which lets a caller compare products whatever
// spelling was used.
std::optional<QString> EconomyStore::genericProduct(const QString &productId)
{
    auto q = m_db.query("SELECT generic_id FROM economy_products WHERE product_id = ?1");
    q.bind(1, productId);
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

// Credits the gems of a purchase once. The purchase row is written before the gems, and its
// primary key is what stops a second credit, also across users.
PurchaseResult EconomyStore::creditPurchase(std::int64_t userId, const QString &purchaseId,
                                            const QString &productId, const QDateTime &now)
{
    return m_db.transaction([&] {
        PurchaseResult result;
        // An unknown product returns before the purchase id is stored, so the same receipt can
        // still be credited later if the product is added.
        const auto gems = productGems(productId);
        if (!gems)
            return result;
        m_db.query("INSERT INTO iap_purchases (purchase_id, user_id, product_id, gems, at)"
                   " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (purchase_id) DO NOTHING")
            .bindAll(purchaseId, userId, productId, *gems, storedTime(now))
            .run();
        // A conflict on the id inserts nothing and changes() is 0, which marks a purchase that was
        // credited before.
        if (m_db.changes() != 1) {
            result.outcome = Outcome::AlreadyCredited;
            return result;
        }
        const auto after = changeBalances(userId, 0, *gems);
        // The purchase row exists by now. Throwing avoids a normal return that would mark the
        // purchase as credited without any gems.
        if (!after)
            throw DatabaseError("gems of a purchase out of range");
        record(userId, now, "store_purchase", 0, *gems, 0, purchaseId);
        result.gems = *gems;
        result.after = *after;
        result.outcome = Outcome::Done;
        return result;
    });
}

// A missing setting gives 1000. Text that is no number gives 0, which exchangeGems refuses, so a
// bad value stops the exchange and does not hand out gold at a wrong rate.
std::int64_t EconomyStore::gemToGoldRate()
{
    return setting("gem_to_gold_rate", QStringLiteral("1000")).toLongLong();
}

// Takes gems and gives gold in one update of both balances. At a rate of 1000, 3 gems change gold
// by +3000 and gems by -3.
ExchangeResult EconomyStore::exchangeGems(std::int64_t userId, std::int64_t gems, const QDateTime &now)
{
    return m_db.transaction([&] {
        ExchangeResult result;
        const std::int64_t rate = gemToGoldRate();
        // The division keeps gems * rate within 2^48 without computing a product that might
        // overflow. At a rate of 1000 the limit is 281474976710 gems. The rate is tested first, so
        // there is no division by zero.
        if (gems <= 0 || rate <= 0 || gems > kLargestDelta / rate)
            return result;
        const auto before = balances(userId);
        if (!before)
            return result;
        result.before = *before;
        const auto after = changeBalances(userId, gems * rate, -gems);
        if (!after) {
            result.outcome = Outcome::NotEnoughMoney;
            return result;
        }
        record(userId, now, "gem_exchange", gems * rate, -gems, 0, QStringLiteral("rate %1").arg(rate));
        result.after = *after;
        result.outcome = Outcome::Done;
        return result;
    });
}

// Gives nullopt for a mode that has no row, which callers use as the test of whether a mode
// exists.
std::optional<WheelMode> EconomyStore::wheelMode(std::int32_t mode)
{
    auto q = m_db.query("SELECT free_per_day, gold_price, gem_price FROM wheel_modes WHERE mode = ?1");
    q.bind(1, mode);
    if (!q.next())
        return std::nullopt;
    return WheelMode{mode, std::int32_t(q.integer(0)), q.integer(1), q.integer(2)};
}

// The order is fixed because spin walks the list to turn a drawn number into a prize. In another
// order the same draw would win something else.
std::vector<WheelPrize> EconomyStore::wheelPrizes(std::int32_t mode)
{
    auto q =
        m_db.query("SELECT prize, weight, gold, extra_spin FROM wheel_prizes WHERE mode = ?1 ORDER BY prize");
    q.bind(1, mode);
    std::vector<WheelPrize> prizes;
    while (q.next())
        prizes.push_back({q.text(0).toStdString(), q.integer(1), q.integer(2), q.integer(3) != 0});
    return prizes;
}

// Plays one turn in a single transaction: charge, draw, prize, history row and ledger row. The
// charge is settled before the draw, so a user who cannot pay never gets as far as a draw.
SpinResult EconomyStore::spin(std::int64_t userId, std::int32_t mode, const QDateTime &now,
                              const WeightDraw &draw)
{
    return m_db.transaction([&] {
        SpinResult result;
        const auto rules = wheelMode(mode);
        const std::vector<WheelPrize> prizes = wheelPrizes(mode);
        std::int64_t total = 0;
        for (const WheelPrize &prize : prizes)
            total += prize.weight;
        const auto before = balances(userId);
        // A total of 0 also means that the mode has no prizes, so past this point the list has a
        // first entry.
        if (!rules || total <= 0 || !before)
            return result;
        result.before = *before;

        // The charge: the day's free spins of the mode first, then extra turns won, then the price of the
        // mode.
        auto used = m_db.query("SELECT COUNT(*) FROM wheel_spins"
                               " WHERE user_id = ?1 AND day = ?2 AND mode = ?3 AND charge = 'free'");
        // Only spins charged as 'free' on this UTC day and in this mode are counted, so each mode
        // has its own free spins.
        used.bindAll(userId, dayOf(now), mode);
        const std::int64_t freeUsed = used.next() ? used.integer(0) : 0;
        std::int64_t cost = 0;
        Balances afterCharge = *before;
        if (freeUsed < rules->freePerDay) {
            result.charge = SpinCharge::Free;
        } else {
            // Takes an extra turn only if there is one: the update matches no row at 0, and
            // changes() tells which case it was. Extra turns are one number per user and are not
            // tied to the mode they were won in.
            m_db.query("UPDATE users SET wheel = wheel - 1 WHERE id = ?1 AND wheel > 0")
                .bind(1, userId)
                .run();
            if (m_db.changes() == 1) {
                result.charge = SpinCharge::Extra;
            } else {
                // A gold price above 0 decides, and the gem price is used only without one. As
                // seeded, mode 0 charges 200 gold and mode 1 charges 2 gems.
                const bool byGold = rules->goldPrice > 0;
                cost = byGold ? rules->goldPrice : rules->gemPrice;
                result.charge = byGold ? SpinCharge::Gold : SpinCharge::Gem;
                const auto charged = changeBalances(userId, byGold ? -cost : 0, byGold ? 0 : -cost);
                if (!charged) {
                    result.outcome = Outcome::NotEnoughMoney;
                    return result;
                }
                // Kept for the end: when the prize brings no gold, these are the final balances.
                afterCharge = *charged;
            }
        }

        std::int64_t ticket = draw(total);
        // The draw is supplied by the caller and must give a number from 0 up to, but not
        // including, the total. Anything else throws, and not just for tidiness: the charge has
        // already been made.
        if (ticket < 0 || ticket >= total)
            throw DatabaseError("wheel draw out of range");
        const WheelPrize *won = &prizes.front();
        // Walks the weights until the ticket falls inside one. In mode 0, ticket 9100 less 8287
        // for PRIZE_01 is 813, less 800 for PRIZE_02 is 13, and 13 is below the 700 of PRIZE_03,
        // which wins 1000 gold. A ticket below the total always stops inside the loop.
        for (const WheelPrize &prize : prizes) {
            if (ticket < prize.weight) {
                won = &prize;
                break;
            }
            ticket -= prize.weight;
        }
        Balances after = afterCharge;
        if (won->gold > 0) {
            const auto credited = changeBalances(userId, won->gold, 0);
            if (!credited)
                throw DatabaseError("gold of a prize out of range");
            after = *credited;
        }
        // The turn goes into the user's counter and is used by a later spin, once that day's free
        // spins are gone.
        if (won->extraSpin)
            m_db.query("UPDATE users SET wheel = wheel + 1 WHERE id = ?1").bind(1, userId).run();

        // Indexed by the numeric value of SpinCharge, so the order must follow the enumerators.
        // The text "free" is also what the counting queries look for; renaming it would make free
        // spins endless.
        static constexpr const char *chargeNames[] = {"free", "extra", "gold", "gem"};
        const char *chargeName = chargeNames[int(result.charge)];
        m_db.query("INSERT INTO wheel_spins (user_id, at, day, mode, charge, cost, prize, gold_after)"
                   " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
            .bindAll(userId, storedTime(now), dayOf(now), mode, chargeName, cost,
                     std::string_view(won->prize), after.gold)
            .run();
        // Must be read before record is called, since that inserts a row of its own and would
        // change the last id.
        result.historyId = m_db.lastInsertId();
        // The ledger gets the net change of the whole spin. Paying 200 gold and winning 1000 is
        // written as +800; the cost alone is in the history row.
        const std::int64_t goldDelta = after.gold - before->gold;
        const std::int64_t gemDelta = after.gem - before->gem;
        record(userId, now, "wheel_spin", goldDelta, gemDelta, 0,
               QStringLiteral("spin %1: %2 (%3)")
                   .arg(result.historyId)
                   .arg(QString::fromStdString(won->prize), QLatin1String(chargeName)));
        result.prize = won->prize;
        result.after = after;
        result.outcome = Outcome::Done;
        return result;
    });
}

// Adds the free spins left today in this mode to the user's extra turns, which is the number of
// spins that cost nothing. With one free spin a day already used and 2 extra turns the answer is
// 2. An unknown mode gives 0.
std::int32_t EconomyStore::freeSpinsLeft(std::int64_t userId, std::int32_t mode, const QDateTime &now)
{
    const auto rules = wheelMode(mode);
    if (!rules)
        return 0;
    auto used = m_db.query("SELECT COUNT(*) FROM wheel_spins"
                           " WHERE user_id = ?1 AND day = ?2 AND mode = ?3 AND charge = 'free'");
    used.bindAll(userId, dayOf(now), mode);
    const std::int64_t freeUsed = used.next() ? used.integer(0) : 0;
    auto extra = m_db.query("SELECT wheel FROM users WHERE id = ?1");
    extra.bind(1, userId);
    const std::int64_t extraTurns = extra.next() ? extra.integer(0) : 0;
    // Each part is held at 0 on its own. If the daily allowance is lowered after spins were used,
    // the negative rest must not eat into the extra turns.
    return std::int32_t(std::max<std::int64_t>(0, rules->freePerDay - freeUsed) +
                        std::max<std::int64_t>(0, extraTurns));
}

// Missing settings read as 0, which grants nothing. The threshold is not a setting: it is the
// least gold of the first stake level, so it follows that table.
ReliefRules EconomyStore::reliefRules()
{
    return {setting("relief_gold", QStringLiteral("0")).toLongLong(),
            std::int32_t(setting("relief_per_day", QStringLiteral("0")).toInt()),
            kStakeLevels.front().leastGold};
}

// Out-of-range values throw before anything is written. The two settings are saved in one
// transaction, so a new amount is not paired with an old number of claims.
void EconomyStore::setReliefRules(std::int64_t gold, std::int32_t perDay)
{
    if (gold < 0 || gold > kLargestDelta || perDay < 0)
        throw std::invalid_argument("relief out of range");
    m_db.transaction([&] {
        setSetting("relief_gold", QString::number(gold));
        setSetting("relief_per_day", QString::number(perDay));
    });
}

// Claims have no counter of their own; they are the 'daily_relief' rows of the ledger since
// midnight UTC. With 3 a day and one such row the answer is 2. It is held at 0 in case the number
// of claims was lowered during the day.
std::int32_t EconomyStore::reliefClaimsLeft(std::int64_t userId, const QDateTime &now)
{
    const ReliefRules rules = reliefRules();
    auto q = m_db.query("SELECT COUNT(*) FROM economy_ledger WHERE user_id = ?1 AND kind = 'daily_relief'"
                        " AND at >= ?2");
    // Midnight is built in UTC to match the times in the ledger. Local midnight would move the
    // start of the day by the server's offset.
    q.bindAll(userId, storedTime(QDateTime(now.toUTC().date(), QTime(0, 0), Qt::UTC)));
    const std::int64_t used = q.next() ? q.integer(0) : 0;
    return std::int32_t(std::max<std::int64_t>(0, rules.perDay - used));
}

// Grants the relief to a user whose gold is below the threshold. The gold is checked before the
// claims, so a user who has enough hears NotNeeded even with no claims left.
ReliefResult EconomyStore::claimRelief(std::int64_t userId, const QDateTime &now)
{
    return m_db.transaction([&] {
        ReliefResult result;
        const ReliefRules rules = reliefRules();
        const auto before = balances(userId);
        if (!before || rules.gold <= 0)
            return result;
        result.before = *before;
        // Set to the old balances at first, so a refusal reports no change.
        result.after = *before;
        result.left = reliefClaimsLeft(userId, now);
        // Having exactly the threshold is enough to play, so the relief is only for less than
        // that.
        if (before->gold >= rules.below) {
            result.outcome = Outcome::NotNeeded;
            return result;
        }
        if (result.left <= 0) {
            result.outcome = Outcome::LimitReached;
            return result;
        }
        const auto after = changeBalances(userId, rules.gold, 0);
        if (!after)
            throw DatabaseError("gold of a relief out of range");
        record(userId, now, "daily_relief", rules.gold, 0, 0, QStringLiteral("below %1").arg(rules.below));
        result.after = *after;
        // The number was counted before this claim had its ledger row, so the claim is taken off
        // by hand.
        result.left -= 1;
        result.outcome = Outcome::Done;
        return result;
    });
}

// Adds gold for a reason the caller names and writes it to the ledger. Negative or too large
// amounts throw; nullopt means that the user is unknown or the balance ceiling was reached. Zero
// is allowed and still leaves a ledger row. Do not pass "daily_relief" as the kind, as the row
// would use up one of the user's claims.
std::optional<Balances> EconomyStore::grantGold(std::int64_t userId, std::int64_t gold, std::string_view kind,
                                                const QString &reference, const QDateTime &now)
{
    if (gold < 0 || gold > kLargestDelta)
        throw std::invalid_argument("grant out of range");
    return m_db.transaction([&]() -> std::optional<Balances> {
        const auto after = changeBalances(userId, gold, 0);
        if (!after)
            return std::nullopt;
        record(userId, now, kind, gold, 0, 0, reference);
        return after;
    });
}

// Only the exact text "1" switches maintenance on; a missing or different value leaves the wheel
// running.
bool EconomyStore::wheelMaintenance()
{
    return setting("wheel_maintenance", QStringLiteral("0")) == u"1";
}

QString EconomyStore::wheelMaintenanceMessage()
{
    return setting("wheel_maintenance_message", QString());
}

// Saves the switch and the message together. An empty message keeps the stored one, so switching
// the wheel off again does not need the text repeated.
void EconomyStore::setWheelMaintenance(bool on, const QString &message)
{
    m_db.transaction([&] {
        setSetting("wheel_maintenance", on ? QStringLiteral("1") : QStringLiteral("0"));
        if (!message.isEmpty())
            setSetting("wheel_maintenance_message", message);
    });
}

// The fallback is for a missing row only. A row holding empty text is returned as it is.
QString EconomyStore::setting(std::string_view key, const QString &fallback)
{
    auto q = m_db.query("SELECT value FROM economy_settings WHERE key = ?1");
    q.bind(1, key);
    return q.next() ? q.text(0) : fallback;
}

// Adds the key if it is new and otherwise replaces its value.
void EconomyStore::setSetting(std::string_view key, const QString &value)
{
    m_db.query("INSERT INTO economy_settings (key, value) VALUES (?1, ?2)"
               " ON CONFLICT (key) DO UPDATE SET value = excluded.value")
        .bindAll(key, value)
        .run();
}

// Draws a number from 0 to totalWeight - 1, each equally likely, so the chance of a prize is its
// weight over the total. It throws if it cannot do that, because a weaker substitute would go
// unnoticed.
std::int64_t secureDraw(std::int64_t totalWeight)
{
    // The library is set up on the first call and the result is kept. sodium_init returns 1 when
    // it was already set up elsewhere, which counts as ready too.
    static const bool ready = sodium_init() >= 0;
    // The upper limit protects the cast below: a total above 32 bits would be cut, and prizes at
    // the end of the list could never be drawn.
    if (!ready || totalWeight <= 0 || totalWeight > std::int64_t(UINT32_MAX))
        throw DatabaseError("no secure random draw");
    return std::int64_t(randombytes_uniform(std::uint32_t(totalWeight)));
}

} // namespace pavonex::server::economy
