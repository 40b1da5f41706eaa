// Rematches: who may offer one after a match, how an offer ends, and the new match an accepted offer
// starts (same game and stake, colours swapped), against people and against a server bot.

#include "social_Support.h"

#include "server/rematch/RematchService.h"

#include <gtest/gtest.h>

namespace pavonex::server::testing {
namespace {

using net::OperationCode;
using net::RematchReason;
using net::ResultCode;

// The module gets this same value, so the tests can reach an offer's end exactly by moving the
// fixture's clock: 19999 ms leaves it open, 1 ms more ends it.
constexpr std::chrono::milliseconds kLifetime{20000};

// Two guests, Hùng (Red) and Mai, whose match at a stake just ended with Mai's surrender.
class RematchFixture : public SocialFixture
{
public:
    // The module is added before either guest connects and before the match is played, so it is in
    // place for the logins and for the match end that later offers refer to. The match is over,
    // and its end received by both clients, when the constructor returns.
    explicit RematchFixture(EGameKind kind = EGameKind::CoTuong, std::int32_t stake = 0)
    {
        auto module = std::make_unique<RematchModule>(kLifetime);
        // The server takes ownership on the next line, so the plain pointer must be kept now; the
        // moved-from module is null afterwards.
        m_module = module.get();
        server->addModule(std::move(module));
        hung = guest(QStringLiteral("Hùng"));
        mai = guest(QStringLiteral("Mai"));
        // Enough for a few matches at any stake: the loser keeps the gold of the next.
        setGold(hung->userId, 10'000'000);
        setGold(mai->userId, 10'000'000);
        matchId = playAndEnd(*hung, *mai, kind, stake);
    }

    RematchService &rematches() { return *m_module->service(); }

    // A match of a (Red) and b that ends with b's surrender; its id.
    std::int64_t playAndEnd(Player &a, Player &b, EGameKind kind = EGameKind::CoTuong, std::int32_t stake = 0)
    {
        // Works for any two players, so tests can also end matches other than the fixture's own.
        // It returns a value, which rules out ASSERT macros here; a failed start is recorded with
        // EXPECT and gives 0 instead of going on with a null match.
        Match *match = service().startMatch(a.userId, b.userId, kind, stake, true);
        EXPECT_TRUE(match);
        if (!match)
            return 0;
        // Copied while the match is running, so the match pointer is not touched again once the
        // surrender has ended it.
        const std::int64_t id = match->id();
        // Both marks come before the surrender: a mark taken after it could already lie past the
        // end notice, and the wait would then miss it.
        const std::size_t markA = a.notifyMark();
        const std::size_t markB = b.notifyMark();
        EXPECT_EQ(b.call(OperationCode::SURRENDER), ResultCode::SUCCESS);
        EXPECT_TRUE(a.client.waitNotify(OperationCode::NOTIFY_MATCH_END, markA));
        EXPECT_TRUE(b.client.waitNotify(OperationCode::NOTIFY_MATCH_END, markB));
        return id;
    }

    // An id of 0 stands for the fixture's own match, so this helper cannot be used to ask about id
    // 0 itself.
    std::string offer(Player &player, std::int64_t id = 0)
    {
        return player.call(OperationCode::REQUEST_REMATCH, net::RematchRequestData(id ? id : matchId));
    }
    std::string answer(Player &player, bool accept, std::int64_t id = 0)
    {
        // With accept false this is a refusal of the offer, which itself succeeds: the result
        // tells whether there was an offer to answer, not what the answer was.
        return player.call(OperationCode::ANSWER_REMATCH, net::AnswerRematchData(id ? id : matchId, accept));
    }
    // A round trip of the player's connection, so that whatever the server sent him before is in.
    void sync(Player &player)
    {
        // Only the round trip matters, not the content of the answer. Call it before expecting a
        // count of 0 notices; without it a notice sent by mistake could still be on its way when
        // the count is taken.
        EXPECT_EQ(player.call(OperationCode::GET_IMPORTANT_GAMES), ResultCode::SUCCESS);
    }

