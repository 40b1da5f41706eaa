#pragma once

#include "match/notation/MatchEnums.h"
#include "net/records/MatchRecords.h"

#include <optional>
#include <string>
#include <string_view>

namespace pavonex::match {

using net::ChessCoordinate;

// One move as the server reports it, and its 11-character text:
//   0 side ("R" Red, "B" otherwise), 1-2 origin file and rank, 3-4 destination file and rank,
//   5 moved role letter, 6 captured role letter, 7 captured piece was face down,
//   8 check, 9 mate, 10 lock mate; flags are "T" or "F".
// Example: "R7967HNFFFF" is Red's horse from (7, 9) to (6, 7), no capture, no check.
//
// The parser counts and indexes characters (UTF-16 units of the UTF-8 text, so a character beyond
// U+FFFF takes two positions and a byte that is not UTF-8 one): 8 characters give a move without check
// flags, 9 give no move, 10 or more read the check and mate flags, and the lock-mate flag is never read.
// Only ASCII characters carry meaning; any other reads like a character the notation does not use.
struct MoveInfo
{
    PieceColor Color = PieceColor::Red;
    ChessCoordinate FromCoord;
    ChessCoordinate ToCoord;
    PieceRole MovedRole = PieceRole::None;    // role after the move; None keeps a face-down piece face down
    PieceRole CapturedRole = PieceRole::None; // None when nothing was captured
    bool IsCapturedHidden = false;
    bool IsCheck = false;
    bool IsCheckMated = false;
    bool IsLockCheckmated = false; // written, never parsed

    std::string ToString() const;

    // The move of a text, or no move (after a debug log line) when the text cannot be read.
    static std::optional<MoveInfo> Parse(std::string_view moveStr);

    // "G", "A", "E", "H", "R", "C", "S"; "N" for None and any value outside the enumeration.
    static char AbbrevationOfRole(PieceRole role);
    // The role of a letter; every character but the seven role letters (lower case included) gives None.
    static PieceRole AbbrevationToRole(char abbrRole);

    bool operator==(const MoveInfo &other) const;
};

} // namespace pavonex::match
