#pragma once

// One running match, without any network: the position, the move record, both clocks, draw offers,
// the draw, repetition and foul rules, and how it ends. The match speaks through a Listener: it
// hands each notification to an audience (the Red player, the Black player, the watchers), already
// written as the payload that audience may see, and it reports its end once.
//
// What each audience sees: every move text is made for its viewer, so a captured face-down piece's
// role reaches the capturer alone; the opponent and the watchers learn only that it was face down.
//
// Order of notifications (what clients expect):
//   start():        "NOTIFY_UPDATE_CLOCK" to everyone (Red to move).
//   a legal move:   "NOTIFY_CHESS_MOVE" to everyone, then the warnings it earned ("NOTIFY_FOUL" to
//                   both players, "NOTIFY_REPEAT_THREAT" to the culprit, "NOTIFY_DRAW_WARNING" to
//                   both players), then either the end or "NOTIFY_UPDATE_CLOCK" for the side to move.
//   the end:        Listener::ended; the owner sends "NOTIFY_MATCH_END" and the settlement.

#include "match/notation/MatchEnums.h"
#include "net/records/Records.h"
#include "server/match/MatchClock.h"
#include "server/match/MatchRules.h"
#include "server/rules/PlayedMove.h"
#include "server/rules/Position.h"
#include "server/rules/Repetition.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavonex::server {

using match::EEndType;
using match::EGameKind;
using match::PieceColor;

struct MatchPlayer
{
    std::int64_t userId = 0;
    std::string name;
    std::int32_t avatar = 0;
    std::int32_t board = 0; // board theme
    std::int64_t elo = 0;
    bool bot = false;
};

struct MatchSetup
{
    std::int64_t id = 0;
    EGameKind kind = EGameKind::CoTuong;
    std::int32_t timeType = net::TimeType::TAN_BINH;
    MatchPlayer player1;
    MatchPlayer player2;
    bool player1IsRed = true;
    std::int64_t goldCost = 0;
    net::DateTime createDate;
    std::uint64_t seed = 0; // the face-down deal
    ClockRule clock = kClockTable[0];
    MatchRuleNumbers rules;
    // A position to start from instead of the game's start (scripted scenarios and tests).
    std::optional<rules::Position> startPosition;
};

// What a match needs besides its moves to go on after a restart of the server: the clocks and the
// draw offer as they stand.
struct MatchState
{
    std::array<std::int64_t, 2> totalAtTurnStart{}; // ms each side had left when the current turn began
    std::int64_t turnUsed = 0;                      // ms of the current turn gone by
    PieceColor drawOfferBy = PieceColor::None;
    std::array<int, 2> lastOfferPly{-1, -1}; // the ply count at each side's last offer
    int plies = 0;                           // the moves played when this state was taken
};

// How a match ended; winner None for a draw (and for a failure nobody is blamed for).
struct MatchOutcome
{
    EEndType type = EEndType::Normal;
    PieceColor winner = PieceColor::None;
    match::EDrawReason drawReason = match::EDrawReason::Unsaid; // for a draw
};