    std::unique_ptr<Player> hung;
    // Null once a test has passed it to disconnect, so code that runs after that has to check it
    // first.
    std::unique_ptr<Player> mai;
    // The match played by the constructor, and the default for offer and answer; it stays 0 if
    // that match could not be started.
    std::int64_t matchId = 0;

private:
    // Not owned: the server holds the module, so this is usable only as long as the server keeps
    // it.
    RematchModule *m_module = nullptr;
};

// Each case brings about one obstacle, makes an offer and checks three things: the result code,
// that the stored offer is as it was before, and that neither a match nor a push to Mai came of
// it.
TEST(RematchRules, RefusedOffersChangeNothing)
{
    enum class Setup {
        None,
        Running,
        Stranger,
        AlreadyOffered,
        OpponentSearches,
        OpponentOffline,
        OpponentCancelled,
        OffererCancelled,
        OffererPoor,
        OpponentPoor,
        LevelClosed
    };
    struct Case
    {
        const char *what;
        Setup setup;
        std::string_view code;
        const char *poorName = nullptr; // who the gold refusal names
    };
    // The code depends on whose side the obstacle is. Leaving the result panel gives BUSY when
    // Mai, the opponent, has left, but FAILED when Hùng, who makes the offer, has left himself.
    const Case cases[] = {
        {"an unknown match", Setup::None, ResultCode::FAILED},
        {"a match still running", Setup::Running, ResultCode::FAILED},
        {"by a player who did not play in it", Setup::Stranger, ResultCode::FAILED},
        {"a second offer of the same player", Setup::AlreadyOffered, ResultCode::ALREADY_DID},
        {"an opponent who started a search", Setup::OpponentSearches, ResultCode::BUSY},
        {"an opponent gone offline", Setup::OpponentOffline, ResultCode::BUSY},
        {"an opponent who left the result panel", Setup::OpponentCancelled, ResultCode::BUSY},
        {"an offerer who left the result panel", Setup::OffererCancelled, ResultCode::FAILED},
        {"an offerer without the stake", Setup::OffererPoor, ResultCode::NOT_ENOUGH_MONEY, "Hùng"},
        {"an opponent without the stake", Setup::OpponentPoor, ResultCode::NOT_ENOUGH_MONEY, "Mai"},
        {"a stake the server closed since", Setup::LevelClosed, ResultCode::FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, since the setups leave lasting changes such as emptied
        // purses, a closed stake or a lost connection.
        RematchFixture f;
        Player *offerer = f.hung.get();
        std::int64_t id = f.matchId;
        auto tu = f.guest(QStringLiteral("Tú"));
        auto vy = f.guest(QStringLiteral("Vy"));
        switch (c.setup) {
        case Setup::None:
            id = f.matchId + 1000;
            break;
        case Setup::Running: {
            // Played by Tú and Vy, so that Hùng stays without a match and the matchOf check
            // further down holds in this case too. Tú makes the offer because he does play in this
            // match; only its still running stands in the way.
            Match *running = f.service().startMatch(tu->userId, vy->userId, EGameKind::CoTuong, 0, true);
            ASSERT_TRUE(running);
            id = running->id();
            offerer = tu.get();
            break;
        }
        case Setup::Stranger:
            offerer = tu.get();
            break;
        case Setup::AlreadyOffered:
            ASSERT_EQ(f.offer(*f.hung), ResultCode::SUCCESS);
            // The first offer's push reaches the opponent before the mark below is taken.
            f.sync(*f.mai);
            break;
        case Setup::OpponentSearches:
            ASSERT_EQ(f.mai->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)),
                      ResultCode::SUCCESS);
            break;
        case Setup::OpponentOffline:
            // This leaves f.mai null, which is why the mark and the final checks below ask for it
            // first.
            f.disconnect(f.mai);
            break;
        case Setup::OpponentCancelled:
            ASSERT_EQ(f.mai->call(OperationCode::CANCEL_REMATCH, net::RematchRequestData(id)),
                      ResultCode::SUCCESS);
            break;
        case Setup::OffererCancelled:
            ASSERT_EQ(f.hung->call(OperationCode::CANCEL_REMATCH, net::RematchRequestData(id)),
                      ResultCode::SUCCESS);
            break;
        case Setup::OffererPoor:
            f.setGold(f.hung->userId, 0);
            break;
        case Setup::OpponentPoor:
            f.setGold(f.mai->userId, 0);
            break;
        case Setup::LevelClosed: {
            // Closed only now, after the constructor has played its match at this stake, so the
            // refusal shows that the configuration is looked at when the offer is made.
            net::ClientConfig config = f.server->clientConfig();
            config.CTMode00 = false;
            f.server->setClientConfig(config);
            break;
        }
        }
        // Empty in every case but AlreadyOffered, where it holds Hùng's id. Comparing the whole
        // optional afterwards covers both: no offer has appeared, and the earlier one has not been
        // lost.
        const std::optional<std::int64_t> offerBefore = f.rematches().offerOf(id);
        const std::size_t mark = f.mai ? f.mai->notifyMark() : 0;
        // Taken just before the call, so that the response read below is the one to this request
        // and not an earlier one.
        const std::size_t answers = offerer->responseMark();
        EXPECT_EQ(offerer->call(OperationCode::REQUEST_REMATCH, net::RematchRequestData(id)), c.code);
        // The call returns only the code, so the record that names the poor player is read from
        // the stored response. The named player need not be the one who asked: with OpponentPoor
        // Hùng offers and the refusal names Mai.
        if (c.poorName) {
            const auto refusal = offerer->waitResponse(OperationCode::REQUEST_REMATCH, answers);
            ASSERT_TRUE(refusal && refusal->Data);
            const auto who = net::readRecord<net::NotifyRematchData>(*refusal->Data);
            ASSERT_TRUE(who);
            EXPECT_EQ(who->Name, c.poorName);
            EXPECT_EQ(who->Reason, RematchReason::NOT_ENOUGH_MONEY);
        }
        EXPECT_EQ(f.rematches().offerOf(id), offerBefore);
        EXPECT_FALSE(f.service().matchOf(f.hung->userId));
        if (f.mai) {
            f.sync(*f.mai);
            EXPECT_EQ(f.mai->countNotifies(OperationCode::NOTIFY_REMATCH_OFFER, mark), 0);
            EXPECT_EQ(f.mai->countNotifies(OperationCode::NOTIFY_MATCHMAKING_DONE, mark), 0);
        }
    }
}

// Follows a chain of three matches in which Red is Hùng, then Mai, then Hùng again.
TEST(RematchPlay, AcceptedOfferStartsTheSameGameAndStakeWithColoursSwapped)
{
    // Neither value is the fixture's default. With the defaults, a rematch that ignored the old
    // match and started a plain game at stake 0 would pass unnoticed.
    RematchFixture f(EGameKind::CoUp, 1);
    const std::size_t hungMark = f.hung->notifyMark();
    const std::size_t maiMark = f.mai->notifyMark();
    ASSERT_EQ(f.offer(*f.hung), ResultCode::SUCCESS);
    const auto offer =
        f.mai->waitNotifyPayload<net::NotifyRematchData>(OperationCode::NOTIFY_REMATCH_OFFER, maiMark);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->MatchId, f.matchId);
    EXPECT_EQ(offer->UserId, f.hung->userId);
    EXPECT_EQ(offer->Name, "Hùng");
    EXPECT_EQ(offer->GameType, net::GameTypes::CO_UP);
    EXPECT_EQ(offer->TimeType, 1);
    EXPECT_EQ(f.rematches().offerOf(f.matchId), f.hung->userId);

