/*
 * Answers the economy requests of players and a small set of HTTP control routes by turning
 * outcomes of the store into result codes and balance pushes. A request reaches a handler of the
 * service, which calls the store with the server's clock, responds first and then pushes the gold
 * or gem change worked out from the balances before and after. Login answers are filled through a
 * hook from the same tables, so prices and free turns come from where the charges are read. A
 * single-shot timer drops chosen board themes whose rental has run out, and it is set again after
 * a rental or a theme choice. The module class holds the options and builds the service on
 * install, so its other methods need install to have run.
 */
#include "server/economy/EconomyModule.h"

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "platform/store/DevReceipt.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"
#include "server/hub/ControlSurface.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace pavonex::server {

using net::OperationCode;
using net::ResultCode;
using namespace economy;

namespace {

// Longest wait of the expiry timer; it looks again after this even when the next expiry is later.
constexpr qint64 kLongestExpiryWaitMs = 6 * 60 * 60 * 1000;

// The new value comes first and the old one second. Going from 5000 to 4500 gives Value 4500 and
// IncValue -500; swapped arguments would send the old balance with the wrong sign.
net::UpdateMoneyData moneyChange(std::int64_t after, std::int64_t before)
{
    net::UpdateMoneyData data;
    data.Value = after;
    data.IncValue = after - before;
    return data;
}

} // namespace

// Holds the working state behind EconomyModule: the store, the key receipts are checked with, and
// the expiry timer. It registers callbacks that capture its address, so it must stay where it was
// built and is neither copied nor moved.
class EconomyService
{
public:
    // The store is built in the initialiser list, which creates its tables, so the seeding and the
    // sweep below can already query them. Defaults for the key and the draw are settled before the
    // handlers are registered, because the handlers use both.
    EconomyService(GameServer &server, EconomyOptions options)
        : m_server(server), m_store(server.database()), m_options(std::move(options))
    {
        // An empty option means the default key. The choice is made once here, and a later change
        // of the options has no effect on m_storeKey.
        const QString keyHex =
            m_options.storePublicKeyHex.isEmpty() ? defaultStorePublicKeyHex() : m_options.storePublicKeyHex;
        // A key that does not read leaves m_storeKey empty and is only logged; the rest of the
        // economy still starts.
        if (const auto key = store::devStorePublicKeyFromHex(keyHex))
            m_storeKey = *key;
        else
            qCCritical(lcServer) << "store public key is not 64 hexadecimal digits: every receipt is refused";
        // Filled in here so that a spin can pass the draw on without testing whether one was
        // given.
        if (!m_options.draw)
            m_options.draw = secureDraw;
        // Only missing accounts are created. Without the lookup each start would put the points
        // back to the seed value and undo what was spent since.
        for (const auto &[hash, points] : m_options.seedXPoints)
            if (!m_store.xpoints(hash))
                m_store.setXPoints(hash, points);
        // One shot is enough because sweepThemes works out a new wait each time it runs, including
        // when this timer calls it.
        m_expiryTimer.setSingleShot(true);
        QObject::connect(&m_expiryTimer, &QTimer::timeout, [this] { sweepThemes(); });
        registerHandlers();
        // The hook is stored by the server and may be called after this object is gone. It holds a
        // weak reference to m_alive and touches the service only while that can still be locked.
        server.addLoginAnswerHook(
            [this, alive = std::weak_ptr<bool>(m_alive)](std::int64_t userId, net::ReturnTokenData &answer) {
                if (alive.lock())
                    fillLoginAnswer(userId, answer);
            });
        // The routes exist only when the server was started with its control option. The weak
        // reference guards them in the same way as the login hook, and a dead service gives
        // nullopt.
        if (server.options().control)
            server.hub().addHttpHandler([this, alive = std::weak_ptr<bool>(m_alive)](
                                            const HttpRequest &request) -> std::optional<HttpReply> {
                return alive.lock() ? control(request) : std::nullopt;
            });
        // Themes that ran out while the server was down are dropped at once, and this first call
        // also starts the timer.
        sweepThemes();
    }

