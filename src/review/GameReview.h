#pragma once

// The engine's review of a finished CỜ TƯỚNG match: every position of the game analysed, the
// evaluation shown from Red's side, and every move classed by what it cost its mover.
//
// Classing: a move's cost is the mover's evaluation before it (the engine's, with the mover to
// play) less the mover's evaluation after it (the engine's, negated, with the opponent to play),
// in centipawns. Evaluations are clamped to +-1000 (ten pawns: beyond that a game is decided and
// a further loss of material changes nothing), and a forced mate counts as 2000 less its length,
// so a mate missed or walked into always costs more than any material. A cost of at least 100 is
// an inaccuracy "?!", 200 a mistake "?", 400 (about a horse or a cannon) a blunder "??". The
// engine's own best move is never marked. The thresholds are twice the usual chess ones: the
// engine's Xiangqi scores favour the side to move by some 30 to 45 centipawns in quiet positions
// at a short time per position, so every sound move would cost 60 to 80 and a 50 would mark them all.

#include "history/GameRecord.h"
#include "match/notation/MoveInfo.h"
#include "match/notation/MoveNotation.h"
#include "platform/engine/ReviewEngine.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <array>
#include <optional>
#include <vector>

namespace pavonex::review {

using engine::EngineScore;

enum class MoveMark { None = 0, Inaccuracy = 1, Mistake = 2, Blunder = 3 };

inline constexpr int kInaccuracy = 100;
inline constexpr int kMistake = 200;
inline constexpr int kBlunder = 400;
inline constexpr int kDecided = 1000;
inline constexpr int kMaxTempo = 150;
inline constexpr int kMateValue = 2000;

// The score in clamped centipawns, from the same side's view.
int Centipawns(EngineScore score);
// before: the engine's score with the mover to play; after: with the opponent to play.
int MoveCost(EngineScore before, EngineScore after);
// tempo: the side to move's edge, taken off the cost where neither score is a mate.
MoveMark ClassifyMove(EngineScore before, EngineScore after, int tempo = 0);
// "?!", "?", "??"; empty for None.
QString MarkText(MoveMark mark);
// A score (from the view of the side to move) as the review shows it, from Red's view:
// "+1.3", "-0.4", "0.0", "M3" (Red mates in 3), "-M3" (Black mates in 3), "M0" / "-M0" for a
// mate on the board.
QString FormatEvaluation(EngineScore score, bool redToMove);
// Share of the evaluation bar that is Red's, 0..1 (0.5 level).
double RedShare(EngineScore score, bool redToMove);

// The UCI form of a move ("h3e3": files a..i, ranks 1..10 from Red's back rank).
QString UciMove(const match::MoveInfo &move);
// A UCI move read on a board: who moves and what it takes are the board's; no move when the
// origin is empty or the text is not a move.
std::optional<match::MoveInfo> MoveFromUci(const match::NotationBoard &board, const QString &uci);

struct PositionReview
{
    EngineScore score; // from the view of the side to move
    bool redToMove = true;
    QString bestMove; // UCI, empty at the end of a game
    QStringList line; // UCI
};

struct ReviewResult
{
    QString engine;
    QStringList moves;                     // the moves played, UCI
    std::vector<PositionReview> positions; // one per position: the start and after every move
    std::vector<MoveMark> marks;           // one per move
    // Marks per side ([0] Red, [1] Black), by MoveMark - 1.
    std::array<std::array<int, 3>, 2> counts{};
    int tempo = 0; // the side to move's edge measured on this game

    // Fills marks and counts from the positions (move i leads from positions[i] to [i + 1]); a move
    // that is the engine's best move of its position has no mark.
    void classify();

    QByteArray toJson() const;
    // A stored review for a game of moveCount moves; no value (after a log line) when it is not
    // one, or not of that game.
    static std::optional<ReviewResult> fromJson(const QByteArray &json, std::size_t moveCount);
};

// The moves of a record that can be read, in order; stops at the first that cannot.
std::vector<match::MoveInfo> RecordMoves(const history::GameRecord &record);

// Runs the engine over every position of a game, one after another, and reports progress and
// the result (or why there is none). It owns nothing but its own state: the engine is the caller's.
class GameReviewer : public QObject
{
    Q_OBJECT
public:
    GameReviewer(engine::ReviewEngine *engine, QString startFen, std::vector<match::MoveInfo> moves,
                 QObject *parent = nullptr);

    void start();
    bool running() const { return running_; }
    int done() const { return int(result_.positions.size()); }
    int total() const { return int(moves_.size()) + 1; }

signals:
    void progress(int done, int total);
    void finished(const pavonex::review::ReviewResult &result);
    void failed(const QString &reason);

private:
    void next();
    void onAnalysed(const engine::PositionAnalysis &analysis);

    QPointer<engine::ReviewEngine> engine_;
    QString startFen_;
    std::vector<match::MoveInfo> moves_;
    QStringList uci_;
    ReviewResult result_;
    bool running_ = false;
};

} // namespace pavonex::review

Q_DECLARE_METATYPE(pavonex::review::ReviewResult)
