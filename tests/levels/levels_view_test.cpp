// The endgame levels in the real window, offscreen, at the phone shape, a tall one and a landscape
// one: the ladder, a level in play with its hint marked, and a cleared level's result. Every text
// whole and readable, the controls on screen, the hint's rings on the hinted cells. Screenshots go
// to PAVONEX_SCREENSHOT_DIR (else <temp>/pavonex-views) for a look.

#include "levels_Fixture.h"
#include "support/TextFit.h"
#include "support/ViewWindow.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;
using namespace pavonex::testing;

namespace {

class LevelViews : public Levels
{
protected:
    void useShape(QSize shape) { ASSERT_TRUE(testsupport::showAtShape(engine, env.host, window, shape)); }
    void TearDown() override
    {
        testsupport::destroyActiveScene(env.host);
        env.host.setScreenSize({405, 720});
        Levels::TearDown();
    }
    // The item at a path of object names, each found anywhere below the one before.
    QQuickItem *find(const QString &path) const { return testsupport::findPath(window->contentItem(), path); }
    bool wholeOnScreen(QQuickItem *item) const { return testsupport::wholeInWindow(window, item); }
    void look(const QString &name)
    {
        testsupport::settleWindow(window);
        EXPECT_EQ(testsupport::textFaults(window), QStringList{}) << name.toStdString();
        EXPECT_TRUE(testsupport::saveScreenshot(window, name)) << name.toStdString();
    }

    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

struct Shape
{
    const char *name;
    QSize size;
};
const Shape kShapes[] = {{"phone", {405, 720}}, {"tall", {360, 800}}, {"landscape", {960, 540}}};

// A ladder as a player sees it part-way: cleared levels with their stars, the next one, locked ones,
// and the long titles of the won endings further up.
std::vector<net::LevelInfo> partWayLadder()
{
    std::vector<net::LevelInfo> rungs{rung(1, 3, true),    rung(2, 2, true),     rung(3, 1, true),
                                      rung(4, 0, true, 2), rung(5, 0, false, 2), rung(6, 0, false, 3)};
    net::LevelInfo ending = rung(7, 0, false, 9);
    ending.Title = "Thắng cờ tàn: Xe Pháo thắng Sĩ Tượng bền";
    ending.Kind = "ending";
    rungs.push_back(ending);
    return rungs;
}

TEST_F(LevelViews, TheLadderALevelWithItsHintAndAClearAtEveryShape)
{
    for (const Shape &shape : kShapes) {
        SCOPED_TRACE(shape.name);
        ASSERT_NO_FATAL_FAILURE(useShape(shape.size));

        ASSERT_TRUE(openLadder(partWayLadder()));
        look(QStringLiteral("levels-ladder-%1").arg(shape.name));
        EXPECT_TRUE(wholeOnScreen(find("LevelScene/btnBack")));
        EXPECT_TRUE(wholeOnScreen(find("LevelScene/levelList/level 1")));
        EXPECT_TRUE(find("LevelScene/levelList/level 5/lock")->isVisible());
        EXPECT_FALSE(find("LevelScene/levelList/level 4/lock")->isVisible());

        ASSERT_NO_FATAL_FAILURE(playLevelFour());
        advance(2.5); // past the start effect
        mode()->btnHint->click();
        look(QStringLiteral("levels-hint-question-%1").arg(shape.name));
        mode()->hintQuestion->btnSecond->click();
        ASSERT_TRUE(waitForSent(net::OperationCode::LEVEL_HINT, 1));
        net::LevelHintData hint;
        hint.Number = 4;
        hint.FromX = 0;
        hint.FromY = 8;
        hint.ToX = 4;
        hint.ToY = 8;
        hint.Stars = 2;
        respond(net::OperationCode::LEVEL_HINT, "SUCCESS", net::writeRecord(hint));
        look(QStringLiteral("levels-play-hint-%1").arg(shape.name));
        for (const char *control :
             {"btnBack", "btnSurrender", "btnRetry", "btnHint", "btnMoveList", "gameTitle", "movesLeftText"})
            EXPECT_TRUE(wholeOnScreen(find(QStringLiteral("PlayChessScene/") + control))) << control;
        EXPECT_FALSE(find("PlayChessScene/btnDraw")->isVisible());
        // The rings stand on the hinted cells.
        for (const auto &[mark, cellName] :
             {std::pair{"hintFromMark", "0 - 8"}, std::pair{"hintToMark", "4 - 8"}}) {
            QQuickItem *ring = find(QStringLiteral("PlayChessScene/grid/") + mark);
            QQuickItem *under = find(QStringLiteral("PlayChessScene/grid/") + cellName);
            ASSERT_TRUE(ring && under) << mark;
            EXPECT_TRUE(ring->isVisible()) << mark;
            const QPointF a = testsupport::windowRect(ring).center(),
                          b = testsupport::windowRect(under).center();
            EXPECT_LT(QLineF(a, b).length(), 1.0) << mark;
        }

        move("R0848RNFFFF");
        endLevel(true, 500);
        advance(3.1);
        look(QStringLiteral("levels-cleared-%1").arg(shape.name));
        for (const char *control : {"btnNextLevel", "btnRetry", "btnLadder", "stars", "rewardText"})
            EXPECT_TRUE(wholeOnScreen(find(QStringLiteral("PlayChessScene/levelResult/") + control)))
                << control;

        mode()->levelResult->btnLadder->click();
        ASSERT_TRUE(env.waitForScreen("LevelScene"));
        hub.requests.clear();
    }
}

} // namespace
