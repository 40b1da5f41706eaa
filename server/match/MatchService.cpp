/*
 * Pairs users who search for a game, seats a bot when nobody comes in time, and runs the resulting
 * matches until they are settled. Requests come in through the dispatcher's handlers, which look
 * up the caller's match and act on it as his colour; the match reports back through changed,
 * deliver and ended, which store it, pass its messages on and close it. Bots act through a Seat
 * and hear of most events through later, outside the match's own call. Unfinished matches are read
 * back from the store during construction, so the clock, the random source and the bot factory
 * must be ready before that step.
 */
#include "server/match/MatchService.h"

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "server/game/GameConstants.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"
#include "server/match/MatchControl.h"
#include "server/match/RandomBot.h"

#include <QRandomGenerator>

#include <algorithm>

namespace pavonex::server {

using net::OperationCode;
using net::ResultCode;

// A bot's way into its match: the same calls the request handlers make for a player.
class MatchService::Seat : public BotSeat
{
public:
    // Holds the match's id and not a pointer, so a seat kept beyond the match's life finds nothing
    // instead of touching a freed object.
    Seat(MatchService &service, std::int64_t matchId, PieceColor side)
        : m_service(&service), m_matchId(matchId), m_side(side)
    {}
    bool move(const net::ChessMoveRequestData &move) override
    {
        Match *match = active();
        return match && match->move(m_side, move);
    }
    bool surrender() override
    {
        Match *match = active();
        return match && match->surrender(m_side);
    }
    bool askForDraw() override
    {
        Match *match = active();
        return match && match->askForDraw(m_side);
    }
    bool answerDraw(bool accept) override
    {
        Match *match = active();
        return match && match->answerDraw(m_side, accept);
    }
    bool sendEmoji(std::int64_t index) override
    {
        Match *match = active();
        return match && match->relayEmoji(m_side, index);
    }
    // The const_cast is needed because active() goes through the non-const findMatch; the lookup
    // itself changes nothing.
    bool isActive() const override { return const_cast<Seat *>(this)->active() != nullptr; }
    // After this each action returns false. The service closes the seat when the match ends and
    // when it is itself destroyed, as the seat is shared and may outlive both.
    void close() { m_service = nullptr; }

private:
    // Looks the match up afresh for each action; null when the seat is closed, the match is gone
    // or it is over, so a late action by the bot is refused and does no harm.
    Match *active()
    {
        if (!m_service)
            return nullptr;
        Match *match = m_service->findMatch(m_matchId);
        return match && !match->isOver() ? match : nullptr;
    }

