#pragma once

// Records of matchmaking, a running match, watching and the highlighted matches.

#include "net/records/DateTime.h"
#include "net/records/RecordFields.h"

#include <cstdint>

namespace pavonex::net {

// Sent with "FIND_GAME".
struct FindGameRequestData
{
    std::uint8_t GameType = 0; // GameTypes
    std::uint8_t TimeType = 0; // TimeType
    FindGameRequestData() = default;
    FindGameRequestData(std::uint8_t gameType, std::uint8_t timeType) : GameType(gameType), TimeType(timeType)
    {}
    PAVONEX_RECORD(FindGameRequestData, GameType, TimeType)
};

struct DomainMatch
{
    std::int64_t Id = 0;
    std::int64_t Player1Id = 0;
    std::int64_t Player2Id = 0;
    Text Player1Name;
    Text Player2Name;
    std::int32_t Player1Avatar = 0;
    std::int32_t Player2Avatar = 0;
    std::int32_t Player1Board = 0; // board theme of player 1
    std::int32_t Player2Board = 0;
    DateTime CreateDate;
    std::int64_t RedPlayerId = 0;
    std::int32_t TurnIndex = 0;
    Array<std::string> MoveRecord; // every move so far, in move notation
    double TotalRedTime = 0;       // remaining total times, milliseconds
    double TotalBlackTime = 0;
    double TurnTimeRemaining = 0;
    std::uint8_t GameType = 0;
    std::uint8_t TimeType = 0;
    std::int64_t GoldCost = 0;
    PAVONEX_RECORD(DomainMatch, Id, Player1Id, Player2Id, Player1Name, Player2Name, Player1Avatar,
                   Player2Avatar, Player1Board, Player2Board, CreateDate, RedPlayerId, TurnIndex, MoveRecord,
                   TotalRedTime, TotalBlackTime, TurnTimeRemaining, GameType, TimeType, GoldCost)
};

// "NOTIFY_MATCHMAKING_DONE" and the answer to "WATCH_MATCH".
struct MatchmakingDoneData
{
    Nested<DomainMatch> MatchInfo;
    PAVONEX_RECORD(MatchmakingDoneData, MatchInfo)
};

// A highlighted match of the lobby.
struct SimpleDomainMatch
{
    std::int64_t Id = 0;
    std::int64_t Player1Id = 0;
    std::int64_t Player2Id = 0;
    Text Player1Name;
    Text Player2Name;
    DateTime CreateDate;
    std::int64_t RedPlayerId = 0;
    std::uint8_t GameType = 0;
    std::uint8_t TimeType = 0;
    PAVONEX_RECORD(SimpleDomainMatch, Id, Player1Id, Player2Id, Player1Name, Player2Name, CreateDate,
                   RedPlayerId, GameType, TimeType)
};

// Answer to "GET_IMPORTANT_GAMES".
struct GetImportantGamesData
{
    Array<SimpleDomainMatch> Games;
    PAVONEX_RECORD(GetImportantGamesData, Games)
};

// A cell: file X 0 to 8, rank Y 0 to 9. Sent with "GET_VALID_MOVES".
struct BoardPosition
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    BoardPosition() = default;
    BoardPosition(std::int32_t x, std::int32_t y) : X(x), Y(y) {}
    PAVONEX_RECORD(BoardPosition, X, Y)
};

// Answer to "GET_VALID_MOVES": the target cells of the piece on (X, Y).
struct ValidMoves
{
    Array<BoardPosition> ListMoves;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    PAVONEX_RECORD(ValidMoves, ListMoves, X, Y)
};

// Sent with "CHESS_MOVE".
struct ChessMoveRequestData
{
    std::int32_t FromX = 0;
    std::int32_t FromY = 0;
    std::int32_t ToX = 0;
    std::int32_t ToY = 0;
    ChessMoveRequestData() = default;
    ChessMoveRequestData(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY)
        : FromX(fromX), FromY(fromY), ToX(toX), ToY(toY)
    {}
    PAVONEX_RECORD(ChessMoveRequestData, FromX, FromY, ToX, ToY)
};

// Sent with "ANSWER_DRAW".
struct AnswerForDrawRequestData
{
    bool Accept = false;
    AnswerForDrawRequestData() = default;
    explicit AnswerForDrawRequestData(bool accept) : Accept(accept) {}
    PAVONEX_RECORD(AnswerForDrawRequestData, Accept)
};

// "NOTIFY_FOUL".
struct NotifyFoulData
{
    std::int64_t FoulPlayer = 0; // user id
    std::int32_t FoulNumber = 0;
    PAVONEX_RECORD(NotifyFoulData, FoulPlayer, FoulNumber)
};

// "NOTIFY_MATCH_END".
struct NotifyMatchEnd
{
    std::int64_t MatchId = 0;
    std::int32_t Type = 0; // end type
    std::int64_t Winner = 0;
    std::int64_t Loser = 0;
    std::int64_t GoldWin = 0;
    std::int64_t WinnerEloInc = 0;
    std::int64_t LoserEloInc = 0;
    // Added after the others, so older readers skip it: why a draw came (EDrawReason); absent or 0
    // from a server that does not say.
    std::int32_t DrawReason = 0;
    PAVONEX_RECORD(NotifyMatchEnd, MatchId, Type, Winner, Loser, GoldWin, WinnerEloInc, LoserEloInc,
                   DrawReason)
};

// "NOTIFY_UPDATE_CLOCK" carries this record directly; times in milliseconds.
struct NotifyUpdateClockInfo
{
    double RedClock = 0;
    double BlackClock = 0;
    double TurnTime = 0;
    PAVONEX_RECORD(NotifyUpdateClockInfo, RedClock, BlackClock, TurnTime)
};

// A wrapper of the clock record that no operation uses.
struct NotifyUpdateClockData
{
    Nested<NotifyUpdateClockInfo> Data;
    PAVONEX_RECORD(NotifyUpdateClockData, Data)
};

// "NOTIFY_EMOJI".
struct NotifyEmojiData
{
    std::int64_t UserId = 0; // sender
    std::int32_t Index = 0;  // emoji or phrase index
    PAVONEX_RECORD(NotifyEmojiData, UserId, Index)
};

// The in-memory coordinate of a parsed move; not sent on the wire.
struct ChessCoordinate
{
    std::int8_t X = 0;
    std::int8_t Y = 0;
    ChessCoordinate() = default;
    ChessCoordinate(std::int8_t x, std::int8_t y) : X(x), Y(y) {}
    PAVONEX_RECORD(ChessCoordinate, X, Y)
};

} // namespace pavonex::net
