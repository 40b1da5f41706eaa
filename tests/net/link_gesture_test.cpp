#include "net/link/SignalRController.h"
#include "net/state/GameStateManager.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/clock/FrameClock.h"
#include "platform/device/Device.h"
#include "platform/log/DebugConsole.h"
#include "platform/prefs/PreferenceStore.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTouchEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pavonex;

namespace {

constexpr double kFrame = 1.0 / 60;

// One frame of input: a press or not, then how long the frame lasted.
struct Frame
{
    bool pressed;
    double dt;
};

struct GestureCase
{
    const char *name;
    std::vector<Frame> frames;
    bool consoleStarted;
    std::int32_t countAfter;
};

// Presses framesApart frames apart (press to press), nothing after the last one.
std::vector<Frame> taps(int count, int framesApart = 3)
{
    std::vector<Frame> frames;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            frames.insert(frames.end(), std::size_t(framesApart - 1), Frame{false, kFrame});
        frames.push_back({true, kFrame});
    }
    return frames;
}

std::vector<Frame> operator+(std::vector<Frame> a, const std::vector<Frame> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Frame> pause(double seconds)
{
    return {{false, seconds}};
}

class GestureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DebugConsole::instance().stop();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        net::SignalRController::Discard();
        platform::DebugConsole::instance().stop();
    }
    net::SignalRController *create(platform::FrameClock *clock, bool watchInput)
    {
        net::SignalRController::Options options;
        options.preferences = &store;
        options.device = &device;
        options.attribution = &attribution;
        options.gameState = &state;
        options.clock = clock;
        options.watchInput = watchInput;
        return net::SignalRController::Create(options);
    }

    QTemporaryDir dir;
    platform::PreferenceStore store{platform::PreferenceStore::Options{dir.path(), false}};
    platform::Device device{platform::Device::Options{dir.path()}};
    platform::InstallAttribution attribution{store};
    net::GameStateManager state{&store};
};

class GestureTable : public GestureFixture, public ::testing::WithParamInterface<GestureCase>
{};

TEST_P(GestureTable, TenQuickPressesStartTheConsole)
{
    net::SignalRController *controller = create(nullptr, false);
    for (const Frame &frame : GetParam().frames)
        controller->CheckDebugConsoleGesture(frame.dt, frame.pressed);
    EXPECT_EQ(platform::DebugConsole::instance().isRunning(), GetParam().consoleStarted);
    EXPECT_EQ(controller->tappingLeftCount, GetParam().countAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, GestureTable,
    ::testing::Values(GestureCase{"TenQuickTaps", taps(10), true, 0},
                      GestureCase{"NineQuickTaps", taps(9), false, 9},
                      GestureCase{"NineTapsAndAPauseThenOne", taps(9) + pause(0.31) + taps(1), false, 1},
                      GestureCase{"APauseRestartsTheCount", taps(5) + pause(0.31) + taps(10), true, 0},
                      // Measured in whole frames of 1/60 s: 17 frames (0.283 s) apart still
                      // count, 19 frames (0.317 s) apart start again each time.
                      GestureCase{"PressesJustUnderTheTappingTimeApart", taps(10, 17), true, 0},
                      GestureCase{"PressesJustOverTheTappingTimeApart", taps(10, 19), false, 1},
                      GestureCase{"TheCountRestartsAfterOpening", taps(13), true, 3}),
    [](const auto &info) { return std::string(info.param.name); });

// The presses reach the check from the window's input events, one frame later on the clock.
class GestureInput : public GestureFixture
{
protected:
    platform::FrameClock clock; // outlives the controller, which TearDown discards
};

TEST_F(GestureInput, WindowPressesOnTheClockOpenTheConsole)
{
    net::SignalRController *controller = create(&clock, true);

    QWindow window;
    QObject item; // what the window hands the press on to: not a second press
    auto press = [&] {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        QCoreApplication::sendEvent(&item, &event);
    };
    for (int i = 0; i < 9; ++i) {
        press();
        clock.tick(kFrame);
    }
    EXPECT_EQ(controller->tappingLeftCount, 9);
    // The count runs out on the clock, with nothing else scheduled.
    for (int i = 0; i < 20; ++i)
        clock.tick(kFrame);
    EXPECT_EQ(controller->tappingLeftCount, 0);
    EXPECT_TRUE(clock.idle());

    for (int i = 0; i < 10; ++i) {
        press();
        clock.tick(kFrame);
    }
    EXPECT_TRUE(platform::DebugConsole::instance().isRunning());
}

// A press that the board takes is play: ten quick taps on it open nothing, and a tap on it in
// the middle of a run of quick presses elsewhere starts the count again.
TEST_F(GestureInput, PressesTakenByTheBoardDoNotCount)
{
    net::SignalRController *controller = create(&clock, true);

    QWindow window;
    QObject board; // the board's tap area, as the view marks it
    board.setProperty("playArea", true);
    QObject button; // anything else under the finger
    auto press = [&](QObject &item) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        QCoreApplication::sendEvent(&item, &event);
        clock.tick(kFrame);
    };
    for (int i = 0; i < 30; ++i)
        press(board);
    EXPECT_EQ(controller->tappingLeftCount, 0);
    EXPECT_FALSE(platform::DebugConsole::instance().isRunning());

    for (int i = 0; i < 9; ++i)
        press(button);
    EXPECT_EQ(controller->tappingLeftCount, 9);
    press(board);
    EXPECT_EQ(controller->tappingLeftCount, 0);
    press(button);
    EXPECT_FALSE(platform::DebugConsole::instance().isRunning());
    EXPECT_EQ(controller->tappingLeftCount, 1);

    // A touch on the board arrives as a touch at the window and a mouse press made from it at
    // the item: not counted either.
    for (int i = 0; i < 12; ++i) {
        QTouchEvent touch(QEvent::TouchBegin);
        QCoreApplication::sendEvent(&window, &touch);
        QMouseEvent synthesized(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&board, &synthesized);
        clock.tick(kFrame);
    }
    EXPECT_FALSE(platform::DebugConsole::instance().isRunning());
    EXPECT_EQ(controller->tappingLeftCount, 0);

    // Elsewhere, ten quick presses still open the console.
    for (int i = 0; i < 10; ++i)
        press(button);
    EXPECT_TRUE(platform::DebugConsole::instance().isRunning());
}

} // namespace
