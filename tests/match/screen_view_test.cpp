// The match screen in the real window, offscreen: the start, a game in progress with marks,
// trays, clocks and a chat bubble, and the result panel, for both games at the phone shape and a
// tall and a wide one. Screenshots go to PAVONEX_SCREENSHOT_DIR (else <temp>/pavonex-views) for
// a look; the checks are what a player must be able to reach: cells under the finger where the
// board says, the controls on screen.

#include "match_Fixture.h"

#include "platform/ui/ViewEngine.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;
using namespace pavonex::testing;

namespace {

class ScreenView : public MatchFixture
{
protected:
    void openWindow(QSize shape)
    {
        QGuiApplication::setFont(QFont("DejaVu Sans"));
        ui::prepareViewEngine(engine);
        engine.setInitialProperties({{"sceneHost", QVariant::fromValue<QObject *>(&env.host)}});
        engine.load(QUrl("qrc:/Pavonex/app/Main.qml"));
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        ASSERT_TRUE(window);
        window->resize(shape);
        window->setMinimumSize(shape);
        window->setMaximumSize(shape);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(env.host.screenSize(), QSizeF(shape));
    }
    // The window at this shape, opened the first time.
    void useShape(QSize shape)
    {
        if (!window)
            openWindow(shape);
        window->setMinimumSize(shape);
        window->setMaximumSize(shape);
        window->resize(shape);
        QTRY_COMPARE(env.host.screenSize(), QSizeF(shape));
    }
    void TearDown() override
    {
        if (env.host.activeScene())
            env.host.activeScene()->destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        env.host.setScreenSize({405, 720});
        MatchFixture::TearDown();
    }

    QQuickItem *find(const QString &path) const
    {
        QQuickItem *at = window->contentItem();
        for (const QString &name : path.split('/')) {
            QQuickItem *next = nullptr;
            std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
                for (QQuickItem *child : item->childItems()) {
                    if (next)
                        return;
                    if (child->objectName() == name)
                        next = child;
                    else
                        visit(child);
                }
            };
            visit(at);
            if (!next)
                return nullptr;
            at = next;
        }
        return at;
    }
    bool onScreen(QQuickItem *item) const
    {
        if (!item || !item->isVisible())
            return false;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRectF(QPointF(0, 0), window->size()).contains(box.center());
    }
    void tap(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    void shoot(const QString &name)
    {
        QString folder = qEnvironmentVariable("PAVONEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            folder = QDir::temp().filePath("pavonex-views");
        QDir().mkpath(folder);
        QCoreApplication::processEvents();
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QDir(folder).filePath(name + ".png")));
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            advance(0.04);
            QCoreApplication::processEvents();
        }
    }

    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

struct Shape
{
    const char *name;
    QSize size;
};
const Shape kShapes[] = {{"phone", {405, 720}}, {"tall", {360, 800}}, {"wide", {600, 800}}};

// Plays a short opening with captures and a check: the player's own moves drawn by move input
// first, as a tap would, then confirmed by the server.
void playOpening(ScreenView &t, bool coUp)
{
    auto own = [&t](const std::string &text) {
        std::optional<match::MoveInfo> m = match::MoveInfo::Parse(text);
        ASSERT_TRUE(m);
        match::GridPiece *from = t.cell(m->FromCoord.X, m->FromCoord.Y);
        ASSERT_TRUE(from);
        match::MoveInfo local = *m;
        local.MovedRole = from->pieceRole;
        t.scene()->MoveChessWhenSendMoveToServer(local);
        t.advance(0.4);
        t.move(text);
    };
    if (coUp) {
        own("R1727CNFFFF"); // a face-down cannon turns up
        t.move("B1020HNFFFF");
        own("R2723CSTFFF"); // takes a face-down piece, a pawn
        t.move("B7072HNFFFF");
    } else {
        own("R1747CNFFFF");
        t.move("B1022HNFFFF");
        own("R4743CSFFFF"); // cannon takes the middle pawn
        t.move("B7062HNFFFF");
        own("R7774CNFTFF"); // a check
    }
}

