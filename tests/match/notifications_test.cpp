// The match screen's reaction to the server's notifications: each row with its exact text, the
// move handling in its order (effects, trays, sounds, drawing, turn, clocks), the clocks on the
// frame clock, the captured trays, the end of the match, and what bad input does (nothing, or
// clamped clocks and the fallback chat phrase).

#include "match_Fixture.h"

#include <cmath>
#include <limits>
#include <tuple>

using namespace pavonex;
using namespace pavonex::testing;
using match::PieceColor;
using match::PieceRole;
using net::OperationCode;

namespace {

// Adds nothing to the fixture except a suite name of its own. Each test gets a new hub, client and
// audio output, but the game state is a singleton: SetUp resets it between tests, while the loops
// inside a test have to restore what they change.
class Notifications : public MatchFixture
{};

// The rows share one logged-in client. The screen is opened anew for each, so toasts() reads just
// that row's popups, while Elo and Gold carry over from row to row and are checked once at the
// end.
TEST_F(Notifications, TextsAndRecordUpdates)
{
    struct Case
    {
        const char *name;
        const char *code;
        // Without a value the notification is sent with no data at all, which is not the same as
        // empty or unreadable data.
        std::optional<std::string> data;
        QStringList toasts;
    };
    // Value is the new total that ends up in the user record, IncValue the change that the toast
    // shows with its sign: 1215 and 15 give "+15 ELO" and a stored Elo of 1215. A change of 0 has
    // no sign.
    auto money = [](std::int64_t value, std::int64_t inc) {
        net::UpdateMoneyData d;
        d.Value = value;
        d.IncValue = inc;
        return net::writeRecord(d);
    };
    // The player id decides whether there is a toast, since a foul by the opponent shows none; the
    // number goes into the text of the player's own warning.
    auto foul = [](std::int64_t who, int n) {
        net::NotifyFoulData d;
        d.FoulPlayer = who;
        d.FoulNumber = n;
        return net::writeRecord(d);
    };
    const Case cases[] = {
        {"refused draw", "NOTIFY_ANSWER_DRAW", std::nullopt, {"Đối phương từ chối cầu \u001D\u001Dhoà"}},
        {"draw warning",
         "NOTIFY_DRAW_WARNING",
         net::writeRecord(net::IntegerMessageData(2)),
         {"Không có ăn quân sau hơn 50 nước đi. Cảnh cáo lần 2 !"}},
        {"own foul", "NOTIFY_FOUL", foul(kMe, 1), {"Không được đi quẩn ! Cảnh cáo lần 1 !"}},
        {"opponent's foul", "NOTIFY_FOUL", foul(kOpponent, 1), {}},
        {"repeat threat",
         "NOTIFY_REPEAT_THREAT",
         std::nullopt,
         {"Bạn đang cố tình bắt quẩn quá nhiều lần. Hãy ngừng lại nếu không muốn bị xử thua !"}},
        {"elo up", "NOTIFY_UPDATE_ELO", money(1215, 15), {"+15 ELO"}},
        {"elo same", "NOTIFY_UPDATE_ELO", money(1200, 0), {"0 ELO"}},
        {"elo down", "NOTIFY_UPDATE_ELO", money(1188, -12), {"-12 ELO"}},
        {"gold", "NOTIFY_UPDATE_GOLD", money(9000, 4000), {}},
        {"unreadable elo", "NOTIFY_UPDATE_ELO", std::string("{\"Value\":\"x\"}"), {}},
        {"other screen's notice", "NOTIFY_ASK_FRIEND", std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        match::PlayChessScene *s = startMatch(true);
        ASSERT_TRUE(s);
        // Returns after the client's handlers have run, so the toasts can be read at once without
        // another wait.
        notify(c.code, c.data);
        EXPECT_EQ(toasts(), c.toasts);
    }
    // The readable Elo rows write 1215, 1200 and 1188 in that order. The unreadable one comes
    // after them, so 1188 also shows that it left the record alone; reordering the rows changes
    // the expected value.
    EXPECT_EQ(env.controller()->User.Elo, 1188);
    EXPECT_EQ(env.controller()->User.Gold, 9000);
}

// The login notice has to come last, because accepting its dialog leaves the match screen for the
// login screen.
TEST_F(Notifications, ProfileUpdateMatchmakingStartAndLoginElsewhere)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    net::NotifyUpdateProfile profile;
    // Starts from the current user and changes one field, so the record sent back is otherwise the
    // one the client already has.
    net::DomainUser user = env.controller()->User;
    user.DisplayName = "Tên mới";
    profile.User = user;
    net::DomainUserStat stats;
    stats.Win = 40;
    profile.Stats = stats;
    net::OtherUserInfo other;
    other.FriendRequests = 9;
    profile.OtherInfo = other;
    notifyRecord(OperationCode::NOTIFY_UPDATE_PROFILE, profile);
    EXPECT_EQ(env.controller()->User.DisplayName.value_or(""), "Tên mới");
    EXPECT_EQ(env.controller()->UserStat.Win, 40);
    EXPECT_EQ(env.controller()->OtherUser.FriendRequests, 9);

    // Puts the status at something other than Matchmaking, so that the check below depends on the
    // notification.
    state_().PlayerStatus = net::PlayerStatus::Waiting;
    notify(OperationCode::NOTIFY_MATCHMAKING_START);
    EXPECT_EQ(state_().PlayerStatus, net::PlayerStatus::Matchmaking);

    // The token stored at login has to be there first, or its absence after the click would prove
    // nothing.
    ASSERT_TRUE(env.store().HasKey("HubToken"));
    notify(OperationCode::NOTIFY_LOGIN_OTHER);
    ASSERT_EQ(dialogs(), QStringList{"Bạn đã đăng nhập ở máy khác, bạn có muốn đăng nhập lại ko?"});
    ASSERT_TRUE(env.dialogs().front()->okBtn->click());
    EXPECT_FALSE(env.store().HasKey("HubToken"));
    EXPECT_EQ(env.screenName(), "LoginScene");
}

// Each move: the effects shown, the clips heard in order, where the capture went.
TEST_F(Notifications, MovesInTheirOrder)
{
    struct Case
    {
        const char *name;
        bool mine; // the local player (Red) moved
        const char *text;
        QStringList effects;
        QStringList clips;
        int bottom, top; // tray entries
    };
    // A move text has eleven characters: side, from x and y, to x and y, moved role, captured role
    // (N for none), then four flags. The first flag marks a captured face-down piece, the second
    // check, the third mate. R1713CSFTFF is Red from (1,7) to (1,3), taking an S with check. Check
    // replaces the capture effect, but both clips are heard; mate adds the check clip a second
    // time.
    const Case cases[] = {
        {"quiet move", true, "R1747CNFFFF", {}, {"DiQuan"}, 0, 0},
        {"own capture", true, "R1713CSFFFF", {"anquan"}, {"AnQuan", "DiQuan"}, 1, 0},
        {"own capture with check",
         true,
         "R1713CSFTFF",
         {"chieutuong"},
         {"ChieuTuong", "AnQuan", "DiQuan"},
         1,
         0},
        {"opponent's capture", false, "B1016CSFFFF", {}, {"AnQuan", "DiQuan"}, 0, 1},
        {"opponent's check", false, "B1012CNFTFF", {"chieutuong"}, {"ChieuTuong", "DiQuan"}, 0, 0},
        {"mate", true, "R1713CSFTTF", {"chieutuong"}, {"ChieuTuong", "AnQuan", "ChieuTuong", "DiQuan"}, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        match::PlayChessScene *s = startMatch(true);
        ASSERT_TRUE(s);
        // Sets whose move this is by hand, so a row can begin with the opponent although Red opens
        // the match. Handling the move flips the flag, hence the expected !c.mine below.
        state_().IsYourTurn = c.mine;
        // Drops the clips from opening the match. The effects history is left whole and cut at its
        // earlier length instead.
        audio.voices.clear();
        const QStringList effectsBefore = s->effects->history();
        // No frame is ticked before the checks: effects, clips, trays and turn are all settled
        // when the message has been handled, without waiting for the slide.
        move(c.text);
        EXPECT_EQ(s->effects->history().mid(effectsBefore.size()), c.effects);
        EXPECT_EQ(heard(), c.clips);
        EXPECT_EQ(s->bottomCapturedChesses->count(), c.bottom);
        EXPECT_EQ(s->topCapturedChesses->count(), c.top);
        EXPECT_EQ(state_().IsYourTurn, !c.mine);
    }
}

TEST_F(Notifications, TheOpponentsMoveSlidesAndTheOwnMoveIsOnlyConfirmed)
{
    match::PlayChessScene *s = startMatch(false); // Black; Red moves first
    ASSERT_TRUE(s);
    move("R7767CNFFFF");
    // Sliding: the piece is on its way, the destination not yet drawn.
    advance(0.1);
    // The slide moves the picture belonging to the source cell, so a non-zero offset there means
    // it is under way. After 0.4 s in total the offset is back at zero, and the destination cell
    // holds the piece.
    EXPECT_NE(cell(7, 7)->chessItem->anchoredPosition(), QPointF());
    EXPECT_FALSE(cell(6, 7)->hasPiece());
    advance(0.3);
    EXPECT_FALSE(cell(7, 7)->hasPiece());
    EXPECT_EQ(cell(7, 7)->chessItem->anchoredPosition(), QPointF());
    EXPECT_EQ(cell(6, 7)->pieceRole, PieceRole::Cannon);
    EXPECT_TRUE(cell(7, 7)->isLastMoved());
    EXPECT_TRUE(cell(6, 7)->isHighlighted());
    EXPECT_TRUE(state_().IsYourTurn);
    // The own move's confirmation in CỜ TƯỚNG draws nothing (move input drew it).
    move("B1022HNFFFF");
    advance(0.5);
    // The move was never entered on the screen, so the piece still stands on (1,0). The
    // confirmation passes the turn without correcting the board.
    EXPECT_TRUE(cell(1, 0)->hasPiece());
    EXPECT_FALSE(cell(2, 2)->hasPiece());
    EXPECT_FALSE(state_().IsYourTurn);
}

TEST_F(Notifications, FaceDownPiecesTurnUpWhenTheServerNamesThem)
{
    // Game type 0 is the one with face-down pieces. Their pictures are do-8 for Red and xanh-8 for
    // Black, whatever the role beneath.
    match::PlayChessScene *s = startMatch(true, 0);
    ASSERT_TRUE(s);
    // The player's own move of a face-down piece, drawn locally face down, then confirmed.
    match::MoveInfo local;
    local.FromCoord = {1, 7};
    local.ToCoord = {1, 3};
    local.Color = PieceColor::Red;
    // The client does not know the role of its own face-down piece when it moves it, so None goes
    // in; the C in the confirmation supplies it.
    local.MovedRole = PieceRole::None;
    s->MoveChessWhenSendMoveToServer(local);
    advance(0.4);
    EXPECT_EQ(cell(1, 3)->chessItem->chess->source(), "quanco/do-8");
    // No frames are ticked after this. The piece already stands on (1,3), so the confirmation
    // swaps its picture in place, without a second slide.
    move("R1713CSTFFF");
    EXPECT_EQ(cell(1, 3)->chessItem->chess->source(), "quanco/cannonRed");
    EXPECT_EQ(cell(1, 3)->pieceRole, PieceRole::Cannon);
    // A general is never redrawn on that path, whatever role the server names.
    state_().IsYourTurn = true;
    match::MoveInfo general;
    general.FromCoord = {4, 9};
    general.ToCoord = {4, 8};
    general.Color = PieceColor::Red;
    general.MovedRole = PieceRole::General;
    s->MoveChessWhenSendMoveToServer(general);
    advance(0.4);
    // The text names role S for the piece that was moved as a general, and the general's picture
    // has to survive that.
    move("R4948SNFFFF");
    EXPECT_EQ(cell(4, 8)->chessItem->chess->source(), "quanco/kingRed");
    // The opponent's face-down piece turns up on arrival; with no role it stays face down.
    move("B0001RNFFFF");
    advance(0.4);
    EXPECT_EQ(cell(0, 1)->chessItem->chess->source(), "quanco/rookBlack");
    // The previous opponent move handed the turn to the player. It is taken back so that the next
    // B move again counts as the opponent's and is slid and drawn on arrival.
    state_().IsYourTurn = false;
    move("B8081NNFFFF");
    advance(0.4);
    EXPECT_EQ(cell(8, 1)->chessItem->chess->source(), "quanco/xanh-8");
    EXPECT_EQ(cell(8, 1)->pieceColor, PieceColor::Black);
    EXPECT_EQ(cell(8, 1)->pieceRole, PieceRole::None);
}

TEST_F(Notifications, BadMovesChangeNothing)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    // Lets two seconds of frames pass before the effects history is noted, so effects shown in
    // that time are not blamed on the bad moves.
    advance(2);
    audio.voices.clear();
    const QStringList effects = s->effects->history();
    // These arrive as readable records whose text is shorter than the eleven characters of a move;
    // R1747CNFF lacks just the last two flags. The two notifications after the loop fail earlier,
    // one on unreadable data and one on no data.
    for (const char *text : {"", "R17", "R1747CNFF", "X"}) {
        SCOPED_TRACE(text);
        notifyRecord(OperationCode::NOTIFY_CHESS_MOVE, net::StringMessageData(std::string(text)));
    }
    notify(OperationCode::NOTIFY_CHESS_MOVE, std::string("not json"));
    notify(OperationCode::NOTIFY_CHESS_MOVE);
    EXPECT_TRUE(state_().IsYourTurn);
    // An off-board move: sounds and the turn as for any move, but no cell is drawn.
    move("R9999CNFFFF");
    EXPECT_FALSE(state_().IsYourTurn);
    advance(0.5);
    int pieces = 0;
    for (match::GridPiece *g : s->grid->gridPieces)
        pieces += g->hasPiece() ? 1 : 0;
    // A full set is 16 pieces a side, so 32 means that nothing was lifted from the board or added
    // to it.
    EXPECT_EQ(pieces, 32);
    for (match::GridPiece *g : s->grid->gridPieces)
        EXPECT_FALSE(g->isLastMoved() || g->isHighlighted());
    EXPECT_EQ(s->effects->history(), effects);
}

TEST_F(Notifications, ClocksCountOnTheFrameClock)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    net::NotifyUpdateClockInfo clock;
    clock.RedClock = 61000;
    clock.BlackClock = 540000;
    clock.TurnTime = 30000;
    notifyRecord(OperationCode::NOTIFY_UPDATE_CLOCK, clock);
    match::PlayerInfo &me = *s->playerBottom;
    EXPECT_TRUE(me.isCounting());
    EXPECT_FALSE(s->playerTop->isCounting());
    EXPECT_EQ(me.totalTime->text(), "1:01");
    QStringList shown{me.totalTime->text()};
    QStringList last;
    // The seconds of the move are in sight from the turn's first second to its last, beside the
    // total, not only as the pulse of the last nine.
    QStringList perMove;
    bool perMoveAlwaysShown = true;
    auto seePerMove = [&] {
        perMoveAlwaysShown = perMoveAlwaysShown && me.turnClock->isActive();
        if (perMove.isEmpty() || perMove.back() != me.turnClock->text())
            perMove << me.turnClock->text();
    };
    seePerMove();
    EXPECT_FALSE(s->playerTop->turnClock->isActive());
    int vibrations = vibration.count;
    for (int i = 0; i < 1600 && me.isCounting(); ++i) {
        platform::FrameClock::main().tick(0.02);
        if (me.isCounting())
            seePerMove();
        if (shown.back() != me.totalTime->text())
            shown << me.totalTime->text();
        if (me.lastTime->isActive() && (last.isEmpty() || last.back() != me.lastTime->text()))
            last << me.lastTime->text();
    }
    EXPECT_EQ(shown.mid(0, 4), (QStringList{"1:01", "1:00", "0:59", "0:58"}));
    EXPECT_EQ(last, (QStringList{"9", "8", "7", "6", "5", "4", "3", "2", "1"}));
    EXPECT_TRUE(perMoveAlwaysShown);
    ASSERT_EQ(perMove.size(), 30);
    EXPECT_EQ(perMove.front(), "30s");
    EXPECT_EQ(perMove.mid(19),
              (QStringList{"11s", "10s", "9s", "8s", "7s", "6s", "5s", "4s", "3s", "2s", "1s"}));
    // The turn ran out: the panel stopped by itself, ring and numbers hidden.
    EXPECT_FALSE(me.isCounting());
    EXPECT_FALSE(me.turnClock->isActive());
    EXPECT_FALSE(me.lastTime->isActive());
    EXPECT_FALSE(me.loadingRoundTime->isActive());
    EXPECT_DOUBLE_EQ(me.loadingRoundTime->fillAmount(), 1);
    EXPECT_EQ(vibration.count - vibrations, 1); // once, with 15 s left
    EXPECT_EQ(heard().count("LowTimeTick"), 9);

