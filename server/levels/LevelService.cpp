/*
 * Runs each level as a match whose listener is this service. A start request builds an Attempt
 * with its Match; the match then reports through `deliver`, which passes Red's messages to the
 * player and sets off the defender on Black's turn, and through `ended`, which records the clear
 * and sends the result. `m_attempts` owns the attempts by match id, while `m_attemptOfUser` names
 * the one a user is playing. Work that must not run inside a match's own callback is posted with
 * `later`, and looks the attempt up again by id.
 */
#include "server/levels/LevelService.h"

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "server/bots/UciNotation.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"
#include "server/match/MatchService.h"

#include <QDateTime>

#include <algorithm>

namespace pavonex::server {

using net::OperationCode;
using net::ResultCode;

namespace levels {

namespace {

// Level matches are not kept with the matches; their ids start far beyond any match of the store.
constexpr std::int64_t kLevelMatchIds = 1'000'000'000'000'000;

// Red moves first, so it made the odd half-moves: 3 half-moves hold 2 Red moves, and so do 4.
std::int32_t redMovesOf(const Match &match)
{
    return std::int32_t((match.moves().size() + 1) / 2);
}

} // namespace

// With 7 moves and par 4, beyondPar is 3 and its half rounds up to 2: up to 4 moves earn 3 stars,
// 5 or 6 earn 2, and 7 earns 1. Hints are taken off afterwards, down to 1 star.
std::int32_t starsOf(const Level &level, std::int32_t movesUsed, std::int32_t hints)
{
    const std::int32_t beyondPar = level.moves - level.par;
    std::int32_t stars = 1;
    if (movesUsed <= level.par)
        stars = 3;
    else if (movesUsed <= level.par + (beyondPar + 1) / 2)
        stars = 2;
    return std::max(1, stars - hints);
}

// One try at a level. `level` points into the service's catalogue, which must therefore stay
// unchanged while attempts exist.
struct LevelService::Attempt
{
    std::int64_t userId = 0;
    const Level *level = nullptr;
    std::unique_ptr<Match> match;
    std::int32_t hints = 0;
    bool rewardDue = false; // the level was never cleared by the user when this attempt began
    bool dropped = false;   // replaced by a new attempt: it ends without a word
};

// The catalogue and store are built from `m_options` and `m_server`, so those members must stay
// declared before them. Sixteen ids per millisecond of the system clock keep ids from repeating
// after a restart: at 1,700,000,000,000 ms numbering starts from 1,027,200,000,000,000.
LevelService::LevelService(GameServer &server, MatchModule &matches, LevelOptions options)
    : m_server(server), m_matches(matches), m_options(std::move(options)),
      m_catalogue(LevelCatalogue::fromFile(m_options.levelsFile.isEmpty() ? defaultLevelsPath()
                                                                          : m_options.levelsFile)),
      m_store(server.database()), m_nextMatchId(kLevelMatchIds + QDateTime::currentMSecsSinceEpoch() * 16)
{
    // `m_ownClock` is declared before `m_attempts`, so on destruction the matches go first and the
    // clock they use goes after them.
    if (!m_options.clock)
        m_ownClock = std::make_unique<RealMatchClock>();
    m_clock = m_options.clock ? m_options.clock : m_ownClock.get();
    Dispatcher &dispatcher = m_server.dispatcher();
    dispatcher.registerHandler(OperationCode::LEVEL_LIST,
                               [this](const Request &request) { onList(request); });
    // A payload that does not read is a level out of range, not a failure of the server.
    const auto number = [](const Request &request) -> std::int64_t {
        const auto data = request.data() ? net::readRecord<net::IntegerMessageData>(*request.data())
                                         : std::optional<net::IntegerMessageData>();
        return data ? data->Value : 0;
    };
    dispatcher.registerHandler(OperationCode::LEVEL_START,
                               [this, number](const Request &request) { onStart(request, number(request)); });
    dispatcher.registerHandler(OperationCode::LEVEL_HINT,
                               [this, number](const Request &request) { onHint(request, number(request)); });
    dispatcher.registerHandler(OperationCode::LEVEL_RETRY, [this](const Request &request) {
        // Level numbers start at 1, so 0 can stand for "none started". The table lives in memory
        // and is empty after a restart.
        const std::int32_t last = m_lastLevel.value(request.userId(), 0);
        if (last == 0) {
            request.respond(ResultCode::FAILED);
            return;
        }
        onStart(request, last);
    });
    // The two hooks below are held by other objects. They carry a weak pointer to `m_alive` and
    // touch `this` only if it can still be locked.
    const std::weak_ptr<bool> alive = m_alive;
    server.addLoginAnswerHook([this, alive](std::int64_t, net::ReturnTokenData &answer) {
        if (!alive.lock())
            return;
        // The config may not have been put in the answer yet; it is created here so that the flag
        // has a place.
        if (!answer.Config)
            answer.Config = m_server.clientConfig();
        answer.Config->Levels = m_catalogue.size() > 0;
    });
    // This is skipped when the match module has no service yet, so that module has to be installed
    // before this constructor runs.
    if (MatchService *service = m_matches.service())
        service->setSideMatches([this, alive](std::int64_t userId) -> Match * {
            return alive.lock() ? levelMatchOf(userId) : nullptr;
        });
}

// The match service may be gone first (modules go in any order); its lookup checks m_alive.
LevelService::~LevelService() = default;

// Goes from user to match id to attempt. A finished match can remain in `m_attempts` until its
// queued removal, so it is filtered out here. The attempt keeps ownership of the returned match.
Match *LevelService::levelMatchOf(std::int64_t userId)
{
    const auto it = m_attemptOfUser.find(userId);
    if (it == m_attemptOfUser.end())
        return nullptr;
    const auto attempt = m_attempts.find(it.value());
    if (attempt == m_attempts.end() || attempt->second->match->isOver())
        return nullptr;
    return attempt->second->match.get();
}

// Also serves as the test for whether a match belongs to this service: any other match gives null.
LevelService::Attempt *LevelService::attemptOf(const Match &match)
{
    const auto it = m_attempts.find(match.id());
    return it == m_attempts.end() ? nullptr : it->second.get();
}

void LevelService::onList(const Request &request)
{
    const std::int64_t userId = request.userId();
    const auto stars = m_store.stars(userId);
    net::LevelListData list;
    list.Highest = m_store.highestCleared(userId);
    list.Reward = m_options.reward;
    // Makes the list present even when the ladder is empty, and gives the loop something to append
    // to.
    list.Levels.emplace();
    for (const Level &level : m_catalogue.levels()) {
        net::LevelInfo info;
        info.Number = level.number;
        info.Title = level.title.toStdString();
        info.Kind = level.kind.toStdString();
        info.Moves = level.moves;
        const auto it = stars.find(level.number);
        info.Stars = it == stars.end() ? 0 : it->second;
        // With 4 as the highest cleared, levels 1 to 5 are open; with 0, just level 1. `onStart`
        // applies the same limit, so the two must change together.
        info.Open = level.number <= list.Highest + 1;
        list.Levels->push_back(std::move(info));
    }
    request.respond(ResultCode::SUCCESS, list);
}

void LevelService::onStart(const Request &request, std::int64_t number)
{
    const Level *level = m_catalogue.level(number);
    if (!level) {
        request.respond(ResultCode::INVALID);
        return;
    }
    // `level->number` is compared, not the raw request value, since the catalogue has already
    // bounded it.
    if (level->number > m_store.highestCleared(request.userId()) + 1) {
        request.respond(ResultCode::LIMIT_REACHED);
        return;
    }
    if (!level->start) {
        qCWarning(lcServer) << "level" << level->number << "refused to user" << request.userId() << ":"
                            << level->problem;
        request.respond(ResultCode::FAILED);
        return;
    }
    MatchService *matches = m_matches.service();
    if (!matches) {
        request.respond(ResultCode::FAILED);
        return;
    }
    // A match that `attemptOf` knows is a level in play, which `start` replaces; any other match
    // blocks the request.
    if (Match *match = matches->matchOf(request.userId()); match && !attemptOf(*match)) {
        request.respond(ResultCode::BUSY);
        return;
    }
    start(request, *level);
}

// Expects `onStart`'s checks to have passed: it dereferences the match service and uses
// `level.start` without testing them.
void LevelService::start(const Request &request, const Level &level)
{
    const std::int64_t userId = request.userId();
    MatchService &matches = *m_matches.service();
    // Both seats are fetched before the old level is dropped, so a failure here leaves that level
    // in play.
    const auto human = matches.store().seatOf(userId);
    const auto defender = matches.store().botFor(net::TimeType::DAI_SU);
    if (!human || !defender) {
        request.respond(ResultCode::FAILED);
        return;
    }
    // The level in play, if any, gives way without a word.
    if (const auto previous = m_attemptOfUser.find(userId); previous != m_attemptOfUser.end()) {
        // The id is copied out because the erase invalidates the iterator.
        const std::int64_t previousId = previous.value();
        m_attemptOfUser.erase(previous);
        if (const auto it = m_attempts.find(previousId); it != m_attempts.end()) {
            // Must be set before finish(), since `deliver` and `ended` check it to stay silent
            // about a replaced level.
            it->second->dropped = true;
            it->second->match->finish(MatchOutcome{EEndType::Failure, PieceColor::None});
        }
    }

    MatchSetup setup;
    setup.id = ++m_nextMatchId;
    setup.kind = EGameKind::CoTuong;
    setup.timeType = net::TimeType::TAN_BINH;
    setup.player1 = *human;
    setup.player2 = *defender;
    setup.player1IsRed = true;
    setup.goldCost = 0;
    const QDateTime now = m_server.now();
    setup.createDate = net::DateTime::fromSystemTime(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch())));
    setup.clock = ClockRule{net::TimeType::TAN_BINH, m_options.totalTime, m_options.turnTime};
    setup.startPosition = level.start;

