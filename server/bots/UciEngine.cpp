/*
 * Runs an external engine as a child process and turns its line-based text protocol into queued
 * requests with callbacks. Requests enter through analyse(), which search() wraps; runNext()
 * writes the front one to the process, and onReadyRead(), onLine() and onInfo() carry the output
 * back to its callback. One state variable decides which output line counts at the moment, and one
 * timer guards both the handshake and the running search. Process errors, exits and timeouts all
 * meet in fail(), which empties the queue and leaves the object stopped, ready for another launch.
 */
#include "server/bots/UciEngine.h"

#include "server/bots/BotLog.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace pavonex::server {
namespace {

constexpr const char *kDefaultProgram = "fairy-stockfish";
constexpr const char *kDebianProgram = "/usr/games/fairy-stockfish";

// A directory can carry the execute permission too, so isFile() is checked as well.
bool isRunnableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Our own texts go on a line of the engine's input: none may carry a line break.
bool fitsOnOneLine(const std::string &text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

} // namespace

// A configured name that leads nowhere gives an empty result; it does not fall back to the default
// program, so a wrong setting shows up as "no engine" rather than as a different one.
QString UciEngine::findProgram(const QString &configured)
{
    if (!configured.isEmpty()) {
        if (isRunnableFile(configured))
            return QFileInfo(configured).absoluteFilePath();
        return QStandardPaths::findExecutable(configured);
    }
    const QString onPath = QStandardPaths::findExecutable(QString::fromLatin1(kDefaultProgram));
    if (!onPath.isEmpty())
        return onPath;
    // /usr/games is often not on the PATH of a service, so this place is tried by its full path.
    return isRunnableFile(QString::fromLatin1(kDebianProgram)) ? QString::fromLatin1(kDebianProgram)
                                                               : QString();
}

// m_program reads m_options, not the moved-from parameter, and so relies on m_options being
// declared first in the class. The lookup happens once: a program installed later is not noticed
// by this object.
UciEngine::UciEngine(UciEngineOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_program(findProgram(m_options.program))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UciEngine::onTimeout);
}

UciEngine::~UciEngine()
{
    // The live process and any killed one not yet reaped: end them here, so none outlives us.
    for (QProcess *process : findChildren<QProcess *>()) {
        // Cut first, because kill() and waitForFinished() can emit signals that would otherwise
        // call back into an object being destroyed.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Blocks for up to a second per process.
            process->waitForFinished(1000);
        }
        delete process;
    }
}

qint64 UciEngine::processId() const
{
    return m_process ? m_process->processId() : 0;
}

// True means only that a launch was begun or had been already; a program that then fails to run is
// reported through failed(). Launches made here do not count as restarts, only those made by
// analyse().
bool UciEngine::start()
{
    if (m_state != State::Stopped)
        return true;
    // Set even when no program is found. canSearch() needs it, so searches made before the first
    // start() are refused instead of launching the engine.
    m_everStarted = true;
    if (m_program.isEmpty()) {
        qCCritical(lcBots) << "No Xiangqi engine found; bots play with the built-in player";
        return false;
    }
    launch();
    return true;
}

void UciEngine::launch()
{
    // A process that died in the middle of a line leaves its fragment here, which would otherwise
    // be glued to the first line of the new one.
    m_buffer.clear();
    m_skippingLine = false;
    m_process = new QProcess(this);
    // Nothing reads the error output, so it would pile up in QProcess.
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, &UciEngine::onReadyRead);
    connect(m_process, &QProcess::started, this, [this] { send("uci"); });
    // A program that cannot start never emits finished, so this handler is needed beside the next
    // one. A crash may be reported by both: the first report reaches fail(), which disconnects the
    // process, so m_process is not used here once it is null.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            onProcessEnded(m_process->errorString());
    });
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        onProcessEnded(status == QProcess::CrashExit ? QStringLiteral("crashed")
                                                     : QStringLiteral("exited with code %1").arg(exitCode));
    });
    // State and timer are set before start(): onProcessEnded() ignores reports while Stopped, so a
    // failure reported from within start() would be lost.
    m_state = State::WaitingUciOk;
    m_timer.start(m_options.startTimeout);
    m_process->start(m_program, {});
}

void UciEngine::send(const std::string &line)
{
    if (!m_process)
        return;
    std::string out = line;
    out += '\n';
    m_process->write(out.data(), qint64(out.size()));
}

void UciEngine::search(UciSearch request, Answer answer)
{
    analyse(std::move(request),
            [answer = std::move(answer)](UciAnalysis analysis) { answer(std::move(analysis.bestMove)); });
}

