/*
 * Writes a move as text by position and reads it back. ToString puts the fields out in a fixed
 * order, and Parse checks the length and the four coordinate digits, then reads the rest
 * leniently. The two role functions mirror each other and must be changed together. The lock-mate
 * flag does not survive the round trip, nor does a colour of None, which comes back as Black.
 */
#include "match/notation/MoveInfo.h"

#include <QLoggingCategory>
#include <QString>

namespace pavonex::match {
namespace {

Q_LOGGING_CATEGORY(lcMoveNotation, "pavonex.match")

constexpr std::size_t kShortestText = 8;
constexpr std::size_t kTextWithCheckFlags = 10;

// One character read on its own as a decimal number; only the ten digits qualify.
std::optional<int> digitValue(char c)
{
    if (c < '0' || c > '9') {
        return std::nullopt;
    }
    return c - '0';
}

char flag(bool value)
{
    return value ? 'T' : 'F';
}

} // namespace

char MoveInfo::AbbrevationOfRole(PieceRole role)
{
    switch (role) {
    case PieceRole::General:
        return 'G';
    case PieceRole::Advisor:
        return 'A';
    case PieceRole::Elephant:
        return 'E';
    case PieceRole::Horse:
        return 'H';
    case PieceRole::Chariot:
        return 'R';
    case PieceRole::Cannon:
        return 'C';
    case PieceRole::Pawn:
        return 'S';
    case PieceRole::None:
        break;
    }
    // Outside the switch, so that a number cast to a role the enumeration lacks also gives 'N'.
    return 'N';
}

PieceRole MoveInfo::AbbrevationToRole(char abbrRole)
{
    switch (abbrRole) {
    case 'G':
        return PieceRole::General;
    case 'A':
        return PieceRole::Advisor;
    case 'E':
        return PieceRole::Elephant;
    case 'H':
        return PieceRole::Horse;
    case 'R':
        return PieceRole::Chariot;
    case 'C':
        return PieceRole::Cannon;
    case 'S':
        return PieceRole::Pawn;
    default:
        return PieceRole::None;
    }
}

bool MoveInfo::operator==(const MoveInfo &other) const
{
    const auto same = [](const ChessCoordinate &a, const ChessCoordinate &b) {
        return a.X == b.X && a.Y == b.Y;
    };
    // The lock-mate flag counts too, so a move with it set differs from the one parsed back from
    // its own text.
    return Color == other.Color && same(FromCoord, other.FromCoord) && same(ToCoord, other.ToCoord) &&
           MovedRole == other.MovedRole && CapturedRole == other.CapturedRole &&
           IsCapturedHidden == other.IsCapturedHidden && IsCheck == other.IsCheck &&
           IsCheckMated == other.IsCheckMated && IsLockCheckmated == other.IsLockCheckmated;
}

std::string MoveInfo::ToString() const
{
    std::string text;
    text.reserve(11);
    text += Color == PieceColor::Red ? 'R' : 'B';
    // Each coordinate must be 0 to 9: a two-character number such as 10 would shift all that
    // follows. Black's cannon from (1, 2) to (1, 9) taking a face-up horse gives "B1219CHFFFF".
    text += std::to_string(FromCoord.X);
    text += std::to_string(FromCoord.Y);
    text += std::to_string(ToCoord.X);
    text += std::to_string(ToCoord.Y);
    text += AbbrevationOfRole(MovedRole);
    text += AbbrevationOfRole(CapturedRole);
    text += flag(IsCapturedHidden);
    text += flag(IsCheck);
    text += flag(IsCheckMated);
    text += flag(IsLockCheckmated);
    return text;
}

std::optional<MoveInfo> MoveInfo::Parse(std::string_view moveStr)
{
    // Positions count the characters of the text, not its UTF-8 bytes: one character outside ASCII
    // must not shift the positions after it. Bytes that are not UTF-8 each count as one character.
    const QString text = QString::fromUtf8(moveStr.data(), static_cast<qsizetype>(moveStr.size()));
    const auto fail = [&](const char *why) -> std::optional<MoveInfo> {
        qCDebug(lcMoveNotation).noquote()
            << QStringLiteral("Cannot parse move \"%1\": %2").arg(text, QString::fromLatin1(why));
        return std::nullopt;
    };
    const auto length = static_cast<std::size_t>(text.size());
    if (length < kShortestText) {
        return fail("text too short");
    }
    if (length > kShortestText && length < kTextWithCheckFlags) {
        return fail("mate flag missing");
    }
    // Every letter and digit the notation gives a meaning is ASCII; any other character reads as NUL,
    // which is neither.
    const auto at = [&](qsizetype position) {
        const char16_t unit = text[position].unicode();
        // Tested before the cast, which would keep just the low byte: U+0152 would otherwise turn
        // into 'R' (0x52).
        return unit < 0x80 ? static_cast<char>(unit) : '\0';
    };
    const auto fromX = digitValue(at(1));
    const auto fromY = digitValue(at(2));
    const auto toX = digitValue(at(3));
    const auto toY = digitValue(at(4));
    if (!fromX || !fromY || !toX || !toY) {
        return fail("coordinate is not a digit");
    }
    MoveInfo move;
    // From here nothing fails: a side other than 'R' is Black, an unknown role letter is None and
    // a flag other than 'T' is false.
    move.Color = at(0) == 'R' ? PieceColor::Red : PieceColor::Black;
    move.FromCoord = ChessCoordinate(static_cast<std::int8_t>(*fromX), static_cast<std::int8_t>(*fromY));
    move.ToCoord = ChessCoordinate(static_cast<std::int8_t>(*toX), static_cast<std::int8_t>(*toY));
    move.MovedRole = AbbrevationToRole(at(5));
    move.CapturedRole = AbbrevationToRole(at(6));
    move.IsCapturedHidden = at(7) == 'T';
    // The length is 8 or at least 10 by now, so positions 8 and 9 both exist inside this branch;
    // with 8 characters the flags keep their false defaults.
    if (length > kShortestText) {
        move.IsCheck = at(8) == 'T';
        move.IsCheckMated = at(9) == 'T';
    }
    return move;
}

} // namespace pavonex::match