    // Not owned; null once the seat is closed.
    MatchService *m_service;
    std::int64_t m_matchId;
    PieceColor m_side;
};

// One match with what the service keeps around it. There is room for a single bot, so a match has
// at most one bot side.
struct MatchService::Running
{
    std::unique_ptr<Match> match;
    // The other half of m_watching, which maps a user to the match he watches; onWatchMatch and
    // stopWatching change both together.
    QSet<std::int64_t> watchers;
    // The bot's seat, when one side is a bot.
    PieceColor botSide = PieceColor::None;
    std::unique_ptr<BotPlayer> bot;
    // Passed to the bot with its callbacks, as its means to act in the match.
    std::shared_ptr<Seat> seat;
    // When its clocks were last kept (its start, a move, an offer, a sweep).
    MatchClock::Milliseconds keptAt{0};
};

// Sets up in a fixed order: the clock first, since the bot factory takes it, then the random
// source, then the factory, and the resumed matches last, since adding a match may create a bot.
MatchService::MatchService(GameServer &server, MatchServiceOptions options)
    : m_server(server), m_options(std::move(options)), m_store(server.database())
{
    if (!m_options.clock) {
        if (server.options().manualMatchClock)
            m_ownClock = std::make_unique<ManualMatchClock>();
        else
            m_ownClock = std::make_unique<RealMatchClock>();
        m_clock = m_ownClock.get();
    } else {
        m_clock = m_options.clock;
    }
    m_botJoinAfter = m_options.botJoinAfter.value_or(server.options().botWait);
    m_bots = m_options.bots;
    // With a seed from the options, the draws made here (the bot factory's seed, the colours, the
    // match seeds) repeat from run to run; otherwise the system's generator supplies one.
    const std::uint64_t seed = m_options.seed.value_or(QRandomGenerator::system()->generate64());
    m_random.seed(seed);
    if (!m_bots)
        m_bots = std::make_shared<RandomBotFactory>(*m_clock, m_options.timings.botThinkTime, m_random());

    registerHandlers();
    server.setMatchDirectory(this);
    // Needs m_clock and m_bots in place: addRunning reads the clock and asks the factory for a
    // bot.
    resumeUnfinished();
    // The server keeps these callbacks for its whole life; they do nothing once the service is gone.
    const std::weak_ptr<bool> alive = m_alive;
    if (server.options().control) {
        server.hub().addHttpHandler([alive, routes = matchControlRoutes(*this)](
                                        const HttpRequest &request) -> std::optional<HttpReply> {
            return alive.lock() ? routes(request) : std::nullopt;
        });
    }
    server.onUserConnected([this, alive](std::int64_t userId) {
        if (alive.lock())
            onUserConnected(userId);
    });
    server.onUserDisconnected([this, alive](std::int64_t userId) {
        if (alive.lock())
            onUserDisconnected(userId);
    });
}

// Takes the service out of the server and stops what could still call into it, before the members
// go.
MatchService::~MatchService()
{
    // Another directory may have been set since; that one is left in place.
    if (m_server.matchDirectory() == this)
        m_server.setMatchDirectory(nullptr);
    // The bot timers capture this without the m_alive check, so they must not fire after the
    // destructor.
    for (const Search &search : m_searches)
        m_clock->cancel(search.botTimer);
    m_clock->cancel(m_clockSave);
    for (auto &[id, running] : m_matches)
        if (running->seat)
            running->seat->close();
    // The matches refer to the clock and to this service, so they are destroyed here, while both
    // still exist.
    m_matches.clear();
}

// ---------------------------------------------------------------------------------------------
// Requests

void MatchService::registerHandlers()
{
    Dispatcher &dispatcher = m_server.dispatcher();
    dispatcher.registerHandler<net::FindGameRequestData>(
        OperationCode::FIND_GAME,
        [this](const Request &request, const net::FindGameRequestData &data) { onFindGame(request, data); });
    dispatcher.registerHandler(OperationCode::STOP_FIND_GAME,
                               [this](const Request &request) { onStopFindGame(request); });
    dispatcher.registerHandler<net::IntegerMessageData>(
        OperationCode::WATCH_MATCH,
        [this](const Request &request, const net::IntegerMessageData &data) { onWatchMatch(request, data); });
    dispatcher.registerHandler(OperationCode::STOP_WATCH_MATCH,
                               [this](const Request &request) { onStopWatchMatch(request); });
    dispatcher.registerHandler(OperationCode::GET_IMPORTANT_GAMES,
                               [this](const Request &request) { onImportantGames(request); });

    dispatcher.registerHandler<net::BoardPosition>(
        OperationCode::GET_VALID_MOVES, [this](const Request &request, const net::BoardPosition &cell) {
            // A user who is in no running match gets FAILED, and so does one whose match gives no
            // answer; an answer that is present but lists no moves is still a SUCCESS.
            Match *match = matchOf(request.userId());
            const auto moves =
                match ? match->validMoves(match->colorOf(request.userId()), cell) : std::nullopt;
            if (moves)
                request.respond(ResultCode::SUCCESS, *moves);
            else
                request.respond(ResultCode::FAILED);
        });
    dispatcher.registerHandler<net::ChessMoveRequestData>(
        OperationCode::CHESS_MOVE, [this](const Request &request, const net::ChessMoveRequestData &move) {
            Match *match = matchOf(request.userId());
            // The side comes from the user's id and not from the request, so a player can move for
            // his own colour only.
            const bool played = match && match->move(match->colorOf(request.userId()), move);
            request.respond(played ? ResultCode::SUCCESS : ResultCode::FAILED);
        });
    dispatcher.registerHandler(OperationCode::SURRENDER, [this](const Request &request) {
        // Also ends a search, and answers SUCCESS even when there is neither a search nor a match
        // to give up.
        cancelSearch(request.userId());
        request.respond(ResultCode::SUCCESS);
        // Comes after the answer, so the client has its reply ahead of the messages about the end
        // of the match.
        if (Match *match = matchOf(request.userId()))
            match->surrender(match->colorOf(request.userId()));
    });
    dispatcher.registerHandler(OperationCode::ASK_FOR_DRAW, [this](const Request &request) {
        Match *match = matchOf(request.userId());
        const bool asked = match && match->askForDraw(match->colorOf(request.userId()));
        request.respond(asked ? ResultCode::SUCCESS : ResultCode::FAILED);
    });
    dispatcher.registerHandler<net::AnswerForDrawRequestData>(
        OperationCode::ANSWER_DRAW,
        [this](const Request &request, const net::AnswerForDrawRequestData &answer) {
            Match *match = matchOf(request.userId());
            const bool answered = match && match->answerDraw(match->colorOf(request.userId()), answer.Accept);
            request.respond(answered ? ResultCode::SUCCESS : ResultCode::FAILED);
        });
    dispatcher.registerHandler<net::IntegerMessageData>(
        OperationCode::SEND_EMOJI, [this](const Request &request, const net::IntegerMessageData &emoji) {
            Match *match = matchOf(request.userId());
            const bool sent = match && match->relayEmoji(match->colorOf(request.userId()), emoji.Value);
            request.respond(sent ? ResultCode::SUCCESS : ResultCode::FAILED);
            // Reported only for an emoji that the match accepted and passed on.
            if (sent)
                m_server.events().emojiSent(request.userId());
        });
}

// Tells whether the client configuration has this stake level switched on for this game. CoUp with
// time type 3 reads CUMode03; a kind other than CoUp reads the CT switches, so callers check the
// game type first.
bool MatchService::levelOpen(EGameKind kind, std::int32_t timeType) const
{
    const net::ClientConfig &config = m_server.clientConfig();
    const bool coTuong[5] = {config.CTMode00, config.CTMode01, config.CTMode02, config.CTMode03,
                             config.CTMode04};
    const bool coUp[5] = {config.CUMode00, config.CUMode01, config.CUMode02, config.CUMode03,
                          config.CUMode04};
    // Must stay ahead of the lookup below, since both tables have the indexes 0 to 4 only.
    if (timeType < 0 || timeType > 4)
        return false;
    return kind == EGameKind::CoUp ? coUp[timeType] : coTuong[timeType];
}

// Refuses in a set order: first what cannot be played at all (FAILED), then the cooldown, then too
// little gold. Nothing about the user changes until all the checks have passed, so a refused
// request leaves his watch or his earlier search as it was.
void MatchService::onFindGame(const Request &request, const net::FindGameRequestData &data)
{
    const std::int64_t userId = request.userId();
    const StakeLevel *level = stakeLevel(data.TimeType);
    const bool knownGame =
        data.GameType == net::GameTypes::CO_UP || data.GameType == net::GameTypes::CO_TUONG;
    // Converted before the game type is known to be valid, which does no harm: the condition below
    // tests knownGame before it hands kind to levelOpen.
    const EGameKind kind = EGameKind(data.GameType);
    if (matchOf(userId) || !knownGame || !level || !clockRule(data.TimeType) ||
        !levelOpen(kind, data.TimeType)) {
        request.respond(ResultCode::FAILED);
        return;
    }
    // The end of the cooldown is exclusive. If it runs until 13000, a request at 12999 is refused
    // and one at 13000 goes through.
    if (const auto until = m_cooldownUntil.find(userId);
        until != m_cooldownUntil.end() && m_clock->now() < until.value()) {
        request.respond(ResultCode::ON_COOLDOWN);
        return;
    }
    // A user without a gold value counts as having 0.
    if (m_store.goldOf(userId).value_or(0) < level->leastGold) {
        request.respond(ResultCode::NOT_ENOUGH_MONEY);
        return;
    }
    stopWatching(userId);
    // Removes an earlier search with its bot timer, so a user stands in m_searches at most once.
    cancelSearch(userId);
    // The answer, the start notice and the Matchmaking status all come before pairOrWait: it may
    // create the match at once, and its NOTIFY_MATCHMAKING_DONE and Playing status have to come
    // last.
    request.respond(ResultCode::SUCCESS);
    m_server.notifyUser(userId, OperationCode::NOTIFY_MATCHMAKING_START);
    setStatus(userId, net::PlayerStatus::Matchmaking);
    userBusy(userId);
    // The 0 stands for no bot timer yet; pairOrWait fills it in if the user has to wait.
    pairOrWait(Search{userId, kind, data.TimeType, 0});
}

// Takes the first waiting search with the same game and time type, which is the one waiting
// longest, as new searches go to the back. Without a partner the search joins the queue.
void MatchService::pairOrWait(const Search &search)
{
    const auto partner = std::find_if(m_searches.begin(), m_searches.end(), [&](const Search &waiting) {
        return waiting.userId != search.userId && waiting.kind == search.kind &&
               waiting.timeType == search.timeType;
    });
    if (partner != m_searches.end()) {
        // Copied, because the erase below makes the iterator invalid.
        const Search first = *partner;
        // seatBot knows its search by user id only, so a timer left running could seat a bot too
        // early in a later search of the same user.
        m_clock->cancel(first.botTimer);
        m_searches.erase(partner);
        const auto seat1 = m_store.seatOf(first.userId);
        const auto seat2 = m_store.seatOf(search.userId);
        // The coin toss decides the colour: an even draw gives red to the user who waited longer.
        if (!seat1 || !seat2 ||
            !createMatch(*seat1, *seat2, search.kind, search.timeType, m_random() % 2 == 0, std::nullopt)) {
            qCCritical(lcServer) << "pairing users" << first.userId << "and" << search.userId << "failed";
            // Neither user is in the queue any more, so both go back to Waiting and have to search
            // again.
            setStatus(first.userId, net::PlayerStatus::Waiting);
            setStatus(search.userId, net::PlayerStatus::Waiting);
        }
        return;
    }
    Search waiting = search;
    // With a wait of zero or less no bot is called, and the search stays until a partner comes or
    // it is cancelled.
    if (m_botJoinAfter.count() > 0) {
        // The timer takes the id and not an iterator, as the queue may change before it fires.
        const std::int64_t userId = search.userId;
        waiting.botTimer = m_clock->schedule(m_botJoinAfter, [this, userId]() { seatBot(userId); });
    }
    m_searches.push_back(waiting);
}

// Called by the search's timer. The user leaves the queue first and then gets a bot for his time
// type; if he is no longer queued, nothing happens.
void MatchService::seatBot(std::int64_t userId)
{
    const auto it = std::find_if(m_searches.begin(), m_searches.end(),
                                 [&](const Search &search) { return search.userId == userId; });
    if (it == m_searches.end())
        return;
    const Search search = *it;
    m_searches.erase(it);
    // This runs from the clock and not from a request, so a database failure is caught here and
    // the user is released below.
    try {
        const auto human = m_store.seatOf(userId);
        const auto bot = m_store.botFor(search.timeType);
        if (human && bot &&
            createMatch(*human, *bot, search.kind, search.timeType, m_random() % 2 == 0, std::nullopt))
            return;
    } catch (const DatabaseError &e) {
        qCCritical(lcServer) << "seating a bot for user" << userId << "failed:" << e.what();
    }
    // Reached when a seat or a bot is lacking, when the match was refused and when the database
    // failed: the search is over in each case.
    setStatus(userId, net::PlayerStatus::Waiting);
}

// Does nothing for a user who is not searching. The status is left to the caller, since some
// callers set another one right after.
void MatchService::cancelSearch(std::int64_t userId)
{
    const auto it = std::find_if(m_searches.begin(), m_searches.end(),
                                 [&](const Search &search) { return search.userId == userId; });
    if (it == m_searches.end())
        return;
    // Has to come before the erase, which destroys the entry holding the timer's id.
    m_clock->cancel(it->botTimer);
    m_searches.erase(it);
}

bool MatchService::isSearching(std::int64_t userId) const
{
    return std::any_of(m_searches.begin(), m_searches.end(),
                       [&](const Search &search) { return search.userId == userId; });
}

// Fails for a user already in a match. Without a search it still succeeds, so a repeated stop is
// harmless.
void MatchService::onStopFindGame(const Request &request)
{
    const std::int64_t userId = request.userId();
    if (matchOf(userId)) {
        request.respond(ResultCode::FAILED);
        return;
    }
    if (isSearching(userId)) {
        cancelSearch(userId);
        // Only a search stopped by request starts a cooldown; one dropped through cancelSearch
        // elsewhere, as on a disconnect, does not.
        m_cooldownUntil.insert(userId, m_clock->now() + m_options.timings.findCooldown);
        setStatus(userId, net::PlayerStatus::Waiting);
    }
    request.respond(ResultCode::SUCCESS);
}

// ---------------------------------------------------------------------------------------------
// Watching

void MatchService::onWatchMatch(const Request &request, const net::IntegerMessageData &data)
{
    const std::int64_t userId = request.userId();
    Running *running = runningOf(data.Value);
    // Playing, searching and watching exclude one another; an unknown match and one that is over
    // are refused too.
    if (matchOf(userId) || isSearching(userId) || !running || running->match->isOver()) {
        request.respond(ResultCode::FAILED);
        return;
    }
    // A user watches one match at a time, so a new watch replaces the old one.
    stopWatching(userId);
    net::MatchmakingDoneData answer;
    // The match as a watcher may see it, not as either player does.
    answer.MatchInfo = running->match->domainMatch(rules::Viewer::Watcher);
    request.respond(ResultCode::SUCCESS, answer);
    // Joined after the answer, so the full picture of the match is sent before the first push
    // about it.
    running->watchers.insert(userId);
    m_watching.insert(userId, data.Value);
    setStatus(userId, net::PlayerStatus::Watching);
    userBusy(userId);
    m_server.notifyUser(userId, OperationCode::NOTIFY_UPDATE_CLOCK, running->match->clockInfo());
}

// Clears both sides of the watch and leaves the status to the caller.
void MatchService::stopWatching(std::int64_t userId)
{
    const auto watched = m_watching.find(userId);
    if (watched == m_watching.end())
        return;
    // The match may have been removed already, while the user's entry in m_watching stays until he
    // stops watching.
    if (Running *running = runningOf(watched.value()))
        running->watchers.remove(userId);
    m_watching.erase(watched);
}

// May name a match that is already over or removed, because the end of a match does not clear this
// entry.
std::optional<std::int64_t> MatchService::watchedMatch(std::int64_t userId) const
{
    const auto watched = m_watching.find(userId);
    if (watched == m_watching.end())
        return std::nullopt;
    return watched.value();
}

void MatchService::onStopWatchMatch(const Request &request)
{
    const std::int64_t userId = request.userId();
    if (matchOf(userId)) {
        request.respond(ResultCode::FAILED);
        return;
    }
    // The status changes only if there was a watch; without one the request still succeeds.
    if (m_watching.contains(userId)) {
        stopWatching(userId);
        setStatus(userId, net::PlayerStatus::Waiting);
    }
    request.respond(ResultCode::SUCCESS);
}

void MatchService::onImportantGames(const Request &request)
{
    std::vector<const Match *> worth;
    // Plain pointers are enough here, as no match is removed before the answer is sent.
    for (const auto &[id, running] : m_matches)
        if (!running->match->isOver())
            worth.push_back(running->match.get());
    // Higher stakes first, then matches between people, then the stronger players, then the newest.
    const auto humans = [](const Match *m) { return int(!m->player1().bot) + int(!m->player2().bot); };
    // Compares the sum of both ratings: 1500 and 1400 make 2900, which goes ahead of 1600 and 1200
    // with 2800.
    const auto rating = [](const Match *m) { return m->player1().elo + m->player2().elo; };
    std::sort(worth.begin(), worth.end(), [&](const Match *a, const Match *b) {
        if (a->timeType() != b->timeType())
            return a->timeType() > b->timeType();
        if (humans(a) != humans(b))
            return humans(a) > humans(b);
        if (rating(a) != rating(b))
            return rating(a) > rating(b);
        // Ids are the keys of m_matches and so differ, which gives two matches a definite order in
        // the end.
        return a->id() > b->id();
    });
    net::GetImportantGamesData answer;
    // Creates the list even when no match is running, so the answer holds an empty list and not a
    // missing one.
    answer.Games.emplace();
    for (const Match *match : worth) {
        // The cut comes after the sort, so the limit drops the least important matches.
        if (int(answer.Games->size()) >= kImportantGamesLimit)
            break;
        answer.Games->push_back(match->summary());
    }
    request.respond(ResultCode::SUCCESS, answer);
}

// ---------------------------------------------------------------------------------------------
// Running matches

Match *MatchService::startMatch(std::int64_t player1, std::int64_t player2, EGameKind kind,
                                std::int32_t timeType, bool player1IsRed,
                                std::optional<rules::Position> startPosition)
{
    // Refuses a user against himself, a user who is already playing and a time type without a
    // clock rule.
    if (player1 == player2 || matchOf(player1) || matchOf(player2) || !clockRule(timeType))
        return nullptr;
    const auto seat1 = m_store.seatOf(player1);
    const auto seat2 = m_store.seatOf(player2);
    if (!seat1 || !seat2)
        return nullptr;
    // Done only once both seats are known, so a refusal up to here leaves the users' searches
    // alone.
    cancelSearch(player1);
    cancelSearch(player2);
    return createMatch(*seat1, *seat2, kind, timeType, player1IsRed, std::move(startPosition));
}

// Writes the match to the store, adds it to the running ones, tells the players and then starts
// it. It does not check whether the users are free; the callers see to that.
Match *MatchService::createMatch(const MatchPlayer &player1, const MatchPlayer &player2, EGameKind kind,
                                 std::int32_t timeType, bool player1IsRed,
                                 std::optional<rules::Position> startPosition)
{
    // Checked before anything is written, so a null result from here leaves no row behind.
    const StakeLevel *level = stakeLevel(timeType);
    const ClockRule *clock = clockRule(timeType);
    if (!level || !clock)
        return nullptr;
    const QDateTime now = m_server.now();
    MatchSetup setup;
    setup.kind = kind;
    setup.timeType = timeType;
    setup.player1 = player1;
    setup.player2 = player2;
    setup.player1IsRed = player1IsRed;
    setup.goldCost = level->goldCost;
    setup.createDate = net::DateTime::fromSystemTime(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch())));
    // Stored with the match, so that resumeUnfinished can build it again from the same seed.
    setup.seed = m_random();
    setup.clock = *clock;
    setup.rules = m_options.rules;
    setup.startPosition = std::move(startPosition);
    MatchState initial;
    // Both sides begin with the full total of the clock rule.
    initial.totalAtTurnStart = {clock->total.count(), clock->total.count()};
    // The store hands out the id here, so the row has to be written before the Match is built.
    setup.id = m_store.recordStart(
        kind, timeType, player1, player2, player1IsRed ? player1.userId : player2.userId, setup.goldCost,
        setup.seed,
        setup.startPosition ? std::optional<std::string>(setup.startPosition->fen()) : std::nullopt, initial,
        now);

    Match &match = addRunning(std::move(setup));
    qCInfo(lcServer) << "match" << match.id() << "started:" << player1.userId << "vs" << player2.userId
                     << "game" << int(kind) << "stake" << timeType;

    // A bot has no client to tell; it learns of the match through the callback that addRunning
    // queues.
    for (const MatchPlayer *player : {&player1, &player2}) {
        if (player->bot)
            continue;
        setStatus(player->userId, net::PlayerStatus::Playing);
        userBusy(player->userId);
        net::MatchmakingDoneData done;
        // Each player gets the match as his own colour may see it.
        done.MatchInfo = match.domainMatch(rules::viewerOf(match.colorOf(player->userId)));
        m_server.notifyUser(player->userId, OperationCode::NOTIFY_MATCHMAKING_DONE, done);
    }
    // Comes last, so what the match sends on starting reaches players who already know the match.
    match.start();
    return &match;
}

