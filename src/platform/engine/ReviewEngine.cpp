/*
 * Runs a UCI engine as a child process and turns its text output into analysed and failed signals.
 * The state goes from Starting through Readying to Idle, then between Idle and Thinking for each
 * position; Done follows a failure and is final. analyse() stores its request in pending_, and
 * sendPending() writes it out once the engine is idle. readLines() cuts the output into lines, and
 * handle() reads each one according to the state. A single deadline covers whichever answer is
 * awaited.
 */
#include "platform/engine/ReviewEngine.h"

#include "platform/clock/FrameClock.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace pavonex::engine {

Q_LOGGING_CATEGORY(lcEngine, "pavonex.engine")

QString ReviewEngine::describe(Failure failure)
{
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::Missing:
        return QStringLiteral("Không có máy phân tích trên thiết bị này.");
    case Failure::Crashed:
        return QStringLiteral("Máy phân tích đã dừng đột ngột.");
    case Failure::Garbage:
        return QStringLiteral("Máy phân tích trả lời không hợp lệ.");
    case Failure::Timeout:
        return QStringLiteral("Máy phân tích không trả lời.");
    }
    return {};
}

QString findReviewProgram()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("fairy-stockfish"));
    if (!onPath.isEmpty())
        return onPath;
    // Tried by its full path because this folder may not be on the PATH.
    const QFileInfo debian(QStringLiteral("/usr/games/fairy-stockfish"));
    return debian.isExecutable() ? debian.filePath() : QString();
}

namespace {

const QRegularExpression &uciMove()
{
    // Files a to i and ranks 1 to 10, twice: h10g8 reads as h10 to g8, while j1a1 and a0a1 are
    // refused. Used both for moves sent to the engine and for moves it answers.
    static const QRegularExpression re(QStringLiteral("^[a-i](10|[1-9])[a-i](10|[1-9])$"));
    return re;
}

class UciReviewEngine final : public ReviewEngine
{
public:
    explicit UciReviewEngine(UciReviewOptions options) : options_(std::move(options))
    {
        if (options_.program.isEmpty())
            options_.program = findReviewProgram();
    }

    ~UciReviewEngine() override
    {
        // The deadline goes first and then the signal connections, so that ending the process
        // below cannot reach fail() on an object being destroyed.
        scope_.stopAll();
        if (process_) {
            process_->disconnect(this);
            if (process_->state() != QProcess::NotRunning) {
                process_->write("quit\n");
                process_->kill();
                process_->waitForFinished(2000);
            }
        }
    }

    void analyse(const QString &fen, const QStringList &moves) override
    {
        // A failure is final: the engine is not started again, and each later request gets the
        // same answer.
        if (failure_ != Failure::None) {
            // Told later, as any answer is: the caller is not re-entered from its own call.
            QMetaObject::invokeMethod(
                this, [this] { emit failed(failure_, describe(failure_)); }, Qt::QueuedConnection);
            return;
        }
        // Only the newest request is kept. One that arrives during startup or a search waits here,
        // replacing any that has not been sent, and goes out when the engine becomes idle.
        pending_ = Request{fen, moves};
        if (!process_)
            start();
        else if (state_ == State::Idle)
            sendPending();
    }

    Failure failure() const override { return failure_; }
    QString name() const override { return name_; }
    qint64 processId() const override
    {
        // Gives 0 as soon as the engine has failed, even if the killed process has not quite ended
        // yet.
        return process_ && state_ != State::Done && process_->state() != QProcess::NotRunning
                   ? process_->processId()
                   : 0;
    }

private:
    enum class State { Starting, Readying, Idle, Thinking, Done };
    struct Request
    {
        QString fen;
        QStringList moves;
    };

