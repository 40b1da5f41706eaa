/*
 * Plays or watches matches for one bot by reacting to hub messages; nothing here blocks except the
 * move search. connectHub() routes each readable message to onNotify() or onResponse(), which
 * check the payload and pass it on. A login answer leads to nextMatch(), which either searches for
 * a game or looks for one to watch, and beginMatch() then builds the board that onMove() advances.
 * m_phase and m_match are the shared state: delayed callbacks recheck them when they fire, because
 * the match or the connection may have changed meanwhile. The board moves only on the server's
 * notices, so a move the bot sends counts once it comes back.
 */
#include "server/bot/BotClient.h"

#include "net/OperationCode.h"
#include "net/link/HubAddress.h"
#include "net/records/RecordJson.h"
#include "server/bots/BotLog.h"
#include "server/bots/BotStrength.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBotClient, "pavonex.bot")

namespace pavonex::bot {
namespace {

using net::OperationCode;

// Limits only the stored texts; the error counter goes on past it.
constexpr std::size_t kKeptErrorTexts = 10;
// Wait before asking again after a search on cooldown, an empty list of games or a watch request
// that failed.
constexpr std::chrono::milliseconds kRetryDelay{500};
// Moves a watcher or player follows at most in one match; more means something is badly wrong.
constexpr int kMostPlies = 2000;

// The request takes file before rank, origin before destination; all four are integers, so a
// swapped pair would still compile.
net::ChessMoveRequestData requestOf(rules::Move m)
{
    return net::ChessMoveRequestData(rules::fileOf(m.from), rules::rankOf(m.from), rules::fileOf(m.to),
                                     rules::rankOf(m.to));
}

} // namespace

// m_player takes its seed from m_options, not from the moved-from parameter. This relies on
// m_options being declared before m_player in the class, as members are initialised in that order.
BotClient::BotClient(BotClientOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_player(m_options.seed)
{
    m_retryTimer.setSingleShot(true);
}

// Disconnects before stopping, so no hub signal reaches a bot that is being destroyed. The hub is
// also a child object, but QObject would delete it only after this class's members are gone, hence
// the explicit delete.
BotClient::~BotClient()
{
    if (m_hub) {
        m_hub->disconnect(this);
        m_hub->stop();
        delete m_hub;
    }
}

// Works once, from Idle; later calls do nothing. With no matches wanted, finished() is emitted
// inside this call, so listeners must be connected beforehand.
void BotClient::start()
{
    if (m_phase != Phase::Idle)
        return;
    if (m_options.matches <= 0) {
        finish();
        return;
    }
    connectHub(true);
}

void BotClient::stop()
{
    finish();
}

// Replaces the connection with a new one, as a guest or with the stored token. m_match is left
// alone here; the login answer decides whether it is rebuilt or dropped.
void BotClient::connectHub(bool asGuest)
{
    if (m_hub) {
        // This can run inside a callback of the old hub, as when a FIND_GAME answer leads to a new
        // guest login, so the old hub is deleted later from the event loop. Disconnecting it first
        // keeps its closing from being taken for a lost connection.
        hub::HubConnection *old = m_hub;
        old->disconnect(this);
        old->stop();
        old->deleteLater();
    }
    net::HubAddressParts parts;
    parts.hubUrl = m_options.hubUrl;
    parts.form = asGuest ? net::LoginForm::Anon : net::LoginForm::Token;
    parts.credential = m_token;
    parts.reconnect = !asGuest;
    m_hub = new hub::HubConnection(QUrl(net::buildHubAddress(parts)), m_options.hubOptions, this);
    // Both targets carry one ServerMessage; one that does not read is dropped and counted.
    auto route = [this](const char *target, void (BotClient::*handle)(const net::ServerMessage &)) {
        m_hub->on(target, [this, target, handle](const hub::HubMessage &message) {
            std::string why;
            const auto read = message.arguments.empty()
                                  ? std::nullopt
                                  : net::readServerMessage(message.arguments.front(), &why);
            // Messages without an operation code stop here, which is why onNotify() and
            // onResponse() can dereference OperationCode without a check.
            if (!read || !read->OperationCode) {
                error(std::string("a ") + target + " that does not read: " + why);
                return;
            }
            (this->*handle)(*read);
        });
    };
    route("NOTIFY", &BotClient::onNotify);
    route("RESPONSE", &BotClient::onResponse);
    connect(m_hub, &hub::HubConnection::connected, this, &BotClient::onConnected);
    connect(m_hub, &hub::HubConnection::error, this, &BotClient::onHubError);
    connect(m_hub, &hub::HubConnection::closed, this, &BotClient::onHubClosed);
    // Leaving Playing also keeps a pause from before the loss from choosing a move while the login
    // is pending.
    m_phase = Phase::Connecting;
    m_hub->start();
}

// Being connected is not yet being logged in: the bot sends nothing until NOTIFY_RETURN_TOKEN
// arrives.
void BotClient::onConnected()
{
    qCDebug(lcBotClient) << "Connected to" << m_hub->displayAddress();
}

void BotClient::onHubError(const QString &text)
{
    qCWarning(lcBotClient).noquote() << "Hub error:" << text;
}

// Schedules one try per call. A try that fails closes again and comes back here with the next
// delay, until the list is used up.
void BotClient::onHubClosed()
{
    if (m_finished)
        return;
    // A match under way is resumed after the new login; an unconfirmed move may be lost with it.
    if (m_reconnectsInRow >= int(m_options.reconnectDelays.size())) {
        error("the connection closed and could not be taken up again");
        finish();
        return;
    }
    // The count of tries so far is the index: with the default list the first loss waits 100 ms, a
    // second close before any login 250 ms, and a ninth ends the run.
    const std::chrono::milliseconds delay = m_options.reconnectDelays[std::size_t(m_reconnectsInRow)];
    if (m_reconnectsInRow == 0)
        qCWarning(lcBotClient) << "the connection closed; taking it up again";
    ++m_reconnectsInRow;
    m_reconnecting = true;
    if (m_match)
        m_match->thinking = false;
    // Without a token the connection was lost before a login gave one, so the next try is a guest
    // login again.
    const bool haveToken = !m_token.isEmpty();
    QTimer::singleShot(delay, this, [this, haveToken] {
        if (!m_finished)
            connectHub(!haveToken);
    });
}

// Sends one request or drops it; nothing is queued for a later connection. The answer comes
// separately as a RESPONSE or NOTIFY message.
void BotClient::send(std::string_view operation, std::optional<std::string> data)
{
    if (!m_hub || m_hub->state() != hub::HubConnection::State::Connected) {
        // While a lost connection is being taken up again the request is dropped: the login answer
        // and the clock notice that follows it start the turn again.
        if (!m_reconnecting)
            error("a request with no connection: " + std::string(operation));
        if (m_match)
            m_match->thinking = false;
        return;
    }
    net::ClientRequest request = net::makeRequest(operation);
    request.Data = std::move(data);
    const std::string envelope = net::writeRecord(request);
    // The callback can run after the caller's string_view has gone, so it keeps its own copy of
    // the name.
    const std::string name(operation);
    m_hub->invoke("ClientRequest", {envelope}, [this, name](const hub::InvocationResult &result) {
        if (!result.ok() && !m_finished)
            qCDebug(lcBotClient).noquote()
                << "Call" << QString::fromStdString(name) << "ended without completion:" << *result.error;
    });
}

// Dispatches on the operation code and ignores codes it doesn't know. An unreadable login answer
// ends the run, as nothing can follow without it; other unreadable notices are counted and
// skipped.
void BotClient::onNotify(const net::ServerMessage &message)
{
    const std::string &op = *message.OperationCode;
    std::string why;
    if (op == OperationCode::NOTIFY_RETURN_TOKEN) {
        const auto answer = net::readPayload<net::ReturnTokenData>(message, &why);
        if (!answer || !answer->User) {
            error("a login answer that does not read: " + why);
            finish();
            return;
        }
        onLoginAnswer(*answer);
    } else if (op == OperationCode::NOTIFY_MATCHMAKING_DONE) {
        const auto done = net::readPayload<net::MatchmakingDoneData>(message, &why);
        if (!done || !done->MatchInfo) {
            error("a matchmaking notice that does not read: " + why);
            return;
        }
        if (m_phase == Phase::Watching && m_match)
            return; // a watcher has its match from the answer
        beginMatch(*done->MatchInfo, false);
    } else if (op == OperationCode::NOTIFY_CHESS_MOVE) {
        const auto text = net::readPayload<net::StringMessageData>(message, &why);
        // The move is text inside the payload, so it is parsed twice: first the record, then the
        // notation. Failure of either gives the same error.
        const auto move = text && text->Text ? match::MoveInfo::Parse(*text->Text) : std::nullopt;
        if (!move) {
            error("a move notice that does not read");
            return;
        }
        onMove(*move);
    } else if (op == OperationCode::NOTIFY_UPDATE_CLOCK) {
        onClock();
    } else if (op == OperationCode::NOTIFY_MATCH_END) {
        const auto end = net::readPayload<net::NotifyMatchEnd>(message, &why);
        if (!end) {
            error("a match end that does not read: " + why);
            return;
        }
        onMatchEnd(*end);
    } else if (op == OperationCode::NOTIFY_ASK_FOR_DRAW) {
        answerDraw();
    } else if (op == OperationCode::NOTIFY_LOGIN_OTHER) {
        error("logged in elsewhere");
        // finish() detaches from the hub, so the close that follows starts no reconnect against
        // the other login.
        finish();
    }
}

void BotClient::onResponse(const net::ServerMessage &message)
{
    const std::string &op = *message.OperationCode;
    const std::string code = message.ErrorCode.value_or(std::string());
    std::string why;
    if (op == OperationCode::FIND_GAME) {
        // Success only means the search is running; the match itself arrives with
        // NOTIFY_MATCHMAKING_DONE.
        if (code == "SUCCESS")
            return;
        if (code == "NOT_ENOUGH_MONEY" && m_options.reloginWhenPoor) {
            qCDebug(lcBotClient) << "Out of gold: logging in as a new guest";
            // The token is cleared so that a loss before the new login is also retried as a guest,
            // not as the account that ran out.
            m_token.clear();
            connectHub(true);
            return;
        }
        if (code == "ON_COOLDOWN") {
            QTimer::singleShot(kRetryDelay, this, [this] {
                // Checked when the timer fires: a match may have started, or the run ended, during
                // the wait.
                if (m_phase == Phase::Searching)
                    findGame();
            });
            return;
        }
        error("FIND_GAME answered " + code);
        finish();
    } else if (op == OperationCode::GET_VALID_MOVES) {
        const auto valid =
            code == "SUCCESS" ? net::readPayload<net::ValidMoves>(message, &why) : std::nullopt;
        if (!valid) {
            error("GET_VALID_MOVES answered " + code + " " + why);
            // Giving up the match lets it end and the next one begin, where a bot that merely
            // stopped would leave it waiting. If no move is being thought about, the answer is
            // stale and only the error is counted.
            if (m_match && m_match->thinking) {
                m_match->thinking = false;
                send(OperationCode::SURRENDER);
            }
            return;
        }
        onValidMoves(*valid);
    } else if (op == OperationCode::CHESS_MOVE) {
        if (code != "SUCCESS" && !code.empty()) {
            error("CHESS_MOVE answered " + code);
            if (m_match && m_match->sentAt) {
                // Clearing sentAt keeps a refused move, already counted as an error, from being
                // counted again as lost when the match ends.
                m_match->sentAt.reset();
                m_match->thinking = false;
                send(OperationCode::SURRENDER);
            }
        }
    } else if (op == OperationCode::GET_IMPORTANT_GAMES) {
        const auto games = net::readPayload<net::GetImportantGamesData>(message, &why);
        // Also drops a second answer that arrives once a match is on screen.
        if (m_phase != Phase::Watching || m_match)
            return;
        if (!games || !games->Games || games->Games->empty()) {
            QTimer::singleShot(kRetryDelay, this, [this] {
                if (m_phase == Phase::Watching && !m_match)
                    watchNext();
            });
            return;
        }
        send(OperationCode::WATCH_MATCH, net::writeRecord(net::IntegerMessageData(games->Games->front().Id)));
    } else if (op == OperationCode::WATCH_MATCH) {
        const auto done =
            code == "SUCCESS" ? net::readPayload<net::MatchmakingDoneData>(message, &why) : std::nullopt;
        if (!done || !done->MatchInfo) {
            // The match may have ended meanwhile: look again.
            QTimer::singleShot(kRetryDelay, this, [this] {
                if (m_phase == Phase::Watching && !m_match)
                    watchNext();
            });
            return;
        }
        beginMatch(*done->MatchInfo, true);
    }
}

// Starts the session's work after any login, first or repeated. onNotify() has already checked
// that User is present.
void BotClient::onLoginAnswer(const net::ReturnTokenData &answer)
{
    ++m_stats.logins;
    if (m_reconnecting)
        ++m_stats.reconnects;
    // Kept in a local because the flag is cleared before the match below is examined.
    const bool afterLoss = m_reconnecting;
    m_reconnecting = false;
    // Reset by a login, not by a mere connection, so a server that accepts connections but drops
    // them before answering still uses up the delays.
    m_reconnectsInRow = 0;
    m_token = answer.Token ? QString::fromStdString(*answer.Token) : QString();
    m_userId = answer.User->Id;
    if (answer.Config && answer.Config->isMaintenance) {
        error("the server is in maintenance");
        finish();
        return;
    }
    // The old board may have missed moves during the loss, so it is discarded and rebuilt from the
    // server's record.
    m_match.reset();
    if (answer.User->Status == net::PlayerStatus::Playing && answer.CurrentMatch) {
        if (afterLoss)
            ++m_stats.resumed;
        beginMatch(*answer.CurrentMatch, false); // resume: the clock notice comes next
        return;
    }
    m_phase = Phase::Lobby;
    nextMatch();
}

// Compares the counter of the current mode with the wanted number: with matches = 3 a player
// finishes once stats.matches is 3, a watcher once stats.watched is.
void BotClient::nextMatch()
{
    m_match.reset();
    const int done = m_options.watch ? m_stats.watched : m_stats.matches;
    if (done >= m_options.matches) {
        finish();
        return;
    }
    if (m_options.watch) {
        m_phase = Phase::Watching;
        watchNext();
    } else {
        findGame();
    }
}

void BotClient::findGame()
{
    // Set before sending, because the cooldown retry runs only while the phase is Searching.
    m_phase = Phase::Searching;
    send(OperationCode::FIND_GAME, net::writeRecord(net::FindGameRequestData(
                                       std::uint8_t(m_options.gameType), std::uint8_t(m_options.timeType))));
}

void BotClient::watchNext()
{
    send(OperationCode::GET_IMPORTANT_GAMES);
}

// Sets up the match and replays its recorded moves, so a fresh game, a resumed one and a watched
// one share one path. Replayed moves enter neither moves nor movesSeen.
void BotClient::beginMatch(const net::DomainMatch &info, bool watching)
{
    PieceColor side = PieceColor::None;
    // A watcher keeps None, so onMove() never takes a watched move for its own.
    if (!watching) {
        if (info.Player1Id != m_userId && info.Player2Id != m_userId) {
            error("a match without this player");
            return;
        }
        side = info.RedPlayerId == m_userId ? PieceColor::Red : PieceColor::Black;
    }
    m_match.emplace(info, side);
    m_phase = watching ? Phase::Watching : Phase::Playing;
    if (info.MoveRecord) {
        for (const std::string &text : *info.MoveRecord) {
            const auto move = match::MoveInfo::Parse(text);
            std::string why;
            if (!move || !m_match->board.apply(*move, &why)) {
                error("a recorded move that does not fit: " + text + " " + why);
                break;
            }
            // Remembered so that a repeat of the last recorded move is recognised as a duplicate.
            m_match->lastMover = move->Color;
        }
    }
    if (m_options.verbose)
        qCDebug(lcBotClient) << "Match" << info.Id << (watching ? "watched" : "started") << "as"
                             << (side == PieceColor::Red     ? "Red"
                                 : side == PieceColor::Black ? "Black"
                                                             : "watcher");
}

void BotClient::onMove(const match::MoveInfo &move)
{
    if (!m_match)
        return;
    MatchState &state = *m_match;
    // After Red's move the board waits for Black, so a second Red notice equals lastMover and
    // counts as duplicated. A Black notice before any move matches neither side and is an error.
    if (move.Color != state.board.sideToMove()) {
        if (move.Color == state.lastMover)
            ++m_stats.duplicated;
        else
            error("a move that does not fit the board");
        return;
    }
    std::string why;
    if (!state.board.apply(move, &why)) {
        error("a move that does not fit the board: " + why);
        return;
    }
    state.lastMover = move.Color;
    ++m_stats.movesSeen;
    if (state.board.plies() > kMostPlies) {
        error("a match longer than any real one");
        finish();
        return;
    }
    // The server's confirmation of our own move ends the turn. Clearing thinking lets the next
    // clock notice start a new one, and clearing chosen makes a late GET_VALID_MOVES answer
    // harmless.
    if (move.Color == state.side) {
        if (state.sentAt) {
            m_stats.moveLatencyUs.push_back(state.sentAt->nsecsElapsed() / 1000);
            state.sentAt.reset();
        }
        ++m_stats.moves;
        state.thinking = false;
        state.chosen.reset();
    }
    if (m_options.verbose)
        qCDebug(lcBotClient).noquote()
            << "Match" << state.info.Id << "move" << QString::fromStdString(move.ToString());
}

// Starts our turn when the board says we are to move, so the opponent's move notice must have been
// applied before. The thinking flag makes further clock notices in the same turn do nothing.
void BotClient::onClock()
{
    if (!m_match || m_phase != Phase::Playing)
        return;
    MatchState &state = *m_match;
    if (state.board.sideToMove() != state.side || state.thinking)
        return;
    state.thinking = true;
    const std::uint64_t turn = ++state.turn;
    const std::int64_t matchId = state.info.Id;
    QElapsedTimer paused;
    paused.start();
    // Runs from the event loop even with no pause, so the search never runs inside the hub's
    // message handler. The timer is copied in with its start time and measures the whole wait.
    auto go = [this, turn, matchId, paused] {
        // In microseconds: a 300 ms pause that took 304.2 ms gives 304200 - 300000 = 4200. A timer
        // that fires slightly early is recorded as 0.
        const auto late = paused.nsecsElapsed() / 1000 -
                          std::chrono::duration_cast<std::chrono::microseconds>(m_options.thinkTime).count();
        m_stats.thinkLateUs.push_back(std::max<std::int64_t>(0, late));
        if (m_match && m_match->info.Id == matchId && m_match->turn == turn && m_phase == Phase::Playing)
            chooseAndMove();
    };
    // A precise pause: coarse timers of many bots in one process are lined up to fire in one pass,
    // and their moves then leave in bursts that queue behind each other.
    if (m_options.thinkTime > std::chrono::milliseconds(0))
        QTimer::singleShot(m_options.thinkTime, Qt::PreciseTimer, this, go);
    else
        QTimer::singleShot(0, this, go);
}

// Needs a match with our side to move, which onClock() and the checks in its callback ensure. The
// search blocks the event loop, so with many bots in one process it also holds up the others.
void BotClient::chooseAndMove()
{
    MatchState &state = *m_match;
    const server::BuiltinSettings settings{m_options.searchDepth,
                                           server::botStrength(state.info.TimeType).pickWithin};
    QElapsedTimer searching;
    searching.start();
    const auto move = m_player.chooseMove(state.board.view(), state.board.kind(), settings);
    m_stats.searchUs.push_back(searching.nsecsElapsed() / 1000);
    if (!move) {
        error("no move found on a turn");
        state.thinking = false;
        send(OperationCode::SURRENDER);
        return;
    }
    // Kept for onValidMoves(), which has to match the server's answer to this choice.
    state.chosen = move;
    if (m_options.askValidMoves)
        send(OperationCode::GET_VALID_MOVES,
             net::writeRecord(net::BoardPosition(rules::fileOf(move->from), rules::rankOf(move->from))));
    else
        sendMove(*move);
}

// Sends the chosen move if the server lists its destination. Otherwise it counts an error and
// plays the server's first listed destination for the same piece, or surrenders when there is none
// on the board.
void BotClient::onValidMoves(const net::ValidMoves &valid)
{
    if (!m_match || !m_match->thinking || !m_match->chosen)
        return;
    const rules::Move chosen = *m_match->chosen;
    if (valid.X != rules::fileOf(chosen.from) || valid.Y != rules::rankOf(chosen.from))
        return; // the answer to an earlier question
    const std::vector<net::BoardPosition> targets =
        valid.ListMoves.value_or(std::vector<net::BoardPosition>());
    const bool listed = std::any_of(targets.begin(), targets.end(), [&](const net::BoardPosition &p) {
        return p.X == rules::fileOf(chosen.to) && p.Y == rules::rankOf(chosen.to);
    });
    if (listed) {
        sendMove(chosen);
        return;
    }
    error("the server's legal moves differ from the bot's");
    if (targets.empty() || !rules::onBoard(targets.front().X, targets.front().Y)) {
        m_match->thinking = false;
        send(OperationCode::SURRENDER);
        return;
    }
    sendMove(rules::Move(chosen.from, rules::squareAt(targets.front().X, targets.front().Y)));
}

void BotClient::sendMove(rules::Move move)
{
    // The clock starts before the request is built, so the latency covers writing and sending it
    // too. thinking stays set until the move is confirmed, refused or dropped.
    m_match->sentAt.emplace();
    m_match->sentAt->start();
    send(OperationCode::CHESS_MOVE, net::writeRecord(requestOf(move)));
}

void BotClient::answerDraw()
{
    if (!m_match || m_phase != Phase::Playing)
        return;
    // The balance of the side to move, turned to ours.
    int balance = server::BuiltinPlayer::materialBalance(m_match->board.view(), m_match->board.kind());
    if (m_match->board.sideToMove() != m_match->side)
        balance = -balance;
    // With the opponent to move and a balance of 200 for them, ours is -200 and the draw is
    // accepted; at -100 it is refused.
    send(OperationCode::ANSWER_DRAW, net::writeRecord(net::AnswerForDrawRequestData(balance <= -150)));
}

void BotClient::onMatchEnd(const net::NotifyMatchEnd &end)
{
    if (!m_match || end.MatchId != m_match->info.Id)
        return;
    // A timer still running means our last move was sent but never came back.
    if (m_match->sentAt)
        ++m_stats.lost;
    ++m_stats.endsByType[end.Type];
    if (m_phase == Phase::Watching) {
        ++m_stats.watched;
        send(OperationCode::STOP_WATCH_MATCH);
    } else {
        ++m_stats.matches;
        // Draw is tested first, so a drawn match counts as a draw whatever Winner and Loser hold.
        if (end.Type == static_cast<std::int32_t>(match::EEndType::Draw))
            ++m_stats.draws;
        else if (end.Winner == m_userId)
            ++m_stats.wins;
        else if (end.Loser == m_userId)
            ++m_stats.losses;
    }
    if (m_options.verbose)
        qCDebug(lcBotClient) << "Match" << end.MatchId << "ended, type" << end.Type << "winner" << end.Winner;
    m_match.reset();
    // Deferred until the current message has been handled. By then the run may have ended or
    // another match begun, hence both checks.
    QTimer::singleShot(0, this, [this] {
        if (!m_finished && !m_match)
            nextMatch();
    });
}

// Counts and logs without ending the run; callers for whom it is fatal call finish() themselves.
void BotClient::error(const std::string &text)
{
    ++m_stats.errors;
    if (m_stats.errorTexts.size() < kKeptErrorTexts)
        m_stats.errorTexts.push_back(text);
    qCWarning(lcBotClient).noquote() << "Bot error:" << QString::fromStdString(text);
}

// Ends the run once, so finished() is emitted at most one time however many paths lead here. The
// hub is stopped but not deleted, since this may be running inside one of its callbacks; the
// destructor deletes it.
void BotClient::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_phase = Phase::Done;
    m_retryTimer.stop();
    if (m_hub) {
        m_hub->disconnect(this);
        m_hub->stop();
    }
    emit finished();
}

} // namespace pavonex::bot