// Registers a new or resumed match so that its callbacks can find it by id. It neither starts nor
// replays the match; the caller does that next.
Match &MatchService::addRunning(MatchSetup setup)
{
    auto running = std::make_unique<Running>();
    running->match = std::make_unique<Match>(std::move(setup), *m_clock, *this);
    Match &match = *running->match;
    running->keptAt = m_clock->now(); // its row was written with its clocks
    const EGameKind kind = match.kind();
    const std::int32_t timeType = match.timeType();
    for (const MatchPlayer *player : {&match.player1(), &match.player2()}) {
        if (player->bot) {
            running->botSide = match.colorOf(player->userId);
            running->bot = m_bots->createBot(kind, timeType);
            running->seat = std::make_shared<Seat>(*this, match.id(), running->botSide);
        } else {
            // Only people are entered, so this map does not lead from a bot's user id to a match.
            m_matchOfUser.insert(player->userId, match.id());
        }
    }
    const bool bot = running->bot != nullptr;
    // The reference stays valid after the move, as the Match lives in its own allocation.
    m_matches.emplace(match.id(), std::move(running));
    if (bot) {
        const std::int64_t id = match.id();
        // Deferred because the match is not started yet, or its moves are not replayed. By the
        // time this runs the bot sees the real position, and a match that failed to replay is over
        // and is skipped.
        later([this, id]() {
            Running *r = runningOf(id);
            if (r && r->bot && !r->match->isOver())
                r->bot->matchStarted(r->match->domainMatch(rules::viewerOf(r->botSide)), r->botSide, r->seat);
        });
    }
    // Does nothing if a sweep is already waiting.
    scheduleClockSave();
    return match;
}