    EXPECT_EQ(f.answer(*f.mai, true), ResultCode::SUCCESS);
    const auto a =
        f.hung->waitNotifyPayload<net::MatchmakingDoneData>(OperationCode::NOTIFY_MATCHMAKING_DONE, hungMark);
    const auto b =
        f.mai->waitNotifyPayload<net::MatchmakingDoneData>(OperationCode::NOTIFY_MATCHMAKING_DONE, maiMark);
    ASSERT_TRUE(a && a->MatchInfo && b && b->MatchInfo);
    // Both players must be in one and the same new match, and it must not be the old one reported
    // again.
    EXPECT_EQ(a->MatchInfo->Id, b->MatchInfo->Id);
    EXPECT_NE(a->MatchInfo->Id, f.matchId);
    EXPECT_EQ(a->MatchInfo->GameType, net::GameTypes::CO_UP);
    EXPECT_EQ(a->MatchInfo->TimeType, 1);
    EXPECT_EQ(a->MatchInfo->RedPlayerId, f.mai->userId) << "Hùng was Red, now Mai is";
    EXPECT_FALSE(f.rematches().isOpen(f.matchId));
    // The offer is spent: answering it again finds nothing.
    EXPECT_EQ(f.answer(*f.mai, true), ResultCode::FAILED);

