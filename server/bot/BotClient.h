#pragma once

// A headless player on the client's own network layer (the hub connection, the wire records and
// the operation codes): it logs in as a guest, asks for games and plays them to the end with the
// requests a player's taps send, or watches the lobby's highlighted matches.
//
// Playing one match: "FIND_GAME"; on "NOTIFY_MATCHMAKING_DONE" it sets up its board (ClientBoard);
// when "NOTIFY_UPDATE_CLOCK" starts its own clock it picks a move with the built-in search on what
// it sees, asks "GET_VALID_MOVES" for the piece as a tap would, and sends "CHESS_MOVE" with a
// destination the server listed. Draw offers are accepted when it is behind on material.
// "NOTIFY_MATCH_END" counts the end and starts the next search until enough matches are played.
//
// A guest too poor for the stake (answer "NOT_ENOUGH_MONEY") logs in again as a fresh guest. A lost
// connection (a server restart, a crash, the network) is taken up again with the hub token after each
// of reconnectDelays in turn, so a server that is away a few seconds is ridden out; the login answer
// then carries the match under way and the bot plays on. It gives up (an error) after the last delay.
//
// It counts what a load test needs: matches, its own confirmed moves, ends by type, errors, the time
// from each "CHESS_MOVE" sent to its "NOTIFY_CHESS_MOVE", and messages that went missing (an own
// move never confirmed) or came twice (a move of the side that had just moved).

#include "match/notation/MoveInfo.h"
#include "net/records/Records.h"
#include "platform/hub/HubConnection.h"
#include "server/bot/ClientBoard.h"
#include "server/bots/BuiltinPlayer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pavonex::bot {

struct BotClientOptions
{
    QString hubUrl; // e.g. http://127.0.0.1:50001/main
    int matches = 1;
    std::int32_t gameType = net::GameTypes::CO_TUONG;
    std::int32_t timeType = net::TimeType::TAN_BINH;
    bool watch = false; // watch highlighted matches instead of playing
    std::chrono::milliseconds thinkTime{0};
    int searchDepth = 2;
    // Ask "GET_VALID_MOVES" before each move, as a tap does; false: send the move straight away.
    bool askValidMoves = true;
    bool reloginWhenPoor = true;
    // The waits before each try to take a lost connection up again, counted from the loss.
    std::vector<std::chrono::milliseconds> reconnectDelays{
        std::chrono::milliseconds(100),  std::chrono::milliseconds(250),  std::chrono::milliseconds(500),
        std::chrono::milliseconds(1000), std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
        std::chrono::milliseconds(2000), std::chrono::milliseconds(3000)};
    std::uint64_t seed = 0;
    hub::HubConnectionOptions hubOptions;
    // Each move and end as a line on the log (debug level).
    bool verbose = false;
};

struct BotClientStats
{
    int matches = 0;   // matches played to their end
    int watched = 0;   // matches watched to their end
    int moves = 0;     // own moves the server confirmed
    int movesSeen = 0; // every move notification of the matches on screen
    int wins = 0, losses = 0, draws = 0;
    std::map<std::int32_t, int> endsByType;
    int errors = 0;
    std::vector<std::string> errorTexts; // the first few
    int lost = 0;                        // own moves sent and never confirmed
    int duplicated = 0;                  // move notifications out of turn
    int logins = 0;
    int reconnects = 0;                      // lost connections taken up again
    int resumed = 0;                         // matches found again in the login answer after a loss
    std::vector<std::int64_t> moveLatencyUs; // "CHESS_MOVE" sent to "NOTIFY_CHESS_MOVE" received
    // The bot's own share of the time: each move's search, and how late each pause before a move
    // ended (a busy event loop of many bots, or coarse timers).
    std::vector<std::int64_t> searchUs;
    std::vector<std::int64_t> thinkLateUs;
};

class BotClient : public QObject
{
    Q_OBJECT
public:
    explicit BotClient(BotClientOptions options, QObject *parent = nullptr);
    ~BotClient() override;

    void start();
    // Stops at once: closes the connection; a match under way is left (not counted).
    void stop();

    bool isFinished() const { return m_finished; }
    const BotClientStats &stats() const { return m_stats; }
    std::int64_t userId() const { return m_userId; }
    // The match being played or watched (0 when none).
    std::int64_t matchId() const { return m_match ? m_match->info.Id : 0; }

signals:
    // Enough matches played, or a failure that ends the run (see stats().errors).
    void finished();

private:
    enum class Phase { Idle, Connecting, Lobby, Searching, Playing, Watching, Done };

    struct MatchState
    {
        MatchState(net::DomainMatch match, PieceColor mySide)
            : info(std::move(match)), side(mySide), board(kindOf(info.GameType), mySide)
        {}
        static EGameKind kindOf(std::int32_t gameType)
        {
            return gameType == net::GameTypes::CO_UP ? EGameKind::CoUp : EGameKind::CoTuong;
        }

        net::DomainMatch info;
        PieceColor side = PieceColor::None; // None: watching
        ClientBoard board;
        PieceColor lastMover = PieceColor::None;
        bool thinking = false; // a move of ours is being chosen or is on its way
        std::optional<rules::Move> chosen;
        std::optional<QElapsedTimer> sentAt;
        std::uint64_t turn = 0;
    };

    void connectHub(bool asGuest);
    void onConnected();
    void onHubError(const QString &text);
    void onHubClosed();
    void onNotify(const net::ServerMessage &message);
    void onResponse(const net::ServerMessage &message);
    void send(std::string_view operation, std::optional<std::string> data = std::nullopt);

    void onLoginAnswer(const net::ReturnTokenData &answer);
    void nextMatch();
    void findGame();
    void watchNext();
    void beginMatch(const net::DomainMatch &match, bool watching);
    void onMove(const match::MoveInfo &move);
    void onClock();
    void onMatchEnd(const net::NotifyMatchEnd &end);
    void chooseAndMove();
    void onValidMoves(const net::ValidMoves &valid);
    void sendMove(rules::Move move);
    void answerDraw();

    void error(const std::string &text);
    void finish();

    BotClientOptions m_options;
    BotClientStats m_stats;
    server::BuiltinPlayer m_player;
    QPointer<hub::HubConnection> m_hub;
    Phase m_phase = Phase::Idle;
    bool m_finished = false;
    QString m_token;
    std::int64_t m_userId = 0;
    int m_reconnectsInRow = 0;
    bool m_reconnecting = false; // the next login takes up a lost connection
    std::optional<MatchState> m_match;
    QTimer m_retryTimer;
};

} // namespace pavonex::bot
