/*
 * Turns the server's match and end notice into a GameRecord, stores it and opens it again by id.
 * recordOf does the conversion and touches no store; keepFinishedMatch returns the id that
 * openKeptMatch later takes to load the whole record and pass it to the replay hook.
 */
#include "history/MatchRecording.h"

#include "history/HistoryStore.h"
#include "match/notation/MatchEnums.h"

#include <QLoggingCategory>
#include <QTimeZone>

namespace pavonex::history {

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

namespace {

QString text(const net::Text &value)
{
    return value ? QString::fromStdString(*value) : QString();
}

// The server writes "0001-01-01T00:00:00" for a time it does not know.
QDateTime timeOf(const net::DateTime &t)
{
    if (t.year <= 1)
        return QDateTime();
    const QDate date(t.year, t.month, t.day);
    // QTime wants milliseconds, so a fraction of 1234567 becomes 123.
    const QTime time(t.hour, t.minute, t.second, t.fraction / 10000);
    switch (t.zone) {
    case net::DateTime::Zone::Utc:
        return QDateTime(date, time, QTimeZone::utc());
    case net::DateTime::Zone::Offset:
        // QTimeZone takes its offset in seconds: 420 minutes become 25200.
        return QDateTime(date, time, QTimeZone(t.offsetMinutes * 60));
    case net::DateTime::Zone::Unspecified:
        break;
    }
    // A time without a zone is read as local time.
    return QDateTime(date, time);
}

} // namespace

GameRecord recordOf(const net::DomainMatch &match, const net::NotifyMatchEnd &end,
                    const std::vector<std::string> &moves, std::int64_t viewerId, bool watched,
                    const QDateTime &endedAt)
{
    GameRecord r;
    r.matchId = match.Id;
    r.gameType = match.GameType;
    r.timeType = match.TimeType;
    r.stake = match.GoldCost;
    // The match lists its players by number, not by colour. With red 7, player one 5 and player
    // two 7, this is false, so black is 5 and the names swap with the ids.
    const bool redIsOne = match.RedPlayerId == match.Player1Id;
    r.redId = match.RedPlayerId;
    r.blackId = redIsOne ? match.Player2Id : match.Player1Id;
    r.redName = text(redIsOne ? match.Player1Name : match.Player2Name);
    r.blackName = text(redIsOne ? match.Player2Name : match.Player1Name);
    r.viewerId = viewerId;
    r.watched = watched;
    r.started = timeOf(match.CreateDate);
    r.ended = endedAt;
    r.endType = end.Type;
    r.drawReason = end.DrawReason;
    const bool draw = end.Type == std::int32_t(match::EEndType::Draw);
    r.winnerId = draw ? 0 : end.Winner;
    if (draw)
        r.result = QStringLiteral("1/2-1/2");
    else if (end.Winner != 0 && end.Winner == r.redId)
        r.result = QStringLiteral("1-0");
    else if (end.Winner != 0 && end.Winner == r.blackId)
        r.result = QStringLiteral("0-1");
    else
        r.result = QStringLiteral("*");
    // Viewer 0 is excluded because it would match an end notice whose winner or loser is 0.
    if (!watched && !draw && viewerId != 0) {
        if (end.Winner == viewerId) {
            r.goldChange = end.GoldWin;
            r.eloChange = end.WinnerEloInc;
        } else if (end.Loser == viewerId) {
            // Gold is one amount for both sides, so 100 is +100 for the winner and -100 for the
            // loser. Each side has its own rating change, taken with the sign it comes with.
            r.goldChange = -end.GoldWin;
            r.eloChange = end.LoserEloInc;
        }
    }
    r.moves = moves;
    return r;
}

std::int64_t keepFinishedMatch(const GameRecord &record)
{
    return HistoryStore::instance().add(record);
}

bool openKeptMatch(std::int64_t id)
{
    // An id of 0, which add gives for a match it could not keep, skips the lookup.
    std::optional<GameRecord> record = id != 0 ? HistoryStore::instance().find(id) : std::nullopt;
    if (!record) {
        qCWarning(lcHistory) << "no kept match" << id << "to open";
        return false;
    }
    return GameRecordHooks::openReplay(*record);
}

} // namespace pavonex::history