    void start()
    {
        if (options_.program.isEmpty()) {
            fail(Failure::Missing, QStringLiteral("no review engine program found"));
            return;
        }
        process_ = new QProcess(this);
        process_->setProgram(options_.program);
        process_->setArguments(options_.arguments);
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        process_->setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
        // The engine dies with the client, also when the client is killed outright.
        process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
        connect(process_, &QProcess::readyReadStandardOutput, this, [this] { readLines(); });
        // Other errors are left to finished, which also comes after a crash; it does not come when
        // the program could not be started.
        connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                fail(Failure::Missing,
                     QStringLiteral("review engine did not start: ") + process_->errorString());
        });
        connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            if (state_ != State::Done)
                fail(Failure::Crashed, QStringLiteral("review engine ended (exit %1, %2)")
                                           .arg(code)
                                           .arg(status == QProcess::CrashExit ? "crash" : "normal"));
        });
        connect(process_, &QProcess::started, this, [this] { send("uci"); });
        // State and deadline are set before the process starts, because a failed start may be
        // reported from within start(). fail() then finds the deadline to cancel, and its Done is
        // not overwritten.
        state_ = State::Starting;
        arm(options_.startTimeout);
        process_->start();
    }

    void send(const QByteArray &line)
    {
        if (process_ && process_->state() == QProcess::Running)
            process_->write(line + '\n');
    }

    // A deadline on the frame clock for the answer now awaited.
    void arm(double seconds)
    {
        // Arming replaces the earlier deadline, so at most one is pending; a deadline_ of 0 means
        // none.
        if (deadline_)
            scope_.cancelTimer(deadline_);
        deadline_ = scope_.after(seconds, [this] {
            // This timer has already fired, so its id is forgotten before fail() calls disarm(),
            // which would otherwise try to cancel it.
            deadline_ = 0;
            fail(Failure::Timeout, QStringLiteral("review engine did not answer in time"));
        });
    }
    void disarm()
    {
        if (deadline_)
            scope_.cancelTimer(deadline_);
        deadline_ = 0;
    }

    void sendPending()
    {
        if (!pending_)
            return;
        // Taken out before the checks, so a refused request is not tried again. The refusal leaves
        // state_ and failure_ alone, and the engine stays idle for the next position.
        const Request request = *std::exchange(pending_, std::nullopt);
        for (const QString &move : request.moves) {
            if (!uciMove().match(move).hasMatch()) {
                // Ours, not the engine's: a move we could not write. Nothing is sent.
                qCWarning(lcEngine) << "review position has a move that is not UCI:" << move;
                QMetaObject::invokeMethod(
                    this, [this] { emit failed(Failure::Garbage, describe(Failure::Garbage)); },
                    Qt::QueuedConnection);
                return;
            }
        }
        QByteArray position =
            request.fen.isEmpty() ? QByteArray("position startpos") : "position fen " + request.fen.toUtf8();
        if (!request.moves.isEmpty())
            position += " moves " + request.moves.join(' ').toLatin1();
        // Results of the previous search must not leak into this one; sawScore_ in particular has
        // to be earned again before a best move is accepted.
        current_ = {};
        sawScore_ = false;
        strayLines_ = 0;
        send(position);
        // With a depth of 12 and 1500 ms the command becomes "go depth 12 movetime 1500". The
        // deadline below is then 1.5 s plus answerGrace.
        QByteArray go = "go movetime " + QByteArray::number(options_.moveTimeMs);
        if (options_.depth > 0)
            go = "go depth " + QByteArray::number(options_.depth) + " movetime " +
                 QByteArray::number(options_.moveTimeMs);
        send(go);
        state_ = State::Thinking;
        arm(options_.moveTimeMs / 1000.0 + options_.answerGrace);
    }

    void readLines()
    {
        if (!process_)
            return;
        // Output arrives in arbitrary pieces: "bestm" stays in the buffer until a later read
        // brings "ove h3e3" and the newline.
        buffer_ += process_->readAllStandardOutput();
        qsizetype end;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            QByteArray line = buffer_.left(end).trimmed();
            buffer_.remove(0, end + 1);
            // A finished line that is too long is only dropped, and reading goes on with the next
            // one.
            if (line.size() > options_.maxLineLength) {
                qCWarning(lcEngine) << "review engine line too long, dropped";
                continue;
            }
            handle(QString::fromLatin1(line));
            // handle() may have failed the engine; the lines still in the buffer no longer count.
            if (state_ == State::Done)
                return;
        }
        // What remains has no newline yet. Without this limit an engine that never ends its line
        // would make the buffer grow without bound.
        if (buffer_.size() > options_.maxLineLength)
            fail(Failure::Garbage, QStringLiteral("review engine wrote a line without end"));
    }

    void handle(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString &first = words.front();
        switch (state_) {
        case State::Starting:
            // The name may hold several words: "id name Some Engine" gives "Some Engine".
            if (first == QLatin1String("id") && words.size() > 2 && words[1] == QLatin1String("name"))
                name_ = words.mid(2).join(QLatin1Char(' '));
            else if (first == QLatin1String("uciok")) {
                // Options go out after uciok and before isready, so readyok tells that the engine
                // has taken them in. No position is sent before that. Each of the two startup
                // answers gets the full startTimeout.
                send("setoption name UCI_Variant value xiangqi");
                send("setoption name Threads value 1");
                send("isready");
                state_ = State::Readying;
                arm(options_.startTimeout);
            } else
                stray(line);
            return;
        case State::Readying:
            if (first == QLatin1String("readyok")) {
                disarm();
                state_ = State::Idle;
                sendPending();
            } else
                stray(line);
            return;
        case State::Thinking:
            if (first == QLatin1String("info"))
                readInfo(words);
            else if (first == QLatin1String("bestmove"))
                readBestMove(words);
            else
                stray(line);
            return;
        // Lines that arrive between searches are ignored and do not count as stray.
        case State::Idle:
        case State::Done:
            return;
        }
    }

    // Lines an engine may write that mean nothing here are let pass, but not without end.
    void stray(const QString &line)
    {
        // The 201st such line ends the engine. During startup this counts whatever is not awaited,
        // including the option lines UCI engines print; sendPending() starts the count anew for
        // each search.
        if (++strayLines_ > 200)
            fail(Failure::Garbage, QStringLiteral("review engine writes what is not UCI: ") + line.left(80));
    }

    void readInfo(const QStringList &words)
    {
        // The whole line is checked before anything is stored, so that a second or third variation
        // cannot overwrite the depth, score or moves of the first.
        for (qsizetype i = 1; i < words.size(); ++i) {
            if (words[i] == QLatin1String("multipv") && i + 1 < words.size() &&
                words[i + 1] != QLatin1String("1"))
                return; // only the main line
        }
        // Looks for known keys and steps over other words. "info depth 12 score cp 35 pv h3e3
        // h8e8" gives depth 12, a score of 35 that is not a mate, and a line of two moves. Later
        // info lines overwrite earlier ones, so the last values stand when bestmove comes.
        for (qsizetype i = 1; i + 1 < words.size(); ++i) {
            const QString &key = words[i];
            if (key == QLatin1String("depth")) {
                current_.depth = words[i + 1].toInt();
            } else if (key == QLatin1String("score") && i + 2 < words.size()) {
                bool ok = false;
                const int value = words[i + 2].toInt(&ok);
                if (!ok || (words[i + 1] != QLatin1String("cp") && words[i + 1] != QLatin1String("mate")))
                    return stray(words.join(QLatin1Char(' ')));
                current_.score = {words[i + 1] == QLatin1String("mate"), value};
                sawScore_ = true;
            } else if (key == QLatin1String("pv")) {
                // The moves run to the end of the line, so nothing is left to scan after them.
                // They are stored only if each one is well formed.
                QStringList line = words.mid(i + 1);
                for (const QString &move : line) {
                    if (!uciMove().match(move).hasMatch())
                        return stray(words.join(QLatin1Char(' ')));
                }
                current_.line = line;
                return;
            }
        }
    }

    void readBestMove(const QStringList &words)
    {
        // A bestmove without a move gives an empty text, which fails the pattern below and ends as
        // Garbage.
        const QString move = words.size() > 1 ? words[1] : QString();
        // This answer is accepted without an earlier score, since the score is set here.
        if (move == QLatin1String("(none)")) {
            // The side to move has no move: mated (or stalemated, which loses in Xiangqi).
            current_.score = {true, 0};
            current_.bestMove.clear();
            current_.line.clear();
        } else if (!uciMove().match(move).hasMatch() || !sawScore_) {
            fail(Failure::Garbage,
                 QStringLiteral("review engine answered ") + words.join(QLatin1Char(' ')).left(80));
            return;
        } else {
            current_.bestMove = move;
            // The last variation may start with another move than the one finally chosen. After
            // "pv h3e3 h8e8" and "bestmove b3e3" the line is cut to b3e3 alone, so that it begins
            // with bestMove whenever there is one.
            if (current_.line.isEmpty() || current_.line.front() != move)
                current_.line = QStringList{move};
        }
        disarm();
        // Idle before the signal, so that a slot calling analyse() can send its position at once.
        // That resets current_, which is why a copy is emitted.
        state_ = State::Idle;
        const PositionAnalysis result = current_;
        emit analysed(result);
        // Sends a request that came in during the search, unless a slot has already started the
        // next one.
        if (state_ == State::Idle)
            sendPending();
    }

    void fail(Failure failure, const QString &why)
    {
        // The first failure wins; later ones are neither logged nor reported.
        if (state_ == State::Done)
            return;
        state_ = State::Done;
        failure_ = failure;
        disarm();
        qCWarning(lcEngine).noquote() << why;
        if (process_) {
            // Disconnected before the kill, so that the end of the process is not taken for a
            // crash. The process object is kept, as this may be running inside one of its signals.
            process_->disconnect(this);
            process_->kill();
        }
        pending_.reset();
        QMetaObject::invokeMethod(
            this, [this, failure] { emit failed(failure, describe(failure)); }, Qt::QueuedConnection);
    }

    UciReviewOptions options_;
    platform::ClockScope scope_{platform::FrameClock::main()};
    QProcess *process_ = nullptr;
    State state_ = State::Starting;
    Failure failure_ = Failure::None;
    QString name_;
    QByteArray buffer_;
    std::optional<Request> pending_;
    PositionAnalysis current_;
    bool sawScore_ = false;
    int strayLines_ = 0;
    platform::TimerId deadline_ = 0;
};

} // namespace

std::unique_ptr<ReviewEngine> makeUciReviewEngine(UciReviewOptions options)
{
    // No process is started here; that waits for the first analyse().
    return std::make_unique<UciReviewEngine>(std::move(options));
}

} // namespace pavonex::engine
