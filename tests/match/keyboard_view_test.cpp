// The match screen without a mouse, in the real window offscreen: Tab reaches every control,
// Enter presses, the board's cursor picks and moves a piece, a move is typed; and what a screen
// reader is told, read back through Qt's accessibility interface. Screenshots of the focus ring
// and the cursor go to PAVONEX_SCREENSHOT_DIR (else <temp>/pavonex-views).

#include "match_Fixture.h"
#include "support/Overlap.h"
#include "support/ViewWindow.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;
using namespace pavonex::testing;

namespace {

class KeyboardView : public MatchFixture
{
protected:
    void SetUp() override
    {
        MatchFixture::SetUp();
        QAccessible::setActive(true);
    }
    void TearDown() override
    {
        testsupport::destroyActiveScene(env.host);
        MatchFixture::TearDown();
    }
    void open(QSize shape)
    {
        window = testsupport::openRootWindow(engine, env.host);
        ASSERT_TRUE(window);
        window->resize(shape);
        window->show();
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTRY_COMPARE(env.host.screenSize(), QSizeF(shape));
        settle();
    }
    // The screen and the window go, for a fresh start at another shape or side.
    void close()
    {
        testsupport::destroyActiveScene(env.host);
        delete window;
        window = nullptr;
        hub.requests.clear();
    }
    void settle() { testsupport::settleWindow(window); }
    void key(int k)
    {
        QTest::keyClick(window, Qt::Key(k));
        settle();
    }
    QString focused() const
    {
        QQuickItem *item = window->activeFocusItem();
        return item ? item->objectName() : QString();
    }
    static QString accessibleName(QQuickItem *item)
    {
        QAccessibleInterface *accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return accessible ? accessible->text(QAccessible::Name) : QString();
    }
    // Tab until the item of that name has the keyboard; false after a whole round without it.
    bool tabTo(const QString &name)
    {
        for (int i = 0; i < 40 && focused() != name; ++i)
            key(Qt::Key_Tab);
        return focused() == name;
    }
    // The first item of that name in the window's item tree (cells are the board's items, not its
    // children as objects).
    QQuickItem *item(const QString &name) const
    {
        return testsupport::firstNamed(window->contentItem(), name, false);
    }
    void shoot(const QString &name)
    {
        EXPECT_TRUE(testsupport::saveScreenshot(window, name)) << name.toStdString();
    }
    std::optional<net::ChessMoveRequestData> lastMoveSent() const
    {
        const auto moves = sent(net::OperationCode::CHESS_MOVE);
        return moves.empty() ? std::nullopt : payloadOf<net::ChessMoveRequestData>(moves.back());
    }

    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

// One round of Tab reaches every control of the match screen, each read as a button by its
// label; Enter presses the one that has the keyboard.
TEST_F(KeyboardView, TabReachesEveryControlAndEnterPressesIt)
{
    ASSERT_TRUE(startMatch(true));
    open({405, 720});
    QStringList reached;
    QStringList names;
    QList<QQuickItem *> items;
    for (int i = 0; i < 40; ++i) {
        key(Qt::Key_Tab);
        if (items.contains(window->activeFocusItem()))
            break;
        items << window->activeFocusItem();
        reached << focused();
        names << accessibleName(window->activeFocusItem());
    }
    for (const char *control : {"btnBack", "btnSetting", "avatarButton", "boardKeys", "btnSurrender",
                                "btnDraw", "btnChat", "btnMoveList", "moveInput"})
        EXPECT_TRUE(reached.contains(control)) << control << " not in " << reached.join(", ").toStdString();
    for (const char *name : {"nút Thoát", "nút Cài đặt", "nút Đầu hàng", "nút Cầu hoà", "nút Chat",
                             "nút Nước đi", "ô nhập nước đi"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name)))
            << name << " not in " << names.join(", ").toStdString();
    EXPECT_TRUE(names.filter("Bàn cờ, ").size() == 1);

    ASSERT_TRUE(tabTo("btnDraw"));
    shoot("keyboard-focus-ring-phone");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForSent(net::OperationCode::ASK_FOR_DRAW, 1));

    // Space too; the question that opens takes the keyboard to its answers.
    ASSERT_TRUE(tabTo("btnSurrender"));
    key(Qt::Key_Space);
    EXPECT_TRUE(scene()->popupSurrender->isActive());
    EXPECT_EQ(focused(), "btnSurrenderNo");
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "btnSurrenderYes");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForSent(net::OperationCode::SURRENDER, 1));
}