    auto attempt = std::make_unique<Attempt>();
    attempt->userId = userId;
    attempt->level = &level;
    // Used for the reward announced in the start answer; the amount paid at the end is decided by
    // `recordClear`.
    attempt->rewardDue = !m_store.rewarded(userId, level.number);
    attempt->match = std::make_unique<Match>(std::move(setup), *m_clock, *this);
    Match &match = *attempt->match;
    m_attemptOfUser.insert(userId, match.id());
    m_lastLevel.insert(userId, level.number);
    // Must be built before the attempt is moved into the map, which leaves this pointer null. The
    // `match` reference stays good, because the Match itself does not move.
    const net::LevelPlayData play = playData(*attempt);
    m_attempts.emplace(match.id(), std::move(attempt));
    qCInfo(lcServer) << "level" << level.number << "started by user" << userId << "as match" << match.id();

    // The client gets the answer, then the board, and the match starts last. By then the attempt
    // is in `m_attempts`; without it `deliver` would discard the match's messages.
    request.respond(ResultCode::SUCCESS, play);
    m_server.setUserStatus(userId, net::PlayerStatus::Playing);
    net::MatchmakingDoneData done;
    done.MatchInfo = match.domainMatch(rules::Viewer::Red);
    m_server.notifyUser(userId, OperationCode::NOTIFY_MATCHMAKING_DONE, done);
    match.start();
}