    EconomyStore &store() { return m_store; }

    // Resets the expired chosen themes of all users, then sets the timer for the next chosen theme
    // that will run out, or stops it when there is none. Call it after a change that can move that
    // moment. A DatabaseError is logged and goes no further, so it reaches neither the timer
    // callback nor the constructor.
    void sweepThemes()
    {
        // One reading of the clock serves both queries, so a rental that ends between them is not
        // missed by both.
        const QDateTime now = m_server.now();
        try {
            m_store.dropExpiredThemes(now);
            const auto next = m_store.nextThemeExpiry(now);
            if (next) {
                // The extra millisecond puts the next sweep just past the expiry. A rental ending
                // in 90 seconds gives a wait of 90001 ms; one ending in ten hours is cut to
                // 21600000 ms, after which the sweep looks again. The lower bound of 1 keeps the
                // wait positive.
                const qint64 wait = std::clamp<qint64>(now.msecsTo(*next) + 1, 1, kLongestExpiryWaitMs);
                m_expiryTimer.start(std::chrono::milliseconds(wait));
            } else {
                m_expiryTimer.stop();
            }
        } catch (const DatabaseError &e) {
            qCCritical(lcServer) << "expired board themes not dropped:" << e.what();
        }
    }

private:
    // Four of these codes share IntegerMessageData, and its Value means something different in
    // each: a price position for RENT_ITEM, a theme id for SELECT_BOARD_THEME, a number of gems
    // for EXCHANGE_GEM_TO_GOLD and a wheel mode for PLAY_WHEEL. CLAIM_RELIEF is registered without
    // a payload type.
    void registerHandlers()
    {
        Dispatcher &dispatcher = m_server.dispatcher();
        dispatcher.registerHandler<net::XpointExchangeData>(
            OperationCode::XPOINT_EXCHANGE2,
            [this](const Request &request, const net::XpointExchangeData &data) {
                exchangeXPoints(request, data);
            });
        dispatcher.registerHandler<net::IntegerMessageData>(
            OperationCode::RENT_ITEM, [this](const Request &request, const net::IntegerMessageData &data) {
                rent(request, data.Value);
            });
        dispatcher.registerHandler<net::IntegerMessageData>(
            OperationCode::SELECT_BOARD_THEME,
            [this](const Request &request, const net::IntegerMessageData &data) {
                selectTheme(request, data.Value);
            });
        dispatcher.registerHandler<net::IosIapData>(
            OperationCode::IAP_IOS,
            [this](const Request &request, const net::IosIapData &data) { creditReceipt(request, data); });
        dispatcher.registerHandler<net::IntegerMessageData>(
            OperationCode::EXCHANGE_GEM_TO_GOLD,
            [this](const Request &request, const net::IntegerMessageData &data) {
                exchangeGems(request, data.Value);
            });
        dispatcher.registerHandler<net::IntegerMessageData>(
            OperationCode::PLAY_WHEEL, [this](const Request &request, const net::IntegerMessageData &data) {
                spin(request, data.Value);
            });
        dispatcher.registerHandler(OperationCode::CLAIM_RELIEF,
                                   [this](const Request &request) { claimRelief(request); });
    }

