/*
 * Keeps a board with its side to move, general squares, hash and move history, and decides which
 * moves are legal on it. Moves are first generated by how each piece steps, then each is played
 * with makeMove, tested with generalInDanger and taken back with unmakeMove. The attack test looks
 * outward from the target square through precomputed tables instead of generating the enemy's
 * moves. makeMove updates the hash step by step and must arrive at the value recomputeHash would
 * give. Positions are set up by put or read by fromFen, and fen writes them back as text.
 */
#include "server/rules/Position.h"

#include "server/rules/Tables.h"

#include <algorithm>

namespace pavonex::rules {
namespace {

using detail::kTables;

constexpr Piece pieceOf(int colorIdx, PieceRole role)
{
    return makePiece(colorOfIndex(colorIdx), role);
}

// Reads the same from both ends, so one array serves Black's rank 0 and Red's rank 9.
constexpr std::array<PieceRole, kFiles> kBackRank = {
    PieceRole::Chariot, PieceRole::Horse,    PieceRole::Elephant, PieceRole::Advisor, PieceRole::General,
    PieceRole::Advisor, PieceRole::Elephant, PieceRole::Horse,    PieceRole::Chariot};

// Gives the lower-case letter, which is Black's; fen() raises it to upper case for Red.
char fenLetter(PieceRole role)
{
    switch (role) {
    case PieceRole::General:
        return 'k';
    case PieceRole::Advisor:
        return 'a';
    case PieceRole::Elephant:
        return 'b';
    case PieceRole::Horse:
        return 'n';
    case PieceRole::Chariot:
        return 'r';
    case PieceRole::Cannon:
        return 'c';
    case PieceRole::Pawn:
        return 'p';
    case PieceRole::None:
        break;
    }
    return '?';
}

// Accepts two letters each for elephant (b, e) and horse (n, h), while fenLetter writes only b and
// n.
std::optional<PieceRole> roleOfFenLetter(char lower)
{
    switch (lower) {
    case 'k':
        return PieceRole::General;
    case 'a':
        return PieceRole::Advisor;
    case 'b':
    case 'e':
        return PieceRole::Elephant;
    case 'n':
    case 'h':
        return PieceRole::Horse;
    case 'r':
        return PieceRole::Chariot;
    case 'c':
        return PieceRole::Cannon;
    case 'p':
        return PieceRole::Pawn;
    default:
        return std::nullopt;
    }
}

} // namespace

// Works from the square alone, whatever stands there now. Square 64 is rank 7, file 1, so it gives
// Cannon; square 29 is rank 3, file 2, an even file, so it gives Pawn.
PieceRole startingRoleAt(Square sq)
{
    const int f = fileOf(sq);
    const int r = rankOf(sq);
    if (r == 0 || r == 9) {
        return kBackRank[f];
    }
    if ((r == 2 || r == 7) && (f == 1 || f == 7)) {
        return PieceRole::Cannon;
    }
    if ((r == 3 || r == 6) && f % 2 == 0) {
        return PieceRole::Pawn;
    }
    return PieceRole::None;
}

Position Position::xiangqiStart()
{
    Position pos;
    for (Square sq = 0; sq < kSquares; ++sq) {
        const PieceRole role = startingRoleAt(sq);
        if (role != PieceRole::None) {
            pos.put(sq, makePiece(rankOf(sq) <= 4 ? PieceColor::Black : PieceColor::Red, role));
        }
    }
    return pos;
}

// m_trueRole counts only under a face-down piece. makeMove leaves old entries behind, so read it
// through this method.
PieceRole Position::trueRoleAt(Square sq) const
{
    const Piece p = m_board[sq];
    return isFaceDown(p) ? m_trueRole[sq] : roleOf(p);
}

// Meant for setting up a board: it rebuilds the whole hash on each call and records nothing in the
// history, so unmakeMove cannot take it back.
void Position::put(Square sq, Piece piece, PieceRole trueRole)
{
    for (int c = 0; c < 2; ++c) {
        // The piece being replaced may be a general; its recorded square must not outlive it, or
        // the danger test would look at the wrong piece.
        if (m_general[c] == sq) {
            m_general[c] = -1;
        }
    }
    m_board[sq] = piece;
    m_trueRole[sq] = isFaceDown(piece) ? trueRole : PieceRole::None;
    if (piece != kNoPiece && roleOf(piece) == PieceRole::General) {
        m_general[colorIndexOf(piece)] = sq;
    }
    recomputeHash();
}

void Position::setSideToMove(PieceColor color)
{
    m_side = colorIndex(color);
    recomputeHash();
}

// The key is the full piece byte, so a face-down piece and the same piece face up hash
// differently. The hidden true role is not mixed in: positions that differ only in hidden roles
// share a hash.
void Position::recomputeHash()
{
    std::uint64_t h = m_side == 1 ? kTables.zobristBlackToMove : 0;
    for (Square sq = 0; sq < kSquares; ++sq) {
        if (m_board[sq] != kNoPiece) {
            h ^= kTables.zobrist[m_board[sq]][sq];
        }
    }
    m_hash = h;
}

// Reads the placement and the side to move and ignores whatever follows them. On failure it
// returns nothing and, when error is given, stores the reason there. Squares are written directly
// instead of through put, so the hash is built once, at the end.
std::optional<Position> Position::fromFen(std::string_view fen, std::string *error)
{
    const auto fail = [&](std::string why) -> std::optional<Position> {
        if (error) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    const std::size_t space = fen.find(' ');
    const std::string_view placement = fen.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view{} : fen.substr(space + 1);
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }

    Position pos;
    int rank = 0;
    int file = 0;
    int generals[2] = {0, 0};
    // No side ever has more pieces than it starts with, and the move lists are sized for that
    // (kMaxMoves): a board with more would overrun them.
    int pieceCount[2] = {0, 0};
    for (const char c : placement) {
        if (c == '/') {
            // A rank must be exactly full when it closes: "4k4" counts 4 + 1 + 4 = 9, while "4k3"
            // stops at 8 and fails.
            if (file != kFiles) {
                return fail("rank " + std::to_string(rank) + " does not have 9 files");
            }
            if (++rank >= kRanks) {
                return fail("more than 10 ranks");
            }
            file = 0;
        } else if (c >= '1' && c <= '9') {
            // file may reach 9, which means the rank is full; a further piece or digit then fails.
            // A '0' is not taken as a digit and ends up as an unknown piece letter.
            file += c - '0';
            if (file > kFiles) {
                return fail("rank " + std::to_string(rank) + " has more than 9 files");
            }
        } else {
            const bool red = c >= 'A' && c <= 'Z';
            const auto role = roleOfFenLetter(red ? static_cast<char>(c - 'A' + 'a') : c);
            if (!role) {
                return fail(std::string("unknown piece letter '") + c + "'");
            }
            if (file >= kFiles) {
                return fail("rank " + std::to_string(rank) + " has more than 9 files");
            }
            const Square sq = squareAt(file, rank);
            const int colorIdx = red ? 0 : 1;
            if (++pieceCount[colorIdx] > kPiecesPerSide) {
                return fail(std::string(red ? "Red" : "Black") + " has more than 16 pieces");
            }
            if (*role == PieceRole::General) {
                if (!inPalace(colorIdx, sq)) {
                    return fail("general outside its palace");
                }
                ++generals[colorIdx];
            }
            pos.m_board[sq] = pieceOf(colorIdx, *role);
            if (*role == PieceRole::General) {
                pos.m_general[colorIdx] = sq;
            }
            ++file;
        }
    }
    // The last rank has no '/' after it, so its length is checked here, along with the number of
    // ranks.
    if (rank != kRanks - 1 || file != kFiles) {
        return fail("the board needs 10 ranks of 9 files");
    }
    if (generals[0] != 1 || generals[1] != 1) {
        return fail("each side needs exactly one general");
    }
    if (rest.empty()) {
        return fail("side to move missing");
    }
    const char side = rest.front();
    // Both 'w' and 'r' mean Red; fen() writes 'w'.
    if (side == 'w' || side == 'r') {
        pos.m_side = 0;
    } else if (side == 'b') {
        pos.m_side = 1;
    } else {
        return fail(std::string("unknown side to move '") + side + "'");
    }
    if (rest.size() > 1 && rest[1] != ' ') {
        return fail("unknown side to move field");
    }
    // Needs both general squares and the side, so it comes after they are read. Such a position
    // could not follow from a legal move, and the side to move could take the general.
    if (pos.generalInDanger(1 - pos.m_side)) {
        return fail("the side not to move is in check");
    }
    pos.recomputeHash();
    return pos;
}

// A face-down piece is written by the role it moves as, without any mark, so the text does not
// tell it from a face-up one. The fields after the side are constant and carry no move count.
std::string Position::fen() const
{
    std::string text;
    for (int rank = 0; rank < kRanks; ++rank) {
        int empty = 0;
        for (int file = 0; file < kFiles; ++file) {
            const Piece p = m_board[squareAt(file, rank)];
            if (p == kNoPiece) {
                ++empty;
                continue;
            }
            // A run of empty squares is written when a piece or the end of the rank closes it: a
            // lone general on file 4 gives "4k4".
            if (empty) {
                text += static_cast<char>('0' + empty);
                empty = 0;
            }
            const char letter = fenLetter(roleOf(p));
            text += colorIndexOf(p) == 0 ? static_cast<char>(letter - 'a' + 'A') : letter;
        }
        if (empty) {
            text += static_cast<char>('0' + empty);
        }
        if (rank + 1 < kRanks) {
            text += '/';
        }
    }
    text += m_side == 0 ? " w" : " b";
    text += " - - 0 1";
    return text;
}

// Tells whether side by could capture a piece standing on sq. Full adds generals, advisors and
// elephants, which the general's danger test can skip in Xiangqi. Pieces are compared through
// kindOf, so a face-down piece attacks as the role of its starting point.
template <bool Full>
bool Position::attackedBy(Square sq, int by) const
{
    const Piece chariot = pieceOf(by, PieceRole::Chariot);
    const Piece cannon = pieceOf(by, PieceRole::Cannon);
    const auto &b = m_board;
    for (int d = 0; d < 4; ++d) {
        const detail::Ray &ray = kTables.rays[sq][d];
        int i = 0;
        while (i < ray.n && b[ray.sq[i]] == kNoPiece) {
            ++i;
        }
        if (i == ray.n) {
            continue;
        }
        const Piece first = kindOf(b[ray.sq[i]]);
        if (first == chariot) {
            return true;
        }
        if constexpr (Full) {
            // i == 0 means the general stands right beside sq. It threatens only squares inside
            // its own palace, since it may not step out.
            if (i == 0 && first == pieceOf(by, PieceRole::General) && inPalace(by, sq)) {
                return true;
            }
        }
        // The first piece is now the screen, and only the next piece behind it counts. For sq on
        // rank 0, a pawn on rank 3 and an enemy cannon on rank 7 of the same file give an attack
        // when the squares between are empty.
        for (++i; i < ray.n; ++i) {
            if (b[ray.sq[i]] != kNoPiece) {
                if (kindOf(b[ray.sq[i]]) == cannon) {
                    return true;
                }
                break;
            }
        }
    }
    const Piece horse = pieceOf(by, PieceRole::Horse);
    // A horse is blocked beside itself, not beside its target, so the move table cannot simply be
    // read backwards and attackers have their own.
    const auto &ha = kTables.horseAttackers[sq];
    for (int i = 0; i < ha.n; ++i) {
        if (kindOf(b[ha.s[i].sq]) == horse && b[ha.s[i].block] == kNoPiece) {
            return true;
        }
    }
    const Piece pawn = pieceOf(by, PieceRole::Pawn);
    // Pawns move in one direction only, so the squares they attack from depend on their colour.
    const auto &pa = kTables.pawnAttackers[by][sq];
    for (int i = 0; i < pa.n; ++i) {
        if (kindOf(b[pa.sq[i]]) == pawn) {
            return true;
        }
    }
    if constexpr (Full) {
        // Advisors and elephants: confined ones reach only their palace or their own side; in the
        // face-down game revealed ones reach anywhere.
        const bool free = freePiecesWhenRevealed();
        const Piece advisor = pieceOf(by, PieceRole::Advisor);
        const auto &dg = kTables.diagonal[sq];
        for (int i = 0; i < dg.n; ++i) {
            const Piece p = b[dg.sq[i]];
            if (kindOf(p) == advisor && (inPalace(by, sq) || (free && !isFaceDown(p)))) {
                return true;
            }
        }
        const Piece elephant = pieceOf(by, PieceRole::Elephant);
        // The blocking square lies midway between the two ends, so the elephant's move table also
        // serves for finding attackers.
        const auto &el = kTables.elephantMoves[sq];
        for (int i = 0; i < el.n; ++i) {
            const Piece p = b[el.s[i].sq];
            if (kindOf(p) == elephant && b[el.s[i].block] == kNoPiece &&
                (onOwnSide(by, sq) || (free && !isFaceDown(p)))) {
                return true;
            }
        }
    }
    return false;
}

bool Position::isAttacked(Square sq, PieceColor by) const
{
    return attackedBy<true>(sq, colorIndex(by));
}

// A side without a recorded general is never in danger, which lets partly set up boards pass
// through here.
bool Position::generalInDanger(int colorIdx) const
{
    const Square g = m_general[colorIdx];
    if (g < 0) {
        return false;
    }
    const int them = 1 - colorIdx;
    // Flying general: the two generals may not face each other on an open file.
    const Square other = m_general[them];
    // Walks from one general towards the other and stops at the first piece. With generals on
    // squares 4 and 85 the step is +9: 13, 22 and so on; reaching 85 means nothing stands between.
    // Sharing a file guarantees the walk ends there at the latest.
    if (other >= 0 && fileOf(other) == fileOf(g)) {
        const int step = other > g ? kFiles : -kFiles;
        Square s = g + step;
        while (s != other && m_board[s] == kNoPiece) {
            s += step;
        }
        if (s == other) {
            return true;
        }
    }
    // In Xiangqi no advisor, elephant or general can ever reach the other general.
    return freePiecesWhenRevealed() ? attackedBy<true>(g, them) : attackedBy<false>(g, them);
}

// Appends the moves the piece's way of moving allows, without asking whose turn it is or whether
// the general stays safe. Callers do both checks.
void Position::generatePieceMoves(Square from, MoveList &moves) const
{
    const Piece p = m_board[from];
    if (p == kNoPiece) {
        return;
    }
    const int us = colorIndexOf(p);
    const auto &b = m_board;
    // A face-down advisor or elephant stays confined even in the face-down game; only turning up
    // frees it.
    const bool free = freePiecesWhenRevealed() && !isFaceDown(p);
    const auto notOwn = [&](Square to) {
        const Piece q = b[to];
        return q == kNoPiece || colorIndexOf(q) != us;
    };
    const auto steps = [&](const auto &list) {
        for (int i = 0; i < list.n; ++i) {
            if (notOwn(list.sq[i])) {
                moves.push(Move(from, list.sq[i]));
            }
        }
    };
    // The blocking square must be empty whatever the colour of the piece on it: the horse's leg or
    // the elephant's eye.
    const auto blockedSteps = [&](const auto &list) {
        for (int i = 0; i < list.n; ++i) {
            if (b[list.s[i].block] == kNoPiece && notOwn(list.s[i].sq)) {
                moves.push(Move(from, list.s[i].sq));
            }
        }
    };
    switch (roleOf(p)) {
    case PieceRole::General:
        steps(kTables.generalMoves[us][from]);
        break;
    case PieceRole::Advisor:
        steps(free ? kTables.diagonal[from] : kTables.advisorPalace[us][from]);
        break;
    case PieceRole::Elephant:
        blockedSteps(free ? kTables.elephantMoves[from] : kTables.elephantHome[us][from]);
        break;
    case PieceRole::Horse:
        blockedSteps(kTables.horseMoves[from]);
        break;
    case PieceRole::Chariot:
        for (int d = 0; d < 4; ++d) {
            const detail::Ray &ray = kTables.rays[from][d];
            for (int i = 0; i < ray.n; ++i) {
                const Square to = ray.sq[i];
                if (b[to] == kNoPiece) {
                    moves.push(Move(from, to));
                    continue;
                }
                if (colorIndexOf(b[to]) != us) {
                    moves.push(Move(from, to));
                }
                break;
            }
        }
        break;
    case PieceRole::Cannon:
        for (int d = 0; d < 4; ++d) {
            const detail::Ray &ray = kTables.rays[from][d];
            int i = 0;
            // Before the screen a cannon only moves and never captures, so the loop stops at the
            // first piece without adding its square.
            for (; i < ray.n && b[ray.sq[i]] == kNoPiece; ++i) {
                moves.push(Move(from, ray.sq[i]));
            }
            // Steps over the screen. With no screen i is already ray.n, so this loop does not run.
            // Beyond it empty squares give no move, and the first piece found is the only possible
            // capture.
            for (++i; i < ray.n; ++i) {
                const Square to = ray.sq[i];
                if (b[to] != kNoPiece) {
                    if (colorIndexOf(b[to]) != us) {
                        moves.push(Move(from, to));
                    }
                    break;
                }
            }
        }
        break;
    case PieceRole::Pawn:
        steps(kTables.pawnMoves[us][from]);
        break;
    case PieceRole::None:
        break;
    }
}

void Position::generatePseudoLegal(MoveList &moves) const
{
    for (Square from = 0; from < kSquares; ++from) {
        const Piece p = m_board[from];
        if (p != kNoPiece && colorIndexOf(p) == m_side) {
            generatePieceMoves(from, moves);
        }
    }
}

// Tries each move on this very position and takes it back, so board, side and hash end as they
// were. The list is emptied first, and the surviving moves keep the order they were generated in.
void Position::generateLegalMoves(MoveList &moves)
{
    MoveList pseudo;
    generatePseudoLegal(pseudo);
    moves.clear();
    const int us = m_side;
    for (const Move m : pseudo) {
        makeMove(m);
        if (!generalInDanger(us)) {
            moves.push(m);
        }
        unmakeMove();
    }
}

// Works on a copy, history included, because generating plays moves on the position; that keeps
// this method const.
MoveList Position::legalMoves() const
{
    Position copy = *this;
    MoveList moves;
    copy.generateLegalMoves(moves);
    return moves;
}

bool Position::isLegal(Move move) const
{
    // The one piece's moves and the one move's safety, as generateLegalMoves would judge them: a
    // full generation for one move cost the server most of its time per move.
    if (move.from >= kSquares || move.to >= kSquares)
        return false;
    const Piece mover = m_board[move.from];
    if (mover == kNoPiece || colorIndexOf(mover) != m_side)
        return false;
    MoveList pieceMoves;
    generatePieceMoves(move.from, pieceMoves);
    if (std::find(pieceMoves.begin(), pieceMoves.end(), move) == pieceMoves.end())
        return false;
    Position copy = *this;
    const int us = m_side;
    copy.makeMove(move);
    return !copy.generalInDanger(us);
}

// Judges the mover's own general whichever side is to move, but not whether the piece can move
// that way. The mover is read first because makeMove empties its square.
bool Position::keepsGeneralSafe(Move move)
{
    const Piece mover = m_board[move.from];
    if (mover == kNoPiece) {
        return false;
    }
    makeMove(move);
    const bool safe = !generalInDanger(colorIndexOf(mover));
    unmakeMove();
    return safe;
}

// Confined advisors and elephants cannot reach the enemy general, so a board with only those and
// the generals cannot be won. Where revealed ones roam free, a single one is enough to play on.
bool Position::lacksMatingMaterial() const
{
    for (const Piece p : m_board) {
        switch (roleOf(p)) {
        case PieceRole::General:
        case PieceRole::None:
            break;
        case PieceRole::Advisor:
        case PieceRole::Elephant:
            if (freePiecesWhenRevealed()) {
                return false;
            }
            break;
        case PieceRole::Chariot:
        case PieceRole::Horse:
        case PieceRole::Cannon:
        case PieceRole::Pawn:
            return false;
        }
    }
    return true;
}

// Having no legal move ends the game either way; check only decides which of the two endings it
// is.
GameState Position::gameState() const
{
    if (!legalMoves().empty()) {
        return GameState::Ongoing;
    }
    return inCheck() ? GameState::Checkmated : GameState::LockCheckmated;
}

// Plays the move without checking it, so callers must pass one whose from square holds a piece.
// The history entry is written first, while board and hash still show the position before the
// move. m_trueRole is left untouched, which is why unmakeMove can bring back face-down pieces by
// restoring the board bytes alone.
void Position::makeMove(Move move)
{
    const Piece moved = m_board[move.from];
    const Piece captured = m_board[move.to];
    m_history.push_back(PastMove{move, moved, captured,
                                 captured != kNoPiece ? trueRoleAt(move.to) : PieceRole::None, m_hash});
    // Moving turns a face-down piece up: one that moved as a cannon but is truly a horse lands as
    // a horse.
    const Piece landed = isFaceDown(moved) ? makePiece(colorOf(moved), m_trueRole[move.from]) : moved;
    // XOR removes the old piece from its square, adds the landed one and flips the side. The
    // landed byte is used for the target because a revealed piece differs from the one that left.
    std::uint64_t h = m_hash ^ kTables.zobrist[moved][move.from] ^ kTables.zobrist[landed][move.to] ^
                      kTables.zobristBlackToMove;
    if (captured != kNoPiece) {
        h ^= kTables.zobrist[captured][move.to];
    }
    m_hash = h;
    m_board[move.to] = landed;
    m_board[move.from] = kNoPiece;
    if (roleOf(landed) == PieceRole::General) {
        m_general[colorIndexOf(landed)] = move.to;
    }
    m_side ^= 1;
}

// Needs at least one move in the history, and moves must come back in reverse order. The stored
// piece is the one before landing, so a revealed piece lies face down again, and the hash is
// copied back instead of being worked out.
void Position::unmakeMove()
{
    const PastMove last = m_history.back();
    m_history.pop_back();
    m_board[last.move.from] = last.moved;
    m_board[last.move.to] = last.captured;
    if (roleOf(last.moved) == PieceRole::General) {
        m_general[colorIndexOf(last.moved)] = last.move.from;
    }
    m_hash = last.hashBefore;
    m_side ^= 1;
}

} // namespace pavonex::rules
