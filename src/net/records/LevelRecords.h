#pragma once

// Our own records of the endgame levels ("Vượt ải"): the ladder with the player's progress, a level
// being played, a hint, and how an attempt ended.

#include "net/records/RecordFields.h"

#include <cstdint>

namespace pavonex::net {

// One rung of the ladder as the player sees it.
struct LevelInfo
{
    std::int32_t Number = 0; // from 1
    Text Title;
    Text Kind;              // "mate" or "ending"
    std::int32_t Moves = 0; // Red moves allowed
    std::int32_t Stars = 0; // best stars so far, 0 when not cleared
    bool Open = false;      // may be started now
    PAVONEX_RECORD(LevelInfo, Number, Title, Kind, Moves, Stars, Open)
};

// The answer to "LEVEL_LIST".
struct LevelListData
{
    Array<LevelInfo> Levels;
    std::int32_t Highest = 0; // the highest level cleared, 0 for none
    std::int64_t Reward = 0;  // gold a first clear pays
    PAVONEX_RECORD(LevelListData, Levels, Highest, Reward)
};

// The answer to "LEVEL_START" and "LEVEL_RETRY"; the board follows as "NOTIFY_MATCHMAKING_DONE".
struct LevelPlayData
{
    std::int32_t Number = 0;
    Text Title;
    Text Kind;
    std::int32_t Moves = 0;     // Red moves allowed
    std::int32_t MovesLeft = 0; // Red moves still allowed
    std::int32_t Stars = 0;     // stars a clear would give now (hints taken off)
    std::int64_t Reward = 0;    // gold a clear pays now (0 when paid before)
    Text Fen;                   // the level's position, which the board shows at the start
    PAVONEX_RECORD(LevelPlayData, Number, Title, Kind, Moves, MovesLeft, Stars, Reward, Fen)
};

// The answer to "LEVEL_HINT": the engine's move for the player, to be marked on the board.
struct LevelHintData
{
    std::int32_t Number = 0;
    std::int32_t FromX = 0;
    std::int32_t FromY = 0;
    std::int32_t ToX = 0;
    std::int32_t ToY = 0;
    std::int32_t Stars = 0; // stars a clear would give after this hint
    PAVONEX_RECORD(LevelHintData, Number, FromX, FromY, ToX, ToY, Stars)
};

// "NOTIFY_LEVEL_END", after the attempt's "NOTIFY_MATCH_END".
struct LevelResultData
{
    std::int32_t Number = 0;
    bool Cleared = false;
    std::int32_t MovesUsed = 0;
    std::int32_t Stars = 0;   // of this attempt, 0 when failed
    std::int64_t Reward = 0;  // gold paid for this clear (only the first clear of a level pays)
    std::int64_t Gold = 0;    // the balance after
    std::int32_t Highest = 0; // the highest level cleared now
    PAVONEX_RECORD(LevelResultData, Number, Cleared, MovesUsed, Stars, Reward, Gold, Highest)
};

} // namespace pavonex::net
