// Where the window opens from what the last run stored: the remembered size and place when a
// screen still shows them, the size given for this run instead of the remembered one, and a bad
// or stale entry dropped for the default. Then a real window through the real preference store.

#include "platform/ui/WindowPlacement.h"
#include "platform/prefs/PreferenceStore.h"

#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

using pavonex::platform::PreferenceStore;
using pavonex::platform::WindowPlacement;

namespace {

const QList<QRect> kScreens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
const QSize kLeast(360, 540);

TEST(WindowPlacement, ThePlaceOpenedFromWhatWasStored)
{
    struct Case
    {
        const char *what;
        QString stored;
        std::optional<QSize> forced;
        std::optional<QSize> size;
        std::optional<QPoint> position;
    };
    const Case cases[] = {
        {"nothing stored", "", std::nullopt, std::nullopt, std::nullopt},
        {"nothing stored, a size given", "", QSize(960, 540), QSize(960, 540), std::nullopt},
        {"remembered", "100,80,1280,800", std::nullopt, QSize(1280, 800), QPoint(100, 80)},
        {"on the second screen", "2000,100,600,720", std::nullopt, QSize(600, 720), QPoint(2000, 100)},
        {"a size given wins over the remembered one", "100,80,1280,800", QSize(405, 720), QSize(405, 720),
         QPoint(100, 80)},
        {"smaller than the least", "10,10,200,300", std::nullopt, QSize(360, 540), QPoint(10, 10)},
        {"larger than any screen", "0,0,9000,5000", std::nullopt, QSize(1920, 1080), QPoint(0, 0)},
        {"a place no screen shows", "5000,3000,405,720", std::nullopt, QSize(405, 720), std::nullopt},
        {"above the screens", "100,-2000,405,720", std::nullopt, QSize(405, 720), std::nullopt},
        {"not four numbers", "100,80,1280", std::nullopt, std::nullopt, std::nullopt},
        {"words", "left,top,wide,high", QSize(600, 720), QSize(600, 720), std::nullopt},
        {"an empty size", "100,80,0,720", std::nullopt, std::nullopt, std::nullopt},
        {"a negative size", "100,80,-405,720", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlacement::Placement got = WindowPlacement::place(c.stored, c.forced, kLeast, kScreens);
        EXPECT_EQ(got.size, c.size);
        EXPECT_EQ(got.position, c.position);
    }
}

TEST(WindowPlacement, TheFormatReadsBack)
{
    const QRect geometry(-40, 25, 1280, 800);
    EXPECT_EQ(WindowPlacement::format(geometry), QStringLiteral("-40,25,1280,800"));
    EXPECT_EQ(WindowPlacement::parse(WindowPlacement::format(geometry)), geometry);
    EXPECT_EQ(WindowPlacement::parse(QStringLiteral(" 1, 2 ,3,4")), QRect(1, 2, 3, 4));
}

// A window resized and remembered opens at that size in the next run, through the stored file.
TEST(WindowPlacement, AWindowOpensAtTheSizeOfTheLastRun)
{
    QTemporaryDir dir;
    {
        PreferenceStore store(PreferenceStore::Options{dir.path(), false});
        QWindow window;
        window.setMinimumSize(kLeast);
        // Within the test screen of the offscreen platform.
        window.resize(700, 560);
        WindowPlacement::remember(&window, store);
    }
    PreferenceStore store(PreferenceStore::Options{dir.path(), false});
    EXPECT_TRUE(WindowPlacement::parse(store.GetString(WindowPlacement::kKey)));
    QWindow next;
    next.setMinimumSize(kLeast);
    next.resize(405, 720);
    WindowPlacement::restore(&next, store, std::nullopt);
    EXPECT_EQ(next.size(), QSize(700, 560));
    QWindow sized;
    sized.setMinimumSize(kLeast);
    WindowPlacement::restore(&sized, store, QSize(640, 560));
    EXPECT_EQ(sized.size(), QSize(640, 560));
}

} // namespace
