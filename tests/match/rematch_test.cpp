// The rematch on the result panel against a scripted hub: the offer and every way it ends, with the
// line it leaves; the opponent's offer answered either way; an accepted rematch started on the same
// screen; leaving the panel told to the server; and a server without the feature.

#include "match_Fixture.h"

using namespace pavonex;
using namespace pavonex::testing;
using net::OperationCode;
using net::RematchReason;

namespace {

class Rematch : public MatchFixture
{
protected:
    void SetUp() override
    {
        MatchFixture::SetUp();
        if (!HasFatalFailure())
            env.controller()->ClientConfig.Rematch = true;
    }

    // A match for the given stake that ended in a win, with its result panel shown.
    match::PlayChessScene *endedMatch(std::int64_t goldCost = 3000)
    {
        match::PlayChessScene *s = startMatch(true, std::uint8_t(net::GameTypes::CO_TUONG), goldCost);
        if (!s)
            return nullptr;
        net::NotifyMatchEnd end;
        end.MatchId = 77;
        end.Type = int(match::EEndType::Surrender);
        end.Winner = kMe;
        end.Loser = kOpponent;
        notifyRecord(OperationCode::NOTIFY_MATCH_END, end);
        advance(3.1);
        // The screen's own FIND_GAME is in before the log starts again, so that it is not
        // taken for one sent later.
        if (!waitForSent(OperationCode::FIND_GAME, 1))
            return nullptr;
        hub.requests.clear();
        return s;
    }

    static net::NotifyRematchData notice(std::int32_t reason, std::int64_t about = kOpponent,
                                         std::int64_t matchId = 77)
    {
        net::NotifyRematchData data;
        data.MatchId = matchId;
        data.UserId = about;
        data.Name = about == kMe ? "Khách 4711" : "Mai";
        data.GameType = 1;
        data.TimeType = 1;
        data.Reason = reason;
        return data;
    }

    std::vector<std::int64_t> sentMatchIds(std::string_view code) const
    {
        std::vector<std::int64_t> ids;
        for (const net::ClientRequest &request : sent(code))
            if (auto data = payloadOf<net::RematchRequestData>(request))
                ids.push_back(data->MatchId);
        return ids;
    }
};

TEST_F(Rematch, AnOfferWaitsWithASpinnerAndEveryEndLeavesItsLine)
{
    struct Case
    {
        const char *what;
        const char *answer;                         // the answer to the offer
        std::optional<net::NotifyRematchData> data; // its payload, or the notice after a success
        QString line;
    };
    const Case cases[] = {
        {"refused", "SUCCESS", notice(RematchReason::REFUSED), QStringLiteral("Mai từ chối tái đấu")},
        {"lapsed", "SUCCESS", notice(RematchReason::LAPSED, 0), QStringLiteral("Lời mời tái đấu đã hết hạn")},
        {"the opponent left", "SUCCESS", notice(RematchReason::LEFT), QStringLiteral("Mai đã rời bàn")},
        {"the opponent went on before", "BUSY", std::nullopt, QStringLiteral("Đối thủ đã rời bàn")},
        {"this player lacks the gold", "NOT_ENOUGH_MONEY", notice(RematchReason::NOT_ENOUGH_MONEY, kMe),
         QStringLiteral("Bạn không đủ HUY CHƯƠNG để tái đấu")},
        {"the opponent lacks the gold", "NOT_ENOUGH_MONEY", notice(RematchReason::NOT_ENOUGH_MONEY),
         QStringLiteral("Mai không đủ HUY CHƯƠNG để tái đấu")},
        {"a refusal of the server", "FAILED", std::nullopt,
         QStringLiteral("Máy chủ không nhận lời mời tái đấu")},
        {"a code the panel does not name", "INVALID", std::nullopt,
         QStringLiteral("Máy chủ không nhận lời mời tái đấu")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        match::PlayChessScene *s = endedMatch();
        ASSERT_TRUE(s);
        match::RematchOffer *offer = s->rematch;
        ASSERT_TRUE(offer->isActive());
        ASSERT_TRUE(offer->btnRematch->isActive());
        EXPECT_FALSE(offer->btnAcceptRematch->isActive());
        EXPECT_TRUE(offer->status->text().isEmpty());

        ASSERT_TRUE(offer->btnRematch->click());
        ASSERT_TRUE(waitForSent(OperationCode::REQUEST_REMATCH, 1));
        EXPECT_EQ(sentMatchIds(OperationCode::REQUEST_REMATCH), std::vector<std::int64_t>{77});
        EXPECT_FALSE(offer->btnRematch->isActive()) << "one offer";
        EXPECT_TRUE(offer->waiting->isActive());
        EXPECT_EQ(offer->status->text(), QStringLiteral("Đang chờ đối thủ…"));

        const bool success = std::string_view(c.answer) == "SUCCESS";
        respond(OperationCode::REQUEST_REMATCH, c.answer,
                !success && c.data ? std::optional(net::writeRecord(*c.data)) : std::nullopt);
        if (success) {
            EXPECT_TRUE(offer->waiting->isActive()) << "still waiting for the opponent";
            notifyRecord(OperationCode::NOTIFY_REMATCH_END, *c.data);
        }
        EXPECT_EQ(offer->status->text(), c.line);
        EXPECT_EQ(offer->phase(), match::RematchOffer::Phase::Finished);
        EXPECT_FALSE(offer->waiting->isActive());
        EXPECT_FALSE(offer->btnRematch->isActive());
        // The rest of the panel is as it was.
        EXPECT_TRUE(s->gameOverPopup->isActive());
        EXPECT_TRUE(s->gameOverPopup->btnFirst->isActive());
        EXPECT_TRUE(s->gameOverPopup->btnSecond->isActive());
    }
}

TEST_F(Rematch, ThePanelNamesTheStakeOfTheNextMatchWhicheverWayItStarts)
{
    const struct
    {
        std::int64_t goldCost;
        QString line; // empty: none
    } cases[] = {
        {3000, QStringLiteral("Mức cược ván mới: 3.000 HUY CHƯƠNG")},
        {125000, QStringLiteral("Mức cược ván mới: 125.000 HUY CHƯƠNG")},
        {0, QString()}, // a match for no gold costs nothing to play again
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.goldCost);
        match::PlayChessScene *s = endedMatch(c.goldCost);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->rematch->nextStake->text(), c.line);
        // The stake stays said while an offer waits, since play on still costs it.
        ASSERT_TRUE(s->rematch->btnRematch->click());
        EXPECT_EQ(s->rematch->nextStake->text(), c.line);
    }
}