    // Completes a login answer from the economy tables. The steps depend on each other: expired
    // themes go first, then the theme is read again, and Config must exist before its fields are
    // set.
    void fillLoginAnswer(std::int64_t userId, net::ReturnTokenData &answer)
    {
        // Only this user's theme is looked at here; the other users are left to the sweep.
        m_store.dropExpiredThemes(m_server.now(), userId);
        // The theme is read again from the user's row after the drop, so an answer built earlier
        // does not show a theme that has just been taken away.
        if (answer.User)
            if (const auto user = m_server.users().user(userId))
                answer.User->BoardThemeId = user->BoardThemeId;
        // A Config already in the answer is kept and only added to; the server's own is taken when
        // there is none.
        if (!answer.Config)
            answer.Config = m_server.clientConfig();
        answer.Config->ExchangePrices = m_store.exchangeOffers();
        answer.Config->ItemPrices = m_store.itemPrices();
        // What the wheel costs and what is free today, and the relief the user may claim.
        const QDateTime now = m_server.now();
        // The mode comes from the Config in the answer. If the wheel tables have no such mode, the
        // three wheel fields keep the values they had.
        if (const auto wheel = m_store.wheelMode(answer.Config->WheelMode)) {
            answer.Config->WheelPrice = std::int32_t(wheel->goldPrice);
            answer.Config->WheelGemPrice = std::int32_t(wheel->gemPrice);
            answer.Config->WheelFreeLeft = m_store.freeSpinsLeft(userId, wheel->mode, now);
        }
        const ReliefRules relief = m_store.reliefRules();
        // With no claims a day the amount is sent as 0, so a relief that is switched off by either
        // setting looks the same to the client.
        answer.Config->ReliefGold = relief.perDay > 0 ? relief.gold : 0;
        answer.Config->ReliefBelow = relief.below;
        answer.Config->ReliefLeft = m_store.reliefClaimsLeft(userId, now);
        answer.Config->GemToGoldRate = m_store.gemToGoldRate();
        // A linked identity account without points yet has what its first exchange starts it with.
        const EconomyStore::LinkedXPoints points = m_store.linkedXPoints(userId);
        // There are three cases: an account with points shows them, a linked user without an
        // account shows the starting points if an identity check is configured, and otherwise
        // XPoints is left as it was.
        if (points.points)
            answer.Config->XPoints = *points.points;
        else if (points.linked && m_options.identityAccount)
            answer.Config->XPoints = m_options.startingXPoints;
    }

    // Sends a push only for a balance that really changed. Pass the balances as the store saw them
    // around the operation. With gold set to false the gold push is held back while a gem change
    // still goes out.
    void pushMoney(std::int64_t userId, const Balances &before, const Balances &after, bool gold = true)
    {
        if (gold && after.gold != before.gold)
            m_server.notifyUser(userId, OperationCode::NOTIFY_UPDATE_GOLD,
                                moneyChange(after.gold, before.gold));
        if (after.gem != before.gem)
            m_server.notifyUser(userId, OperationCode::NOTIFY_UPDATE_GEM, moneyChange(after.gem, before.gem));
    }

    // Exchanges partner points for gold. An identity known to the configured check but without an
    // account gets its starting points first, and it keeps them even when the exchange itself is
    // then refused.
    void exchangeXPoints(const Request &request, const net::XpointExchangeData &data)
    {
        const QString hash = QString::fromStdString(data.Hash.value_or(std::string()));
        // The store is asked before the identity check, so an account that exists is never reset
        // to the starting points, even when it has come down to 0.
        if (!hash.trimmed().isEmpty() && !m_store.xpoints(hash) && m_options.identityAccount &&
            m_options.identityAccount(hash))
            m_store.setXPoints(hash, m_options.startingXPoints);
        const ExchangeResult result =
            m_store.exchangeXPoints(request.userId(), hash, data.ProductIdx, m_server.now());
        // Both answers carry the points the account has now, so the shop shows what is left.
        const auto pointsLeft = [&] { return net::IntegerMessageData(m_store.xpoints(hash).value_or(0)); };
        // The points are read when pointsLeft is called, after the exchange, so success reports
        // the reduced number. The two other refusals carry no points, since there may be no
        // account to read.
        switch (result.outcome) {
        case Outcome::Done:
            request.respond(ResultCode::SUCCESS, pointsLeft());
            pushMoney(request.userId(), result.before, result.after);
            return;
        case Outcome::NotEnoughMoney:
            request.respond(ResultCode::NOT_ENOUGH_MONEY, pointsLeft());
            return;
        case Outcome::UnknownAccount:
            request.respond(ResultCode::TOKEN_INVALID);
            return;
        default:
            request.respond(ResultCode::FAILED);
        }
    }