net::LevelPlayData LevelService::playData(const Attempt &attempt) const
{
    net::LevelPlayData play;
    play.Number = attempt.level->number;
    play.Title = attempt.level->title.toStdString();
    play.Kind = attempt.level->kind.toStdString();
    play.Moves = attempt.level->moves;
    play.MovesLeft = attempt.level->moves - (attempt.match ? redMovesOf(*attempt.match) : 0);
    // Zero moves are always within par, so this is the best result still possible: 3 less the
    // hints, but at least 1.
    play.Stars = starsOf(*attempt.level, 0, attempt.hints);
    play.Reward = attempt.rewardDue ? m_options.reward : 0;
    play.Fen = attempt.level->fen;
    return play;
}

void LevelService::onHint(const Request &request, std::int64_t number)
{
    Match *match = levelMatchOf(request.userId());
    Attempt *attempt = match ? attemptOf(*match) : nullptr;
    // The null test has to come first. A hint for a level other than the one in play is refused,
    // so a late request cannot cost the current level a star.
    if (!attempt || attempt->level->number != number) {
        request.respond(ResultCode::INVALID);
        return;
    }
    if (match->sideToMove() != PieceColor::Red) {
        request.respond(ResultCode::BUSY);
        return;
    }
    // Refuses a hint that would no longer cost anything. The first goes from 3 to 2 stars and the
    // second from 2 to 1; a third would stay at 1, so it is turned down.
    if (starsOf(*attempt->level, 0, attempt->hints + 1) == starsOf(*attempt->level, 0, attempt->hints)) {
        request.respond(ResultCode::LIMIT_REACHED);
        return;
    }
    // Counted before the search, so another request that arrives before the answer already sees
    // the lower star count.
    ++attempt->hints;
    const std::int32_t stars = starsOf(*attempt->level, 0, attempt->hints);
    const std::int32_t levelNumber = attempt->level->number;
    // The callback holds copies, not the attempt, because the level may have ended or been
    // replaced before the move arrives.
    bestMove(match->position(), m_options.hintMoveTime,
             [request, stars, levelNumber](std::optional<rules::Move> move) {
                 if (!move) {
                     request.respond(ResultCode::FAILED);
                     return;
                 }
                 net::LevelHintData hint;
                 hint.Number = levelNumber;
                 hint.FromX = rules::fileOf(move->from);
                 hint.FromY = rules::rankOf(move->from);
                 hint.ToX = rules::fileOf(move->to);
                 hint.ToY = rules::rankOf(move->to);
                 hint.Stars = stars;
                 request.respond(ResultCode::SUCCESS, hint);
             });
}