    // A move stops both panels; the next clock goes to the side to move (the opponent, top).
    move("R1747CNFFFF");
    clock.TurnTime = 10000;
    notifyRecord(OperationCode::NOTIFY_UPDATE_CLOCK, clock);
    EXPECT_TRUE(s->playerTop->isCounting());
    EXPECT_EQ(s->playerTop->totalTime->text(), "9:00");
    vibrations = vibration.count;
    MatchFixture::advance(11);
    EXPECT_EQ(vibration.count, vibrations); // a 10 s turn never buzzes, and the top panel is not ours
    EXPECT_FALSE(s->playerTop->isCounting());
}

// The server's clocks are outside values: far out of range, below zero, infinite or not a number,
// the panels show and count them clamped to 0 .. a week (10080:00), and say so in the log.
TEST_F(Notifications, ClocksOutOfRangeAreClampedWithALogLine)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    match::PlayerInfo &me = *s->playerBottom;
    struct Case
    {
        const char *clock; // the Data of "NOTIFY_UPDATE_CLOCK"
        const char *shown;
    };
    for (const Case &c : {Case{R"({"RedClock": 1e35, "BlackClock": 0, "TurnTime": 30000})", "10080:00"},
                          {R"({"RedClock": -1e35, "BlackClock": 0, "TurnTime": 1e35})", "0:00"},
                          {R"({"RedClock": 604800001, "BlackClock": 0, "TurnTime": -1e35})", "10080:00"},
                          {R"({"RedClock": -1, "BlackClock": 0, "TurnTime": 30000})", "0:00"}}) {
        SCOPED_TRACE(c.clock);
        me.StopCountDown();
        me.ResetTime(61);
        const auto mark = platform::LogSink::sequence();
        notify(OperationCode::NOTIFY_UPDATE_CLOCK, std::string(c.clock));
        EXPECT_TRUE(me.isCounting());
        EXPECT_EQ(me.totalTime->text(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(platform::LogSink::containsSince(mark, "out of range", platform::LogLevel::Error));
        MatchFixture::advance(1);
    }

    // The totals of a match record reach the panels the same way (a watched match takes this path too).
    net::MatchmakingDoneData done;
    done.MatchInfo = matchWith(true);
    done.MatchInfo->TotalRedTime = 1e35;
    done.MatchInfo->TotalBlackTime = -1e35;
    notifyRecord(OperationCode::NOTIFY_MATCHMAKING_DONE, done);
    EXPECT_EQ(s->playerBottom->totalTime->text(), "10080:00");
    EXPECT_EQ(s->playerTop->totalTime->text(), "0:00");
}

TEST(PlayerClockTexts, TimeTextAndCountDown)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [seconds, text] : {std::pair{600.0, "10:00"},
                                 {59.9, "0:59"},
                                 {0.0, "0:00"},
                                 {65.9, "1:05"},
                                 {3599.0, "59:59"},
                                 {604800.0, "10080:00"},
                                 {604800.5, "10080:00"},
                                 {1e35, "10080:00"},
                                 {inf, "10080:00"},
                                 {-0.5, "0:00"},
                                 {-65.9, "0:00"},
                                 {-1e35, "0:00"},
                                 {-inf, "0:00"},
                                 {nan, "0:00"}})
        EXPECT_EQ(match::PlayerInfo::TimeText(seconds), text) << seconds;
    // The countdown starts from the clamped value, whatever the turn time is.
    for (auto [total, turn, text] : {std::tuple{1e35, 30.0, "10080:00"},
                                     {inf, nan, "10080:00"},
                                     {nan, 1e35, "0:00"},
                                     {-1e35, -inf, "0:00"},
                                     {-inf, inf, "0:00"}}) {
        match::PlayerInfo panel(nullptr, "panel");
        panel.ResetTime(61);
        panel.StartCountDown(total, turn);
        EXPECT_EQ(panel.totalTime->text(), QString::fromUtf8(text)) << total << " " << turn;
        panel.StopCountDown();
    }
    EXPECT_EQ(match::PlayerInfo::SecondsText(9), "9");
    EXPECT_EQ(match::PlayerInfo::SecondsText(8.5), "8.5");
    for (auto [seconds, text] : {std::pair{30.0, "30s"},
                                 {8.5, "8s"},
                                 {120.0, "120s"},
                                 {-3.0, "0s"},
                                 {std::nan(""), "0s"},
                                 {1e300, "1000000000s"}})
        EXPECT_EQ(match::PlayerInfo::TurnClockText(seconds), text) << seconds;
    match::PlayerInfo panel(nullptr, "panel");
    panel.StartCountDown(0, 2);
    EXPECT_EQ(panel.totalTime->text(), "0:00");
    EXPECT_EQ(panel.lastTime->text(), "2");
    EXPECT_TRUE(panel.lastTime->isActive());
    EXPECT_EQ(panel.turnClock->text(), "2s");
    EXPECT_TRUE(panel.turnClock->isActive());
    panel.SetUserAvatarInfo(-1);
    panel.SetUserAvatarInfo(16);
    EXPECT_EQ(panel.avatar->source(), "avatars/default");
    panel.SetUserAvatarInfo(15);
    EXPECT_EQ(panel.avatar->source(), "avatars/15");
    panel.StopCountDown();
    EXPECT_FALSE(panel.lastTime->isActive());
    EXPECT_FALSE(panel.turnClock->isActive());
    EXPECT_DOUBLE_EQ(panel.lastTime->scale(), 1);
}

