#pragma once

// A bot in a match. The match service seats a bot when a player has waited long enough, and from
// then on the bot plays through a BotSeat: the same calls that a player's requests make ("CHESS_MOVE",
// "SURRENDER", "ASK_FOR_DRAW", "ANSWER_DRAW", "SEND_EMOJI"), checked the same way. The bot learns
// only what a player in its seat may know (no hidden role of a face-down piece).
//
// Every callback comes from the server's thread, outside any request handling, so a bot may act on
// its seat at once. A bot that thinks elsewhere (an engine process) keeps the seat (shared) and acts
// later from the server's thread; after the match ended the seat refuses everything.

#include "match/notation/MatchEnums.h"
#include "net/records/Records.h"
#include "server/rules/PlayedMove.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pavonex::server {

// What the bot may act on when it is its turn.
struct BotTurn
{
    std::int64_t matchId = 0;
    match::EGameKind kind = match::EGameKind::CoTuong;
    std::int32_t timeType = 0;
    match::PieceColor side = match::PieceColor::Red;
    // The board as the bot's side sees it: face-down pieces show only their colour.
    rules::PositionView view;
    // Xiangqi only: the position in the usual text form (files a..i, rank 0 first, "w"/"b" to move).
    // Empty for the face-down game, whose true position the bot may not know.
    std::string fen;
    // Every move so far as the bot's side received it.
    std::vector<std::string> moveRecord;
    // The legal moves of the bot's side now.
    std::vector<net::ChessMoveRequestData> legalMoves;
    double ownClockMs = 0;
    double opponentClockMs = 0;
    double turnTimeMs = 0; // what this move may take at most
};

// The calls a bot makes; each answers what the request would ("SUCCESS" as true).
class BotSeat
{
public:
    virtual ~BotSeat() = default;
    virtual bool move(const net::ChessMoveRequestData &move) = 0;
    virtual bool surrender() = 0;
    virtual bool askForDraw() = 0;
    virtual bool answerDraw(bool accept) = 0;
    virtual bool sendEmoji(std::int64_t index) = 0;
    // False once the match is over.
    virtual bool isActive() const = 0;
};

class BotPlayer
{
public:
    virtual ~BotPlayer() = default;
    // The match the bot joined, as its seat sees it, before the first turn.
    virtual void matchStarted(const net::DomainMatch &match, match::PieceColor side,
                              const std::shared_ptr<BotSeat> &seat)
    {
        (void)match;
        (void)side;
        (void)seat;
    }
    // It is the bot's turn: move through the seat within turn.turnTimeMs.
    virtual void yourTurn(const BotTurn &turn, const std::shared_ptr<BotSeat> &seat) = 0;
    // The opponent offers a draw; the default declines.
    virtual void drawOffered(const std::shared_ptr<BotSeat> &seat) { seat->answerDraw(false); }
    // The opponent sent an emoji or phrase.
    virtual void emojiReceived(std::int64_t index, const std::shared_ptr<BotSeat> &seat)
    {
        (void)index;
        (void)seat;
    }
    virtual void matchEnded(const net::NotifyMatchEnd &end) { (void)end; }
};

// Makes the bot for one match (a fresh player per match).
class BotFactory
{
public:
    virtual ~BotFactory() = default;
    virtual std::unique_ptr<BotPlayer> createBot(match::EGameKind kind, std::int32_t timeType) = 0;
};

} // namespace pavonex::server