    // The position is the number of a row in the price list, not a theme id. The theme that was
    // rented comes back in the result.
    void rent(const Request &request, std::int64_t position)
    {
        const RentResult result = m_store.rent(request.userId(), position, m_server.now());
        if (result.outcome == Outcome::NotEnoughMoney) {
            request.respond(ResultCode::NOT_ENOUGH_MONEY);
            return;
        }
        if (result.outcome != Outcome::Done) {
            request.respond(ResultCode::FAILED);
            return;
        }
        net::RentItemData data;
        data.ItemId = result.itemId;
        // The expiry goes over as milliseconds since the epoch, which keeps the moment independent
        // of the time zone either type carries.
        data.ExpiredTime = net::DateTime::fromSystemTime(std::chrono::system_clock::time_point(
            std::chrono::milliseconds(result.expiresAt.toMSecsSinceEpoch())));
        request.respond(ResultCode::SUCCESS, data);
        pushMoney(request.userId(), result.before, result.after);
        // Extending the rental of the theme in use moves its expiry, so the timer is worked out
        // again instead of firing at the old end.
        sweepThemes();
    }

    // Expired themes of the user are dropped before the choice is tried. The user therefore falls
    // back to the free board even if the new choice is refused.
    void selectTheme(const Request &request, std::int64_t themeId)
    {
        const QDateTime now = m_server.now();
        m_store.dropExpiredThemes(now, request.userId());
        if (m_store.selectTheme(request.userId(), themeId, now) != Outcome::Done) {
            request.respond(ResultCode::FAILED);
            return;
        }
        request.respond(ResultCode::SUCCESS, net::IntegerMessageData(themeId));
        // The newly chosen theme may run out sooner than the one the timer was set for.
        sweepThemes();
    }

    // Checks a receipt and credits its gems. The signature comes first, because the purchase
    // inside means nothing until it has been verified; then the product is compared, and last the
    // store records the purchase id so that it counts once.
    void creditReceipt(const Request &request, const net::IosIapData &data)
    {
        const QString productId = QString::fromStdString(data.ProductId.value_or(std::string()));
        const QString receipt = QString::fromStdString(data.Receipt.value_or(std::string()));
        const store::VerifiedReceipt verified = store::verifyDevReceipt(receipt, m_storeKey);
        if (verified.error != store::ReceiptError::None) {
            qCWarning(lcServer) << "receipt of user" << request.userId() << "refused:"
                                << (verified.error == store::ReceiptError::BadSignature ? "bad signature"
                                                                                        : "malformed");
            request.respond(ResultCode::INVALID);
            return;
        }
        // Products are compared by their generic id, not by their text. A request for
        // "plx.pavonex.20knb" with a receipt for "plx.pavonex.20KNB" passes, since both map to the
        // same one; a 50KNB receipt sent as 20KNB does not. An id the table lacks is refused too.
        const auto asked = m_store.genericProduct(productId);
        const auto bought = m_store.genericProduct(verified.purchase.productId);
        if (!asked || !bought || *asked != *bought) {
            qCWarning(lcServer) << "receipt of user" << request.userId() << "refused: product"
                                << verified.purchase.productId << "sent as" << productId;
            request.respond(ResultCode::INVALID);
            return;
        }
        // Read ahead of the credit because the push needs the old balance, and creditPurchase
        // fills in only the balances after it.
        const auto before = m_store.balances(request.userId());
        // The product named in the receipt decides the gems, not the one the client sent.
        const PurchaseResult result = m_store.creditPurchase(request.userId(), verified.purchase.purchaseId,
                                                             verified.purchase.productId, m_server.now());
        // The purchase id is unique over all users, so a receipt already credited to one user gets
        // the same answer when another user sends it.
        if (result.outcome == Outcome::AlreadyCredited) {
            qCWarning(lcServer) << "receipt of user" << request.userId()
                                << "replayed:" << verified.purchase.purchaseId;
            request.respond(ResultCode::ALREADY_DID);
            return;
        }
        if (result.outcome != Outcome::Done || !before) {
            request.respond(ResultCode::FAILED);
            return;
        }
        qCDebug(lcServer) << "purchase" << verified.purchase.purchaseId << "credited" << result.gems
                          << "gems to user" << request.userId();
        request.respond(ResultCode::SUCCESS);
        pushMoney(request.userId(), *before, result.after);
    }

