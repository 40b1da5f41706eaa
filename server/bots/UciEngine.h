#pragma once

// A UCI Xiangqi engine (fairy-stockfish) in its own process, driven without ever blocking the
// caller's event loop: searches are queued and each answer arrives later through its callback.
//
// The engine is started with "uci", set to the Xiangqi variant, and asked "isready"; every search
// then sends its skill level, "position fen ... moves ..." and "go movetime N" (with "depth D"
// when capped) and waits for "bestmove". Output is read line by line with a cap on the line length:
// a longer line is dropped, so a misbehaving engine cannot grow a buffer without bound.
//
// When the process cannot start, dies, or does not answer in time, every waiting search is answered
// with no move (an error line says so) and the caller plays its own move instead. The next search
// starts the engine again, at most `maxRestarts` times over the engine's life.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pavonex::server {

struct UciEngineOptions
{
    // The engine program; empty: "fairy-stockfish" on PATH, else /usr/games/fairy-stockfish.
    QString program;
    // Longest wait for "uciok" and "readyok" after a start.
    std::chrono::milliseconds startTimeout{10000};
    // How much longer than its move time a search may take before the engine counts as hung.
    std::chrono::milliseconds answerGrace{5000};
    int hashMegabytes = 16;
    int threads = 1;
    // Output lines longer than this are dropped.
    int maxLineLength = 4096;
    // Searches waiting beyond this are answered with no move at once.
    int maxQueued = 256;
    int maxRestarts = 3;
};

struct UciSearch
{
    std::string fen;                // the position the moves start from
    std::vector<std::string> moves; // UCI moves played since ("h2e2", ...)
    int skillLevel = 20;            // -20..20
    std::chrono::milliseconds moveTime{200};
    int depth = 0; // 0: no depth cap
    // Analysis (searches made for their score, not to play): stop as soon as a mate in this many moves is
    // found (0: no mate search), and look at these first moves only (empty: all).
    int mate = 0;
    std::vector<std::string> searchMoves;
    // Start from an empty hash table ("ucinewgame"), so the answer does not depend on the searches
    // before it.
    bool clearHash = false;
};

// What a search found: its best move and the score of its last finished iteration, for the side to
// move (a mate in moves, positive when the side to move mates, or centipawns).
struct UciAnalysis
{
    std::optional<std::string> bestMove; // no value when the engine failed this search
    std::optional<int> mateIn;
    std::optional<int> centipawns;
    int depth = 0;
};

class UciEngine : public QObject
{
    Q_OBJECT
public:
    // The engine's "bestmove" text, or no value when the engine failed this search.
    using Answer = std::function<void(std::optional<std::string> bestMove)>;
    using AnalysisAnswer = std::function<void(UciAnalysis analysis)>;

    // Where the engine program is: the configured one when it names a runnable file (or a program on
    // PATH), else the default search; empty when there is none.
    static QString findProgram(const QString &configured = {});

    explicit UciEngine(UciEngineOptions options = {}, QObject *parent = nullptr);
    // Ends the process. Searches still waiting are never answered.
    ~UciEngine() override;

    // Starts the process and the handshake; false when there is no program to start. Searches may be
    // queued at once: they run when the engine is ready.
    bool start();
    // Queues a search. answer runs exactly once, never inside this call. Do not delete the engine
    // from inside an answer (use deleteLater()).
    void search(UciSearch request, Answer answer);
    // The same queue and rules as search(), answered with the score as well.
    void analyse(UciSearch request, AnalysisAnswer answer);

    bool isRunning() const { return m_state != State::Stopped; }
    // A search now would reach an engine: it runs, or it may be started (again).
    bool canSearch() const
    {
        return isRunning() || (m_everStarted && !m_program.isEmpty() && m_restarts < m_options.maxRestarts);
    }
    bool isReady() const { return m_state == State::Idle || m_state == State::Searching; }
    // Waiting and running searches.
    int queued() const { return int(m_queue.size()); }
    qint64 processId() const;
    const QString &program() const { return m_program; }
    int restarts() const { return m_restarts; }
    // Searches the engine answered with a move text.
    int answered() const { return m_answered; }

signals:
    // The engine went away (could not start, died, hung); reason is fit for a log line.
    void failed(const QString &reason);
    // The handshake finished; searches run from now on.
    void ready();

private:
    enum class State { Stopped, WaitingUciOk, WaitingReadyOk, Idle, Searching };

    struct Pending
    {
        UciSearch request;
        AnalysisAnswer answer;
    };

    void launch();
    void send(const std::string &line);
    void onReadyRead();
    void onLine(std::string_view line);
    void onProcessEnded(const QString &reason);
    void onTimeout();
    void runNext();
    // Ends the process and answers every waiting search with no move.
    void fail(const QString &reason);
    void answerLater(AnalysisAnswer answer, UciAnalysis analysis);
    void onInfo(std::string_view line);

    UciEngineOptions m_options;
    QString m_program;
    QProcess *m_process = nullptr;
    State m_state = State::Stopped;
    std::deque<Pending> m_queue; // front is the running search while Searching
    std::string m_buffer;        // the incomplete last line of output
    bool m_skippingLine = false; // the rest of an over-long line is being dropped
    UciAnalysis m_current;       // what the running search has reported so far
    QTimer m_timer;
    int m_restarts = 0;
    int m_answered = 0;
    bool m_everStarted = false;
};

} // namespace pavonex::server