// The arrows move the cursor from the player's general; Enter asks for the piece's moves and then
// makes the move; Escape lets the piece go.
TEST_F(KeyboardView, TheBoardCursorPicksAndMovesAPieceAndEscapeLetsGo)
{
    for (QSize shape : {QSize(405, 720), QSize(960, 540)}) {
        SCOPED_TRACE(shape.width());
        ASSERT_TRUE(startMatch(true));
        open(shape);
        ASSERT_TRUE(tabTo("boardKeys"));
        QQuickItem *board = window->activeFocusItem();
        EXPECT_EQ(accessibleName(board), "Bàn cờ, Tướng đỏ ở cột 5 hàng 1");
        for (int k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Up, Qt::Key_Up})
            key(k);
        EXPECT_EQ(accessibleName(board), "Bàn cờ, Pháo đỏ ở cột 2 hàng 3");
        key(Qt::Key_Return);
        ASSERT_TRUE(waitForSent(net::OperationCode::GET_VALID_MOVES, 1));
        answerMoves(7, 7, {{4, 7}, {7, 6}});
        settle();
        EXPECT_EQ(accessibleName(board), "Bàn cờ, Pháo đỏ ở cột 2 hàng 3, đang chọn");
        shoot(QStringLiteral("keyboard-board-cursor-%1x%2").arg(shape.width()).arg(shape.height()));

        key(Qt::Key_Escape);
        EXPECT_EQ(cell(7, 7)->gridState(), match::EGridPieceState::Normal);
        EXPECT_EQ(cell(4, 7)->gridState(), match::EGridPieceState::Normal);

        key(Qt::Key_Return);
        ASSERT_TRUE(waitForSent(net::OperationCode::GET_VALID_MOVES, 2));
        answerMoves(7, 7, {{4, 7}, {7, 6}});
        for (int k : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left})
            key(k);
        EXPECT_EQ(accessibleName(board), "Bàn cờ, trống, cột 5 hàng 3, đi được");
        key(Qt::Key_Return);
        advance(0.4);
        ASSERT_TRUE(waitForSent(net::OperationCode::CHESS_MOVE, 1));
        EXPECT_EQ(lastMoveSent()->FromX, 7);
        EXPECT_EQ(lastMoveSent()->ToX, 4);
        EXPECT_EQ(lastMoveSent()->ToY, 7);

        move("R7747CNFFFF");
        EXPECT_EQ(accessibleName(item("lastMoveSpoken")), "Nước vừa đi: Đỏ P2-5");
        close();
    }
}

// Every point is read with what stands there and where, counted from the viewer's right and
// side, as the player's notation counts files.
TEST_F(KeyboardView, EveryPointOfTheBoardIsNamedForAScreenReader)
{
    struct Case
    {
        bool red;
        int x, y;
        const char *name;
    };
    const Case cases[] = {
        {true, 7, 7, "Pháo đỏ ở cột 2 hàng 3"},   {true, 4, 8, "trống, cột 5 hàng 2"},
        {true, 0, 0, "Xe đen ở cột 9 hàng 10"},   {true, 4, 9, "Tướng đỏ ở cột 5 hàng 1"},
        {false, 1, 2, "Pháo đen ở cột 2 hàng 3"}, {false, 0, 9, "Xe đỏ ở cột 1 hàng 10"},
        {false, 4, 1, "trống, cột 5 hàng 2"},
    };
    for (bool red : {true, false}) {
        ASSERT_TRUE(startMatch(red));
        open({405, 720});
        for (const Case &c : cases) {
            if (c.red != red)
                continue;
            SCOPED_TRACE(c.name);
            EXPECT_EQ(accessibleName(item(QStringLiteral("%1 - %2").arg(c.x).arg(c.y))),
                      QString::fromUtf8(c.name));
        }
        // Each of the 90 points has a name and the role of a cell.
        int named = 0;
        for (match::GridPiece *piece : scene()->grid->gridPieces) {
            QAccessibleInterface *accessible =
                QAccessible::queryAccessibleInterface(item(piece->objectName()));
            named += accessible && accessible->role() == QAccessible::Cell &&
                     !accessible->text(QAccessible::Name).isEmpty();
        }
        EXPECT_EQ(named, 90);
        close();
    }
}

// A move typed into the field and sent with Enter goes the way a tapped one does, at every shape;
// in a landscape window the field stays in the column, clear of the player's panel, when the
// move-list button hides the moves.
TEST_F(KeyboardView, AMoveTypedIntoTheFieldIsMade)
{
    struct Case
    {
        QSize shape;
        bool movesHidden;
    };
    const Case cases[] = {{{405, 720}, false}, {{960, 540}, false}, {{960, 540}, true}, {{1280, 800}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2%3")
                         .arg(c.shape.width())
                         .arg(c.shape.height())
                         .arg(c.movesHidden ? " moves hidden" : "")
                         .toStdString());
        ASSERT_TRUE(startMatch(true));
        open(c.shape);
        if (c.movesHidden) {
            ASSERT_TRUE(tabTo("btnMoveList"));
            key(Qt::Key_Return);
            ASSERT_FALSE(scene()->btnMoveList->isOn());
            shoot(QStringLiteral("keyboard-move-entry-moves-hidden-%1x%2")
                      .arg(c.shape.width())
                      .arg(c.shape.height()));
        }
        ASSERT_TRUE(tabTo("moveInput"));
        QQuickItem *field = testsupport::findShown(window->contentItem(), "moveEntry");
        ASSERT_TRUE(field);
        const QRectF box = testsupport::windowRect(field);
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(c.shape)).contains(box)) << box.x() << "," << box.y();
        EXPECT_TRUE(
            testsupport::overlapFaults(window, {"moveEntry", "playerBottom", "playerTop", "btnMoveList"})
                .isEmpty())
            << testsupport::overlapFaults(window, {"moveEntry", "playerBottom", "playerTop", "btnMoveList"})
                   .join("; ")
                   .toStdString();
        for (char ch : std::string("P2-5"))
            QTest::keyClick(window, ch);
        key(Qt::Key_Return);
        ASSERT_TRUE(waitForSent(net::OperationCode::GET_VALID_MOVES, 1));
        answerMoves(7, 7, {{4, 7}});
        advance(0.4);
        ASSERT_TRUE(waitForSent(net::OperationCode::CHESS_MOVE, 1));
        EXPECT_EQ(lastMoveSent()->ToX, 4);
        EXPECT_EQ(window->activeFocusItem()->property("text").toString(), "");
        close();
    }
}

} // namespace