    // The store refuses zero, negative and too large amounts with an outcome other than
    // NotEnoughMoney, and those become FAILED here.
    void exchangeGems(const Request &request, std::int64_t gems)
    {
        const ExchangeResult result = m_store.exchangeGems(request.userId(), gems, m_server.now());
        if (result.outcome == Outcome::Done) {
            request.respond(ResultCode::SUCCESS);
            pushMoney(request.userId(), result.before, result.after);
        } else {
            request.respond(result.outcome == Outcome::NotEnoughMoney ? ResultCode::NOT_ENOUGH_MONEY
                                                                      : ResultCode::FAILED);
        }
    }

    // Plays one turn of the wheel. Maintenance is checked before the mode, so while the wheel is
    // off the client gets the message whatever mode it sent.
    void spin(const Request &request, std::int64_t mode)
    {
        if (m_store.wheelMaintenance()) {
            request.respond(ResultCode::MAINTENANCE,
                            net::StringMessageData(m_store.wheelMaintenanceMessage().toStdString()));
            return;
        }
        const std::int32_t current = m_server.clientConfig().WheelMode;
        // The client must ask for the mode the server runs now. Otherwise it might show one price
        // and be charged another. A differing mode gets INVALID with the current one, and a
        // current mode that the tables lack gets FAILED.
        if (mode != current || !m_store.wheelMode(current)) {
            net::PlayWheelData expected;
            expected.Mode = current;
            request.respond(m_store.wheelMode(current) ? ResultCode::INVALID : ResultCode::FAILED, expected);
            return;
        }
        const SpinResult result = m_store.spin(request.userId(), current, m_server.now(), m_options.draw);
        if (result.outcome != Outcome::Done) {
            request.respond(result.outcome == Outcome::NotEnoughMoney ? ResultCode::NOT_ENOUGH_MONEY
                                                                      : ResultCode::FAILED);
            return;
        }
        net::PlayWheelData data;
        data.Mode = current;
        data.HistoryId = result.historyId;
        // This is the balance after both the charge and the prize, so the wheel can show the final
        // gold without a push.
        data.Gold = result.after.gold;
        data.Prize = result.prize;
        // Counted after the spin, so the free turn just used is gone and an extra turn just won is
        // already included.
        data.FreeLeft = m_store.freeSpinsLeft(request.userId(), current, m_server.now());
        request.respond(ResultCode::SUCCESS, data);
        // The gold is shown by the wheel after its animation; a gem charge is pushed now.
        pushMoney(request.userId(), result.before, result.after, false);
        // Reached only by a completed spin; each refusal has returned before it.
        m_server.events().wheelSpun(request.userId());
    }

    void claimRelief(const Request &request)
    {
        const ReliefResult result = m_store.claimRelief(request.userId(), m_server.now());
        switch (result.outcome) {
        case Outcome::Done: {
            net::ReliefData data;
            // The amount granted is taken from the two balances, so it is what was really added
            // and not the setting.
            data.Gold = result.after.gold - result.before.gold;
            data.Left = result.left;
            request.respond(ResultCode::SUCCESS, data);
            pushMoney(request.userId(), result.before, result.after);
            return;
        }
        case Outcome::NotNeeded:
            request.respond(ResultCode::INVALID);
            return;
        case Outcome::LimitReached:
            request.respond(ResultCode::LIMIT_REACHED);
            return;
        default:
            request.respond(ResultCode::FAILED);
        }
    }