void UciEngine::analyse(UciSearch request, AnalysisAnswer answer)
{
    const bool fits = fitsOnOneLine(request.fen) &&
                      std::all_of(request.moves.begin(), request.moves.end(), fitsOnOneLine) &&
                      std::all_of(request.searchMoves.begin(), request.searchMoves.end(), fitsOnOneLine);
    // The queue includes the running search: with maxQueued 256, one runs and at most 255 wait.
    if (!fits || int(m_queue.size()) >= m_options.maxQueued) {
        qCWarning(lcBots) << "Engine search refused:"
                          << (fits ? "too many waiting" : "a line break in the position");
        answerLater(std::move(answer), {});
        return;
    }
    if (m_state == State::Stopped) {
        if (!canSearch()) {
            answerLater(std::move(answer), {});
            return;
        }
        ++m_restarts;
        qCWarning(lcBots) << "Starting the engine again, restart" << m_restarts << "of"
                          << m_options.maxRestarts;
        launch();
    }
    // During the handshake runNext() does nothing and the request stays queued until "readyok"; on
    // an idle engine it is sent at once.
    m_queue.push_back({std::move(request), std::move(answer)});
    runNext();
}

// Output arrives in arbitrary pieces. From "readyok\nin" the first pass takes 7 bytes as a line
// and moves start to 8; the second finds no line break and keeps "in" in m_buffer for the next
// call.
void UciEngine::onReadyRead()
{
    if (!m_process)
        return;
    const QByteArray bytes = m_process->readAllStandardOutput();
    std::size_t start = 0;
    const std::size_t size = std::size_t(bytes.size());
    // m_process is tested again for each line because onLine() runs callbacks; once it is null,
    // the remaining bytes are discarded.
    while (start < size && m_process) {
        const char *data = bytes.constData() + start;
        const void *nl = std::memchr(data, '\n', size - start);
        const std::size_t chunk = nl ? std::size_t(static_cast<const char *>(nl) - data) : size - start;
        if (!m_skippingLine) {
            // Checked before appending, so the buffer never exceeds the cap: with 4096 and 4000
            // bytes held, 96 more fit and 97 drop the line.
            if (m_buffer.size() + chunk > std::size_t(m_options.maxLineLength)) {
                qCWarning(lcBots) << "Engine output line longer than" << m_options.maxLineLength
                                  << "bytes dropped";
                m_buffer.clear();
                m_skippingLine = true;
            } else {
                m_buffer.append(data, chunk);
            }
        }
        if (!nl)
            break;
        start += chunk + 1;
        // This break ends the over-long line; its tail is not passed on, and the next line is read
        // normally.
        if (m_skippingLine) {
            m_skippingLine = false;
            continue;
        }
        std::string line;
        line.swap(m_buffer);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        onLine(line);
    }
}

void UciEngine::onLine(std::string_view line)
{
    switch (m_state) {
    case State::WaitingUciOk:
        if (line == "uciok") {
            // The options go out before "isready", so "readyok" also tells that the engine has
            // processed them. The start timer keeps running across both steps.
            send("setoption name UCI_Variant value xiangqi");
            send("setoption name Threads value " + std::to_string(std::max(1, m_options.threads)));
            send("setoption name Hash value " + std::to_string(std::max(1, m_options.hashMegabytes)));
            send("isready");
            m_state = State::WaitingReadyOk;
        }
        break;
    case State::WaitingReadyOk:
        if (line == "readyok") {
            m_timer.stop();
            m_state = State::Idle;
            qCDebug(lcBots) << "Engine ready:" << m_program;
            emit ready();
            runNext();
        }
        break;
    case State::Searching:
        if (line.substr(0, 9) == "bestmove " || line == "bestmove") {
            // "bestmove h2e2 ponder h9g7" leaves "h2e2 ponder h9g7", cut at the space to "h2e2". A
            // bare "bestmove" has 8 characters, so the offset is limited to 8 and the move stays
            // without a value.
            std::string_view rest = line.substr(std::min<std::size_t>(9, line.size()));
            const std::size_t end = rest.find(' ');
            std::string best(rest.substr(0, end));
            m_timer.stop();
            // The request leaves the queue and the state becomes Idle before the callback runs, so
            // the callback may queue a new search. That may start the next one already, and then
            // the runNext() below does nothing.
            Pending done = std::move(m_queue.front());
            m_queue.pop_front();
            m_state = State::Idle;
            ++m_answered;
            UciAnalysis analysis = std::move(m_current);
            if (!best.empty())
                analysis.bestMove = std::move(best);
            done.answer(std::move(analysis));
            runNext();
        } else if (line.substr(0, 5) == "info ") {
            onInfo(line);
        }
        break;
    case State::Idle:
    case State::Stopped:
        break;
    }
}