// A waiting player's panel changes only when the ring steps or a second passes, and draws both in
// one frame where they fall together (every 3 s of a 30 s turn): the steps are counted from the
// turn's start, so ticks that come a little late (a loaded machine, a coarse frame rate) do not
// push the ring and the seconds apart. The two clock texts change on the same tick, and the
// hidden last-seconds number is left alone until it shows.
TEST(PlayerClockTexts, ClocksAndRingKeepOneTimeline)
{
    for (double dt : {0.007, 0.016, 0.033}) {
        SCOPED_TRACE(dt);
        match::PlayerInfo panel(nullptr, "panel");
        panel.StartCountDown(61, 30);
        auto shown = [&] {
            return std::tuple{
                panel.totalTime->text(), panel.turnClock->text(),    panel.loadingRoundTime->fillAmount(),
                panel.lastTime->text(),  panel.lastTime->isActive(), panel.loadingRoundTime->isActive()};
        };
        int changingTicks = 0;
        int ringSteps = 0;
        int clockSteps = 0;
        double elapsed = 0;
        for (int i = 0; i < 10000 && panel.isCounting(); ++i) {
            const auto before = shown();
            platform::FrameClock::main().tick(dt);
            elapsed += dt;
            const auto after = shown();
            if (before == after)
                continue;
            ++changingTicks;
            ringSteps += std::get<2>(before) != std::get<2>(after) && panel.isCounting();
            const bool total = std::get<0>(before) != std::get<0>(after);
            const bool perMove = std::get<1>(before) != std::get<1>(after);
            clockSteps += total;
            if (panel.isCounting())
                EXPECT_EQ(total, perMove) << "at " << elapsed << " s";
            if (!std::get<4>(before) && !std::get<4>(after))
                EXPECT_EQ(std::get<3>(before), std::get<3>(after))
                    << "hidden text changed at " << elapsed << " s";
        }
        EXPECT_FALSE(panel.isCounting());
        EXPECT_NEAR(elapsed, 30, 2 * dt);
        EXPECT_EQ(ringSteps, 99);  // the first of the 100 at the start
        EXPECT_EQ(clockSteps, 30); // the last at the end: 0:31 left
        // 99 ring steps and 30 seconds: every second shown on a ring step, the last with the stop.
        EXPECT_EQ(changingTicks, 99 + 1);
    }
}