    // ------------------------------------------------------------------------------------------
    // Control routes

    std::optional<HttpReply> control(const HttpRequest &request)
    {
        static const QString prefix = QStringLiteral("/control-economy/");
        if (!request.path.startsWith(prefix))
            return std::nullopt;
        if (auto refused = refuseRemoteControl(request))
            return refused;
        // The rest of the path must match a name exactly; "wheel/" or an empty action ends in the
        // 404 below.
        const QString action = request.path.mid(prefix.size());
        try {
            if (action == u"xpoint")
                return xpointRoute(request);
            if (action == u"wheel")
                return wheelRoute(request);
            if (action == u"purchases")
                return purchasesRoute(request);
            if (action == u"relief")
                return reliefRoute(request);
        } catch (const DatabaseError &e) {
            return jsonError(QStringLiteral("database: %1").arg(QString::fromUtf8(e.what())), 500);
        }
        return jsonError(QStringLiteral("no such control route"), 404);
    }

    HttpReply xpointRoute(const HttpRequest &request)
    {
        // The hash is read from the body for GET as well as POST. A body that is no JSON object
        // yields an empty object, so it ends in the same 400 as a missing Hash.
        const QJsonDocument body = QJsonDocument::fromJson(request.body);
        const QJsonObject object = body.object();
        const QString hash = object.value(QStringLiteral("Hash")).toString();
        if (hash.trimmed().isEmpty())
            return jsonError(QStringLiteral("the body wants a Hash"), 400);
        if (request.method == "GET") {
            const auto points = m_store.xpoints(hash);
            if (!points)
                return jsonError(QStringLiteral("no such account"), 404);
            return HttpReply::json(QByteArray("{\"Points\":") + QByteArray::number(*points) + '}');
        }
        if (request.method != "POST")
            return jsonError(QStringLiteral("use GET or POST"), 405);
        const QJsonValue points = object.value(QStringLiteral("Points"));
        // The range tests stand before the cast because turning a double outside the 64-bit range
        // into an integer is undefined. For 12.5 the cast gives 12, which differs from 12.5, so it
        // is refused. A string such as "12" fails isDouble.
        const double value = points.toDouble(-1);
        // Whole numbers from 0 to 2^53 (what a JSON number holds exactly).
        if (!points.isDouble() || value < 0 || value > 9007199254740992.0 || value != double(qint64(value)))
            return jsonError(QStringLiteral("Points wants a whole number from 0"), 400);
        m_store.setXPoints(hash, qint64(value));
        return HttpReply::json("{\"ok\":true}");
    }

    HttpReply wheelRoute(const HttpRequest &request)
    {
        if (request.method != "POST")
            return jsonError(QStringLiteral("use POST"), 405);
        // The parameter must be spelled out as true or false. A missing one is an error, so a bare
        // request cannot switch the wheel by accident.
        const QString on = request.queryValue(u"maintenance").value_or(QString());
        if (on != u"true" && on != u"false")
            return jsonError(QStringLiteral("maintenance wants true or false"), 400);
        // A missing message arrives as an empty one, and the store then keeps the message it
        // already has.
        m_store.setWheelMaintenance(on == u"true", request.queryValue(u"message").value_or(QString()));
        return HttpReply::json("{\"ok\":true}");
    }

    HttpReply reliefRoute(const HttpRequest &request)
    {
        if (request.method != "POST")
            return jsonError(QStringLiteral("use POST"), 405);
        bool goldOk = false;
        bool perDayOk = false;
        // A missing parameter becomes an empty string, which does not convert, so both values must
        // be given each time.
        const qint64 gold = request.queryValue(u"gold").value_or(QString()).toLongLong(&goldOk);
        const int perDay = request.queryValue(u"perDay").value_or(QString()).toInt(&perDayOk);
        // The upper limit of 2^48 is the one setReliefRules applies. Keep the two equal, or a
        // value passed here would make the store throw.
        if (!goldOk || !perDayOk || gold < 0 || gold > (qint64(1) << 48) || perDay < 0)
            return jsonError(QStringLiteral("gold and perDay want whole numbers from 0"), 400);
        m_store.setReliefRules(gold, perDay);
        return HttpReply::json("{\"ok\":true}");
    }

