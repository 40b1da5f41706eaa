/*
 * Drives SceneHost through screens registered for the test and reads from a shared journal what
 * the screens did and in which order. Loading a screen starts it; its routines and tweens hang on
 * its clock scope and end with it. The tests tick the process-wide clock by hand, so the waits of
 * the screens pass without real time. A last test checks how the window size is turned into a
 * canvas size.
 */
#include "platform/scenes/SceneHost.h"

#include "platform/clock/FrameClock.h"
#include "services/popups/Extension.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pavonex;
using scenes::IScene;
using scenes::SceneHost;

namespace {

// What the test screens did, in order.
std::vector<std::string> journal;

// The note is taken by value: the routine outlives the call that starts it, and a reference could
// dangle by the time the wait is over.
platform::Routine waitThenNote(double seconds, std::string note)
{
    co_await platform::FrameClock::main().wait(seconds);
    journal.push_back(note);
}

platform::Routine waitThenLoad(double seconds, SceneHost *host, QString next)
{
    co_await platform::FrameClock::main().wait(seconds);
    host->load(next);
    co_await platform::FrameClock::main().nextFrame(); // the owner is gone: the routine ends here
    journal.push_back("resumed after load");
}

class LobbyScreen : public IScene
{
public:
    using IScene::IScene;
    ~LobbyScreen() override { journal.push_back("lobby destroyed"); }
    void Start() override
    {
        journal.push_back("lobby started");
        clockScope().start(waitThenNote(2, "lobby routine ran"));
        clockScope().tween(0.f, 1.f, 5, [](float v) { journal.push_back("lobby tween"); });
    }
};

class MatchScreen : public IScene
{
public:
    using IScene::IScene;
    ~MatchScreen() override { journal.push_back("match destroyed"); }
    void Start() override
    {
        journal.push_back("match started");
        // Like a surrender: wait, then go back to the lobby from inside the routine.
        clockScope().start(waitThenLoad(1.5, SceneHost::instance(), "TestLobby"));
    }
};

// Loads another screen while it is being made.
class EagerScreen : public IScene
{
public:
    explicit EagerScreen(ui::UiElement *parent = nullptr) : IScene(parent)
    {
        // The host is still inside its load of TestEager when this second load comes, so the two
        // requests overlap.
        SceneHost::instance()->load("TestMatch");
    }
};

class SceneHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Screens write to the journal from their destructors too. The host dies after TearDown,
        // so the entry of the previous test's last screen is cleared here.
        journal.clear();
        SceneHost::registerScene<LobbyScreen>("TestLobby", ui::UiResources::viewIn("tests", "TestLobby"));
        SceneHost::registerScene<MatchScreen>("TestMatch", {});
        SceneHost::registerScene<EagerScreen>("TestEager", {});
    }
    void TearDown() override
    {
        for (const char *name : {"TestLobby", "TestMatch", "TestEager"})
            ui::UiResources::remove(name);
    }
    void advance(double seconds)
    {
        // Rounds to whole frames of 0.02 s, 1.4 s being 70; plain truncation could lose a frame
        // when the product falls just below a whole number.
        for (int i = 0; i < int(seconds * 50 + 0.5); ++i)
            platform::FrameClock::main().tick(0.02);
    }
    void drop(const char *entry) { std::erase(journal, std::string(entry)); }

    SceneHost host;
};

TEST_F(SceneHostTest, LoadingDestroysThePreviousScreenWithItsPopupsRoutinesAndTweens)
{
    QSignalSpy changes(&host, &SceneHost::activeSceneChanged);
    QPointer<IScene> lobby = host.load("TestLobby");
    ASSERT_TRUE(lobby);
    EXPECT_EQ(host.activeScene(), lobby);
    EXPECT_EQ(host.activeSceneName(), "TestLobby");
    EXPECT_EQ(lobby->view(), QUrl("qrc:/Pavonex/tests/TestLobby.qml"));
    EXPECT_TRUE(lobby->fillsParent());
    QPointer<popups::Toast> toast = popups::Extension::ShowToast(lobby->popupParent(), "x");
    QPointer<popups::DialogPopup> popup =
        popups::Extension::ShowAskPopup(lobby->popupParent(), popups::Extension::ASK_POPUP_TYPE::OK, "y",
                                        [] { journal.push_back("popup action"); });
    advance(1);
    drop("lobby tween");

    QPointer<IScene> match = host.load("TestMatch");
    EXPECT_FALSE(lobby);
    EXPECT_FALSE(toast);
    EXPECT_FALSE(popup);
    EXPECT_EQ(host.activeScene(), match);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).value<IScene *>(), match.data());

    journal.clear();
    // The clock then stands 2.4 s after the lobby's start, past its 2 s wait, so a surviving
    // routine would have left a note. It is also short of the 1.5 s after which the match itself
    // loads the lobby.
    advance(1.4); // the lobby's routine would have run at 2 s, its tween every frame
    EXPECT_EQ(journal, std::vector<std::string>{});
}