    // The rematch can be rematched in its turn, and the colours swap back.
    const std::int64_t second = a->MatchInfo->Id;
    // Taken after the second match has started, so the wait further down can be met only by the
    // start of the third.
    const std::size_t again = f.hung->notifyMark();
    const std::size_t maiEnd = f.mai->notifyMark();
    ASSERT_EQ(f.hung->call(OperationCode::SURRENDER), ResultCode::SUCCESS);
    // The end has to be in before Mai offers, since an offer for a match still running is refused
    // with FAILED.
    ASSERT_TRUE(f.mai->client.waitNotify(OperationCode::NOTIFY_MATCH_END, maiEnd));
    ASSERT_EQ(f.offer(*f.mai, second), ResultCode::SUCCESS);
    EXPECT_EQ(f.answer(*f.hung, true, second), ResultCode::SUCCESS);
    const auto third =
        f.hung->waitNotifyPayload<net::MatchmakingDoneData>(OperationCode::NOTIFY_MATCHMAKING_DONE, again);
    ASSERT_TRUE(third && third->MatchInfo);
    EXPECT_EQ(third->MatchInfo->RedPlayerId, f.hung->userId);
}

// An offer made while the opponent's is open counts as accepting it. ALREADY_DID is only for a
// second offer by the same player, so Mai gets SUCCESS here and no separate answer is sent.
TEST(RematchPlay, OffersThatCrossStartTheRematch)
{
    RematchFixture f;
    const std::size_t mark = f.hung->notifyMark();
    ASSERT_EQ(f.offer(*f.hung), ResultCode::SUCCESS);
    EXPECT_EQ(f.offer(*f.mai), ResultCode::SUCCESS);
    EXPECT_TRUE(f.hung->client.waitNotify(OperationCode::NOTIFY_MATCHMAKING_DONE, mark));
    EXPECT_TRUE(f.service().matchOf(f.mai->userId));
}

TEST(RematchPlay, ServerBotAcceptsAtOnce)
{
    RematchFixture f;
    // The bot has no client in this test, so nothing here could answer for it: the acceptance has
    // to come from the server itself.
    const auto bot = f.service().store().botFor(0);
    ASSERT_TRUE(bot);
    Match *match = f.service().startMatch(f.hung->userId, bot->userId, EGameKind::CoTuong, 0, true);
    ASSERT_TRUE(match);
    const std::int64_t id = match->id();
    const std::size_t mark = f.hung->notifyMark();
    ASSERT_EQ(f.hung->call(OperationCode::SURRENDER), ResultCode::SUCCESS);
    ASSERT_TRUE(f.hung->client.waitNotify(OperationCode::NOTIFY_MATCH_END, mark));

    // A second mark, after the match end, for the start of the rematch. The count at the end uses
    // the earlier mark and so covers the surrender as well.
    const std::size_t offered = f.hung->notifyMark();
    EXPECT_EQ(f.offer(*f.hung, id), ResultCode::SUCCESS);
    const auto done =
        f.hung->waitNotifyPayload<net::MatchmakingDoneData>(OperationCode::NOTIFY_MATCHMAKING_DONE, offered);
    ASSERT_TRUE(done && done->MatchInfo);
    EXPECT_EQ(done->MatchInfo->RedPlayerId, bot->userId);
    EXPECT_EQ(f.hung->countNotifies(OperationCode::NOTIFY_REMATCH_OFFER, mark), 0);
}