// Has two jobs: messages for Red are forwarded to the player, while those for Black, who has no
// client, serve as the signal to move. Watchers' messages are dropped.
void LevelService::deliver(Match &match, Match::Audience audience, std::string_view operation,
                           const std::string &payload)
{
    Attempt *attempt = attemptOf(match);
    if (!attempt || attempt->dropped || audience == Match::Audience::Watchers)
        return;
    if (audience == Match::Audience::Red) {
        m_server.notifyUser(attempt->userId, operation,
                            payload.empty() ? std::nullopt : std::optional<std::string>(payload));
        return;
    }
    // A clock update while Black is to move is taken as the start of the defender's turn; other
    // messages to Black are ignored.
    if (operation != OperationCode::NOTIFY_UPDATE_CLOCK || match.sideToMove() != PieceColor::Black)
        return;
    // The queued calls keep the id instead of the reference, because the match may be erased
    // before they run.
    const std::int64_t id = match.id();
    // In a level of 2 moves, Red's second move makes 3 half-moves, so 2 are used and the limit is
    // reached. The isOver() test below leaves the result alone if the match has already ended, for
    // instance by a mate on that move.
    if (redMovesOf(match) >= attempt->level->moves) {
        // Red used its last move without the win: the level is lost.
        later([this, id]() {
            const auto it = m_attempts.find(id);
            if (it != m_attempts.end() && !it->second->match->isOver())
                it->second->match->finish(MatchOutcome{EEndType::Normal, PieceColor::Black});
        });
        return;
    }
    later([this, id]() { defend(id); });
}

