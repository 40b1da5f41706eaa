/*
 * Runs one match from its first turn to its outcome: it checks each request against the side to
 * move, plays legal moves, keeps both clocks and applies the rules that end a game. A move goes
 * through move() to play(), which tells the listener, looks for an end and then either calls end()
 * or opens the next turn with beginTurn(). Start() or resume() must come first, as requests are
 * refused before that and after the end. The time totals are stored per turn and the running
 * side's time is worked out on demand, so they are written back before the side to move changes or
 * the match ends.
 */
#include "server/match/Match.h"

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "server/game/ServerLog.h"

#include <algorithm>

namespace pavonex::server {

using net::OperationCode;
using rules::colorIndex;
using Ms = MatchClock::Milliseconds;

namespace {

// A given position takes precedence over the seed, but still gets the match's own kind. Replaying
// in resume() begins from this position, so a match has to be restored with the same setup for its
// moves to be legal again.
rules::Position startingPosition(const MatchSetup &setup)
{
    if (setup.startPosition) {
        rules::Position pos = *setup.startPosition;
        pos.setKind(setup.kind);
        return pos;
    }
    return setup.kind == EGameKind::CoUp ? rules::Position::coUpStart(setup.seed)
                                         : rules::Position::xiangqiStart();
}

} // namespace

// m_position is built from m_setup, and the repetition record from m_position, so the members must
// be declared in that order. Seeding the record with the opening hash lets a return to the
// starting position count as a repeat.
Match::Match(MatchSetup setup, MatchClock &clock, Listener &listener)
    : m_setup(std::move(setup)), m_clock(clock), m_listener(listener), m_position(startingPosition(m_setup)),
      m_repetition(m_position.hash())
{
    m_totalAtTurnStart = {m_setup.clock.total.count(), m_setup.clock.total.count()};
}

// The scheduled callback holds this, so it must not outlive the match.
Match::~Match()
{
    m_clock.cancel(m_deadline);
}

// Equal truth values pick player 1: Red is asked for and player 1 is red, or Black is asked for
// and player 1 is black. Anything but Red is treated as Black.
const MatchPlayer &Match::player(PieceColor color) const
{
    const bool wantRed = color == PieceColor::Red;
    return wantRed == m_setup.player1IsRed ? m_setup.player1 : m_setup.player2;
}

PieceColor Match::colorOf(std::int64_t userId) const
{
    if (player(PieceColor::Red).userId == userId)
        return PieceColor::Red;
    if (player(PieceColor::Black).userId == userId)
        return PieceColor::Black;
    return PieceColor::None;
}

Match::Audience Match::audienceOf(PieceColor color)
{
    return color == PieceColor::Red ? Audience::Red : Audience::Black;
}

// A second call does nothing, so the first turn's clock cannot be reset.
void Match::start()
{
    if (m_started || m_over)
        return;
    m_started = true;
    beginTurn();
}

// The common gate of the requests. It does not ask whose turn it is, as surrender, draw offers and
// emojis are allowed on the opponent's turn too.
bool Match::acceptsFrom(PieceColor side) const
{
    return m_started && !m_over && (side == PieceColor::Red || side == PieceColor::Black);
}

std::int64_t Match::elapsedThisTurn() const
{
    return std::max<std::int64_t>(0, (m_clock.now() - m_turnStartedAt).count());
}

// Only the side to move in a running match loses time; otherwise the stored total is the answer.
// With 300000 ms at the start of the turn and 12000 ms elapsed, that side has 288000 left and the
// other keeps its stored total.
std::int64_t Match::remainingTotal(PieceColor color) const
{
    const std::int64_t atStart = m_totalAtTurnStart[colorIndex(color)];
    if (!m_started || m_over || color != sideToMove())
        return atStart;
    return std::max<std::int64_t>(0, atStart - elapsedThisTurn());
}

// The smaller of the turn's limit and the player's total: with 60000 ms of turn left but 8000 in
// total, the deadline is 8000 ms away.
std::int64_t Match::turnTimeLeft() const
{
    const std::int64_t turnLeft = m_setup.clock.turn.count() - (m_started ? elapsedThisTurn() : 0);
    return std::max<std::int64_t>(0, std::min(turnLeft, remainingTotal(sideToMove())));
}

net::NotifyUpdateClockInfo Match::clockInfo() const
{
    net::NotifyUpdateClockInfo info;
    info.RedClock = double(remainingTotal(PieceColor::Red));
    info.BlackClock = double(remainingTotal(PieceColor::Black));
    info.TurnTime = double(turnTimeLeft());
    return info;
}

// Opens a turn of which used milliseconds are already gone, by dating its start back. A used of
// 5000 in a turn of 60000 leaves 55000, and the total shrinks by the same 5000. The old deadline
// is cancelled first, so only one is pending.
void Match::beginTurn(std::int64_t used)
{
    m_turnStartedAt = m_clock.now() - Ms(used);
    m_clock.cancel(m_deadline);
    m_deadline = m_clock.schedule(Ms(turnTimeLeft()), [this]() {
        // The timer has fired, so its handle is dropped before the end of the match would cancel
        // it.
        m_deadline = 0;
        onDeadline();
    });
    sendToAll(OperationCode::NOTIFY_UPDATE_CLOCK, net::writeRecord(clockInfo()));
}

MatchState Match::state() const
{
    MatchState state;
    state.totalAtTurnStart = m_totalAtTurnStart;
    state.turnUsed = m_started && !m_over ? elapsedThisTurn() : 0;
    state.drawOfferBy = m_drawOfferBy;
    state.lastOfferPly = m_lastOfferPly;
    state.plies = int(m_moves.size());
    return state;
}

// Rebuilds a match by playing its moves again without notifications. This also restores the fouls,
// chase threats and repetition record, which MatchState does not carry. Gives false if already
// started or over, or when a move is not legal in its place.
bool Match::resume(const std::vector<rules::Move> &moves, const MatchState &state)
{
    if (m_started || m_over)
        return false;
    // While silent, notify() sends nothing and play() neither reports a change nor starts a turn.
    // As m_started is still false, the replay costs no one any time.
    m_silent = true;
    for (const rules::Move move : moves) {
        if (!isLegalNow(move)) {
            m_silent = false;
            return false;
        }
        play(sideToMove(), move);
        if (m_over)
            break;
    }
    m_silent = false;
    m_started = true;
    // The replayed moves decided the match, so there is no turn to open.
    if (m_over)
        return true;
    // Set after the replay, since each replayed move clears the draw offer.
    m_totalAtTurnStart = state.totalAtTurnStart;
    m_drawOfferBy = state.drawOfferBy;
    m_lastOfferPly = state.lastOfferPly;
    // Clamped so that a stored value below 0 cannot lengthen the turn; one above the limit leaves
    // nothing, and the deadline is due at once.
    beginTurn(std::clamp<std::int64_t>(state.turnUsed, 0, m_setup.clock.turn.count()));
    return true;
}

void Match::onDeadline()
{
    if (m_over)
        return;
    const PieceColor late = sideToMove();
    // Written before end(), because remainingTotal() returns the stored total once the match is
    // over.
    m_totalAtTurnStart[colorIndex(late)] = remainingTotal(late);
    end(MatchOutcome{EEndType::OutOfTime, match::opposite(late)});
}

void Match::notify(Audience audience, std::string_view operation, const std::string &payload)
{
    if (!m_silent)
        m_listener.deliver(*this, audience, operation, payload);
}

void Match::sendToPlayers(std::string_view operation, const std::string &payload)
{
    notify(Audience::Red, operation, payload);
    notify(Audience::Black, operation, payload);
}

void Match::sendToAll(std::string_view operation, const std::string &payload)
{
    sendToPlayers(operation, payload);
    notify(Audience::Watchers, operation, payload);
}

// Gives no value when it is not this side's turn or the cell does not hold one of its pieces. A
// piece of its own that cannot move gives an empty list instead.
std::optional<net::ValidMoves> Match::validMoves(PieceColor side, const net::BoardPosition &cell) const
{
    if (!acceptsFrom(side) || side != sideToMove() || !rules::onBoard(cell.X, cell.Y))
        return std::nullopt;
    const rules::Piece piece = m_position.at(rules::squareAt(cell.X, cell.Y));
    if (piece == rules::kNoPiece || rules::colorOf(piece) != side)
        return std::nullopt;
    net::ValidMoves answer;
    answer.X = cell.X;
    answer.Y = cell.Y;
    answer.ListMoves.emplace();
    const rules::Square from = rules::squareAt(cell.X, cell.Y);
    for (const rules::Move m : legalMoves())
        if (m.from == from)
            answer.ListMoves->emplace_back(rules::fileOf(m.to), rules::rankOf(m.to));
    return answer;
}

// Worked out once per position and kept; play() replaces the list when the position changes.
const rules::MoveList &Match::legalMoves() const
{
    if (!m_legalMoves)
        m_legalMoves = m_position.legalMoves();
    return *m_legalMoves;
}

bool Match::isLegalNow(rules::Move move) const
{
    const rules::MoveList &legal = legalMoves();
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

// True only when the move was played. The checks run from cheap to costly, and the coordinates are
// checked before they are turned into squares.
bool Match::move(PieceColor side, const net::ChessMoveRequestData &request)
{
    if (!acceptsFrom(side) || side != sideToMove())
        return false;
    if (!rules::onBoard(request.FromX, request.FromY) || !rules::onBoard(request.ToX, request.ToY))
        return false;
    const rules::Move move(rules::squareAt(request.FromX, request.FromY),
                           rules::squareAt(request.ToX, request.ToY));
    if (!isLegalNow(move))
        return false;
    // A move that arrives after the deadline (the timer was late) loses on time instead.
    if (turnTimeLeft() <= 0) {
        onDeadline();
        return false;
    }

    play(side, move);
    return true;
}

// Expects a legal move of the side to move. The chase test and the mover's remaining time come
// first, as both depend on the position before the move.
void Match::play(PieceColor side, const rules::Move move)
{
    const bool chase = rules::isChasingMove(m_position, move);
    m_totalAtTurnStart[colorIndex(side)] = remainingTotal(side);
    // playMove fills this with the next side's moves, which saves working them out again. On
    // failure the list is dropped, as an empty one would read as having no legal moves.
    rules::MoveList &legalAfter = m_legalMoves.emplace();
    std::optional<rules::PlayedMove> played = rules::playMove(m_position, move, &legalAfter);
    if (!played) {
        m_legalMoves.reset();
        return; // the legal moves had it; kept for safety
    }
    m_moves.push_back(*played);
    // Moving lets an open draw offer lapse, whichever side made it.
    m_drawOfferBy = PieceColor::None;
    // Set before changed(), so that a state() taken there counts no time against the next player.
    m_turnStartedAt = m_clock.now(); // the next turn's, as kept with the move
    if (!m_silent)
        m_listener.changed(*this, &move);

    // Each audience gets its own text of the move, because what may be shown of a face-down piece
    // depends on the viewer.
    notify(Audience::Red, OperationCode::NOTIFY_CHESS_MOVE,
           net::writeRecord(net::StringMessageData(played->infoFor(rules::Viewer::Red).ToString())));
    notify(Audience::Black, OperationCode::NOTIFY_CHESS_MOVE,
           net::writeRecord(net::StringMessageData(played->infoFor(rules::Viewer::Black).ToString())));
    notify(Audience::Watchers, OperationCode::NOTIFY_CHESS_MOVE,
           net::writeRecord(net::StringMessageData(played->infoFor(rules::Viewer::Watcher).ToString())));

    if (played->checkmate || played->lockCheckmate) {
        end(MatchOutcome{played->checkmate ? EEndType::Normal : EEndType::LockCheckmated, side});
        return;
    }
    // Only a capture takes material away; once nobody can mate, the game is drawn on the spot.
    if (m_position.lacksMatingMaterial()) {
        end(MatchOutcome{EEndType::Draw, PieceColor::None, match::EDrawReason::NoMatingMaterial});
        return;
    }

    const rules::RepetitionDetector::Ply ply{
        m_position.hash(),       side, played->check, chase, played->capturedRole != match::PieceRole::None,
        played->movedWasFaceDown};
    m_repetition.push(ply);
    // The order matters: a repetition verdict may end the match before the quiet rule is looked
    // at, and either one ending it must keep a new turn from opening.
    if (applyRepetitionRules() || applyQuietRule() || m_silent)
        return;
    beginTurn();
}

// True when the match has ended. Checks and chases are counted per colour and cost the culprit the
// game at their limits; plain repetition is a draw. Both players hear of a foul, but only the
// culprit of a chase threat.
bool Match::applyRepetitionRules()
{
    using Kind = rules::RepetitionDetector::Kind;
    const rules::RepetitionDetector::Verdict verdict = m_repetition.verdict();
    // Every ply of a repeated cycle repeats some position; act once each time the cycle goes round.
    if (verdict.kind == Kind::None || !verdict.newRound)
        return false;

    const MatchRuleNumbers &numbers = m_setup.rules;
    switch (verdict.kind) {
    case Kind::PerpetualCheck: {
        const int fouls = ++m_fouls[colorIndex(verdict.culprit)];
        net::NotifyFoulData foul;
        foul.FoulPlayer = userIdOf(verdict.culprit);
        foul.FoulNumber = fouls;
        sendToPlayers(OperationCode::NOTIFY_FOUL, net::writeRecord(foul));
        if (fouls >= numbers.foulsToLose) {
            end(MatchOutcome{EEndType::Foul, match::opposite(verdict.culprit)});
            return true;
        }
        return false;
    }
    case Kind::PerpetualChase: {
        const int threats = ++m_chaseThreats[colorIndex(verdict.culprit)];
        notify(audienceOf(verdict.culprit), OperationCode::NOTIFY_REPEAT_THREAT, "");
        if (threats >= numbers.chaseThreatsToLose) {
            end(MatchOutcome{EEndType::Foul, match::opposite(verdict.culprit)});
            return true;
        }
        return false;
    }
    case Kind::Repetition:
        if (verdict.occurrences >= numbers.repetitionsToDraw) {
            end(MatchOutcome{EEndType::Draw, PieceColor::None, match::EDrawReason::Repetition});
            return true;
        }
        return false;
    case Kind::None:
        break;
    }
    return false;
}

// With a first warning at 40 plies, a step of 10 and 3 warnings, the players are warned at 40, 50
// and 60 plies without a capture, as numbers 1, 2 and 3, and the game is drawn at 70.
bool Match::applyQuietRule()
{
    const MatchRuleNumbers &numbers = m_setup.rules;
    const int quiet = m_repetition.pliesWithoutCapture();
    const int pastFirst = quiet - numbers.drawWarningPlies;
    if (pastFirst < 0)
        return false;
    if (pastFirst >= numbers.drawWarnings * numbers.drawWarningStep) {
        end(MatchOutcome{EEndType::Draw, PieceColor::None, match::EDrawReason::NoCapture});
        return true;
    }
    if (pastFirst % numbers.drawWarningStep == 0) {
        const int warning = pastFirst / numbers.drawWarningStep + 1;
        sendToPlayers(OperationCode::NOTIFY_DRAW_WARNING, net::writeRecord(net::IntegerMessageData(warning)));
    }
    return false;
}

bool Match::surrender(PieceColor side)
{
    if (!acceptsFrom(side))
        return false;
    // The clock to settle is that of the side to move, which need not be the side that gives up.
    m_totalAtTurnStart[colorIndex(sideToMove())] = remainingTotal(sideToMove());
    end(MatchOutcome{EEndType::Surrender, match::opposite(side)});
    return true;
}

bool Match::askForDraw(PieceColor side)
{
    if (!acceptsFrom(side) || m_drawOfferBy != PieceColor::None)
        return false;
    const int plies = int(m_moves.size());
    // One offer per side for each position: after a refusal at 12 plies the same side can ask
    // again only once a 13th has been played.
    if (m_lastOfferPly[colorIndex(side)] == plies)
        return false;
    m_lastOfferPly[colorIndex(side)] = plies;
    m_drawOfferBy = side;
    m_listener.changed(*this, nullptr);
    notify(audienceOf(match::opposite(side)), OperationCode::NOTIFY_ASK_FOR_DRAW, "");
    return true;
}

// Only the opponent of the asker can answer. The offer is cleared before the listener hears of it,
// so a saved state no longer holds it.
bool Match::answerDraw(PieceColor side, bool accept)
{
    if (!acceptsFrom(side) || m_drawOfferBy != match::opposite(side))
        return false;
    const PieceColor asker = m_drawOfferBy;
    m_drawOfferBy = PieceColor::None;
    if (accept) {
        m_totalAtTurnStart[colorIndex(sideToMove())] = remainingTotal(sideToMove());
        end(MatchOutcome{EEndType::Draw, PieceColor::None, match::EDrawReason::Agreed});
    } else {
        m_listener.changed(*this, nullptr);
        notify(audienceOf(asker), OperationCode::NOTIFY_ANSWER_DRAW, "");
    }
    return true;
}

bool Match::relayEmoji(PieceColor side, std::int64_t index)
{
    // The range is checked on the 64-bit value, before the cast below narrows it.
    if (!acceptsFrom(side) || index < 0 || index > kLargestMessageIndex)
        return false;
    net::NotifyEmojiData emoji;
    emoji.UserId = userIdOf(side);
    emoji.Index = std::int32_t(index);
    sendToAll(OperationCode::NOTIFY_EMOJI, net::writeRecord(emoji));
    return true;
}

// Ends the match from outside with a given outcome, even one that has not started; the clocks are
// then left as set up.
bool Match::finish(const MatchOutcome &outcome)
{
    if (m_over)
        return false;
    if (m_started)
        m_totalAtTurnStart[colorIndex(sideToMove())] = remainingTotal(sideToMove());
    end(outcome);
    return true;
}

// The one place where a match ends, and only the first call counts. The flag, outcome and deadline
// are settled before the listener is called, so it sees a finished match.
void Match::end(const MatchOutcome &outcome)
{
    if (m_over)
        return;
    m_over = true;
    m_outcome = outcome;
    m_clock.cancel(m_deadline);
    m_deadline = 0;
    qCInfo(lcServer).noquote() << "match" << id() << "ended: type" << int(outcome.type) << "winner"
                               << (outcome.winner == PieceColor::None ? 0 : userIdOf(outcome.winner));
    m_listener.ended(*this, outcome);
}

// The match as one viewer may see it: the moves are written for that viewer, and the clocks are
// those of this moment.
net::DomainMatch Match::domainMatch(rules::Viewer viewer) const
{
    net::DomainMatch match;
    match.Id = m_setup.id;
    match.Player1Id = m_setup.player1.userId;
    match.Player2Id = m_setup.player2.userId;
    match.Player1Name = m_setup.player1.name;
    match.Player2Name = m_setup.player2.name;
    match.Player1Avatar = m_setup.player1.avatar;
    match.Player2Avatar = m_setup.player2.avatar;
    match.Player1Board = m_setup.player1.board;
    match.Player2Board = m_setup.player2.board;
    match.CreateDate = m_setup.createDate;
    match.RedPlayerId = redPlayerId();
    match.TurnIndex = std::int32_t(m_moves.size());
    match.MoveRecord.emplace();
    match.MoveRecord->reserve(m_moves.size());
    for (const rules::PlayedMove &played : m_moves)
        match.MoveRecord->push_back(played.infoFor(viewer).ToString());
    match.TotalRedTime = double(remainingTotal(PieceColor::Red));
    match.TotalBlackTime = double(remainingTotal(PieceColor::Black));
    match.TurnTimeRemaining = double(turnTimeLeft());
    match.GameType = std::uint8_t(m_setup.kind);
    match.TimeType = std::uint8_t(m_setup.timeType);
    match.GoldCost = m_setup.goldCost;
    return match;
}

net::SimpleDomainMatch Match::summary() const
{
    net::SimpleDomainMatch match;
    match.Id = m_setup.id;
    match.Player1Id = m_setup.player1.userId;
    match.Player2Id = m_setup.player2.userId;
    match.Player1Name = m_setup.player1.name;
    match.Player2Name = m_setup.player2.name;
    match.CreateDate = m_setup.createDate;
    match.RedPlayerId = redPlayerId();
    match.GameType = std::uint8_t(m_setup.kind);
    match.TimeType = std::uint8_t(m_setup.timeType);
    return match;
}

} // namespace pavonex::server