TEST_F(Rematch, TheOpponentsOfferIsAnsweredAndAnAcceptedOneStartsOnThisScreen)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    move("R1747CNFFFF");
    move("B1022HNFFFF");
    move("R4743CSFFFF");
    net::NotifyMatchEnd end;
    end.MatchId = 77;
    end.Type = int(match::EEndType::Surrender);
    end.Winner = kMe;
    end.Loser = kOpponent;
    notifyRecord(OperationCode::NOTIFY_MATCH_END, end);
    // The opponent's panel came first: the offer waits for this one. One for another match is not ours.
    notifyRecord(OperationCode::NOTIFY_REMATCH_OFFER, notice(RematchReason::OFFERED, 999, 70));
    notifyRecord(OperationCode::NOTIFY_REMATCH_OFFER, notice(RematchReason::OFFERED));
    EXPECT_FALSE(s->rematch->isActive());
    advance(3.1);
    match::RematchOffer *offer = s->rematch;
    ASSERT_TRUE(offer->isActive());
    EXPECT_EQ(offer->phase(), match::RematchOffer::Phase::Offered);
    EXPECT_EQ(offer->status->text(), QStringLiteral("Mai mời tái đấu"));
    EXPECT_TRUE(offer->btnAcceptRematch->isActive());
    EXPECT_TRUE(offer->btnRefuseRematch->isActive());
    EXPECT_FALSE(offer->btnRematch->isActive());

    hub.requests.clear();
    ASSERT_TRUE(offer->btnAcceptRematch->click());
    ASSERT_TRUE(waitForSent(OperationCode::ANSWER_REMATCH, 1));
    const auto answer = payloadOf<net::AnswerRematchData>(sent(OperationCode::ANSWER_REMATCH).front());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->MatchId, 77);
    EXPECT_TRUE(answer->Accept);
    EXPECT_TRUE(offer->waiting->isActive());
    EXPECT_FALSE(offer->btnAcceptRematch->isActive()) << "one answer";
    respond(OperationCode::ANSWER_REMATCH, "SUCCESS");

    // The rematch: colours swapped, a fresh board and trays, the panel gone.
    net::MatchmakingDoneData done;
    done.MatchInfo = matchWith(false);
    done.MatchInfo->Id = 78;
    notifyRecord(OperationCode::NOTIFY_MATCHMAKING_DONE, done);
    EXPECT_FALSE(s->gameOverPopup->isActive());
    EXPECT_FALSE(offer->isActive());
    EXPECT_EQ(s->matchInfo()->Id, 78);
    EXPECT_FALSE(state_().IsRedPlayer);
    EXPECT_EQ(s->bottomCapturedChesses->count(), 0);
    EXPECT_EQ(s->topCapturedChesses->count(), 0);
    EXPECT_EQ(s->moveList->count(), 0);
    EXPECT_TRUE(cell(1, 7)->hasPiece());
    EXPECT_TRUE(sent(OperationCode::CANCEL_REMATCH).empty()) << "the server started it; nothing to cancel";
    EXPECT_TRUE(sent(OperationCode::FIND_GAME).empty());

    // Its own end opens the panel fresh, with the offer button.
    end.MatchId = 78;
    notifyRecord(OperationCode::NOTIFY_MATCH_END, end);
    advance(3.1);
    EXPECT_EQ(offer->phase(), match::RematchOffer::Phase::Ready);
    EXPECT_TRUE(offer->btnRematch->isActive());
    EXPECT_TRUE(offer->status->text().isEmpty());
}