// Rebuilds the matches that the store lists as unfinished. If the list itself cannot be read, the
// service starts without them.
void MatchService::resumeUnfinished()
{
    std::vector<StoredMatch> stored;
    try {
        stored = m_store.unfinished();
    } catch (const DatabaseError &e) {
        qCCritical(lcServer) << "the running matches of the last run cannot be read:" << e.what();
        return;
    }
    for (StoredMatch &kept : stored) {
        // One try for each match, so a failure with one does not keep the others from resuming.
        try {
            const auto player1 = m_store.seatOf(kept.player1Id);
            const auto player2 = m_store.seatOf(kept.player2Id);
            const ClockRule *clock = clockRule(kept.timeType);
            const StakeLevel *level = stakeLevel(kept.timeType);
            std::optional<rules::Position> start;
            if (kept.startFen)
                start = rules::Position::fromFen(*kept.startFen);
            // A stored start position that cannot be parsed counts as a fault, unlike one that is
            // absent; and red must be one of the two players, or the colours could not be given
            // out.
            if (!player1 || !player2 || !clock || !level || (kept.startFen && !start) ||
                (kept.redPlayerId != kept.player1Id && kept.redPlayerId != kept.player2Id)) {
                qCCritical(lcServer) << "match" << kept.id << "of the last run cannot be set up again";
                continue;
            }
            MatchSetup setup;
            setup.id = kept.id;
            setup.kind = kept.kind;
            setup.timeType = kept.timeType;
            setup.player1 = *player1;
            setup.player2 = *player2;
            setup.player1IsRed = kept.redPlayerId == kept.player1Id;
            setup.goldCost = kept.goldCost;
            setup.createDate = net::DateTime::fromSystemTime(std::chrono::system_clock::time_point(
                std::chrono::milliseconds(kept.createdAt.toMSecsSinceEpoch())));
            setup.seed = kept.seed;
            // The clock rule is looked up again by time type, while the gold cost and the seed are
            // those stored with the match.
            setup.clock = *clock;
            setup.rules = m_options.rules;
            setup.startPosition = std::move(start);
            // Registered before the replay, so callbacks from resume or finish find the match
            // through runningOf.
            Match &match = addRunning(std::move(setup));
            if (!match.resume(kept.moves, kept.state)) {
                qCCritical(lcServer) << "match" << kept.id << "of the last run does not replay: it fails";
                // Ends as a failure without a winner, so neither player loses by it.
                match.finish(MatchOutcome{EEndType::Failure, PieceColor::None});
                continue;
            }
            qCInfo(lcServer) << "match" << kept.id << "resumed after" << kept.moves.size() << "moves";
        } catch (const DatabaseError &e) {
            qCCritical(lcServer) << "match" << kept.id << "of the last run cannot be resumed:" << e.what();
        }
    }
}