TEST(RematchPlay, OfferLapsesAfterItsLifetime)
{
    RematchFixture f;
    ASSERT_EQ(f.offer(*f.hung), ResultCode::SUCCESS);
    // Taken after the offer and before the clock moves, so both players' end notices are looked
    // for only among what the lapse brings.
    const std::size_t hungMark = f.hung->notifyMark();
    const std::size_t maiMark = f.mai->notifyMark();
    f.clock.advance(kLifetime - std::chrono::milliseconds(1));
    EXPECT_TRUE(f.rematches().offerOf(f.matchId)) << "still open just before its end";
    // This completes 20000 ms exactly, so the offer must be gone at its lifetime and not only once
    // that is exceeded.
    f.clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(f.rematches().offerOf(f.matchId));
    for (Player *player : {f.hung.get(), f.mai.get()}) {
        const auto end = player->waitNotifyPayload<net::NotifyRematchData>(
            OperationCode::NOTIFY_REMATCH_END, player == f.hung.get() ? hungMark : maiMark);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->Reason, RematchReason::LAPSED);
        EXPECT_EQ(end->MatchId, f.matchId);
    }
    // The lapse ends the offer but not the chance of a rematch: there is nothing left to accept,
    // yet the match still takes a new offer.
    EXPECT_EQ(f.answer(*f.mai, true), ResultCode::FAILED);
    // Mai may still offer one of her own.
    EXPECT_EQ(f.offer(*f.mai), ResultCode::SUCCESS);
}

// Each way an open offer of Hùng's ends before an acceptance: who is told, and with what.
TEST(RematchPlay, OfferEndsAndTheOtherSideIsTold)
{
    enum class End {
        Refused,
        OpponentLeavesPanel,
        OpponentSearches,
        OpponentOffline,
        OffererPlaysAnother,
        OffererPoor
    };
    struct Case
    {
        const char *what;
        End end;
        std::int32_t reason;
        bool toOfferer;    // the notice goes to Hùng (else to Mai)
        bool aboutOfferer; // it names Hùng (else Mai)
    };
    // In the first five rows the notice goes to the player who did not end the offer and names the
    // one who did. The last row differs: Hùng is both told and named, because his own missing gold
    // stopped the rematch that Mai accepted.
    const Case cases[] = {
        {"Mai refuses", End::Refused, RematchReason::REFUSED, true, false},
        {"Mai leaves the result panel", End::OpponentLeavesPanel, RematchReason::LEFT, true, false},
        {"Mai starts a search", End::OpponentSearches, RematchReason::LEFT, true, false},
        {"Mai goes offline", End::OpponentOffline, RematchReason::LEFT, true, false},
        {"Hùng starts another match", End::OffererPlaysAnother, RematchReason::LEFT, false, true},
        {"Mai accepts but Hùng spent his gold", End::OffererPoor, RematchReason::NOT_ENOUGH_MONEY, true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RematchFixture f;
        auto tu = f.guest(QStringLiteral("Tú"));
        ASSERT_EQ(f.offer(*f.hung), ResultCode::SUCCESS);
        const std::size_t hungMark = f.hung->notifyMark();
        const std::size_t maiMark = f.mai->notifyMark();
        // Both ids are copied because f.mai is null after the offline case, while the checks below
        // still need her id.
        const std::int64_t hungId = f.hung->userId;
        const std::int64_t maiId = f.mai->userId;
        switch (c.end) {
        case End::Refused:
            ASSERT_EQ(f.answer(*f.mai, false), ResultCode::SUCCESS);
            break;
        case End::OpponentLeavesPanel:
            ASSERT_EQ(f.mai->call(OperationCode::CANCEL_REMATCH, net::RematchRequestData(f.matchId)),
                      ResultCode::SUCCESS);
            break;
        case End::OpponentSearches:
            ASSERT_EQ(f.mai->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)),
                      ResultCode::SUCCESS);
            break;
        case End::OpponentOffline:
            f.disconnect(f.mai);
            break;
        case End::OffererPlaysAnother:
            ASSERT_TRUE(f.service().startMatch(hungId, tu->userId, EGameKind::CoTuong, 0, true));
            break;
        case End::OffererPoor: {
            // The gold goes after the offer was let through, so the stake has to be checked again
            // on acceptance. Mai learns of it in the response to her answer, Hùng through the end
            // notice checked below.
            f.setGold(hungId, 0);
            const std::size_t answers = f.mai->responseMark();
            ASSERT_EQ(f.answer(*f.mai, true), ResultCode::NOT_ENOUGH_MONEY);
            const auto refusal = f.mai->waitResponse(OperationCode::ANSWER_REMATCH, answers);
            ASSERT_TRUE(refusal && refusal->Data);
            const auto who = net::readRecord<net::NotifyRematchData>(*refusal->Data);
            ASSERT_TRUE(who);
            EXPECT_EQ(who->UserId, hungId);
            break;
        }
        }
        // Reading f.mai here is possible only because the offline case tells Hùng; a case that
        // disconnects Mai must not have her as the one told.
        Player *told = c.toOfferer ? f.hung.get() : f.mai.get();
        const auto end = told->waitNotifyPayload<net::NotifyRematchData>(OperationCode::NOTIFY_REMATCH_END,
                                                                         c.toOfferer ? hungMark : maiMark);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->Reason, c.reason);
        EXPECT_EQ(end->UserId, c.aboutOfferer ? hungId : maiId);
        EXPECT_EQ(end->Name, c.aboutOfferer ? "Hùng" : "Mai");
        EXPECT_FALSE(f.rematches().offerOf(f.matchId));
        if (f.mai) {
            EXPECT_EQ(f.answer(*f.mai, true), ResultCode::FAILED);
            EXPECT_FALSE(f.service().matchOf(maiId));
        }
        // Nothing lapses later of an offer that already ended.
        const std::size_t later = f.hung->notifyMark();
        // The offer was made before this point, so a whole lifetime from here passes the moment it
        // would have lapsed. A timer left behind by the ended offer would show up as a second end
        // notice to Hùng.
        f.clock.advance(kLifetime);
        f.sync(*f.hung);
        EXPECT_EQ(f.hung->countNotifies(OperationCode::NOTIFY_REMATCH_END, later), 0);
    }
}

