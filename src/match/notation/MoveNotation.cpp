/*
 * Turns moves into text and follows the pieces on a small board so that the text can be worked
 * out. The score-sheet form depends on what stands on the board before the move, so a caller asks
 * for the text first and plays the move on the board afterwards. Where the board or the move does
 * not give enough to go on, the coordinate form, which needs no board, takes over. Files and ranks
 * are turned to the mover's side, so one set of rules serves both colours.
 */
#include "match/notation/MoveNotation.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace pavonex::match {

namespace {

constexpr int kFiles = 9;
constexpr int kRanks = 10;

bool onBoard(int x, int y)
{
    return x >= 0 && x < kFiles && y >= 0 && y < kRanks;
}

// The roles of Red's back rank from file 0; Black's mirrors it on rank 0.
constexpr PieceRole kBackRank[kFiles] = {PieceRole::Chariot,  PieceRole::Horse,   PieceRole::Elephant,
                                         PieceRole::Advisor,  PieceRole::General, PieceRole::Advisor,
                                         PieceRole::Elephant, PieceRole::Horse,   PieceRole::Chariot};

// The file as the mover counts it, 1 to 9 from its own right.
int ownFile(PieceColor mover, int x)
{
    return mover == PieceColor::Red ? kFiles - x : x + 1;
}

// Ranks towards the opponent: Red moves up the board (towards rank 0), Black down.
int forwardSteps(PieceColor mover, int fromY, int toY)
{
    return mover == PieceColor::Red ? fromY - toY : toY - fromY;
}

// These roles change file on every legal move, so the file reached says where they go; a count of
// ranks would not tell left from right.
bool movesDiagonally(PieceRole role)
{
    return role == PieceRole::Horse || role == PieceRole::Elephant || role == PieceRole::Advisor;
}

// The word and the score-sheet letter of each role, in the order of the enumeration (None last).
struct RoleNames
{
    const char16_t *word;
    const char16_t *letter;
};
constexpr RoleNames kRoleNames[] = {
    {u"Tướng", u"Tg"}, {u"Sĩ", u"S"},   {u"Tượng", u"T"}, {u"Mã", u"M"},
    {u"Xe", u"X"},     {u"Pháo", u"P"}, {u"Tốt", u"B"},   {u"Úp", u""},
};

// The table is indexed by the enumeration's number. A value outside it, a negative one included
// (it wraps to a huge index), reads as the last entry, None.
const RoleNames &namesOf(PieceRole role)
{
    const auto index = std::size_t(role);
    return index < std::size(kRoleNames) ? kRoleNames[index] : kRoleNames[std::size(kRoleNames) - 1];
}

QString roleWord(PieceRole role)
{
    return QString::fromUtf16(namesOf(role).word);
}

QString cellName(ChessCoordinate c)
{
    return QString(QChar(char16_t(u'a' + c.X))) + QString::number(c.Y);
}

// The ranks on file x that hold a piece of the colour moving as the role, front (nearest the
// opponent) first.
std::vector<int> fileRanks(const NotationBoard &board, int x, PieceColor color, PieceRole role)
{
    std::vector<int> ranks;
    for (int y = 0; y < kRanks; ++y) {
        const NotationBoard::Piece piece = board.at(x, y);
        if (piece.color == color && piece.role == role)
            ranks.push_back(y);
    }
    // The scan runs from rank 0, Black's back rank, which is already front first for Red; Black's
    // front is the other end.
    if (color == PieceColor::Black)
        std::reverse(ranks.begin(), ranks.end());
    return ranks;
}

// What stands for the file of origin: the file, or the place among like pieces on that file.
QString originMark(const NotationBoard &board, const MoveInfo &move, PieceRole role)
{
    const int x = move.FromCoord.X;
    const std::vector<int> ranks = fileRanks(board, x, move.Color, role);
    const auto place = std::find(ranks.begin(), ranks.end(), int(move.FromCoord.Y));
    if (ranks.size() < 2 || place == ranks.end())
        return QString::number(ownFile(move.Color, x));

    // With five soldiers, places 0 to 4 give t, g2, g3, g4, s. The last place is tested before the
    // count, so a pair gives t and s.
    const int index = int(place - ranks.begin());
    const int count = int(ranks.size());
    QString mark = index == 0           ? QStringLiteral("t")
                   : index == count - 1 ? QStringLiteral("s")
                   : count == 3         ? QStringLiteral("g")
                                        : QStringLiteral("g%1").arg(index + 1);
    if (role == PieceRole::Pawn) {
        // Soldiers two deep on another file too: the file says which column.
        for (int other = 0; other < kFiles; ++other) {
            // One other crowded file is enough to need the number, and stopping there keeps it
            // from being added twice.
            if (other != x && fileRanks(board, other, move.Color, role).size() >= 2) {
                mark += QString::number(ownFile(move.Color, x));
                break;
            }
        }
    }
    return mark;
}

} // namespace