class Match
{
public:
    enum class Audience { Red, Black, Watchers };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        // One notification for one audience; payload is the JSON text of its record ("" for none).
        virtual void deliver(Match &match, Audience audience, std::string_view operation,
                             const std::string &payload) = 0;
        // Exactly once, when the match is over; the match refuses everything afterwards.
        virtual void ended(Match &match, const MatchOutcome &outcome) = 0;
        // The match took a move (move given) or its draw offer changed, before anyone is told of it:
        // the moment to keep it.
        virtual void changed(Match &match, const rules::Move *move)
        {
            (void)match;
            (void)move;
        }
    };

    Match(MatchSetup setup, MatchClock &clock, Listener &listener);
    ~Match();
    Match(const Match &) = delete;
    Match &operator=(const Match &) = delete;

    // Starts the clock of Red, the first to move.
    void start();
    // Goes on with a match an earlier run of the server kept: replays the moves without telling
    // anyone, takes the kept clocks and draw offer, and starts the turn of the side to move with the
    // time it had left (the time the server was away is nobody's). False, and nothing started, when a
    // move does not replay. A replayed move that ends the match ends it as usual.
    bool resume(const std::vector<rules::Move> &moves, const MatchState &state);
    // The clocks and draw offer now, as resume() takes them.
    MatchState state() const;

    // The requests of a side. Each refuses (false / no value) and changes nothing when it is out of
    // place: the match is over, it is not that side's turn, the cell is off the board or not its
    // piece, the move is not legal.
    std::optional<net::ValidMoves> validMoves(PieceColor side, const net::BoardPosition &cell) const;
    bool move(PieceColor side, const net::ChessMoveRequestData &request);
    bool surrender(PieceColor side);
    // One offer at a time; a side that offered may offer again only after a move was made.
    bool askForDraw(PieceColor side);
    // Only the side an offer was made to answers it.
    bool answerDraw(PieceColor side, bool accept);
    // Relayed to both players and the watchers.
    bool relayEmoji(PieceColor side, std::int64_t index);
    // Ends a running match from outside (a scripted end, a failure); false when it is over.
    bool finish(const MatchOutcome &outcome);

    // The match as a viewer may know it now: the move texts of that viewer and the remaining times.
    net::DomainMatch domainMatch(rules::Viewer viewer) const;
    net::SimpleDomainMatch summary() const;
    net::NotifyUpdateClockInfo clockInfo() const;

    std::int64_t id() const { return m_setup.id; }
    EGameKind kind() const { return m_setup.kind; }
    std::int32_t timeType() const { return m_setup.timeType; }
    std::int64_t goldCost() const { return m_setup.goldCost; }
    bool isOver() const { return m_over; }
    const std::optional<MatchOutcome> &outcome() const { return m_outcome; }
    const rules::Position &position() const { return m_position; }
    // The legal moves of the position on the board, made once per position: the piece's answer, the
    // move's check and a bot's turn all read them.
    const rules::MoveList &legalMoves() const;
    PieceColor sideToMove() const { return m_position.sideToMove(); }
    const std::vector<rules::PlayedMove> &moves() const { return m_moves; }

    const MatchPlayer &player(PieceColor color) const;
    const MatchPlayer &player1() const { return m_setup.player1; }
    const MatchPlayer &player2() const { return m_setup.player2; }
    // The colour a user plays, None when the user does not play in this match.
    PieceColor colorOf(std::int64_t userId) const;
    std::int64_t userIdOf(PieceColor color) const { return player(color).userId; }
    std::int64_t redPlayerId() const { return userIdOf(PieceColor::Red); }

private:
    static Audience audienceOf(PieceColor color);
    bool acceptsFrom(PieceColor side) const;
    std::int64_t elapsedThisTurn() const;
    std::int64_t remainingTotal(PieceColor color) const; // at now
    std::int64_t turnTimeLeft() const;                   // of the side to move, at now
    // Starts the turn of the side to move, of which `used` ms are gone already.
    void beginTurn(std::int64_t used = 0);
    void onDeadline();
    // Puts a legal move on the board and the record, tells everyone and applies the rules.
    void play(PieceColor side, rules::Move move);
    void notify(Audience audience, std::string_view operation, const std::string &payload);
    void sendToPlayers(std::string_view operation, const std::string &payload);
    void sendToAll(std::string_view operation, const std::string &payload);
    // After a move: fouls, threats, warnings; true when they ended the match.
    bool applyRepetitionRules();
    bool applyQuietRule();
    bool isLegalNow(rules::Move move) const;
    void end(const MatchOutcome &outcome);

    MatchSetup m_setup;
    MatchClock &m_clock;
    Listener &m_listener;
    rules::Position m_position;
    // m_position's legal moves once made; none until asked for or a move has made them.
    mutable std::optional<rules::MoveList> m_legalMoves;
    rules::RepetitionDetector m_repetition;
    std::vector<rules::PlayedMove> m_moves;

    bool m_started = false;
    bool m_over = false;
    bool m_silent = false; // replaying the moves of a resumed match
    std::optional<MatchOutcome> m_outcome;

    // Clocks: totals left at the start of the current turn, and when that turn began.
    std::array<std::int64_t, 2> m_totalAtTurnStart{};
    MatchClock::Milliseconds m_turnStartedAt{0};
    MatchClock::TimerId m_deadline = 0;

    PieceColor m_drawOfferBy = PieceColor::None;
    std::array<int, 2> m_lastOfferPly{-1, -1};
    std::array<int, 2> m_fouls{};
    std::array<int, 2> m_chaseThreats{};
};

} // namespace pavonex::server