// Plays one move for Black. The state is tested again because this runs from the event loop, after
// the turn was noticed.
void LevelService::defend(std::int64_t matchId)
{
    const auto it = m_attempts.find(matchId);
    if (it == m_attempts.end() || it->second->match->isOver() ||
        it->second->match->sideToMove() != PieceColor::Black)
        return;
    // Remembers the length of the game at the time of asking, so that an answer for an older
    // position is thrown away.
    const std::size_t ply = it->second->match->moves().size();
    bestMove(it->second->match->position(), m_options.defenderMoveTime,
             [this, matchId, ply](std::optional<rules::Move> move) {
                 const auto it = m_attempts.find(matchId);
                 if (it == m_attempts.end() || it->second->match->isOver() ||
                     it->second->match->moves().size() != ply)
                     return;
                 Match &match = *it->second->match;
                 // A missing or illegal move is replaced by the built-in search, so that a bad
                 // answer does not leave the match waiting on Black.
                 if (!move || !match.position().isLegal(*move))
                     move = builtinMove(match.position());
                 if (!move)
                     return; // no legal move: the match ended on Red's move already
                 match.move(PieceColor::Black,
                            net::ChessMoveRequestData(rules::fileOf(move->from), rules::rankOf(move->from),
                                                      rules::fileOf(move->to), rules::rankOf(move->to)));
             });
}

// Finds a move with the engine or the built-in search, and hands it to `answer` after this call
// has returned. Callers must therefore check that their match is still the same.
void LevelService::bestMove(const rules::Position &position, std::chrono::milliseconds moveTime,
                            std::function<void(std::optional<rules::Move>)> answer)
{
    // The engine is started on first use and tried once. If the start fails, `m_engine` is reset
    // and later calls go straight to the built-in search.
    if (m_options.useEngine && !m_engineTried) {
        m_engineTried = true;
        m_engine = std::make_unique<UciEngine>(m_options.engine);
        if (!m_engine->start()) {
            qCWarning(lcServer) << "levels: no engine; the built-in search defends and hints";
            m_engine.reset();
        }
    }
    if (!m_engine || !m_engine->canSearch()) {
        // The move is computed at once, but the answer is still posted, so callers see the same
        // order of events as with an engine.
        const auto move = builtinMove(position);
        later([answer, move]() { answer(move); });
        return;
    }
    UciSearch search;
    search.fen = position.fen();
    search.skillLevel = 20;
    search.moveTime = moveTime;
    const std::weak_ptr<bool> alive = m_alive;
    // The lambda keeps its own copy of the position, as the match may move on during the search.
    m_engine->search(std::move(search), [this, alive, answer, position](std::optional<std::string> best) {
        if (!alive.lock())
            return;
        // No answer and unreadable text both end up as an empty move; legality is tested against
        // the position that was searched.
        auto move = best ? fromUciMove(*best) : std::nullopt;
        if (!move || !position.isLegal(*move)) {
            qCWarning(lcServer) << "levels: the engine gave no usable move; the built-in "
                                   "search answers";
            move = builtinMove(position);
        }
        answer(move);
    });
}

// Searches from the view of the side to move, so the same call serves Black's defence and Red's
// hints. The result may be empty.
std::optional<rules::Move> LevelService::builtinMove(const rules::Position &position)
{
    return m_builtin.chooseMove(rules::viewOf(position, rules::viewerOf(position.sideToMove())),
                                EGameKind::CoTuong, BuiltinSettings{3, 0});
}