NotationBoard NotationBoard::Start(bool coUp)
{
    NotationBoard board;
    auto place = [&](int x, int redY, PieceRole role) {
        // The mirrored rank is 9 minus Red's: cannons 7 and 2, soldiers 6 and 3.
        const bool hidden = coUp && role != PieceRole::General;
        board.put(x, redY, {role, PieceColor::Red, hidden});
        board.put(x, kRanks - 1 - redY, {role, PieceColor::Black, hidden});
    };
    for (int x = 0; x < kFiles; ++x)
        place(x, 9, kBackRank[x]);
    place(1, 7, PieceRole::Cannon);
    place(7, 7, PieceRole::Cannon);
    for (int x = 0; x < kFiles; x += 2)
        place(x, 6, PieceRole::Pawn);
    return board;
}

NotationBoard::Piece NotationBoard::at(int x, int y) const
{
    // Cells lie rank by rank, so (8, 9) is index 89, the last of the 90; without the check, x = 9
    // would read the next rank's first cell.
    return onBoard(x, y) ? cells_[std::size_t(y * kFiles + x)] : Piece{};
}

void NotationBoard::put(int x, int y, Piece piece)
{
    if (onBoard(x, y))
        cells_[std::size_t(y * kFiles + x)] = piece;
}

QString NotationBoard::Vietnamese(const MoveInfo &move) const
{
    const Piece mover = at(move.FromCoord.X, move.FromCoord.Y);
    // The board's role goes before the move's: a face-down piece moves as its starting role, while
    // the move may name the role it turned out to be.
    const bool known = mover.color == move.Color && mover.role != PieceRole::None;
    const PieceRole role = known ? mover.role : move.MovedRole;
    if (role == PieceRole::None || !onBoard(move.FromCoord.X, move.FromCoord.Y) ||
        !onBoard(move.ToCoord.X, move.ToCoord.Y))
        return CoordinateMoveText(move);

    const int steps = forwardSteps(move.Color, move.FromCoord.Y, move.ToCoord.Y);
    const QString direction = steps > 0   ? QStringLiteral(".")
                              : steps < 0 ? QStringLiteral("/")
                                          : QStringLiteral("-");
    // Red's cannon from (7, 7) to (4, 7) has 0 steps, so the target is file 9 - 4 = 5: "P2-5".
    // Red's horse from (1, 9) to (2, 7) goes 2 ranks forward but is written with file 9 - 2 = 7:
    // "M8.7".
    const int target =
        steps == 0 || movesDiagonally(role) ? ownFile(move.Color, move.ToCoord.X) : std::abs(steps);
    const QString origin =
        known ? originMark(*this, move, role) : QString::number(ownFile(move.Color, move.FromCoord.X));
    return VietnameseLetter(role) + origin + direction + QString::number(target);
}

void NotationBoard::Apply(const MoveInfo &move)
{
    // Read before the origin is cleared, since a piece that stays face down takes its role from
    // here. The destination is written last, which also removes a captured piece.
    const Piece mover = at(move.FromCoord.X, move.FromCoord.Y);
    Piece arrived{move.MovedRole, move.Color, false};
    if (move.MovedRole == PieceRole::None)
        arrived = {mover.color == move.Color ? mover.role : PieceRole::None, move.Color, true};
    put(move.FromCoord.X, move.FromCoord.Y, {});
    put(move.ToCoord.X, move.ToCoord.Y, arrived);
}

QString CoordinateMoveText(const MoveInfo &move)
{
    QString text = roleWord(move.MovedRole) + QLatin1Char(' ') + cellName(move.FromCoord) + QLatin1Char('-') +
                   cellName(move.ToCoord);
    if (move.CapturedRole != PieceRole::None)
        text += QStringLiteral(" x") +
                (move.IsCapturedHidden ? QStringLiteral("Úp") : roleWord(move.CapturedRole));
    if (move.IsCheckMated)
        text += QStringLiteral(" #");
    else if (move.IsCheck)
        text += QStringLiteral(" +");
    return text;
}

QString RoleWord(PieceRole role)
{
    return roleWord(role);
}

QString VietnameseLetter(PieceRole role)
{
    return QString::fromUtf16(namesOf(role).letter);
}

} // namespace pavonex::match