    // Lists a user's credited purchases, oldest first, with the id as a tie-break so the order is
    // stable. An unknown user gives an empty list, not an error.
    HttpReply purchasesRoute(const HttpRequest &request)
    {
        bool ok = false;
        const qint64 userId = request.queryValue(u"id").value_or(QString()).toLongLong(&ok);
        if (!ok)
            return jsonError(QStringLiteral("id wants a user id"), 400);
        auto q = m_server.database().query("SELECT purchase_id, product_id, gems FROM iap_purchases WHERE "
                                           "user_id = ?1 ORDER BY at, purchase_id");
        q.bind(1, std::int64_t(userId));
        std::string body = "{\"Purchases\":[";
        bool first = true;
        // The comma goes in front of each entry but the first, so the list is valid JSON for none,
        // one or many rows.
        while (q.next()) {
            if (!first)
                body += ',';
            first = false;
            body += "{\"PurchaseId\":";
            appendJsonString(body, q.text(0));
            body += ",\"ProductId\":";
            appendJsonString(body, q.text(1));
            body += ",\"Gems\":" + std::to_string(q.integer(2)) + '}';
        }
        body += "]}";
        return HttpReply::json(QByteArray::fromStdString(body));
    }

    GameServer &m_server;
    EconomyStore m_store;
    EconomyOptions m_options;
    // Stays empty when the configured key does not read.
    QByteArray m_storeKey;
    QTimer m_expiryTimer;
    // The only strong reference; the hooks hold weak ones. Being declared last it is destroyed
    // first, so the hooks see the service as gone before the timer and the store are taken down.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Only keeps the options. Tables, handlers and the timer come with install.
EconomyModule::EconomyModule(EconomyOptions options) : m_options(std::move(options)) {}

EconomyModule::~EconomyModule() = default;

// The key is chosen in order: the module's own option, then the server's, then the default taken
// by the service. The options are copied, so the fallback is not written back into the module.
void EconomyModule::install(GameServer &server)
{
    EconomyOptions options = m_options;
    if (options.storePublicKeyHex.isEmpty())
        options.storePublicKeyHex = server.options().storePublicKeyHex;
    m_service = std::make_unique<EconomyService>(server, std::move(options));
}

economy::EconomyStore &EconomyModule::store()
{
    return m_service->store();
}

void EconomyModule::sweepThemes()
{
    m_service->sweepThemes();
}

// Checks the key before a server starts. A key that does not read is refused in either mode. An
// empty key counts as the development key, so it passes for development and is refused for
// production.
std::optional<QString> storeKeyRefusal(const QString &publicKeyHex, bool production)
{
    if (!publicKeyHex.isEmpty() && !store::devStorePublicKeyFromHex(publicKeyHex))
        return QStringLiteral("the store's public key wants 64 hexadecimal digits");
    // Hexadecimal digits mean the same in either case, so the development key typed in capitals
    // must be recognised as well.
    const bool development =
        publicKeyHex.isEmpty() || publicKeyHex.compare(defaultStorePublicKeyHex(), Qt::CaseInsensitive) == 0;
    if (production && development)
        return QStringLiteral("a production server refuses the dev store's development key (its signing seed "
                              "is in the source): give the store's own public key");
    return std::nullopt;
}

// Works the public key out from the built-in seed, so there is no second constant to keep in step.
// The result is empty if the seed does not read.
QString defaultStorePublicKeyHex()
{
    const auto keys = store::DevStoreKeys::fromSeedHex(QString::fromLatin1(store::kDefaultDevStoreSeedHex));
    return keys ? QString::fromLatin1(keys->publicKey.toHex()) : QString();
}

} // namespace pavonex::server