TEST_F(SceneHostTest, ARoutineMayLoadAnotherScreenAndEndsWithItsOwner)
{
    host.load("TestMatch");
    advance(1.6);
    drop("lobby tween");
    // The old screen is destroyed before the new one starts. The frames between 1.5 s and 1.6 s
    // would also have resumed the match's routine, so the absence of its last note shows that it
    // ended.
    EXPECT_EQ(journal, (std::vector<std::string>{"match started", "match destroyed", "lobby started"}));
    EXPECT_EQ(host.activeSceneName(), "TestLobby");
    advance(2);
    drop("lobby tween");
    EXPECT_EQ(journal.back(), "lobby routine ran");
}

TEST_F(SceneHostTest, AnUnknownNameKeepsTheCurrentScreen)
{
    QPointer<IScene> lobby = host.load("TestLobby");
    QSignalSpy changes(&host, &SceneHost::activeSceneChanged);
    EXPECT_EQ(host.load("NoSuchScene"), nullptr);
    EXPECT_TRUE(lobby);
    EXPECT_EQ(host.activeScene(), lobby);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(SceneHostTest, ALoadWhileAScreenIsBeingMadeWaitsForTheSwitchToEnd)
{
    QPointer<IScene> eager = host.load("TestEager");
    ASSERT_TRUE(eager);
    EXPECT_EQ(host.activeSceneName(), "TestEager");
    // The load asked for during construction is carried out from the event loop, so until events
    // are processed the eager screen stays active.
    QCoreApplication::processEvents();
    EXPECT_FALSE(eager);
    EXPECT_EQ(host.activeSceneName(), "TestMatch");
}

TEST_F(SceneHostTest, TheHostOwnsTheLastScreen)
{
    QPointer<IScene> lobby;
    {
        SceneHost inner;
        EXPECT_EQ(SceneHost::instance(), &inner);
        lobby = inner.load("TestLobby");
        ASSERT_TRUE(lobby);
    }
    EXPECT_FALSE(lobby);
}

struct CanvasCase
{
    QSizeF window;
    bool toHeight;
    QSizeF canvas;
};

TEST(SceneCanvas, ScalesToTheHeightUpToRatioOnePointSevenElseToTheWidth)
{
    // The canvas is 1920 high while height / width is at most 1.7, else 1080 wide, and the other
    // side follows the window's shape. 1700 / 1000 = 1.7 still goes by height, giving a width of
    // about 1129.4; 860 / 400 = 2.15 goes by width, giving a height of 860 * 1080 / 400 = 2322.
    const std::vector<CanvasCase> cases = {
        {{405, 720}, false, {1080, 1920}}, // 16:9, the desktop window
        {{1000, 1700}, true, {1920 * 1000.0 / 1700, 1920}},
        {{720, 720}, true, {1920, 1920}},
        {{400, 860}, false, {1080, 2322}}, // a tall phone: the canvas grows downwards
        {{1080, 1920}, false, {1080, 1920}},
    };
    SceneHost host;
    for (const auto &c : cases) {
        host.setScreenSize(c.window);
        EXPECT_EQ(host.scalesToHeight(), c.toHeight) << c.window.width() << "x" << c.window.height();
        EXPECT_NEAR(host.canvasSize().width(), c.canvas.width(), 1e-6);
        EXPECT_NEAR(host.canvasSize().height(), c.canvas.height(), 1e-6);
        EXPECT_NEAR(host.canvasSize().width() * host.canvasScale(), c.window.width(), 1e-6);
    }
}

} // namespace