// Closes an attempt: it queues the removal, frees the user for a new level, and then, unless the
// attempt was dropped, records a clear and tells the client and the observers.
void LevelService::ended(Match &match, const MatchOutcome &outcome)
{
    const std::int64_t id = match.id();
    // The match object is on the call stack; the attempt goes once the current work is done.
    later([this, id]() { m_attempts.erase(id); });
    Attempt *attempt = attemptOf(match);
    if (!attempt)
        return;
    const std::int64_t userId = attempt->userId;
    // The entry is removed only if it still names this match; it may already belong to a newer
    // attempt.
    if (m_attemptOfUser.value(userId) == id)
        m_attemptOfUser.remove(userId);
    if (attempt->dropped)
        return;

    const Level &level = *attempt->level;
    net::LevelResultData result;
    result.Number = level.number;
    // The winner alone decides, so a clear counts however the win came about, and a draw is a
    // failure.
    result.Cleared = outcome.winner == PieceColor::Red;
    result.MovesUsed = redMovesOf(match);
    result.Highest = m_store.highestCleared(userId);
    ClearResult clear;
    if (result.Cleared) {
        result.Stars = starsOf(level, result.MovesUsed, attempt->hints);
        try {
            // If the store throws, the player still gets the cleared result with its stars, but
            // the highest level stays as read above and no reward is filled in.
            clear = m_store.recordClear(userId, level.number, result.Stars, m_options.reward, m_server.now());
            result.Reward = clear.paid;
            result.Gold = clear.goldAfter;
            result.Highest = clear.highest;
        } catch (const DatabaseError &e) {
            qCCritical(lcServer) << "the clear of level" << level.number << "by user" << userId
                                 << "was not kept:" << e.what();
        }
    }
    // After a loss or a failed write there is no balance from `recordClear`, so the user's record
    // supplies it.
    if (result.Gold == 0)
        if (const auto user = m_server.userRecord(userId))
            result.Gold = user->Gold;
    qCInfo(lcServer) << "level" << level.number << (result.Cleared ? "cleared" : "failed") << "by user"
                     << userId << "in" << result.MovesUsed << "moves," << result.Stars << "stars";

    net::NotifyMatchEnd end;
    end.MatchId = id;
    end.Type = std::int32_t(outcome.type);
    end.DrawReason = std::int32_t(outcome.drawReason);
    // A draw has no winner, so neither side is named and no gold is reported.
    if (outcome.winner != PieceColor::None) {
        end.Winner = match.userIdOf(outcome.winner);
        end.Loser = match.userIdOf(match::opposite(outcome.winner));
        end.GoldWin = result.Reward;
    }
    m_server.notifyUser(userId, OperationCode::NOTIFY_MATCH_END, end);
    m_server.notifyUser(userId, OperationCode::NOTIFY_LEVEL_END, result);
    // A repeated clear that pays nothing sends no gold update. `Value` is the new balance and
    // `IncValue` the amount added.
    if (result.Reward > 0) {
        net::UpdateMoneyData gold;
        gold.Value = result.Gold;
        gold.IncValue = result.Reward;
        m_server.notifyUser(userId, OperationCode::NOTIFY_UPDATE_GOLD, gold);
    }
    m_server.setUserStatus(userId, net::PlayerStatus::Waiting);
    // Observers run last, after the client has been told, and also hear of repeated clears.
    if (result.Cleared)
        for (const LevelClearedObserver &observer : m_observers)
            observer(userId, level.number, result.Stars);
}

// Posts the callback to this object's event loop, so it runs once the current call stack has
// unwound. That is what lets `ended` delete a match that is still executing. The callback is
// skipped when `m_alive` is gone, since it usually holds `this`.
void LevelService::later(std::function<void()> callback)
{
    QMetaObject::invokeMethod(
        this,
        [alive = std::weak_ptr<bool>(m_alive), callback = std::move(callback)]() {
            if (alive.lock())
                callback();
        },
        Qt::QueuedConnection);
}

} // namespace levels

LevelModule::LevelModule(MatchModule &matches, levels::LevelOptions options)
    : m_matches(matches), m_options(std::move(options))
{}

LevelModule::~LevelModule() = default;

void LevelModule::install(GameServer &server)
{
    // The service takes a copy of the options. The observer added next holds a reference to the
    // server, which must outlive the service.
    m_service = std::make_unique<levels::LevelService>(server, m_matches, m_options);
    // Every clear is news for the rest of the server (the daily missions count them).
    m_service->onLevelCleared(
        [&server](std::int64_t userId, std::int32_t, std::int32_t) { server.events().levelCleared(userId); });
    // Observers that were waiting are moved over in the order they were added, behind the one for
    // the server's events.
    for (auto &observer : m_pendingObservers)
        m_service->onLevelCleared(std::move(observer));
    m_pendingObservers.clear();
}

// Can be called before or after `install`; either way the observer is registered once.
void LevelModule::onLevelCleared(levels::LevelClearedObserver observer)
{
    if (m_service)
        m_service->onLevelCleared(std::move(observer));
    else
        m_pendingObservers.push_back(std::move(observer));
}

} // namespace pavonex::server
