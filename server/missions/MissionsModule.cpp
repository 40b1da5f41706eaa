/*
 * Connects the mission store to the running server. The constructor of MissionsService registers
 * the request handlers, the event listeners, the login hook, the storage sweep and, if enabled,
 * the control routes. Game events end in count(), which pushes the day's list when progress
 * changed; a claim is answered first and then followed by its pushes. All of these take their time
 * from now(), the server's clock plus an offset that the clock route sets, so they agree on which
 * day it is. The service exists after install() with a time zone set, and without one missions
 * stay off.
 */
#include "server/missions/MissionsModule.h"

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"
#include "server/hub/ControlSurface.h"
#include "server/hub/HttpMessage.h"
#include "server/missions/MissionKinds.h"

#include <QTimeZone>

namespace pavonex::server {

using net::OperationCode;
using net::ResultCode;
using namespace missions;

namespace {
// Missions of older days are kept this long (what a support question may look back on).
constexpr qint64 kKeptDays = 30;
// 8784 hours, the length of a leap year; the limit itself is accepted.
constexpr qint64 kLongestClockAdvanceHours = 24 * 366;
} // namespace

// The callbacks it registers hold its address, so it must stay where it was built; the module
// keeps it behind a unique_ptr.
class MissionsService
{
public:
    // A zone name that Qt does not know makes the store's constructor throw, which happens before
    // any handler is registered.
    MissionsService(GameServer &server, const MissionsOptions &options)
        : m_server(server), m_store(server.database(), QTimeZone(server.options().missionTimeZone.toLatin1()),
                                    options.levelMissions)
    {
        Dispatcher &dispatcher = m_server.dispatcher();
        dispatcher.registerHandler(OperationCode::LIST_MISSIONS, [this](const Request &request) {
            request.respond(ResultCode::SUCCESS, m_store.today(request.userId(), now()));
        });
        dispatcher.registerHandler<net::IntegerMessageData>(
            OperationCode::CLAIM_MISSION,
            [this](const Request &request, const net::IntegerMessageData &data) {
                claim(request, data.Value);
            });
        // A Config already present in the answer is kept, so flags set on it by other login hooks
        // survive; the server's own is filled in when there is none.
        m_server.addLoginAnswerHook([this](std::int64_t, net::ReturnTokenData &answer) {
            if (!answer.Config)
                answer.Config = m_server.clientConfig();
            answer.Config->Missions = true;
        });

        GameEvents &events = m_server.events();
        events.matchEnded.listen([this](const MatchEndFacts &facts) { countMatch(facts); });
        events.wheelSpun.listen([this](std::int64_t userId) { count(userId, {kinds::SpinWheel}); });
        events.emojiSent.listen([this](std::int64_t userId) { count(userId, {kinds::SendEmoji}); });
        events.levelCleared.listen([this](std::int64_t userId) { count(userId, {kinds::ClearLevel}); });
        // The time passed in is ignored in favour of now(), so the sweep follows the control clock
        // too. With that clock 744 hours (31 days) ahead, the limit is the real tomorrow and the
        // missions of the real today are removed.
        m_server.onStorageSweep(
            [this](const QDateTime &) { m_store.removeBefore(now().addDays(-kKeptDays)); });
        if (m_server.options().control)
            m_server.hub().addHttpHandler([this, alive = std::weak_ptr<bool>(m_alive)](
                                              const HttpRequest &request) -> std::optional<HttpReply> {
                // The handler holds a weak_ptr so that a request arriving after this service is
                // gone is passed over as not its own, without touching this.
                return alive.lock() ? control(request) : std::nullopt;
            });
    }

    MissionStore &store() { return m_store; }

    // Runs inside the callbacks of game events, so a database failure is logged here and does not
    // reach the code that reported the match, spin or emoji. An event that moves no mission, for
    // example when the matching ones are done, sends nothing.
    void count(std::int64_t userId, std::initializer_list<std::string_view> kindsCounted)
    {
        try {
            if (m_store.count(userId, kindsCounted, now()))
                m_server.notifyUser(userId, OperationCode::NOTIFY_MISSIONS, m_store.today(userId, now()));
        } catch (const DatabaseError &e) {
            qCCritical(lcServer) << "missions of user" << userId << "not counted:" << e.what();
        }
    }

private:
    QDateTime now() const { return m_server.now().addSecs(m_advanceHours * 3600); }