// Sweeps every half interval and keeps the clocks of the matches not kept for half an interval or
// more: a match's kept clocks are never an interval old, and the matches under way, whose every
// move keeps them, cost the sweep nothing (with hundreds of them, one transaction of them all held
// up every answer each second).
void MatchService::scheduleClockSave()
{
    // A value of 0 in m_clockSave means that no sweep is waiting; an interval of zero or less
    // turns the sweeps off.
    if (m_clockSave != 0 || m_options.clockSaveInterval.count() <= 0)
        return;
    // At least 1 ms: halving an interval of 1 gives 0, and the sweep would then rearm itself
    // without any pause.
    const auto half = std::max(MatchClock::Milliseconds(1), m_options.clockSaveInterval / 2);
    m_clockSave = m_clock->schedule(half, [this, half, alive = std::weak_ptr<bool>(m_alive)]() {
        if (!alive.lock())
            return;
        // Cleared first, or scheduleClockSave below would take this finished sweep for a waiting
        // one and not rearm.
        m_clockSave = 0;
        // With an interval of 1000, half is 500: a sweep at 10000 stores the matches last kept at
        // 9500 or before. One kept at 9600 waits for the sweep at 10500, when its clocks are 900
        // old, still under the interval.
        keepClocks(m_clock->now() - half);
        // With no match running the sweeps stop; addRunning starts them again.
        if (!runningSummaries().empty())
            scheduleClockSave();
    });
}