TEST_F(ScreenView, BothGamesAtEveryShape)
{
    for (const Shape &shape : kShapes) {
        for (bool coUp : {false, true}) {
            const QString tag = QStringLiteral("%1-%2").arg(coUp ? "coup" : "cotuong", shape.name);
            SCOPED_TRACE(tag.toStdString());
            useShape(shape.size);

            match::PlayChessScene *s = startMatch(true, coUp ? 0 : 1);
            ASSERT_TRUE(s);
            advance(0.3); // into the start effect
            settle();
            shoot("match-start-" + tag);
            advance(2);
            settle();

            // Where the board says (4, 9) is, a tap reaches that cell.
            QQuickItem *general = find("PlayChessScene/grid/4 - 9");
            ASSERT_TRUE(onScreen(general));
            tap(general);
            ASSERT_TRUE(waitForSent(net::OperationCode::GET_VALID_MOVES, 1));
            for (const char *control : {"btnBack", "btnSurrender", "btnDraw", "btnChat", "btnMoveList",
                                        "playerTop/avatarButton", "playerBottom/avatarButton"})
                EXPECT_TRUE(onScreen(find(QStringLiteral("PlayChessScene/") + control))) << control;

            playOpening(*this, coUp);
            advance(0.5);
            net::NotifyUpdateClockInfo clock;
            clock.RedClock = 583000;
            clock.BlackClock = 571000;
            clock.TurnTime = 8000;
            notifyRecord(net::OperationCode::NOTIFY_UPDATE_CLOCK, clock);
            net::ValidMoves moves;
            moves.X = 0;
            moves.Y = 9;
            moves.ListMoves = std::vector<net::BoardPosition>{{0, 8}, {0, 7}};
            respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS", net::writeRecord(moves));
            notifyRecord(net::OperationCode::NOTIFY_EMOJI, net::NotifyEmojiData{kOpponent, 6});
            advance(1.2);
            settle();
            shoot("match-midgame-" + tag);

            net::NotifyMatchEnd end;
            end.MatchId = 77;
            end.Type = 0;
            end.Winner = kMe;
            end.Loser = kOpponent;
            notifyRecord(net::OperationCode::NOTIFY_MATCH_END, end);
            advance(0.5);
            settle();
            EXPECT_TRUE(s->effects->effect("thang")->isActive());
            EXPECT_TRUE(onScreen(find("PlayChessScene/effects/thang")));
            shoot("match-win-effect-" + tag);
            advance(3);
            settle();
            EXPECT_TRUE(onScreen(find("PlayChessScene/gameOverPopup/btnPlayAgain")));
            shoot("match-result-" + tag);
        }
    }
}

// An item drawn on screen, in window coordinates, cut by the items that clip it.
struct DrawnBox
{
    QString path;
    QRectF rect;
};

void collectDrawn(QQuickItem *item, const QRectF &clip, const QString &path, std::vector<DrawnBox> &out)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QString name = path + QLatin1Char('/') +
                         (item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                       : item->objectName());
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF shown = box.intersected(clip);
    if (shown.width() > 0 && shown.height() > 0)
        out.push_back({name, shown});
    const QRectF inner = item->clip() ? clip.intersected(box) : clip;
    for (QQuickItem *child : item->childItems())
        collectDrawn(child, inner, name, out);
}

std::vector<DrawnBox> drawnBoxes(QQuickItem *root)
{
    std::vector<DrawnBox> boxes;
    if (root)
        collectDrawn(root, QRectF(-1e6, -1e6, 2e6, 2e6), QString(), boxes);
    return boxes;
}

