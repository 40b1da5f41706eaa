#pragma once

// A client at the endgame levels against a hub whose game side is the test: the ladder opened and
// answered, and level 4 (a mate in 2) started from it and given its board.

#include "match/match_Fixture.h"

#include "levels/LevelMode.h"
#include "levels/LevelScene.h"
#include "levels/LevelSession.h"

namespace pavonex::testing {

inline net::LevelInfo rung(std::int32_t number, std::int32_t stars, bool open, std::int32_t moves = 1)
{
    net::LevelInfo info;
    info.Number = number;
    info.Title = "Chiếu bí " + std::to_string(moves) + " nước";
    info.Kind = "mate";
    info.Moves = moves;
    info.Stars = stars;
    info.Open = open;
    return info;
}

// Level 4 of the ladder: Red's chariot on a2 and general on d1 against the lone black general.
inline net::LevelPlayData levelFour(std::int32_t movesLeft = 2)
{
    net::LevelPlayData play;
    play.Number = 4;
    play.Title = "Chiếu bí 2 nước";
    play.Kind = "mate";
    play.Moves = 2;
    play.MovesLeft = movesLeft;
    play.Stars = 3;
    play.Reward = 500;
    play.Fen = "4k4/9/9/9/9/9/9/9/R8/3K5 w - - 0 1";
    return play;
}

inline net::DomainMatch levelMatch()
{
    net::DomainMatch match = matchWith(true);
    match.Id = 1'000'000'000'000'001;
    match.Player2Name = "Máy Đại Sư";
    return match;
}

class Levels : public MatchFixture
{
public:
    void SetUp() override
    {
        MatchFixture::SetUp();
        env.controller()->ClientConfig.Levels = true;
        // The level state of the run, as a fresh start of the app has it.
        levels::LevelSession::pending().reset();
        levels::LevelSession::inPlay().reset();
    }

    levels::LevelScene *ladder() const { return qobject_cast<levels::LevelScene *>(env.host.activeScene()); }
    levels::LevelMode *mode() const
    {
        return scene() ? qobject_cast<levels::LevelMode *>(scene()->mode()) : nullptr;
    }

    // The ladder opened and answered.
    levels::LevelScene *openLadder(std::vector<net::LevelInfo> rungs)
    {
        hub.requests.clear();
        env.host.load("LevelScene");
        if (!ladder() || !waitForSent(net::OperationCode::LEVEL_LIST, 1))
            return nullptr;
        net::LevelListData list;
        list.Levels = std::move(rungs);
        list.Highest = 2;
        list.Reward = 500;
        respond(net::OperationCode::LEVEL_LIST, "SUCCESS", net::writeRecord(list));
        return ladder();
    }

    // Level 4 started from the ladder: the start's answer, then its board.
    void playLevelFour()
    {
        ASSERT_TRUE(openLadder({rung(4, 0, true, 2)}));
        ladder()->itemOf(4)->click();
        ASSERT_TRUE(waitForSent(net::OperationCode::LEVEL_START, 1));
        respond(net::OperationCode::LEVEL_START, "SUCCESS", net::writeRecord(levelFour()));
        ASSERT_TRUE(env.waitForScreen("PlayChessScene"));
        ASSERT_TRUE(mode());
        net::MatchmakingDoneData done;
        done.MatchInfo = levelMatch();
        notifyRecord(net::OperationCode::NOTIFY_MATCHMAKING_DONE, done);
        ASSERT_TRUE(scene()->matchInfo());
        hub.requests.clear();
    }

    void endLevel(bool cleared, std::int64_t reward)
    {
        net::NotifyMatchEnd end;
        end.MatchId = levelMatch().Id;
        end.Type = 0;
        end.Winner = cleared ? kMe : kOpponent;
        end.Loser = cleared ? kOpponent : kMe;
        notifyRecord(net::OperationCode::NOTIFY_MATCH_END, end);
        net::LevelResultData result;
        result.Number = 4;
        result.Cleared = cleared;
        result.MovesUsed = 2;
        result.Stars = cleared ? 2 : 0;
        result.Reward = reward;
        notifyRecord(net::OperationCode::NOTIFY_LEVEL_END, result);
    }

    QString pieceAt(int x, int y) const
    {
        match::GridPiece *at = cell(x, y);
        return at && at->hasPiece() ? at->chessItem->chess->source() : QString();
    }
};

} // namespace pavonex::testing
