/*
 * Carries a bot's turn from the view and legal moves to one move request on its seat. yourTurn
 * picks the engine or the built-in search, both hand their result to play, and play checks it and
 * sets a timer on the match clock that sends it. An engine answer comes back later through a
 * callback, so the turn counter and weak references decide whether it still counts. The factory
 * owns the shared engine and, when it is given none, the clock; bots hold plain references to
 * both, so the factory has to outlive its bots.
 */
#include "server/bots/ServerBot.h"

#include "server/bots/BotLog.h"
#include "server/bots/UciNotation.h"

#include <algorithm>
#include <cmath>

namespace pavonex::server {
namespace {

using Milliseconds = MatchClock::Milliseconds;

std::optional<rules::Move> toMove(const net::ChessMoveRequestData &m)
{
    return rules::moveBetween(net::ChessCoordinate(std::int8_t(m.FromX), std::int8_t(m.FromY)),
                              net::ChessCoordinate(std::int8_t(m.ToX), std::int8_t(m.ToY)));
}

net::ChessMoveRequestData toRequest(rules::Move m)
{
    return net::ChessMoveRequestData(rules::fileOf(m.from), rules::rankOf(m.from), rules::fileOf(m.to),
                                     rules::rankOf(m.to));
}

bool isAmong(rules::Move move, const std::vector<net::ChessMoveRequestData> &legal)
{
    // An entry that toMove cannot convert never matches, so a malformed legal move is skipped
    // here.
    return std::any_of(legal.begin(), legal.end(), [&](const net::ChessMoveRequestData &m) {
        const auto candidate = toMove(m);
        return candidate && *candidate == move;
    });
}

// The board and side fields of a position text, which is what two positions must share to be one.
std::string_view placementAndSide(std::string_view fen)
{
    // For "4k4/9 w - - 3 12" this gives "4k4/9 w": the move counters are left out, since they may
    // differ between two texts of the same position.
    const std::size_t board = fen.find(' ');
    if (board == std::string_view::npos)
        return fen;
    // With no second space, side is npos and substr returns the whole text.
    const std::size_t side = fen.find(' ', board + 1);
    return fen.substr(0, side);
}

} // namespace

UciSearch engineSearch(const BotTurn &turn, const BotStrength &strength)
{
    UciSearch search;
    search.skillLevel = strength.skillLevel;
    search.depth = strength.engineDepth;
    // Leave the engine at most a quarter of what the move may take.
    const auto budget = Milliseconds(std::int64_t(std::max(0.0, turn.turnTimeMs) / 4));
    // With 600 ms for the turn the budget is 150 ms; with no time left it is 0 and is raised to 1
    // ms. The strength's own engineMoveTime is the ceiling.
    search.moveTime = std::clamp(budget, Milliseconds(1), strength.engineMoveTime);

    rules::Position replay = rules::Position::xiangqiStart();
    const std::string start = replay.fen();
    std::vector<std::string> moves;
    bool replayed = true;
    for (const std::string &text : turn.moveRecord) {
        const auto info = match::MoveInfo::Parse(text);
        const auto move = info ? rules::moveBetween(info->FromCoord, info->ToCoord) : std::nullopt;
        // playMove advances replay, so each recorded move is judged in the position left by those
        // before it. One unreadable or refused move ends the replay.
        if (!move || !rules::playMove(replay, *move)) {
            replayed = false;
            break;
        }
        moves.push_back(toUciMove(*move));
    }
    // A record can replay without error and still end elsewhere, for example when the game began
    // from another position, so the end is compared too. Moves collected before a failure are not
    // handed on.
    if (replayed && placementAndSide(replay.fen()) == placementAndSide(turn.fen)) {
        search.fen = start;
        search.moves = std::move(moves);
    } else {
        search.fen = turn.fen;
    }
    return search;
}

// The built-in player gets a seed different from the bot's own, so the two generators do not run
// through the same sequence.
ServerBot::ServerBot(MatchClock &clock, UciEngine *engine, const ServerBotOptions &options,
                     std::uint64_t seed)
    : m_clock(clock), m_engine(engine), m_options(options), m_random(seed),
      m_builtin(seed ^ 0x9e3779b97f4a7c15ULL), m_self(std::make_shared<ServerBot *>(this))
{}

ServerBot::~ServerBot()
{
    // The timer's callback holds a bare this, so it must not outlive the bot.
    m_clock.cancel(m_pending);
}

void ServerBot::matchStarted(const net::DomainMatch &match, match::PieceColor,
                             const std::shared_ptr<BotSeat> &)
{
    m_kind = match.GameType == net::GameTypes::CO_UP ? match::EGameKind::CoUp : match::EGameKind::CoTuong;
}

void ServerBot::yourTurn(const BotTurn &turn, const std::shared_ptr<BotSeat> &seat)
{
    // Counting up before anything else makes an engine answer still under way for the previous
    // turn stale, even if this turn ends at the return below.
    ++m_turn;
    m_clock.cancel(m_pending);
    m_pending = 0;
    m_kind = turn.kind;
    m_lastView = turn.view;
    // play draws a random index up to size() - 1, which relies on the list not being empty.
    if (turn.legalMoves.empty())
        return;
    // Once the engine is gone for good, the built-in search plays without asking it each move.
    if (turn.kind == match::EGameKind::CoTuong && m_engine && m_engine->canSearch() && !turn.fen.empty())
        chooseWithEngine(turn, seat);
    else
        chooseBuiltin(turn, seat);
}

void ServerBot::chooseWithEngine(const BotTurn &turn, const std::shared_ptr<BotSeat> &seat)
{
    const BotStrength &strength = botStrength(turn.timeType);
    const std::weak_ptr<ServerBot *> self = m_self;
    const std::weak_ptr<BotSeat> weakSeat = seat;
    const std::uint64_t turnNumber = m_turn;
    const Milliseconds askedAt = m_clock.now();
    UciSearch search = engineSearch(turn, strength);
    if (m_options.engineMoveTimeCap > Milliseconds(0))
        search.moveTime = std::min(search.moveTime, m_options.engineMoveTimeCap);
    // The callback keeps its own copy of turn, because the reference passed in may be gone when
    // the answer arrives.
    m_engine->search(std::move(search),
                     [self, weakSeat, turnNumber, turn, askedAt](std::optional<std::string> best) {
                         const auto alive = self.lock();
                         const auto seat = weakSeat.lock();
                         // The bot is reached through self and not through this, which could
                         // dangle by now; nothing of it is read before the lock succeeds.
                         if (!alive || !seat || !seat->isActive())
                             return;
                         ServerBot &bot = **alive;
                         if (bot.m_turn != turnNumber)
                             return;
                         const auto move = best ? fromUciMove(*best) : std::nullopt;
                         if (!move) {
                             qCWarning(lcBots) << "Engine gave no usable move for match" << turn.matchId
                                               << "- playing the built-in choice";
                             bot.chooseBuiltin(turn, seat);
                             return;
                         }
                         // The time spent is measured from before the search was queued, so
                         // waiting behind other bots' searches also shortens the pause.
                         bot.play(turn, move, Source::Engine, seat, bot.m_clock.now() - askedAt);
                     });
}

void ServerBot::chooseBuiltin(const BotTurn &turn, const std::shared_ptr<BotSeat> &seat)
{
    const BotStrength &strength = botStrength(turn.timeType);
    const auto move = m_builtin.chooseMove(turn.view, turn.kind, {strength.searchDepth, strength.pickWithin});
    play(turn, move, Source::Builtin, seat, Milliseconds(0));
}

void ServerBot::play(const BotTurn &turn, std::optional<rules::Move> move, Source source,
                     const std::shared_ptr<BotSeat> &seat, Milliseconds spent)
{
    // Falls back in steps: the given move, then a built-in choice if the move came from elsewhere,
    // then a random legal move. A built-in move that fails the check goes straight to the random
    // one, as searching again is skipped.
    if (!move || !isAmong(*move, turn.legalMoves)) {
        if (move)
            qCWarning(lcBots) << "A bot's move is not legal in match" << turn.matchId << "- choosing again";
        if (source != Source::Builtin) {
            const BotStrength &strength = botStrength(turn.timeType);
            move = m_builtin.chooseMove(turn.view, turn.kind, {strength.searchDepth, strength.pickWithin});
            source = Source::Builtin;
        }
        if (!move || !isAmong(*move, turn.legalMoves)) {
            // Both ends of the distribution are inclusive, hence the - 1.
            std::uniform_int_distribution<std::size_t> pick(0, turn.legalMoves.size() - 1);
            move = toMove(turn.legalMoves[pick(m_random)]);
            source = Source::AnyLegal;
        }
        // Even a listed move may fail to convert; then nothing is scheduled for this turn.
        if (!move)
            return;
    }
    m_lastSource = source;
    const net::ChessMoveRequestData request = toRequest(*move);
    const std::weak_ptr<BotSeat> weakSeat = seat;
    // The request is sent from the timer even when the pause is 0. The callback clears m_pending
    // first, so a later cancel does not name a timer that has already fired.
    m_pending = m_clock.schedule(pause(turn, spent), [this, weakSeat, request] {
        m_pending = 0;
        if (const auto seat = weakSeat.lock(); seat && seat->isActive())
            seat->move(request);
    });
}

MatchClock::Milliseconds ServerBot::pause(const BotTurn &turn, Milliseconds spent)
{
    if (m_options.thinkTime <= Milliseconds(0))
        return Milliseconds(0);
    // Clamping to 1 keeps the lower factor from going below 0.
    const double jitter = std::clamp(m_options.thinkJitter, 0.0, 1.0);
    std::uniform_real_distribution<double> vary(1.0 - jitter, 1.0 + jitter);
    auto wanted =
        Milliseconds(std::int64_t(std::llround(double(m_options.thinkTime.count()) * vary(m_random))));
    const auto limit = Milliseconds(std::int64_t(std::max(0.0, turn.turnTimeMs) / 2));
    // The cap comes before the subtraction, so search and pause together stay within half the turn
    // unless the search alone took longer. With thinkTime 1500 and a factor of 1.2, 1800 ms is
    // wanted; a 3000 ms turn caps it at 1500, and 400 ms already spent leaves 1100.
    wanted = std::min(wanted, limit);
    return std::max(Milliseconds(0), wanted - spent);
}

void ServerBot::drawOffered(const std::shared_ptr<BotSeat> &seat)
{
    // The view of the last turn is from the bot's side, which was then to move.
    const int balance = m_lastView ? BuiltinPlayer::materialBalance(*m_lastView, m_kind) : 0;
    // With acceptDrawBehind at 150, a balance of -200 accepts and -100 declines. Before the first
    // turn there is no view and the balance counts as 0.
    seat->answerDraw(balance <= -m_options.acceptDrawBehind);
}

// m_random reads the seed from m_options, as options has already been moved from; this relies on
// m_options being declared first.
ServerBotFactory::ServerBotFactory(ServerBotOptions options)
    : m_options(std::move(options)), m_random(m_options.seed)
{
    if (!m_options.clock)
        m_ownClock = std::make_unique<RealMatchClock>();
    m_clock = m_options.clock ? m_options.clock : m_ownClock.get();
    if (m_options.useEngine)
        m_engine = std::make_unique<UciEngine>(m_options.engine);
}

ServerBotFactory::~ServerBotFactory() = default;

std::unique_ptr<BotPlayer> ServerBotFactory::createBot(match::EGameKind kind, std::int32_t)
{
    // The flag is set before start() and whatever it returns, so the factory calls it once; later
    // restarts come from UciEngine::search.
    if (kind == match::EGameKind::CoTuong && m_engine && !m_engineStarted) {
        m_engineStarted = true;
        m_engine->start();
    }
    // A bot gets no engine when no program was found, which sends its turns straight to the
    // built-in search.
    UciEngine *engine = m_engine && !m_engine->program().isEmpty() ? m_engine.get() : nullptr;
    return std::make_unique<ServerBot>(*m_clock, engine, m_options, m_random());
}

} // namespace pavonex::server