std::string describe(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

TEST_F(ScreenView, ChatPanelProfileAndQuestions)
{
    openWindow({405, 720});
    match::PlayChessScene *s = startMatch(false);
    ASSERT_TRUE(s);
    advance(2);
    notifyRecord(net::OperationCode::NOTIFY_EMOJI, net::NotifyEmojiData{kMe, 3});
    notifyRecord(net::OperationCode::NOTIFY_EMOJI, net::NotifyEmojiData{kOpponent, 104});
    tap(find("PlayChessScene/btnChat"));
    settle();
    shoot("match-chat-emoji");
    tap(find("PlayChessScene/chat/btnPhraseTab"));
    settle();
    tap(find("PlayChessScene/chat/phrase 6"));
    settle();
    shoot("match-chat-phrases");
    tap(find("PlayChessScene/chat/btnSend"));
    ASSERT_TRUE(waitForSent(net::OperationCode::SEND_EMOJI, 1));
    tap(find("PlayChessScene/chat/btnClose"));
    settle();

    tap(find("PlayChessScene/playerBottom/avatarButton"));
    settle();
    QQuickItem *close = find("PlayChessScene/ProfilePopup/btnClose");
    ASSERT_TRUE(onScreen(close));
    shoot("match-profile");
    tap(close);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();

    notify(net::OperationCode::NOTIFY_ASK_FOR_DRAW);
    settle();
    shoot("match-draw-question");
    tap(find("PlayChessScene/popupAskForDraw/btnRefuseDraw"));
    ASSERT_TRUE(waitForSent(net::OperationCode::ANSWER_DRAW, 1));
    tap(find("PlayChessScene/btnMoveList"));
    move("R1747CNFFFF");
    move("B1022HNFFFF");
    advance(1);
    settle();
    shoot("match-move-list");
}

// A match was lost on time behind the open chat: the panel covered the player's own clock. Open
// during a turn, at every shape, nothing of the chat (sheet, history, chooser, side bubbles) lies
// over either panel's clocks or over the pieces, everything of it is inside the window, and the
// board stays playable under the finger.
TEST_F(ScreenView, ChatNeverHidesTheClocksOrThePieces)
{
    for (const Shape &shape : kShapes) {
        SCOPED_TRACE(shape.name);
        useShape(shape.size);
        match::PlayChessScene *s = startMatch(true);
        ASSERT_TRUE(s);
        advance(2);
        net::NotifyUpdateClockInfo clock;
        clock.RedClock = 268000; // 4:28 left, 30 s for the move
        clock.BlackClock = 540000;
        clock.TurnTime = 30000;
        notifyRecord(net::OperationCode::NOTIFY_UPDATE_CLOCK, clock);
        notifyRecord(net::OperationCode::NOTIFY_EMOJI,
                     net::NotifyEmojiData{kOpponent, 9});                               // the longest phrase
        notifyRecord(net::OperationCode::NOTIFY_EMOJI, net::NotifyEmojiData{kMe, 118}); // the last emoji
        audio.voices.clear();
        tap(find("PlayChessScene/btnChat"));
        ASSERT_TRUE(s->chat->chatPanel->isActive());
        EXPECT_EQ(heard(), QStringList{"ButtonClick"}); // the press of a control is heard
        settle();

        // What must stay in sight: both totals, the per-move number of the side to move, the
        // ring, and the rectangle of all the pieces.
        // Within rounding of the canvas scale.
        const QRectF screen =
            QRectF(QPointF(0, 0), QSizeF(window->size())).adjusted(-0.01, -0.01, 0.01, 0.01);
        auto inSight = [&] {
            std::vector<DrawnBox> keep;
            for (const char *panel : {"playerTop", "playerBottom"}) {
                for (const char *clockPart : {"totalTime", "turnClock", "lastTime", "loadingRoundTime"}) {
                    QQuickItem *item = find(QStringLiteral("PlayChessScene/%1/%2").arg(panel, clockPart));
                    if (item && item->isVisible())
                        keep.push_back({QStringLiteral("%1/%2").arg(panel, clockPart),
                                        item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))});
                }
            }
            QRectF pieces;
            for (const char *corner : {"0 - 0", "8 - 0", "0 - 9", "8 - 9"}) {
                QQuickItem *cell = find(QStringLiteral("PlayChessScene/grid/") + corner);
                if (cell)
                    pieces |= cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height()));
            }
            keep.push_back({"the pieces", pieces});
            for (const DrawnBox &k : keep)
                EXPECT_TRUE(screen.contains(k.rect)) << k.path.toStdString() << describe(k.rect);
            return keep;
        };
        QQuickItem *turnClock = find("PlayChessScene/playerBottom/turnClock");
        ASSERT_TRUE(onScreen(turnClock)) << "the seconds of the move are shown beside the total";
        EXPECT_EQ(s->playerBottom->turnClock->text(), "30s");
        EXPECT_EQ(s->playerBottom->totalTime->text(), "4:28");

        // Everything drawn of the chat, with the side bubbles: inside the window, off the rest.
        auto checkChat = [&](const char *what, bool panelOpen) {
            SCOPED_TRACE(what);
            std::vector<DrawnBox> chat;
            if (panelOpen) {
                chat = drawnBoxes(find("PlayChessScene/chat"));
                ASSERT_GT(chat.size(), 10u);
            }
            for (const char *anchor : {"PlayChessScene/ownAnchor", "PlayChessScene/opponentAnchor"}) {
                const std::vector<DrawnBox> bubbles = drawnBoxes(find(anchor));
                ASSERT_FALSE(bubbles.empty()) << anchor;
                chat.insert(chat.end(), bubbles.begin(), bubbles.end());
            }
            const std::vector<DrawnBox> keep = inSight();
            ASSERT_GE(keep.size(), 5u); // two totals, the ring and seconds of the move, the pieces
            for (const DrawnBox &c : chat) {
                EXPECT_TRUE(screen.contains(c.rect)) << c.path.toStdString() << describe(c.rect);
                for (const DrawnBox &k : keep)
                    EXPECT_FALSE(c.rect.intersects(k.rect))
                        << c.path.toStdString() << describe(c.rect) << " over " << k.path.toStdString()
                        << describe(k.rect);
            }
        };
        ASSERT_TRUE(onScreen(find("PlayChessScene/chat/emoji 18")));
        checkChat("emoji", true);
        shoot(QStringLiteral("chat-open-emoji-%1").arg(shape.name));
        tap(find("PlayChessScene/chat/btnPhraseTab"));
        tap(find("PlayChessScene/chat/phrase 3"));
        settle();
        checkChat("phrases", true);
        shoot(QStringLiteral("chat-open-phrases-%1").arg(shape.name));

        // The board under the open chat still takes a move, and a tap on it is no button click.
        audio.voices.clear();
        tap(find("PlayChessScene/grid/4 - 9"));
        EXPECT_TRUE(waitForSent(net::OperationCode::GET_VALID_MOVES, 1));
        EXPECT_FALSE(heard().contains("ButtonClick"));

        // Closed: the side bubbles alone, on the bars.
        tap(find("PlayChessScene/chat/btnClose"));
        EXPECT_FALSE(s->chat->chatPanel->isActive());
        notifyRecord(net::OperationCode::NOTIFY_EMOJI, net::NotifyEmojiData{kOpponent, 118});
        notifyRecord(net::OperationCode::NOTIFY_EMOJI, net::NotifyEmojiData{kMe, 9});
        settle();
        checkChat("closed", false);
        shoot(QStringLiteral("chat-bubbles-%1").arg(shape.name));
    }
}

} // namespace
