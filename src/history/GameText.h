#pragma once

// A match as a standard Xiangqi game text, the PGN form other Xiangqi programs open: the tags
// (Variant "xiangqi", the start position as FEN, the players, the result, the date) and the moves
// in ICCS coordinates ("h2e2": file a..i from Red's left, rank 0..9 from Red's side). Reading a
// text back checks every move with the rules of the game and gives the same record the history
// keeps, so a pasted game replays and reviews like one of ours.

#include "history/GameRecord.h"

#include <QString>

#include <optional>

namespace pavonex::history {

// Longer texts are refused unread.
constexpr qsizetype kMaxGameTextBytes = 256 * 1024;

struct GameTextResult
{
    QString text;  // the game text; empty when it could not be written
    QString error; // the line to show the player when it could not
};
// CỜ ÚP has no such text (its hidden pieces are not in any standard form).
GameTextResult writeGameText(const GameRecord &record);

struct ImportResult
{
    std::optional<GameRecord> record;
    QString error; // the line to show the player when the text was refused
};
ImportResult readGameText(const QByteArray &utf8);

// One move of the server's move text in ICCS ("R7967HNFFFF" gives "h0g2"); empty when the text
// is not a move.
QString iccsOf(const std::string &moveText);

// The usual start of a Xiangqi game.
QString xiangqiStartFen();

} // namespace pavonex::history