void MatchService::keepClocks()
{
    // The largest time lets each running match pass the age test, so all of them are stored.
    keepClocks(MatchClock::Milliseconds::max());
}

// Stores the clocks of the running matches last kept at keptBefore or earlier, in a single call to
// the store.
void MatchService::keepClocks(MatchClock::Milliseconds keptBefore)
{
    std::vector<std::pair<std::int64_t, MatchState>> states;
    std::vector<Running *> kept;
    for (const auto &[id, running] : m_matches)
        if (!running->match->isOver() && running->keptAt <= keptBefore) {
            states.emplace_back(id, running->match->state());
            kept.push_back(running.get());
        }
    try {
        m_store.recordStates(states);
        const MatchClock::Milliseconds now = m_clock->now();
        // Moved on only after the write succeeded; after a failure the old times stay, and the
        // next sweep tries the same matches again.
        for (Running *running : kept)
            running->keptAt = now;
    } catch (const DatabaseError &e) {
        qCCritical(lcServer) << "the clocks of the running matches were not kept:" << e.what();
    }
}

// Called by a match when something worth storing has happened. A null move means that only its
// state changed.
void MatchService::changed(Match &match, const rules::Move *move)
{
    try {
        // The move is already in the match's list, so its index is the size less one: the first
        // move makes the size 1 and is stored at index 0.
        if (move)
            m_store.recordMove(match.id(), int(match.moves().size()) - 1, *move, match.state());
        else
            m_store.recordStates({{match.id(), match.state()}});
        // Counts as a fresh save, so the next sweeps can pass this match over.
        if (Running *running = runningOf(match.id()))
            running->keptAt = m_clock->now();
    } catch (const DatabaseError &e) {
        // A match that cannot be kept cannot promise its players anything: it ends, nobody blamed.
        qCCritical(lcServer) << "match" << match.id() << "was not kept:" << e.what();
        const std::int64_t id = match.id();
        // The match is still in the middle of its own work here, so it is ended afterwards. It is
        // looked up again by id, as it may be over or gone by then.
        later([this, id]() {
            if (Match *m = findMatch(id); m && !m->isOver())
                m->finish(MatchOutcome{EEndType::Failure, PieceColor::None});
        });
    }
}

// Runs the callback from the clock with no delay, once the current work has returned. Callbacks
// carry ids and not match pointers, since the match may be removed in between.
void MatchService::later(MatchClock::Callback callback)
{
    // The clock may outlive the service (a test's clock); a callback due after it is dropped.
    m_clock->schedule(MatchClock::Milliseconds(0), [alive = std::weak_ptr<bool>(m_alive), callback]() {
        if (alive.lock())
            callback();
    });
}

// Also finds a match that is over but not yet removed, so callers who need a running one must
// check isOver.
MatchService::Running *MatchService::runningOf(std::int64_t matchId)
{
    const auto it = m_matches.find(matchId);
    return it == m_matches.end() ? nullptr : it->second.get();
}

std::vector<net::SimpleDomainMatch> MatchService::runningSummaries() const
{
    std::vector<net::SimpleDomainMatch> summaries;
    for (const auto &[id, running] : m_matches)
        if (!running->match->isOver())
            summaries.push_back(running->match->summary());
    return summaries;
}

Match *MatchService::findMatch(std::int64_t matchId)
{
    Running *running = runningOf(matchId);
    return running ? running->match.get() : nullptr;
}

// The user's running match, or null. m_sideMatches, if set, is asked only for a user without an
// entry here; an entry whose match is over gives null.
Match *MatchService::matchOf(std::int64_t userId)
{
    const auto it = m_matchOfUser.find(userId);
    if (it == m_matchOfUser.end())
        return m_sideMatches ? m_sideMatches(userId) : nullptr;
    Match *match = findMatch(it.value());
    return match && !match->isOver() ? match : nullptr;
}