// Captures with the same picture share an entry and raise its count, but a piece taken face down
// stays apart from the same piece taken face up. The player sees what they took face down, dimmed
// to 120. The opponent's face-down captures stay unknown, so an H and an R merge into "do-8 x2". A
// watcher sees neither side's.
TEST_F(Notifications, CapturedTrays)
{
    struct Capture
    {
        bool mine;
        const char *text;
    };
    struct Case
    {
        const char *name;
        bool watcher;
        std::vector<Capture> captures;
        QStringList bottom, top; // entries: picture and count
        QList<int> bottomOpacity;
    };
    const Case cases[] = {
        {"two chariots", false, {{true, "R1710CRFFFF"}, {true, "R1080CRFFFF"}}, {"rookBlack x2"}, {}, {255}},
        {"own face-down horse then a face-up horse",
         false,
         {{true, "R1710CHTFFF"}, {true, "R1080CHFFFF"}},
         {"knightBlack x1", "knightBlack x1"},
         {},
         {120, 255}},
        {"opponent's face-down captures",
         false,
         {{false, "B1017CHTFFF"}, {false, "B1079CRTFFF"}},
         {},
         {"do-8 x2"},
         {}},
        {"watcher",
         true,
         {{true, "B1017CHTFFF"}, {true, "B1079CRTFFF"}, {false, "R1710CHTFFF"}},
         {"do-8 x2"},
         {"xanh-8 x1"},
         {255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state_().IsWatcher = c.watcher;
        // In the watcher row kMe is Black, so captures by B belong to the bottom tray and those by
        // R to the top.
        match::PlayChessScene *s = startMatch(!c.watcher, 0);
        ASSERT_TRUE(s);
        for (const Capture &capture : c.captures) {
            // Set before each capture because the one before has flipped the turn; two captures in
            // a row by one side would otherwise be credited to different players.
            state_().IsYourTurn = capture.mine;
            move(capture.text);
        }
        // The lambda returns a value, so it checks with EXPECT; ASSERT needs a function returning
        // void.
        auto entries = [](const match::CapturedItems &tray) {
            QStringList out;
            for (int i = 0; i < tray.count(); ++i) {
                const match::CapturedChess *e = tray.entry(i);
                // Keeps the last part of the picture path: "quanco/do-8" becomes "do-8".
                const QString picture = e->image->source().section('/', -1);
                out << QStringLiteral("%1 x%2").arg(picture).arg(e->current);
                // The badge shows from two on, with the count.
                EXPECT_EQ(e->bgNumber->isActive(), e->current > 1);
                if (e->current > 1)
                    EXPECT_EQ(e->number->text(), QString::number(e->current));
            }
            return out;
        };
        EXPECT_EQ(entries(*s->bottomCapturedChesses), c.bottom);
        EXPECT_EQ(entries(*s->topCapturedChesses), c.top);
        for (int i = 0; i < c.bottomOpacity.size(); ++i)
            EXPECT_EQ(s->bottomCapturedChesses->entry(i)->image->color().alpha(), c.bottomOpacity[i]) << i;
        // The state outlives the screen, so the flag would leak into the next row.
        state_().IsWatcher = false;
    }
}

TEST_F(Notifications, TheEndOfTheMatchByTypeAndViewer)
{
    struct Case
    {
        const char *name;
        bool watcher;
        int type;
        std::int64_t winner, loser;
        QStringList effects, clips, toasts;
    };
    const Case cases[] = {
        {"win", false, 0, kMe, kOpponent, {"thang"}, {"ChienThang"}, {}},
        {"loss on time", false, 1, kOpponent, kMe, {"thua"}, {"Thua"}, {}},
        {"draw", false, 5, 0, 0, {"hoa"}, {"Hoa"}, {}},
        {"failure", false, 6, kOpponent, kMe, {"thua"}, {"Thua"}, {"Có lỗi xảy ra!"}},
        {"watched win", true, 0, kOpponent, 901, {}, {}, {}},
        {"watched draw", true, 5, 0, 0, {"hoa"}, {"Hoa"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        match::PlayChessScene *s = startMatch(true);
        ASSERT_TRUE(s);
        // Set once the match is open, so the same opening serves both kinds of viewer and the flag
        // takes effect when the end arrives.
        state_().IsWatcher = c.watcher;
        net::NotifyUpdateClockInfo clock;
        // Starts the bottom panel, so that ignoring the foreign match id and stopping at the real
        // end can both be seen on it.
        clock.RedClock = clock.BlackClock = clock.TurnTime = 30000;
        notifyRecord(OperationCode::NOTIFY_UPDATE_CLOCK, clock);
        const QStringList before = s->effects->history();
        audio.voices.clear();
        net::NotifyMatchEnd end;
        end.MatchId = 12; // another match: ignored
        notifyRecord(OperationCode::NOTIFY_MATCH_END, end);
        EXPECT_TRUE(s->playerBottom->isCounting());
        // 77 is the id that matchWith gives the match on the screen.
        end.MatchId = 77;
        end.Type = c.type;
        end.Winner = c.winner;
        end.Loser = c.loser;
        notifyRecord(OperationCode::NOTIFY_MATCH_END, end);
        EXPECT_EQ(s->effects->history().mid(before.size()), c.effects);
        EXPECT_EQ(heard(), c.clips);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_FALSE(s->playerBottom->isCounting());
        // The closing popup is looked for after 3.1 s of frames. A watcher gets the notice and a
        // player the game-over popup, never both.
        advance(3.1);
        EXPECT_EQ(s->endGameNotifyPopup->isActive(), c.watcher);
        EXPECT_EQ(s->gameOverPopup->isActive(), !c.watcher);
        state_().IsWatcher = false;
    }
}

TEST_F(Notifications, ChatMessagesAreDrawnInTheHistoryAndBesideTheSender)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    social::ChatController &chat = *s->chat;
    // Sending draws nothing until the echo.
    chat.OpenChatPanel();
    EXPECT_TRUE(chat.emojiPanel->isActive());
    chat.OnClickOpenChooseChatPanel();
    ASSERT_TRUE(chat.btnSend->click()); // nothing chosen: nothing sent
    ASSERT_TRUE(chat.phraseEntries[6]->click());
    EXPECT_EQ(chat.currentMessageIndex, 6);
    EXPECT_TRUE(chat.phraseEntries[6]->isOn());
    ASSERT_TRUE(chat.btnSend->click());
    ASSERT_TRUE(chat.btnSend->click()); // the phrase stays chosen
    // Closed and opened again on the phrases: no entry is still highlighted.
    chat.OnClickCloseChatPanel();
    chat.OpenChatPanel();
    ASSERT_TRUE(chat.phrasePanel->isActive() && chat.phraseEntries[6]->isActiveInHierarchy());
    EXPECT_FALSE(chat.phraseEntries[6]->isOn());
    chat.OnClickOpenEmojiPanel();
    EXPECT_EQ(chat.currentMessageIndex, -1);
    ASSERT_TRUE(chat.emojiButtons[4]->click());
    ASSERT_TRUE(waitForSent(OperationCode::SEND_EMOJI, 3));
    QList<std::int64_t> values;
    for (const net::ClientRequest &r : sent(OperationCode::SEND_EMOJI))
        values << payloadOf<net::IntegerMessageData>(r)->Value;
    EXPECT_EQ(values, (QList<std::int64_t>{6, 6, 104}));
    EXPECT_EQ(chat.history->count(), 0);

    notifyRecord(OperationCode::NOTIFY_EMOJI, net::NotifyEmojiData{kMe, 6});
    ASSERT_EQ(chat.history->count(), 1);
    auto *mine = qobject_cast<social::ChatIngameReceivedItem *>(chat.history->itemAt(0));
    EXPECT_EQ(mine->text->text(), "Hòa nhé!");
    EXPECT_DOUBLE_EQ(mine->ownBg->size().width(), 244);
    EXPECT_DOUBLE_EQ(mine->ownBg->anchoredPosition().x(), 368);
    EXPECT_TRUE(mine->ownBg->isActive());
    EXPECT_FALSE(mine->opponentBg->isActive());
    ASSERT_EQ(chat.ownAnchor->childElements().size(), 1);

    notifyRecord(OperationCode::NOTIFY_EMOJI, net::NotifyEmojiData{kOpponent, 6});
    auto *theirs = qobject_cast<social::ChatIngameReceivedItem *>(chat.history->itemAt(1));
    EXPECT_DOUBLE_EQ(theirs->opponentBg->anchoredPosition().x(), -368);
    EXPECT_TRUE(theirs->opponentBg->isActive());
    // Beside the opponent's panel the one background is the own one.
    auto *side =
        qobject_cast<social::ChatIngameReceivedItem *>(chat.opponentAnchor->childElements().value(0));
    ASSERT_TRUE(side);
    EXPECT_TRUE(side->ownBg->isActive());
    EXPECT_FALSE(side->opponentBg->isActive());

    struct Drawn
    {
        int index;
        const char *text;
        bool emoji;
        const char *picture;
    };
    for (const Drawn &d : {Drawn{9, "Hết cờ rồi nghĩ làm cái gì!", false, nullptr},
                           {10, "KO RA DUOC GI !", false, nullptr},
                           {100, nullptr, true, "emoji/0"},
                           {118, nullptr, true, "emoji/18"},
                           // Indices that name neither a phrase nor a picture: the fallback phrase.
                           {119, "KO RA DUOC GI !", false, nullptr},
                           {std::numeric_limits<std::int32_t>::max(), "KO RA DUOC GI !", false, nullptr},
                           {-1, "KO RA DUOC GI !", false, nullptr},
                           {std::numeric_limits<std::int32_t>::min(), "KO RA DUOC GI !", false, nullptr}}) {
        notifyRecord(OperationCode::NOTIFY_EMOJI, net::NotifyEmojiData{kOpponent, d.index});
        auto *item =
            qobject_cast<social::ChatIngameReceivedItem *>(chat.history->itemAt(chat.history->count() - 1));
        EXPECT_EQ(item->emoji->isActive(), d.emoji) << d.index;
        EXPECT_EQ(item->text->isActive(), !d.emoji) << d.index;
        if (d.text)
            EXPECT_EQ(item->text->text(), d.text);
        if (d.picture)
            EXPECT_EQ(item->emoji->source(), d.picture);
    }
    // The newest side bubble replaced the older ones; after 1 s it fades, after 2 s it is gone.
    ASSERT_EQ(chat.opponentAnchor->childElements().size(), 1);
    QPointer<ui::UiElement> bubble = chat.opponentAnchor->childElements().front();
    advance(1.0);
    EXPECT_DOUBLE_EQ(bubble->opacity(), 1);
    advance(0.5);
    EXPECT_LT(bubble->opacity(), 0.7);
    EXPECT_GT(bubble->opacity(), 0.3);
    advance(0.6);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(bubble);
    EXPECT_EQ(chat.history->count(), 10);
    EXPECT_EQ(s->listMessageData.size(), 10u);
}

} // namespace
