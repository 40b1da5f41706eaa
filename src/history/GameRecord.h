#pragma once

// One finished match as this client saw it: what the history keeps, the replay shows and the
// review analyses. Imported game texts read into the same record.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pavonex::history {

struct GameRecord
{
    std::int64_t id = 0;       // its row in the history; 0 until it is kept
    std::int64_t matchId = 0;  // the server's match; 0 for an imported game
    std::int32_t gameType = 1; // EGameKind: 0 CỜ ÚP, 1 CỜ TƯỚNG
    std::int32_t timeType = 0;
    std::int64_t stake = 0; // gold at stake
    std::int64_t redId = 0;
    std::int64_t blackId = 0;
    QString redName;
    QString blackName;
    std::int64_t viewerId = 0; // whose history: the player, or the watcher
    bool watched = false;      // the viewer watched and did not play
    QDateTime started;
    QDateTime ended;
    std::int32_t endType = 0;    // EEndType
    std::int32_t drawReason = 0; // EDrawReason
    std::int64_t winnerId = 0;   // 0: a draw, or no winner
    QString result;              // "1-0" Red won, "0-1" Black won, "1/2-1/2", "*" unknown
    std::int64_t goldChange = 0; // for the viewer when they played
    std::int64_t eloChange = 0;
    QString startFen; // empty: the usual start of its game
    // Every move in the server's 11-character move text (see match/notation/MoveInfo.h).
    std::vector<std::string> moves;
    QByteArray review; // the engine's review as stored with the match; empty until analysed
};

// The two places a record travels between features that do not link each other: the replay
// screen registers how a record is opened, the history store how a finished review is kept.
class GameRecordHooks
{
public:
    using Opener = std::function<void(const GameRecord &)>;
    using ReviewKeeper = std::function<void(std::int64_t id, const QByteArray &review)>;

    static void setReplayOpener(Opener opener);
    // False (after a log line) when no replay screen is registered.
    static bool openReplay(const GameRecord &record);

    static void setReviewKeeper(ReviewKeeper keeper);
    // Keeps the review of a stored record (id != 0); false when nothing keeps it.
    static bool keepReview(std::int64_t id, const QByteArray &review);
};

} // namespace pavonex::history