// Gives the match as the user's own colour may see it.
std::optional<net::DomainMatch> MatchService::runningMatch(std::int64_t userId)
{
    const Match *match = matchOf(userId);
    if (!match)
        return std::nullopt;
    return match->domainMatch(rules::viewerOf(match->colorOf(userId)));
}

// Passes one message from a match to its watchers, to a player or to the bot in that player's
// seat.
void MatchService::deliver(Match &match, Match::Audience audience, std::string_view operation,
                           const std::string &payload)
{
    Running *running = runningOf(match.id());
    if (!running)
        return;
    // An empty payload is sent as no data at all.
    const std::optional<std::string> data =
        payload.empty() ? std::nullopt : std::optional<std::string>(payload);
    if (audience == Match::Audience::Watchers) {
        // as_const keeps Qt from detaching, and so copying, a shared set during the loop.
        for (const std::int64_t watcher : std::as_const(running->watchers))
            m_server.notifyUser(watcher, operation, data);
        return;
    }
    const PieceColor side = audience == Match::Audience::Red ? PieceColor::Red : PieceColor::Black;
    // In a match between two people botSide is None, which equals neither colour, so the message
    // goes to the user.
    if (side == running->botSide) {
        toBot(*running, operation, payload);
        return;
    }
    // An absent player misses the push; the login answer gives him the match again.
    m_server.notifyUser(match.userIdOf(side), operation, data);
}

// Turns the messages meant for a player into calls on the bot. Clock updates, draw offers and
// emojis are acted on; other operations are dropped.
void MatchService::toBot(Running &running, std::string_view operation, const std::string &payload)
{
    const std::int64_t id = running.match->id();
    // Remembered to recognise a stale turn: if this was taken at 12 moves and 13 have been played
    // when the callback runs, the bot is not asked.
    const int ply = int(running.match->moves().size());
    // A clock update while the bot is to move serves as its call to play. A second update in the
    // same turn calls yourTurn again.
    if (operation == OperationCode::NOTIFY_UPDATE_CLOCK) {
        if (running.match->sideToMove() != running.botSide)
            return;
        // Called back outside the match's own work, and only if nothing happened meanwhile.
        later([this, id, ply]() {
            Running *r = runningOf(id);
            if (!r || !r->bot || r->match->isOver() || int(r->match->moves().size()) != ply ||
                r->match->sideToMove() != r->botSide)
                return;
            r->bot->yourTurn(botTurn(*r->match, r->botSide), r->seat);
        });
    } else if (operation == OperationCode::NOTIFY_ASK_FOR_DRAW) {
        later([this, id]() {
            Running *r = runningOf(id);
            if (r && r->bot && !r->match->isOver())
                r->bot->drawOffered(r->seat);
        });
    } else if (operation == OperationCode::NOTIFY_EMOJI) {
        const auto emoji = net::readRecord<net::NotifyEmojiData>(payload);
        // Skips a payload that cannot be read, and the bot's own emoji, so it does not react to
        // itself.
        if (!emoji || emoji->UserId == running.match->userIdOf(running.botSide))
            return;
        const std::int64_t index = emoji->Index;
        later([this, id, index]() {
            Running *r = runningOf(id);
            if (r && r->bot && !r->match->isOver())
                r->bot->emojiReceived(index, r->seat);
        });
    }
}

// Describes the position for a bot as its side may see it. The legal moves are taken from the
// match without naming a side, so toBot first checks that the bot is to move.
BotTurn MatchService::botTurn(const Match &match, PieceColor side) const
{
    BotTurn turn;
    turn.matchId = match.id();
    turn.kind = match.kind();
    turn.timeType = match.timeType();
    turn.side = side;
    const rules::Viewer viewer = rules::viewerOf(side);
    turn.view = rules::viewOf(match.position(), viewer);
    // fen() takes no viewer, unlike the view above, so it is filled in for CoTuong only; in the
    // other game the bot has just its side's view.
    if (match.kind() == EGameKind::CoTuong)
        turn.fen = match.position().fen();
    for (const rules::PlayedMove &played : match.moves())
        turn.moveRecord.push_back(played.infoFor(viewer).ToString());
    for (const rules::Move m : match.legalMoves())
        turn.legalMoves.emplace_back(rules::fileOf(m.from), rules::rankOf(m.from), rules::fileOf(m.to),
                                     rules::rankOf(m.to));
    const net::NotifyUpdateClockInfo clock = match.clockInfo();
    // The clocks are turned round to the bot's side: for black its own clock is BlackClock and the
    // opponent's is RedClock.
    turn.ownClockMs = side == PieceColor::Red ? clock.RedClock : clock.BlackClock;
    turn.opponentClockMs = side == PieceColor::Red ? clock.BlackClock : clock.RedClock;
    turn.turnTimeMs = clock.TurnTime;
    return turn;
}

