// What the history keeps of a match that ended on the match screen, and how its row reads, from
// either player's side, a watcher's, and for a pasted game.

#include "history/HistoryList.h"
#include "history/MatchRecording.h"

#include <gtest/gtest.h>

using namespace pavonex;
using history::GameRecord;

namespace {

// Player 1 is Black and player 2 is Red here, so code that took the first player for Red would
// swap ids, names and results.
net::DomainMatch matchBetween()
{
    net::DomainMatch m;
    m.Id = 77;
    m.Player1Id = 11;
    m.Player1Name = "Hòa";
    m.Player2Id = 22;
    m.Player2Name = "Lan";
    m.RedPlayerId = 22; // player 2 plays Red
    m.GameType = 1;
    m.TimeType = 3;
    m.GoldCost = 2000;
    // Seven hours ahead of UTC: 19:30:45 here has to be recorded as 12:30:45 UTC.
    m.CreateDate = *net::DateTime::parse("2024-05-01T19:30:45+07:00");
    return m;
}

// The gold and ELO amounts are filled in for every ending, draws and stopped matches included, so
// the zeros expected there must come from recordOf and not from the input.
net::NotifyMatchEnd endOf(std::int32_t type, std::int64_t winner, std::int64_t loser)
{
    net::NotifyMatchEnd e;
    e.MatchId = 77;
    e.Type = type;
    e.Winner = winner;
    e.Loser = loser;
    e.GoldWin = 1900;
    e.WinnerEloInc = 14;
    e.LoserEloInc = -11;
    return e;
}

TEST(MatchRecord, TheResultAndTheChangeAreTheViewers)
{
    struct Case
    {
        const char *name;
        net::NotifyMatchEnd end;
        std::int64_t viewer;
        bool watched;
        const char *result;
        std::int64_t gold, elo;
    };
    // The result is written from Red's side, whoever looks: winner 22 is Red and gives "1-0",
    // winner 11 gives "0-1". The change is the viewer's own, so the loser sees the winner's 1900
    // as -1900, and a watcher sees none. Types 5 and 6 both come without a winner, and only the
    // type tells a draw from a stopped match.
    const std::vector<Case> cases{
        {"RedWinsSeenByRed", endOf(0, 22, 11), 22, false, "1-0", 1900, 14},
        {"RedWinsSeenByBlack", endOf(1, 22, 11), 11, false, "1-0", -1900, -11},
        {"BlackWinsSeenByBlack", endOf(2, 11, 22), 11, false, "0-1", 1900, 14},
        {"ADraw", endOf(5, 0, 0), 11, false, "1/2-1/2", 0, 0},
        {"AWatchedWin", endOf(0, 11, 22), 33, true, "0-1", 0, 0},
        {"StoppedByTheServer", endOf(6, 0, 0), 11, false, "*", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GameRecord r = history::recordOf(matchBetween(), c.end, {"R7967HNFFFF"}, c.viewer, c.watched);
        EXPECT_EQ(r.result, QString::fromLatin1(c.result));
        EXPECT_EQ(r.goldChange, c.gold);
        EXPECT_EQ(r.eloChange, c.elo);
        EXPECT_EQ(r.redId, 22);
        EXPECT_EQ(r.redName, QStringLiteral("Lan"));
        EXPECT_EQ(r.blackId, 11);
        EXPECT_EQ(r.blackName, QStringLiteral("Hòa"));
        EXPECT_EQ(r.watched, c.watched);
        EXPECT_EQ(r.moves, std::vector<std::string>{"R7967HNFFFF"});
        EXPECT_EQ(r.started, QDateTime(QDate(2024, 5, 1), QTime(12, 30, 45), Qt::UTC));
    }
    // A match without a creation date must leave the start invalid instead of storing a made-up
    // time.
    net::DomainMatch unknownStart = matchBetween();
    unknownStart.CreateDate = net::DateTime();
    EXPECT_FALSE(history::recordOf(unknownStart, endOf(0, 22, 11), {}, 22, false).started.isValid());
}

TEST(MatchRecord, ARowSaysWhoWasPlayedAndHowItWent)
{
    GameRecord base;
    base.id = 5;
    base.matchId = 77;
    base.redId = 22;
    base.redName = "Lan";
    base.blackId = 11;
    base.blackName = "Hòa";
    // Turned into local time, and the row's date is compared with this same value, so the test
    // passes in any time zone.
    base.ended = QDateTime(QDate(2024, 5, 1), QTime(12, 48), Qt::UTC).toLocalTime();
    struct Case
    {
        const char *name;
        std::function<void(GameRecord &)> change;
        std::int64_t viewer;
        QString opponent, result, change_;
        int outcome;
        // Whether the copy and save buttons are active; false just for the face-down game,
        // gameType 0.
        bool text;
    };
    // A part of the change that is zero is left out: gold -1900 with ELO 0 reads "-1.900 HUY
    // CHƯƠNG" alone, and with both at zero the text is empty. Thousands are grouped with a dot.
    const std::vector<Case> cases{
        {"WonAsBlack",
         [](GameRecord &r) {
             r.result = "0-1";
             r.goldChange = 12500;
             r.eloChange = 14;
         },
         11, "Lan", "THẮNG", "+12.500 HUY CHƯƠNG · +14 ELO", history::HistoryRow::Won, true},
        {"LostAsRedInTheFaceDownGame",
         [](GameRecord &r) {
             r.gameType = 0;
             r.result = "0-1";
             r.goldChange = -1900;
             r.eloChange = 0;
         },
         22, "Hòa", "THUA", "-1.900 HUY CHƯƠNG", history::HistoryRow::Lost, false},
        {"ADraw", [](GameRecord &r) { r.result = "1/2-1/2"; }, 11, "Lan", "HOÀ", "",
         history::HistoryRow::Neither, true},
        {"Watched",
         [](GameRecord &r) {
             // The viewer is still 11, Black's own id, yet the row names both players and the
             // winning colour: the watched flag outweighs the id.
             r.watched = true;
             r.result = "1-0";
         },
         11, "Lan – Hòa", "ĐỎ THẮNG", "", history::HistoryRow::Neither, true},
        {"StoppedByTheServer", [](GameRecord &r) { r.result = "*"; }, 22, "Hòa", "HỦY", "",
         history::HistoryRow::Neither, true},
        {"Pasted",
         [](GameRecord &r) {
             // With the match and player ids at zero, the same "*" reads as a dash instead of
             // "HỦY", and both names are shown since neither side is the viewer.
             r.matchId = r.redId = r.blackId = 0;
             r.result = "*";
         },
         11, "Lan – Hòa", "—", "", history::HistoryRow::Neither, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy, so nothing carries over to the next.
        GameRecord r = base;
        c.change(r);
        history::HistoryRow row;
        row.Bind(r, c.viewer);
        EXPECT_EQ(row.opponentText->text(), c.opponent);
        EXPECT_EQ(row.resultText->text(), c.result);
        EXPECT_EQ(row.changeText->text(), c.change_);
        EXPECT_EQ(row.outcome(), c.outcome);
        EXPECT_EQ(row.gameText->text(),
                  r.gameType == 0 ? QStringLiteral("CỜ ÚP") : QStringLiteral("CỜ TƯỚNG"));
        EXPECT_EQ(row.dateText->text(), base.ended.toString("dd/MM/yyyy HH:mm"));
        EXPECT_EQ(row.btnCopy->isActive(), c.text);
        EXPECT_EQ(row.btnSave->isActive(), c.text);
    }
}

} // namespace