    void countMatch(const MatchEndFacts &facts)
    {
        const std::string_view game = facts.gameType == 0 ? kinds::PlayCoUp : kinds::PlayCoTuong;
        for (const MatchEndFacts::Seat *seat : {&facts.red, &facts.black}) {
            // Skipping user id 0 also keeps a winnerUserId of 0 from matching a seat without a
            // user.
            if (seat->bot || seat->userId == 0)
                continue;
            // Covers a loss and a draw alike: both count as a match played and nothing more.
            if (facts.winnerUserId != seat->userId)
                count(seat->userId, {kinds::PlayAny, game});
            else if (seat == &facts.black)
                count(seat->userId, {kinds::PlayAny, game, kinds::WinAny, kinds::WinTwo, kinds::WinBlack});
            else
                count(seat->userId, {kinds::PlayAny, game, kinds::WinAny, kinds::WinTwo});
        }
    }

    // The store decides and pays in one step, so this part just translates the outcome. On a paid
    // claim the answer goes out before the gold and mission pushes.
    void claim(const Request &request, std::int64_t missionId)
    {
        const ClaimResult result = m_store.claim(request.userId(), missionId, now());
        switch (result.outcome) {
        case ClaimOutcome::Paid: {
            net::ClaimMissionData data;
            data.Mission = result.mission;
            data.Gold = result.goldAfter;
            request.respond(ResultCode::SUCCESS, data);
            net::UpdateMoneyData gold;
            gold.Value = result.goldAfter;
            // Equals the mission's reward: 2500 after and 2000 before give 500.
            gold.IncValue = result.goldAfter - result.goldBefore;
            m_server.notifyUser(request.userId(), OperationCode::NOTIFY_UPDATE_GOLD, gold);
            // What waits to be claimed changed (the lobby's badge).
            m_server.notifyUser(request.userId(), OperationCode::NOTIFY_MISSIONS,
                                m_store.today(request.userId(), now()));
            return;
        }
        case ClaimOutcome::NotDone:
            request.respond(ResultCode::INVALID);
            return;
        case ClaimOutcome::AlreadyPaid:
            request.respond(ResultCode::ALREADY_DID);
            return;
        case ClaimOutcome::Unknown:
            request.respond(ResultCode::FAILED);
            return;
        }
    }

    std::optional<HttpReply> control(const HttpRequest &request)
    {
        static const QString prefix = QStringLiteral("/control-missions/");
        // The path is tested before the peer, so requests for other routes are left to other
        // handlers and are not refused here.
        if (!request.path.startsWith(prefix))
            return std::nullopt;
        if (auto refused = refuseRemoteControl(request))
            return refused;
        const QString action = request.path.mid(prefix.size());
        try {
            if (action == u"clock") {
                if (request.method != "POST")
                    return jsonError(QStringLiteral("use POST"), 405);
                bool ok = false;
                // A missing parameter becomes an empty string, which fails to convert, so it gets
                // the same 400 as text that is no number.
                const qint64 hours = request.queryValue(u"advanceHours").value_or(QString()).toLongLong(&ok);
                if (!ok || hours < 0 || hours > kLongestClockAdvanceHours)
                    return jsonError(QStringLiteral("advanceHours wants whole hours from 0 to a year"), 400);
                // Replaces the offset and does not add to it: 24 followed by 48 leaves the clock
                // 48 hours ahead. It is held in memory, so a restart begins at 0.
                m_advanceHours = hours;
                return HttpReply::json("{\"ok\":true}");
            }
            if (action == u"list") {
                bool ok = false;
                const qint64 userId = request.queryValue(u"id").value_or(QString()).toLongLong(&ok);
                // Checked first because today() inserts rows when the day has none, and those rows
                // refer to the users table.
                if (!ok || !m_server.users().user(userId))
                    return jsonError(QStringLiteral("id wants a user id"), 400);
                return HttpReply::json(
                    QByteArray::fromStdString(net::writeRecord(m_store.today(userId, now()))));
            }
        } catch (const DatabaseError &e) {
            return jsonError(QStringLiteral("database: %1").arg(QString::fromUtf8(e.what())), 500);
        }
        return jsonError(QStringLiteral("no such control route"), 404);
    }

    GameServer &m_server;
    MissionStore m_store;
    qint64 m_advanceHours = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

MissionsModule::MissionsModule(MissionsOptions options) : m_options(options) {}

// Defined here, where MissionsService is a complete type, because the unique_ptr in the header
// needs that to delete it.
MissionsModule::~MissionsModule() = default;

void MissionsModule::install(GameServer &server)
{
    if (server.options().missionTimeZone.isEmpty()) {
        qCInfo(lcServer) << "daily missions are off";
        return;
    }
    m_service = std::make_unique<MissionsService>(server, m_options);
}

void MissionsModule::countLevelClear(std::int64_t userId)
{
    if (m_service)
        m_service->count(userId, {kinds::ClearLevel});
}

// Needs an install() that had a time zone; with missions off m_service is null and there is no
// store to return.
MissionStore &MissionsModule::store()
{
    return m_service->store();
}

} // namespace pavonex::server