TEST_F(Rematch, RefusingOrLettingTheOpponentsOfferLapse)
{
    // Refused: said so, and nothing more to do.
    match::PlayChessScene *s = endedMatch();
    ASSERT_TRUE(s);
    notifyRecord(OperationCode::NOTIFY_REMATCH_OFFER, notice(RematchReason::OFFERED));
    ASSERT_TRUE(s->rematch->btnRefuseRematch->click());
    ASSERT_TRUE(waitForSent(OperationCode::ANSWER_REMATCH, 1));
    const auto answer = payloadOf<net::AnswerRematchData>(sent(OperationCode::ANSWER_REMATCH).front());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->Accept);
    respond(OperationCode::ANSWER_REMATCH, "SUCCESS");
    EXPECT_EQ(s->rematch->status->text(), QStringLiteral("Bạn đã từ chối tái đấu"));
    EXPECT_EQ(s->rematch->phase(), match::RematchOffer::Phase::Finished);

    // Lapsed before an answer: this player may still offer one of his own.
    s = endedMatch();
    ASSERT_TRUE(s);
    notifyRecord(OperationCode::NOTIFY_REMATCH_OFFER, notice(RematchReason::OFFERED));
    notifyRecord(OperationCode::NOTIFY_REMATCH_END, notice(RematchReason::LAPSED, 0));
    EXPECT_EQ(s->rematch->status->text(), QStringLiteral("Lời mời tái đấu đã hết hạn"));
    EXPECT_FALSE(s->rematch->btnAcceptRematch->isActive());
    EXPECT_TRUE(s->rematch->btnRematch->isActive());

    // Accepted too late: the server no longer has it.
    s = endedMatch();
    ASSERT_TRUE(s);
    notifyRecord(OperationCode::NOTIFY_REMATCH_OFFER, notice(RematchReason::OFFERED));
    ASSERT_TRUE(s->rematch->btnAcceptRematch->click());
    respond(OperationCode::ANSWER_REMATCH, "FAILED");
    EXPECT_EQ(s->rematch->status->text(), QStringLiteral("Lời mời tái đấu không còn"));
}

TEST_F(Rematch, LeavingThePanelTellsTheServerOnce)
{
    // Back to the lobby.
    match::PlayChessScene *s = endedMatch();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->gameOverPopup->btnSecond->click());
    EXPECT_EQ(env.screenName(), "HomeScene");
    ASSERT_TRUE(waitForSent(OperationCode::CANCEL_REMATCH, 1));
    EXPECT_EQ(sentMatchIds(OperationCode::CANCEL_REMATCH), std::vector<std::int64_t>{77});

    // Play again, while an offer waits.
    s = endedMatch();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->rematch->btnRematch->click());
    ASSERT_TRUE(s->gameOverPopup->btnFirst->click());
    ASSERT_TRUE(waitForSent(OperationCode::FIND_GAME, 1));
    EXPECT_EQ(sentMatchIds(OperationCode::CANCEL_REMATCH), std::vector<std::int64_t>{77});
    EXPECT_FALSE(s->rematch->isActive());
    // The screen going away afterwards says nothing more.
    s->destroy();
    EXPECT_EQ(sentMatchIds(OperationCode::CANCEL_REMATCH), std::vector<std::int64_t>{77});
}

TEST_F(Rematch, AServerWithoutTheFeatureIsSaidSoAndAskedNothing)
{
    env.controller()->ClientConfig.Rematch = false;
    match::PlayChessScene *s = endedMatch();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->rematch->btnRematch->isActive());
    ASSERT_TRUE(s->rematch->btnRematch->click());
    EXPECT_EQ(s->rematch->status->text(), QStringLiteral("Tính năng tái đấu chưa có trên máy chủ này"));
    EXPECT_FALSE(s->rematch->btnRematch->isActive());
    EXPECT_TRUE(s->gameOverPopup->btnFirst->isActive());
    ASSERT_TRUE(s->gameOverPopup->btnSecond->click());
    EXPECT_EQ(env.screenName(), "HomeScene");
    for (const std::string_view code :
         {OperationCode::REQUEST_REMATCH, OperationCode::ANSWER_REMATCH, OperationCode::CANCEL_REMATCH})
        EXPECT_TRUE(sent(code).empty()) << code;
}

} // namespace
