#pragma once

// A client on the match screen against a hub whose game side is the test: a guest login, then
// the screen opened the way the lobby or the link opens it, and the server's answers and
// notifications pushed as real hub messages. The frame clock is ticked by hand.

#include "integration/link_Environment.h"
#include "integration/link_ScriptedHub.h"
#include "match/PlayChessScene.h"
#include "net/records/RecordJson.h"
#include "platform/clock/FrameClock.h"
#include "platform/log/LogSink.h"
#include "platform/vibration/Vibration.h"
#include "services/sound/SoundsManager.h"
#include "social/profile/ProfilePopup.h"
#include "support/FakeAudioOutput.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &texts, std::ostream *os)
{
    *os << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace pavonex::testing {

inline constexpr std::int64_t kMe = 4711; // the signed-in user of loginAnswer
inline constexpr std::int64_t kOpponent = 815;

// Counts the buzzes instead of buzzing.
class CountingVibration : public platform::Vibration
{
public:
    void Vibrate() override { ++count; }
    int count = 0;
};

// A match between the signed-in user and the opponent; red: whether the user plays Red.
inline net::DomainMatch matchWith(bool red, std::uint8_t gameType = std::uint8_t(net::GameTypes::CO_TUONG),
                                  std::vector<std::string> moves = {})
{
    net::DomainMatch match;
    match.Id = 77;
    match.Player1Id = kMe;
    match.Player2Id = kOpponent;
    match.Player1Name = "Khách 4711";
    match.Player2Name = "Đối thủ";
    match.Player1Avatar = 3;
    match.Player2Avatar = 5;
    match.RedPlayerId = red ? kMe : kOpponent;
    match.TotalRedTime = 600000;
    match.TotalBlackTime = 540000;
    match.GameType = gameType;
    match.TimeType = 1;
    match.MoveRecord = std::move(moves);
    return match;
}

class MatchFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        platform::LogSink::install();
        social::registerProfileResources();
        platform::Vibration::setInstance(&vibration);
        ASSERT_TRUE(hub.started);
        sounds = std::make_unique<sound::SoundsManager>(env.store(), audio);
        ASSERT_TRUE(sounds->isLive());
        env.useHub(hub.hubUrl());
        ASSERT_TRUE(env.openEntryScreen());
        env.controller()->AnonLogin();
        ASSERT_TRUE(waitFor([&] { return !hub.logins.empty(); }));
        ASSERT_TRUE(hub.notify(
            notifyJson(net::OperationCode::NOTIFY_RETURN_TOKEN, net::writeRecord(loginAnswer("tok")))));
        ASSERT_TRUE(env.waitForScreen("HomeScene"));
        countHandled();
        net::GameStateManager &state = state_();
        state.IsWatcher = false;
        state.IsChallenger = false;
        state.IsResume = false;
        state.MatchInfo.reset();
        state.SimpleDomainMatchInfo.reset();
        state.PlayerStatus = net::PlayerStatus::Waiting;
        state.GameType = std::uint8_t(net::GameTypes::CO_TUONG);
        state.TimeType = 1;
    }
    void TearDown() override
    {
        platform::Vibration::setInstance(nullptr);
        if (env.host.activeScene())
            env.host.activeScene()->destroy();
        sounds.reset();
    }

    static net::GameStateManager &state_() { return net::GameStateManager::Instance(); }

    match::PlayChessScene *openScene()
    {
        hub.requests.clear();
        return qobject_cast<match::PlayChessScene *>(env.host.load("PlayChessScene"));
    }
    match::PlayChessScene *scene() const
    {
        return qobject_cast<match::PlayChessScene *>(env.host.activeScene());
    }

    // A new game found by matchmaking, on the find-a-game path, for the gold each player stakes.
    match::PlayChessScene *startMatch(bool red,
                                      std::uint8_t gameType = std::uint8_t(net::GameTypes::CO_TUONG),
                                      std::int64_t goldCost = 0)
    {
        state_().GameType = gameType;
        match::PlayChessScene *opened = openScene();
        if (!opened)
            return nullptr;
        net::MatchmakingDoneData done;
        done.MatchInfo = matchWith(red, gameType);
        done.MatchInfo->GoldCost = goldCost;
        notify(net::OperationCode::NOTIFY_MATCHMAKING_DONE, net::writeRecord(done));
        waitFor([&] { return scene() && scene()->matchInfo().has_value(); });
        return scene();
    }

    // Pushes a notification and waits until the client has handled it.
    void notify(std::string_view code, std::optional<std::string> data = std::nullopt)
    {
        const std::uint64_t before = handled;
        ASSERT_TRUE(hub.notify(notifyJson(code, std::move(data))));
        ASSERT_TRUE(waitFor([&] { return handled > before; }));
    }
    template <class R>
    void notifyRecord(std::string_view code, const R &record)
    {
        notify(code, net::writeRecord(record));
    }
    void respond(std::string_view code, std::string_view error,
                 std::optional<std::string> data = std::nullopt)
    {
        net::ServerMessage message;
        message.OperationCode = std::string(code);
        message.ErrorCode = std::string(error);
        message.Data = std::move(data);
        const std::uint64_t before = handled;
        ASSERT_TRUE(hub.respond(net::writeRecord(message)));
        ASSERT_TRUE(waitFor([&] { return handled > before; }));
    }
    void move(const std::string &text)
    {
        notifyRecord(net::OperationCode::NOTIFY_CHESS_MOVE, net::StringMessageData(text));
    }
    // The server's answer to "GET_VALID_MOVES" for the piece at (x, y).
    void answerMoves(int x, int y, std::vector<std::pair<int, int>> to)
    {
        net::ValidMoves moves;
        moves.X = x;
        moves.Y = y;
        std::vector<net::BoardPosition> list;
        for (auto [tx, ty] : to)
            list.push_back(net::BoardPosition(tx, ty));
        moves.ListMoves = list;
        respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS", net::writeRecord(moves));
    }

    // The requests the client sent, in order, with the given operation code (every one when empty).
    std::vector<net::ClientRequest> sent(std::string_view code = {}) const
    {
        std::vector<net::ClientRequest> found;
        for (const std::string &argument : hub.requests) {
            std::optional<net::ClientRequest> request = net::readRecord<net::ClientRequest>(argument);
            if (request && (code.empty() || request->OperationCode.value_or("") == code))
                found.push_back(*request);
        }
        return found;
    }
    // The requests of the match screen, in order (the lobby's requests still on their way when
    // the screen opened are left out).
    std::vector<net::ClientRequest> matchRequests() const
    {
        std::vector<net::ClientRequest> found;
        for (const net::ClientRequest &request : sent()) {
            if (request.OperationCode.value_or("") != net::OperationCode::GET_IMPORTANT_GAMES)
                found.push_back(request);
        }
        return found;
    }
    // The payload of a sent request.
    template <class R>
    static std::optional<R> payloadOf(const net::ClientRequest &request)
    {
        return request.Data ? net::readRecord<R>(*request.Data) : std::nullopt;
    }
    // Waits for the count of sent requests of a code to reach n.
    bool waitForSent(std::string_view code, std::size_t n) const
    {
        return waitFor([&] { return sent(code).size() >= n; });
    }

    // Advances the frame clock in frames of 1/50 s.
    static void advance(double seconds)
    {
        for (int i = 0; i < int(seconds * 50 + 0.5); ++i)
            platform::FrameClock::main().tick(0.02);
    }

    match::GridPiece *cell(int x, int y) const { return scene()->grid->GetGridPiece(x, y); }

    QStringList toasts() const
    {
        QStringList texts;
        scenes::IScene *screen = env.host.activeScene();
        if (!screen)
            return texts;
        for (ui::UiElement *popup : screen->popups()) {
            if (auto *toast = qobject_cast<popups::Toast *>(popup))
                texts << toast->text->text();
        }
        return texts;
    }
    QStringList dialogs() const { return env.dialogTexts(); }

    // The clips played, by name ("DiQuan"), in order.
    QStringList heard() const
    {
        QStringList names;
        for (const QUrl &clip : audio.playedClips())
            names << QFileInfo(clip.path()).baseName();
        return names;
    }

    ScriptedHub hub;
    LinkEnvironment env;
    test::FakeAudioOutput audio;
    std::unique_ptr<sound::SoundsManager> sounds;
    CountingVibration vibration;
    std::uint64_t handled = 0;

    // Counts every message the link raises; the raise runs every screen's handler before the
    // count is seen, so a changed count means the screen has handled the message.
    void countHandled()
    {
        env.controller()->OnServerNotify.subscribe([this](const net::ServerMessage &) { ++handled; });
        env.controller()->OnServerResponse.subscribe([this](const net::ServerMessage &) { ++handled; });
    }
};

} // namespace pavonex::testing