// Cancelling is for the two players of a known ended match. It can be repeated without an error,
// and the match closes to rematches only when both have left.
TEST(RematchRules, CancelOutsideAnEndedMatchFails)
{
    RematchFixture f;
    auto tu = f.guest(QStringLiteral("Tú"));
    EXPECT_EQ(tu->call(OperationCode::CANCEL_REMATCH, net::RematchRequestData(f.matchId)),
              ResultCode::FAILED);
    EXPECT_EQ(f.hung->call(OperationCode::CANCEL_REMATCH, net::RematchRequestData(f.matchId + 7)),
              ResultCode::FAILED);
    EXPECT_EQ(f.hung->call(OperationCode::CANCEL_REMATCH, net::RematchRequestData(f.matchId)),
              ResultCode::SUCCESS);
    EXPECT_EQ(f.hung->call(OperationCode::CANCEL_REMATCH, net::RematchRequestData(f.matchId)),
              ResultCode::SUCCESS);
    // No offer was made in this test, so isOpen tells whether the match can still be rematched,
    // not whether an offer is waiting.
    EXPECT_TRUE(f.rematches().isOpen(f.matchId)) << "Mai has not gone on yet";
    EXPECT_EQ(f.mai->call(OperationCode::CANCEL_REMATCH, net::RematchRequestData(f.matchId)),
              ResultCode::SUCCESS);
    EXPECT_FALSE(f.rematches().isOpen(f.matchId));
}

TEST(RematchRules, LoginAnswerAnnouncesTheFeature)
{
    RematchFixture f;
    // Logs in with the module already added, so the login answer read next should carry the flag
    // by which a client learns that rematches are available.
    auto player = f.guest();
    const auto answer = player->client.loginAnswer();
    ASSERT_TRUE(answer && answer->Config);
    EXPECT_TRUE(answer->Config->Rematch);
}

} // namespace
} // namespace pavonex::server::testing