// "info depth 12 ... score mate 3 ... pv ...": keeps the score of each finished iteration; bounds
// (a score that only says "at least" or "at most") and lines of further principal variations are
// not the search's answer and are left out.
void UciEngine::onInfo(std::string_view line)
{
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    const auto number = [](std::string_view text) -> std::optional<int> {
        int value = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || ptr != text.data() + text.size())
            return std::nullopt;
        return value;
    };
    if (words.size() > 1 && words[1] == "string")
        return; // free text for people, whatever words it holds
    // Collected in locals and stored only after the loop, so a line rejected halfway leaves the
    // previous score untouched.
    std::optional<int> depth, mate, cp;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "pv")
            break;
        if (words[i] == "multipv" && words[i + 1] != "1")
            return;
        if (words[i] == "lowerbound" || words[i] == "upperbound")
            return;
        if (words[i] == "depth")
            depth = number(words[i + 1]);
        if (words[i] == "score" && i + 2 < words.size()) {
            if (words[i + 1] == "mate")
                mate = number(words[i + 2]);
            else if (words[i + 1] == "cp")
                cp = number(words[i + 2]);
        }
    }
    if (!mate && !cp)
        return;
    // Both are overwritten, so a centipawn score clears a mate reported by an earlier iteration,
    // and the other way round.
    m_current.mateIn = mate;
    m_current.centipawns = cp;
    m_current.depth = depth.value_or(m_current.depth);
}

void UciEngine::runNext()
{
    if (m_state != State::Idle || m_queue.empty())
        return;
    // A reference into the queue: the request stays at the front until its "bestmove" arrives or
    // fail() takes it.
    const UciSearch &request = m_queue.front().request;
    if (request.clearHash)
        send("ucinewgame");
    send("setoption name Skill Level value " + std::to_string(std::clamp(request.skillLevel, -20, 20)));
    std::string position = "position fen " + request.fen;
    if (!request.moves.empty()) {
        position += " moves";
        for (const std::string &m : request.moves)
            position += ' ' + m;
    }
    send(position);
    m_current = {};
    // A zero or negative time becomes 1 ms. A request with 100 ms and depth 4 sends "go movetime
    // 100 depth 4", and with the default grace the timer allows 5100 ms.
    const auto moveTime = std::max<std::chrono::milliseconds>(request.moveTime, std::chrono::milliseconds(1));
    std::string go = "go movetime " + std::to_string(moveTime.count());
    if (request.depth > 0)
        go += " depth " + std::to_string(request.depth);
    if (request.mate > 0)
        go += " mate " + std::to_string(request.mate);
    if (!request.searchMoves.empty()) {
        go += " searchmoves";
        for (const std::string &m : request.searchMoves)
            go += ' ' + m;
    }
    send(go);
    m_state = State::Searching;
    m_timer.start(moveTime + m_options.answerGrace);
}

void UciEngine::onProcessEnded(const QString &reason)
{
    if (m_state == State::Stopped)
        return;
    fail(QStringLiteral("the engine process ") + reason);
}

void UciEngine::onTimeout()
{
    fail(m_state == State::Searching ? QStringLiteral("no answer to a search in time")
                                     : QStringLiteral("no answer to the start in time"));
}

void UciEngine::fail(const QString &reason)
{
    m_timer.stop();
    m_state = State::Stopped;
    if (m_process) {
        QProcess *process = m_process;
        m_process = nullptr;
        // From here the old process can no longer report to this object, so its late output or
        // exit is not mistaken for that of a newly launched one.
        process->disconnect(this);
        // A process that has already ended will not emit finished again, so it is scheduled for
        // deletion now. deleteLater() is used because fail() may be running inside one of its
        // signals.
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
        } else {
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
            process->kill();
        }
    }
    qCCritical(lcBots).noquote() << "Xiangqi engine failed:" << reason
                                 << "- bots play with the built-in player";
    std::deque<Pending> waiting;
    // The running search is still at the front and is answered with the others.
    waiting.swap(m_queue);
    for (Pending &p : waiting)
        answerLater(std::move(p.answer), {});
    emit failed(reason);
}

void UciEngine::answerLater(AnalysisAnswer answer, UciAnalysis analysis)
{
    // With this object as context, the pending call is dropped if the engine is destroyed first.
    QTimer::singleShot(0, this,
                       [answer = std::move(answer), analysis = std::move(analysis)] { answer(analysis); });
}

} // namespace pavonex::server
