#pragma once

#include "server/rules/Board.h"

#include <cstdint>

namespace pavonex::rules::detail {

// Precomputed geometry of the board, built at compile time. Everything the move generator and the
// attack test need is a lookup here, so the hot loops never test board edges.

struct StepBlock
{
    std::uint8_t sq;    // destination (or, in an attacker list, the attacker's square)
    std::uint8_t block; // the square that must be empty: a horse's leg, an elephant's eye
};

template <int N>
struct StepBlockList
{
    std::uint8_t n = 0;
    StepBlock s[N] = {};
};

template <int N>
struct SquareList
{
    std::uint8_t n = 0;
    std::uint8_t sq[N] = {};
};

// Squares along one direction from a square, nearest first.
using Ray = SquareList<9>;

enum Direction { Up = 0, Down = 1, Left = 2, Right = 3 }; // Up is towards rank 0

struct Tables
{
    Ray rays[kSquares][4];
    StepBlockList<8> horseMoves[kSquares];      // (destination, leg)
    StepBlockList<8> horseAttackers[kSquares];  // (square of a horse that reaches here, its leg)
    StepBlockList<4> elephantMoves[kSquares];   // (destination, eye), anywhere on the board
    StepBlockList<4> elephantHome[2][kSquares]; // destinations on the own side only
    SquareList<4> diagonal[kSquares];           // an advisor's steps anywhere
    SquareList<4> advisorPalace[2][kSquares];   // an advisor's steps inside its palace
    SquareList<4> generalMoves[2][kSquares];    // orthogonal steps inside the palace
    SquareList<4> orthogonal[kSquares];
    SquareList<3> pawnMoves[2][kSquares];     // forward, and sideways once across the river
    SquareList<3> pawnAttackers[2][kSquares]; // squares from which a pawn of that colour reaches here
    std::uint64_t zobrist[kPieceCodes][kSquares];
    std::uint64_t zobristBlackToMove;
};

namespace build {

constexpr int forwardRankStep(int colorIdx)
{
    return colorIdx == 0 ? -1 : 1;
}

template <int N>
constexpr void add(SquareList<N> &list, int sq)
{
    list.sq[list.n++] = static_cast<std::uint8_t>(sq);
}
template <int N>
constexpr void add(StepBlockList<N> &list, int sq, int block)
{
    list.s[list.n++] = StepBlock{static_cast<std::uint8_t>(sq), static_cast<std::uint8_t>(block)};
}

constexpr std::uint64_t splitmix(std::uint64_t &state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr Tables makeTables()
{
    Tables t{};
    constexpr int df[4] = {0, 0, -1, 1};
    constexpr int dr[4] = {-1, 1, 0, 0};
    for (int sq = 0; sq < kSquares; ++sq) {
        const int f = fileOf(sq);
        const int r = rankOf(sq);
        for (int d = 0; d < 4; ++d) {
            for (int nf = f + df[d], nr = r + dr[d]; onBoard(nf, nr); nf += df[d], nr += dr[d]) {
                add(t.rays[sq][d], squareAt(nf, nr));
            }
            if (onBoard(f + df[d], r + dr[d])) {
                const int n = squareAt(f + df[d], r + dr[d]);
                add(t.orthogonal[sq], n);
                for (int c = 0; c < 2; ++c) {
                    if (inPalace(c, sq) && inPalace(c, n)) {
                        add(t.generalMoves[c][sq], n);
                    }
                }
            }
        }
        // Horse: one orthogonal step (the leg), then one diagonal step outwards.
        for (int d = 0; d < 4; ++d) {
            const int lf = f + df[d];
            const int lr = r + dr[d];
            if (!onBoard(lf, lr)) {
                continue;
            }
            for (int side : {-1, 1}) {
                const int tf = lf + df[d] + (df[d] == 0 ? side : 0);
                const int tr = lr + dr[d] + (dr[d] == 0 ? side : 0);
                if (onBoard(tf, tr)) {
                    add(t.horseMoves[sq], squareAt(tf, tr), squareAt(lf, lr));
                }
            }
        }
        for (int ddf : {-1, 1}) {
            for (int ddr : {-1, 1}) {
                if (onBoard(f + ddf, r + ddr)) {
                    const int n = squareAt(f + ddf, r + ddr);
                    add(t.diagonal[sq], n);
                    for (int c = 0; c < 2; ++c) {
                        if (inPalace(c, n)) {
                            add(t.advisorPalace[c][sq], n);
                        }
                    }
                }
                if (onBoard(f + 2 * ddf, r + 2 * ddr)) {
                    const int to = squareAt(f + 2 * ddf, r + 2 * ddr);
                    const int eye = squareAt(f + ddf, r + ddr);
                    add(t.elephantMoves[sq], to, eye);
                    for (int c = 0; c < 2; ++c) {
                        if (onOwnSide(c, to)) {
                            add(t.elephantHome[c][sq], to, eye);
                        }
                    }
                }
            }
        }
        for (int c = 0; c < 2; ++c) {
            const int fr = r + forwardRankStep(c);
            if (onBoard(f, fr)) {
                add(t.pawnMoves[c][sq], squareAt(f, fr));
            }
            if (!onOwnSide(c, sq)) {
                for (int side : {-1, 1}) {
                    if (onBoard(f + side, r)) {
                        add(t.pawnMoves[c][sq], squareAt(f + side, r));
                    }
                }
            }
        }
    }
    for (int sq = 0; sq < kSquares; ++sq) {
        for (int i = 0; i < t.horseMoves[sq].n; ++i) {
            const StepBlock m = t.horseMoves[sq].s[i];
            add(t.horseAttackers[m.sq], sq, m.block);
        }
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < t.pawnMoves[c][sq].n; ++i) {
                add(t.pawnAttackers[c][t.pawnMoves[c][sq].sq[i]], sq);
            }
        }
    }
    std::uint64_t state = 0x5041564F4E455821ull;
    for (auto &perPiece : t.zobrist) {
        for (auto &key : perPiece) {
            key = splitmix(state);
        }
    }
    t.zobristBlackToMove = splitmix(state);
    return t;
}

} // namespace build

inline constexpr Tables kTables = build::makeTables();

} // namespace pavonex::rules::detail