// Closes a finished match: settles it, frees the players, tells everyone, and only then has the
// match removed. The order matters, since the messages need the settlement's numbers and the match
// object must last until its own call returns.
void MatchService::ended(Match &match, const MatchOutcome &outcome)
{
    const std::int64_t id = match.id();
    std::optional<Settlement> settlement;
    try {
        // If this fails, settlement stays empty: the end is still announced, but without gold or
        // rating changes and without the matchEnded event.
        settlement = m_store.settle(match, outcome, m_server.now());
    } catch (const DatabaseError &e) {
        qCCritical(lcServer) << "settlement of match" << id << "failed:" << e.what();
    }

    net::NotifyMatchEnd end;
    end.MatchId = id;
    end.Type = std::int32_t(outcome.type);
    end.DrawReason = std::int32_t(outcome.drawReason);
    // Without a winner these fields keep their defaults; rating and gold changes then reach the
    // players through the separate updates below.
    if (outcome.winner != PieceColor::None) {
        end.Winner = match.userIdOf(outcome.winner);
        end.Loser = match.userIdOf(match::opposite(outcome.winner));
        if (settlement) {
            const int w = rules::colorIndex(outcome.winner);
            end.GoldWin = settlement->stakes.goldWin;
            end.WinnerEloInc = settlement->stakes.eloInc[w];
            // The two colour indexes are 0 and 1, so 1 - w is the other side: a winner at 0 makes
            // the loser 1.
            end.LoserEloInc = settlement->stakes.eloInc[1 - w];
        }
    }
    const std::string endJson = net::writeRecord(end);

    for (const PieceColor side : {PieceColor::Red, PieceColor::Black}) {
        const std::int64_t userId = match.userIdOf(side);
        // Freed before the messages go out, so a player can search again as soon as he hears of
        // the end. The check leaves an entry for another match alone.
        if (m_matchOfUser.value(userId) == id)
            m_matchOfUser.remove(userId);
    }

    Running *running = runningOf(id);
    for (const PieceColor side : {PieceColor::Red, PieceColor::Black}) {
        const std::int64_t userId = match.userIdOf(side);
        if (running && side == running->botSide) {
            // Called at once and not through later, as the seat is about to be closed and the
            // match removed.
            if (running->bot)
                running->bot->matchEnded(end);
            continue;
        }
        m_server.notifyUser(userId, OperationCode::NOTIFY_MATCH_END, std::optional<std::string>(endJson));
    }
    if (running)
        for (const std::int64_t watcher : std::as_const(running->watchers))
            m_server.notifyUser(watcher, OperationCode::NOTIFY_MATCH_END,
                                std::optional<std::string>(endJson));

    if (settlement) {
        for (const SettledPlayer *player : {&settlement->red, &settlement->black}) {
            if (player->bot)
                continue;
            net::UpdateMoneyData elo;
            elo.Value = player->eloAfter;
            // The client gets the new total and the change: from 1500 to 1512 the value is 1512
            // and the increase 12; a loss gives a negative one.
            elo.IncValue = player->eloAfter - player->eloBefore;
            m_server.notifyUser(player->userId, OperationCode::NOTIFY_UPDATE_ELO, elo);
            net::UpdateMoneyData gold;
            gold.Value = player->goldAfter;
            gold.IncValue = player->goldAfter - player->goldBefore;
            m_server.notifyUser(player->userId, OperationCode::NOTIFY_UPDATE_GOLD, gold);
        }
    }
    // A bot has no status to reset. Watchers keep theirs, as their watch goes on.
    for (const PieceColor side : {PieceColor::Red, PieceColor::Black})
        if (!running || side != running->botSide)
            setStatus(match.userIdOf(side), net::PlayerStatus::Waiting);
    if (settlement) {
        MatchEndFacts facts;
        facts.matchId = id;
        facts.gameType = std::int32_t(match.kind());
        facts.timeType = match.timeType();
        facts.red = {settlement->red.userId, settlement->red.bot};
        facts.black = {settlement->black.userId, settlement->black.bot};
        // 0 stands for no winner.
        facts.winnerUserId = outcome.winner == PieceColor::None ? 0 : match.userIdOf(outcome.winner);
        m_server.events().matchEnded(facts);
    }

    if (running && running->seat)
        running->seat->close();
    for (const EndEvent &event : m_endEvents)
        event(match, outcome);
    // The match object is still on the call stack; it goes once the current work is done. Watchers
    // keep their watch until they stop it.
    QMetaObject::invokeMethod(
        this,
        [this, id]() {
            // Looked up again by id when the event loop gets here. With this as the context
            // object, Qt drops the call if the service is destroyed first.
            const auto it = m_matches.find(id);
            if (it != m_matches.end() && it->second->match->isOver())
                m_matches.erase(it);
        },
        Qt::QueuedConnection);
}

// A status that cannot be stored is logged and passed over, so it does not break off a pairing or
// the end of a match halfway.
void MatchService::setStatus(std::int64_t userId, net::PlayerStatus status)
{
    try {
        m_server.setUserStatus(userId, status);
    } catch (const DatabaseError &e) {
        qCWarning(lcServer) << "status of user" << userId << "not stored:" << e.what();
    }
}

// Tells the registered listeners that a user has begun to search, to watch or to play.
void MatchService::userBusy(std::int64_t userId)
{
    for (const UserEvent &event : m_busyEvents)
        event(userId);
}

// A player who returns to a running match is shown as playing again and gets the present clocks,
// which moved on while he was away.
void MatchService::onUserConnected(std::int64_t userId)
{
    if (Match *match = matchOf(userId)) {
        setStatus(userId, net::PlayerStatus::Playing);
        m_server.notifyUser(userId, OperationCode::NOTIFY_UPDATE_CLOCK, match->clockInfo());
    }
}

// Ends a search or a watch but leaves a running match alone, so the player can come back to it.
void MatchService::onUserDisconnected(std::int64_t userId)
{
    cancelSearch(userId);
    stopWatching(userId);
}

void MatchModule::install(GameServer &server)
{
    // Constructing the service does the rest: it registers the handlers and resumes the stored
    // matches.
    m_service = std::make_unique<MatchService>(server, m_options);
}

void MatchModule::stopping()
{
    // A last save of all running clocks, so the next start resumes from the time at shutdown and
    // not from the last sweep.
    if (m_service)
        m_service->keepClocks();
}

} // namespace pavonex::server
