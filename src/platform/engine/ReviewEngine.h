#pragma once

// The engine that reviews a finished Xiangqi game: given a position (a start and the moves played
// since, in UCI coordinates "h3e3", files a..i, ranks 1..10 from Red's back rank), it answers with
// its evaluation, its best move and the line it expects. One position at a time, answered later
// on the UI thread: the window never waits for it.
//
// On the desktop it is fairy-stockfish over UCI in a child process (UciReviewEngine); a phone
// build brings its own engine behind the same interface. Whatever goes wrong (no program, a crash,
// answers that are not UCI, no answer in time) ends the engine: failed() says why, in a line the
// review shows, and later requests fail at once with the same reason.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace pavonex::engine {

// An evaluation from the side to move's view: centipawns, or moves to mate (positive: the side to
// move mates; 0 or negative: it is mated, 0 meaning it is mated now).
struct EngineScore
{
    bool mate = false;
    int value = 0;
    bool operator==(const EngineScore &) const = default;
};

struct PositionAnalysis
{
    EngineScore score;
    QString bestMove; // UCI, empty when the side to move has no move
    QStringList line; // the expected continuation, starting with bestMove
    int depth = 0;
};

class ReviewEngine : public QObject
{
    Q_OBJECT
public:
    enum class Failure { None, Missing, Crashed, Garbage, Timeout };
    Q_ENUM(Failure)

    using QObject::QObject;
    ~ReviewEngine() override = default;

    // Analyses the position reached from fen (empty: the usual start) by the moves. A request
    // while another runs replaces nothing: callers ask for one position after another.
    virtual void analyse(const QString &fen, const QStringList &moves) = 0;
    virtual Failure failure() const = 0;
    // The engine's name as it reports it, once started.
    virtual QString name() const = 0;
    // The engine's process while one runs, else 0.
    virtual qint64 processId() const { return 0; }

    // The review's line for a failure.
    static QString describe(Failure failure);

signals:
    void analysed(const pavonex::engine::PositionAnalysis &analysis);
    void failed(pavonex::engine::ReviewEngine::Failure failure, const QString &reason);
};

struct UciReviewOptions
{
    // The program; empty: fairy-stockfish on PATH, else /usr/games/fairy-stockfish.
    QString program;
    QStringList arguments;
    int moveTimeMs = 200; // per position
    int depth = 0;        // 0: no depth limit, the move time alone
    // Clock seconds to wait for the handshake, and beyond the move time for an answer.
    double startTimeout = 10;
    double answerGrace = 5;
    int maxLineLength = 4096;
};

// The program the desktop uses: PATH first, then the Debian package's place; empty when neither.
QString findReviewProgram();

// fairy-stockfish (or any UCI engine that knows the xiangqi variant) in a QProcess. The process
// is told to die with the client (even a killed one) and is killed when this object goes.
std::unique_ptr<ReviewEngine> makeUciReviewEngine(UciReviewOptions options = {});

} // namespace pavonex::engine

Q_DECLARE_METATYPE(pavonex::engine::PositionAnalysis)
