// The match screen in the real window, offscreen: the start, a game in progress with marks,
// trays, clocks and a chat bubble, and the result panel, for both games at the phone shape and a
// tall and a wide one. Screenshots go to PAVONEX_SCREENSHOT_DIR (else <temp>/pavonex-views) for
// a look; the checks are what a player must be able to reach: cells under the finger where the
// board says, the controls on screen.

#include "match_Fixture.h"
#include "support/Overlap.h"
#include "support/TextFit.h"
#include "support/ViewWindow.h"

#include "account/settings/SettingPanel.h"
#include "match/board/Grid.h"
#include "platform/ui/ViewEngine.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>
#include <tuple>

// Static QML plugins are linked in only when something refers to them. This reference lets the
// engine find the module that Main.qml belongs to.
Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;
using namespace pavonex::testing;

namespace {

class ScreenView : public MatchFixture
{
public:
    // The window at a shape, opened the first time, the screen told of it.
    void useShape(QSize shape) { ASSERT_TRUE(testsupport::showAtShape(engine, env.host, window, shape)); }
    void TearDown() override
    {
        testsupport::destroyActiveScene(env.host);
        env.host.setScreenSize({405, 720});
        MatchFixture::TearDown();
    }

    QQuickItem *find(const QString &path) const { return testsupport::findPath(window->contentItem(), path); }
    bool onScreen(QQuickItem *item) const
    {
        if (!item || !item->isVisible())
            return false;
        return QRectF(QPointF(0, 0), window->size()).contains(testsupport::windowRect(item).center());
    }
    void tap(QQuickItem *item) { testsupport::tapCentre(window, item); }
    void shoot(const QString &name)
    {
        EXPECT_TRUE(testsupport::saveScreenshot(window, name)) << name.toStdString();
    }
    void settle() { testsupport::settleWindow(window); }

    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

struct Shape
{
    const char *name;
    QSize size;
};
const Shape kShapes[] = {{"phone", {405, 720}}, {"tall", {360, 800}}, {"wide", {600, 800}}};
// The phone shapes and the desktop's: a square-ish portrait window and three landscape ones.
const Shape kEveryShape[] = {{"phone", {405, 720}},     {"tall", {360, 800}},    {"squarish", {600, 720}},
                             {"landscape", {960, 540}}, {"laptop", {1280, 800}}, {"desktop", {1920, 1080}}};

// The player's own move: drawn by move input first, as a tap would, then confirmed by the server.
void ownMove(ScreenView &t, const std::string &text)
{
    std::optional<match::MoveInfo> m = match::MoveInfo::Parse(text);
    ASSERT_TRUE(m);
    match::GridPiece *from = t.cell(m->FromCoord.X, m->FromCoord.Y);
    ASSERT_TRUE(from);
    match::MoveInfo local = *m;
    local.MovedRole = from->pieceRole;
    t.scene()->MoveChessWhenSendMoveToServer(local);
    t.advance(0.4);
    t.move(text);
}

// Plays a short opening with captures and a check: the player's own moves drawn by move input
// first, as a tap would, then confirmed by the server.
void playOpening(ScreenView &t, bool coUp)
{
    auto own = [&t](const std::string &text) { ownMove(t, text); };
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

// Both chariots up and down their files, a full move each time, the player (Red) moving last.
void playChariots(ScreenView &t, int fullMoves)
{
    for (int i = 0; i < fullMoves; ++i) {
        t.move(i % 2 ? "B0100RNFFFF" : "B0001RNFFFF");
        ownMove(t, i % 2 ? "R0809RNFFFF" : "R0908RNFFFF");
    }
    t.advance(0.5);
}

// A longer game for the move strip: the opening, then the two chariots up and down their files
// until the strip must scroll. Red (the player) has just moved when it ends.
void playLongGame(ScreenView &t)
{
    playOpening(t, false);
    playChariots(t, 8);
}

// A new match at the shape with its move strip open and the long game played on it; null when the
// match did not start.
match::PlayChessScene *longGameWithMoveList(ScreenView &t, QSize shape)
{
    t.useShape(shape);
    match::PlayChessScene *s = t.startMatch(true);
    if (!s)
        return nullptr;
    t.advance(2.5);
    if (!s->btnMoveList->isOn())
        t.tap(t.find("PlayChessScene/btnMoveList"));
    playLongGame(t);
    t.settle();
    return s;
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
    const QRectF box = testsupport::windowRect(item);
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

// While the screen looks for an opponent, the waiting panel shows the four pieces chasing each
// other round their square, on four different corners at every moment; and the display is kept
// on for as long as the match screen is shown.
TEST_F(ScreenView, TheWaitingPanelShowsThePiecesChasingRoundAndTheDisplayStaysOn)
{
    useShape({405, 720});
    platform::Device &device = net::SignalRController::Instance()->device();
    match::PlayChessScene *s = openScene();
    ASSERT_TRUE(s);
    EXPECT_TRUE(device.keepDisplayAwake());
    QCoreApplication::processEvents();
    ASSERT_TRUE(s->loading->isActive());
    auto corners = [this] {
        QList<QPointF> at;
        for (int i = 1; i <= 4; ++i) {
            QQuickItem *img = find(QStringLiteral("PlayChessScene/findGame/img%1").arg(i));
            at.append(img && onScreen(img) ? testsupport::windowRect(img).center() : QPointF(-1, -1));
        }
        return at;
    };
    const QList<QPointF> start = corners();
    for (const QPointF &p : start)
        EXPECT_NE(p, QPointF(-1, -1)) << "every piece is drawn on the waiting panel";
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_GT(QLineF(start[i], start[j]).length(), 10) << i << " and " << j;
    shoot("match-waiting");
    // A quarter lap on, each piece stands where the next one stood.
    advance(s->findGameAnimation->moveSpeed / 4);
    QCoreApplication::processEvents();
    const QList<QPointF> later = corners();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(later[i].x(), start[(i + 1) % 4].x(), 3) << i;
        EXPECT_NEAR(later[i].y(), start[(i + 1) % 4].y(), 3) << i;
    }
    s->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(device.keepDisplayAwake());
}

TEST_F(ScreenView, ChatPanelProfileAndQuestions)
{
    useShape({405, 720});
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
    move("R1747CNFFFF");
    move("B1022HNFFFF");
    advance(1);
    settle();
    shoot("match-move-list");
}

// Every text the window draws, with the item that draws it.
void drawnTexts(QQuickItem *item, QList<QPair<QString, QQuickItem *>> &out)
{
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickText"))
        out.append({item->property("text").toString(), item});
    for (QQuickItem *child : item->childItems())
        drawnTexts(child, out);
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\n' && c != u'\t';
    });
}

// The result panel at the four ends a player meets most, at the phone and the tall shape: the
// outcome, the reason and the changes drawn whole, the board's far half still in sight above
// the card, and the buttons under the finger.
TEST_F(ScreenView, TheResultPanelOfEachEnd)
{
    struct End
    {
        const char *name;
        int type, drawReason;
        std::int64_t winner, loser, gold, elo;
        QStringList shown;
    };
    const End ends[] = {
        {"win",
         0,
         0,
         kMe,
         kOpponent,
         1000,
         16,
         {"CHIẾN THẮNG", "Bạn chiếu bí đối phương", "+1.000 HUY CHƯƠNG", "+16 ELO"}},
        {"loss-on-time",
         1,
         0,
         kOpponent,
         kMe,
         -1000,
         -16,
         {"THUA CUỘC", "Bạn hết giờ", "-1.000 HUY CHƯƠNG", "-16 ELO"}},
        {"surrender",
         2,
         0,
         kOpponent,
         kMe,
         -1000,
         -16,
         {"THUA CUỘC", "Bạn đầu hàng", "-1.000 HUY CHƯƠNG", "-16 ELO"}},
        {"agreed-draw", 5, 1, 0, 0, 0, 2, {"HOÀ", "Thoả thuận hoà", "0 HUY CHƯƠNG", "+2 ELO"}},
    };
    for (const Shape &shape : {kShapes[0], kShapes[1]}) {
        for (const End &e : ends) {
            const QString tag = QStringLiteral("%1-%2").arg(e.name, shape.name);
            SCOPED_TRACE(tag.toStdString());
            useShape(shape.size);
            match::PlayChessScene *s = startMatch(true);
            ASSERT_TRUE(s);
            advance(2);
            move("R1747CNFFFF");
            move("B1022HNFFFF");
            advance(1);
            net::NotifyMatchEnd end;
            end.MatchId = 77;
            end.Type = e.type;
            end.DrawReason = e.drawReason;
            end.Winner = e.winner;
            end.Loser = e.loser;
            notifyRecord(net::OperationCode::NOTIFY_MATCH_END, end);
            for (auto [code, value, inc] :
                 {std::tuple{net::OperationCode::NOTIFY_UPDATE_GOLD, 1000LL, e.gold},
                  std::tuple{net::OperationCode::NOTIFY_UPDATE_ELO, 984LL, e.elo}}) {
                net::UpdateMoneyData data;
                data.Value = value;
                data.IncValue = inc;
                notifyRecord(code, data);
            }
            advance(3.5); // past the effect and the ELO toast
            settle();
            shoot("match-result-" + tag);
            QQuickItem *card = find("PlayChessScene/gameOverPopup");
            ASSERT_TRUE(onScreen(card));
            for (const QString &name : {"title", "reason", "goldChange", "eloChange"}) {
                QQuickItem *line = find("PlayChessScene/gameOverPopup/" + name);
                ASSERT_TRUE(onScreen(line)) << name.toStdString();
                // Drawn whole: no line wider than the card gives it.
                EXPECT_LE(line->property("implicitWidth").toReal(), line->width() + 1) << name.toStdString();
            }
            QStringList drawn;
            for (const QString &name : {"title", "reason", "goldChange", "eloChange"})
                drawn << find("PlayChessScene/gameOverPopup/" + name)->property("text").toString();
            EXPECT_EQ(drawn, e.shown);
            for (const char *button : {"btnPlayAgain", "btnCancel"})
                EXPECT_TRUE(onScreen(find(QStringLiteral("PlayChessScene/gameOverPopup/") + button)))
                    << button;
            // The opponent's half of the board is above the card.
            QQuickItem *title = find("PlayChessScene/gameOverPopup/title");
            QQuickItem *far = find("PlayChessScene/grid/4 - 4");
            ASSERT_TRUE(onScreen(far));
            const qreal cardTop = title->mapToScene(QPointF(0, 0)).y() - 120;
            EXPECT_LT(far->mapToScene(QPointF(0, far->height())).y(), cardTop);
        }
    }
}

// The refused draw offer's toast carries two U+001D characters in its text; the window draws
// none of them, nor any other control character, anywhere.
TEST_F(ScreenView, NoViewDrawsAControlCharacter)
{
    useShape({405, 720});
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    advance(2);
    ASSERT_TRUE(s->btnDraw->click());
    settle();
    EXPECT_EQ(find("PlayChessScene/btnDraw")->property("opacity").toReal(), 0.5);
    shoot("match-draw-waiting");
    notify(net::OperationCode::NOTIFY_ANSWER_DRAW);
    advance(0.5);
    settle();
    shoot("match-draw-refused");
    QList<QPair<QString, QQuickItem *>> texts;
    drawnTexts(window->contentItem(), texts);
    bool refusalDrawn = false;
    for (const auto &[text, item] : texts) {
        EXPECT_FALSE(hasControlCharacter(text)) << text.toStdString();
        refusalDrawn = refusalDrawn || text == QStringLiteral("Đối phương từ chối cầu hoà");
    }
    EXPECT_TRUE(refusalDrawn);
}

// A legal destination that holds a piece gets a ring outside the piece, under it: the piece's
// pixels stay as they were, the ring shows round it. An empty destination keeps its dot.
TEST_F(ScreenView, ACaptureIsMarkedByARingRoundThePieceNotOverIt)
{
    for (const Shape &shape : kShapes) {
        SCOPED_TRACE(shape.name);
        useShape(shape.size);
        match::PlayChessScene *s = startMatch(true);
        ASSERT_TRUE(s);
        advance(2.5);
        settle();

        QQuickItem *target = find("PlayChessScene/grid/1 - 0");
        ASSERT_TRUE(target);
        const QRect box = testsupport::windowRect(target).toAlignedRect();
        const QImage before = window->grabWindow().copy(box);

        // The cannon's destinations: a quiet point and the horse it would take.
        net::ValidMoves moves;
        moves.X = 1;
        moves.Y = 7;
        moves.ListMoves = std::vector<net::BoardPosition>{{1, 5}, {1, 0}};
        respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS", net::writeRecord(moves));
        settle();
        QQuickItem *ring = find("PlayChessScene/grid/1 - 0/cursor");
        QQuickItem *dot = find("PlayChessScene/grid/1 - 5/cursor");
        ASSERT_TRUE(ring && dot);
        EXPECT_TRUE(ring->isVisible());
        EXPECT_TRUE(dot->isVisible());
        EXPECT_TRUE(ring->property("source").toString().endsWith("marks/capture.svg"));
        EXPECT_TRUE(dot->property("source").toString().endsWith("marks/cursor.svg"));
        // Drawn under the piece.
        QQuickItem *piece = find("PlayChessScene/grid/1 - 0/chessItem");
        ASSERT_TRUE(piece);
        const QList<QQuickItem *> layers = target->childItems();
        EXPECT_LT(layers.indexOf(ring), layers.indexOf(piece));

        const QImage after = window->grabWindow().copy(box);
        ASSERT_EQ(before.size(), after.size());
        const QPointF centre(box.width() / 2.0, box.height() / 2.0);
        const double edge = box.width();
        int pieceChanged = 0, ringChanged = 0, ringPixels = 0;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const double r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) / edge;
                const bool changed = before.pixel(x, y) != after.pixel(x, y);
                // The piece's face to its engraved border (its soft edge may let a pixel of the
                // ring through, the cells being placed to the window pixel).
                if (r < 0.38)
                    pieceChanged += changed;
                else if (r > 0.46 && r < 0.49) {
                    ++ringPixels;
                    ringChanged += changed;
                }
            }
        }
        EXPECT_EQ(pieceChanged, 0) << "the mark is drawn over the piece";
        EXPECT_GT(ringChanged, ringPixels / 2) << "no ring round the piece";
        shoot(QStringLiteral("match-capture-mark-%1").arg(shape.name));
    }
}

// The move strip: full moves in the Vietnamese notation, outside the board's pieces and the
// controls at every shape, the newest move in view after the strip had to scroll.
TEST_F(ScreenView, TheMoveStripNeverCoversTheBoardAndShowsTheNewestMove)
{
    for (const Shape &shape : kEveryShape) {
        SCOPED_TRACE(shape.name);
        match::PlayChessScene *s = longGameWithMoveList(*this, shape.size);
        ASSERT_TRUE(s);

        QQuickItem *strip = find("PlayChessScene/moveList");
        QQuickItem *grid = find("PlayChessScene/grid");
        ASSERT_TRUE(strip && grid);
        ASSERT_TRUE(strip->isVisible());
        const QRectF stripBox = testsupport::windowRect(strip);
        EXPECT_FALSE(stripBox.intersects(testsupport::windowRect(grid))) << "the strip covers the board";
        EXPECT_TRUE(QRectF(QPointF(0, 0), window->size()).contains(stripBox));
        for (const char *control : {"btnSurrender", "btnMoveList"})
            EXPECT_FALSE(stripBox.intersects(
                testsupport::windowRect(find(QStringLiteral("PlayChessScene/") + control))))
                << control;

        ASSERT_EQ(s->moveList->count(), 11);
        EXPECT_EQ(qobject_cast<ui::TextElement *>(s->moveList->itemAt(0))->text(), "1. P8-5 M2.3");
        EXPECT_EQ(qobject_cast<ui::TextElement *>(s->moveList->itemAt(10))->text(), "11. X9/1");
        // A landscape window lists the moves in a tall column: a longer game makes it scroll.
        if (shape.size.width() > shape.size.height()) {
            playChariots(*this, 20);
            settle();
        }
        const QString last = QStringLiteral("PlayChessScene/moveList/move %1").arg(s->moveList->count());
        QQuickItem *newest = find(last);
        ASSERT_TRUE(newest);
        EXPECT_TRUE(stripBox.contains(testsupport::windowRect(newest)))
            << "the newest move is scrolled out of view";
        QQuickItem *first = find("PlayChessScene/moveList/move 1");
        EXPECT_TRUE(!first || !first->isVisible() || !stripBox.contains(testsupport::windowRect(first)))
            << "the strip did not have to scroll";
        shoot(QStringLiteral("match-move-strip-%1").arg(shape.name));

        // The move-list button hides the moves; on the phone, whose board is as tall as the room
        // allows, the board gets the room back. A landscape column keeps only the typed-move
        // field, at its foot.
        const double boardHeight = testsupport::windowRect(grid).height();
        tap(find("PlayChessScene/btnMoveList"));
        settle();
        if (shape.size.width() > shape.size.height()) {
            ASSERT_TRUE(strip->isVisible());
            const QRectF fieldOnly = testsupport::windowRect(strip);
            EXPECT_LT(fieldOnly.height(), stripBox.height() / 2);
            EXPECT_NEAR(fieldOnly.bottom(), stripBox.bottom(), 1);
            QQuickItem *row = find(last);
            EXPECT_TRUE(!row || !row->isVisible()) << "the moves are still listed";
        } else {
            EXPECT_FALSE(strip->isVisible());
        }
        if (shape.size == QSize(405, 720))
            EXPECT_GT(testsupport::windowRect(grid).height(), boardHeight);
        tap(find("PlayChessScene/btnMoveList"));
        settle();
        EXPECT_TRUE(strip->isVisible());
    }
}

// The settings panel switches the move list to the coordinate form and back; the choice is stored
// and a new match starts with it.
TEST_F(ScreenView, TheMoveListFormIsASetting)
{
    useShape({405, 720});
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    advance(2.5);
    playOpening(*this, false);
    settle();
    auto rows = [&] {
        QStringList texts;
        for (const ui::UiElement *row : scene()->moveList->items())
            texts << qobject_cast<const ui::TextElement *>(row)->text();
        return texts;
    };
    const QStringList vietnamese{"1. P8-5 M2.3", "2. P5.4 M8.7", "3. P2.3"};
    const QStringList coordinates{"1. Pháo b7-e7 Mã b0-c2", "2. Pháo e7-e3 xTốt Mã h0-g2", "3. Pháo h7-h4 +"};
    EXPECT_EQ(rows(), vietnamese);

    auto switchForm = [&] {
        tap(find("PlayChessScene/btnSetting"));
        settle();
        auto *panel = s->findChild<account::SettingPanel *>();
        ASSERT_TRUE(panel);
        QQuickItem *toggle = find("moveCoordinates");
        ASSERT_TRUE(onScreen(toggle));
        tap(toggle);
        settle();
        shoot("match-settings-move-form");
        panel->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    };
    switchForm();
    EXPECT_EQ(env.store().GetInt("KEY_MOVE_COORDINATES"), 1);
    EXPECT_EQ(rows(), coordinates);
    // The longer rows still end with the newest move in view.
    QQuickItem *newest = find("PlayChessScene/moveList/move 3");
    ASSERT_TRUE(newest);
    EXPECT_TRUE(
        testsupport::windowRect(find("PlayChessScene/moveList")).contains(testsupport::windowRect(newest)));
    shoot("match-move-strip-coordinates");

    // A new match keeps the choice.
    ASSERT_TRUE(startMatch(true));
    advance(2.5);
    move("R1747CNFFFF");
    EXPECT_EQ(rows(), QStringList{"1. Pháo b7-e7"});
    s = scene();
    switchForm();
    EXPECT_EQ(env.store().GetInt("KEY_MOVE_COORDINATES"), 0);
    EXPECT_EQ(rows(), QStringList{"1. P8-5"});
}

// A match was lost on time behind the open chat: the panel covered the player's own clock. Open
// during a turn, at every shape, nothing of the chat (sheet, history, chooser, side bubbles) lies
// over either panel's clocks or over the pieces, everything of it is inside the window, and the
// board stays playable under the finger.
TEST_F(ScreenView, ChatNeverHidesTheClocksOrThePieces)
{
    for (const Shape &shape : kEveryShape) {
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
                        keep.push_back(
                            {QStringLiteral("%1/%2").arg(panel, clockPart), testsupport::windowRect(item)});
                }
            }
            QRectF pieces;
            for (const char *corner : {"0 - 0", "8 - 0", "0 - 9", "8 - 9"}) {
                QQuickItem *cell = find(QStringLiteral("PlayChessScene/grid/") + corner);
                if (cell)
                    pieces |= testsupport::windowRect(cell);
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

// The distance between the centres of two cells of the board, in window pixels.
QPointF cellPitch(QQuickItem *a, QQuickItem *b)
{
    return testsupport::windowRect(b).center() - testsupport::windowRect(a).center();
}

// A match in play at every shape, the window's own and a desktop's: every text whole and at
// least the type scale's floor in window pixels, no two controls over each other, the board's
// rows as far apart as its files (a portrait window wider than the phone's squeezes them by the
// squeeze factor), and a landscape window's board at its full height with the panels beside it.
// Then a question over the game, and a live change of shape keeps the cells square.
TEST_F(ScreenView, EveryShapeShowsTheWholeMatchReadably)
{
    const QStringList controls{
        "PlayChessScene/btnBack",  "PlayChessScene/btnSetting",   "PlayChessScene/gameTitle",
        "PlayChessScene/grid",     "PlayChessScene/playerTop",    "PlayChessScene/playerBottom",
        "PlayChessScene/moveList", "PlayChessScene/btnSurrender", "PlayChessScene/btnDraw",
        "PlayChessScene/btnChat",  "PlayChessScene/btnMoveList"};
    for (const Shape &shape : kEveryShape) {
        SCOPED_TRACE(shape.name);
        useShape(shape.size);
        match::PlayChessScene *s = startMatch(true);
        ASSERT_TRUE(s);
        advance(2.5);
        if (!s->btnMoveList->isOn())
            tap(find("PlayChessScene/btnMoveList"));
        playOpening(*this, false);
        net::NotifyUpdateClockInfo clock;
        clock.RedClock = 583000;
        clock.BlackClock = 571000;
        clock.TurnTime = 30000;
        notifyRecord(net::OperationCode::NOTIFY_UPDATE_CLOCK, clock);
        settle();
        shoot(QStringLiteral("shape-match-%1x%2").arg(shape.size.width()).arg(shape.size.height()));

        for (const QString &fault : testsupport::textFaults(window))
            ADD_FAILURE() << fault.toStdString();
        for (const QString &control : controls)
            EXPECT_TRUE(onScreen(find(control))) << control.toStdString();
        for (const QString &fault : testsupport::overlapFaults(window, controls))
            ADD_FAILURE() << fault.toStdString();

        const QPointF across =
            cellPitch(find("PlayChessScene/grid/0 - 0"), find("PlayChessScene/grid/1 - 0"));
        const QPointF down = cellPitch(find("PlayChessScene/grid/0 - 0"), find("PlayChessScene/grid/0 - 1"));
        const double squeeze = match::Grid::aspectRatioFor(QSizeF(shape.size));
        EXPECT_NEAR(down.y() * squeeze, across.x(), 0.5)
            << "rows " << down.y() << " apart, files " << across.x();
        const bool landscape = shape.size.width() > shape.size.height();
        EXPECT_EQ(squeeze, !landscape && shape.size.width() > 0.7 * shape.size.height() ? 1.0925 : 1.0);

        const QRectF grid = testsupport::windowRect(find("PlayChessScene/grid"));
        if (landscape) {
            EXPECT_GT(grid.height(), 0.85 * shape.size.height()) << "the board is not at the window's height";
            for (const char *beside : {"playerTop", "playerBottom", "btnSurrender", "moveList"})
                EXPECT_GE(testsupport::windowRect(find(QStringLiteral("PlayChessScene/") + beside)).left(),
                          grid.right())
                    << beside << " is not beside the board";
        }

        // A question over the game is drawn whole and readable too.
        notify(net::OperationCode::NOTIFY_ASK_FOR_DRAW);
        settle();
        ASSERT_TRUE(onScreen(find("PlayChessScene/popupAskForDraw/btnRefuseDraw")));
        for (const QString &fault : testsupport::textFaults(window))
            ADD_FAILURE() << "question: " << fault.toStdString();
        shoot(QStringLiteral("shape-question-%1x%2").arg(shape.size.width()).arg(shape.size.height()));
        tap(find("PlayChessScene/popupAskForDraw/btnRefuseDraw"));
        settle();
    }

    // The window turned from portrait to landscape and back in the middle of a game: the rows
    // follow the shape each time.
    for (const QSize size : {QSize(600, 720), QSize(1280, 800), QSize(600, 720)}) {
        SCOPED_TRACE(size.width());
        useShape(size);
        settle();
        const QPointF across =
            cellPitch(find("PlayChessScene/grid/0 - 0"), find("PlayChessScene/grid/1 - 0"));
        const QPointF down = cellPitch(find("PlayChessScene/grid/0 - 0"), find("PlayChessScene/grid/0 - 1"));
        EXPECT_NEAR(down.y() * match::Grid::aspectRatioFor(QSizeF(size)), across.x(), 0.5);
        for (const QString &fault : testsupport::overlapFaults(window, controls))
            ADD_FAILURE() << fault.toStdString();
    }
}

// The rematch on the result panel at each window shape: the offer button, the opponent's offer
// with a long name, the waiting line with its spinner, and a long refusal, each drawn whole beside
// the panel's own buttons.
TEST_F(ScreenView, TheRematchOnTheResultPanelReadsWholeAtEveryShape)
{
    const Shape shapes[] = {kShapes[0], kShapes[1], kEveryShape[3], kEveryShape[4]};
    const auto faultsOnThePanel = [this] {
        QStringList faults;
        for (const QString &fault : testsupport::textFaults(window))
            if (fault.contains(QLatin1String("gameOverPopup")))
                faults << fault;
        return faults;
    };
    net::NotifyRematchData notice;
    notice.MatchId = 77;
    notice.UserId = kOpponent;
    notice.Name = "Nguyễn Thị Thanh Hương";
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        useShape(shape.size);
        env.controller()->ClientConfig.Rematch = true;
        // The highest stake: the longest line of what the next match costs.
        match::PlayChessScene *s = startMatch(true, std::uint8_t(net::GameTypes::CO_TUONG), 125000);
        ASSERT_TRUE(s);
        advance(2);
        net::NotifyMatchEnd end;
        end.MatchId = 77;
        end.Type = int(match::EEndType::Surrender);
        end.Winner = kMe;
        end.Loser = kOpponent;
        notifyRecord(net::OperationCode::NOTIFY_MATCH_END, end);
        advance(3.5);
        settle();
        const QString rematch = QStringLiteral("PlayChessScene/gameOverPopup/rematch/");
        const auto checkShown = [&](const QString &state, const QStringList &items) {
            settle();
            shoot(QStringLiteral("match-rematch-%1-%2").arg(state, shape.name));
            for (const QString &item : items)
                EXPECT_TRUE(onScreen(find(rematch + item)))
                    << state.toStdString() << " " << item.toStdString();
            for (const char *button : {"btnPlayAgain", "btnCancel", "nextStake"})
                EXPECT_TRUE(onScreen(find(QStringLiteral("PlayChessScene/gameOverPopup/") + button)));
            EXPECT_EQ(faultsOnThePanel(), QStringList()) << state.toStdString();
            QStringList panelItems;
            for (const char *item : {"btnReplay", "btnPlayAgain", "btnCancel", "nextStake"})
                panelItems << QStringLiteral("PlayChessScene/gameOverPopup/") + item;
            for (const QString &item : items)
                panelItems << rematch + item;
            EXPECT_EQ(testsupport::overlapFaults(window, panelItems), QStringList()) << state.toStdString();
            // The stake line stands inside the card, whose foot is on the screen.
            const QRectF stake = testsupport::windowRect(find("PlayChessScene/gameOverPopup/nextStake"));
            EXPECT_LE(stake.bottom(), window->height()) << state.toStdString();
        };
        checkShown(QStringLiteral("ready"), {QStringLiteral("btnRematch")});

        notice.Reason = net::RematchReason::OFFERED;
        notifyRecord(net::OperationCode::NOTIFY_REMATCH_OFFER, notice);
        checkShown(QStringLiteral("offer"), {QStringLiteral("status"), QStringLiteral("btnAcceptRematch"),
                                             QStringLiteral("btnRefuseRematch")});

        tap(find(rematch + "btnRefuseRematch"));
        ASSERT_TRUE(waitForSent(net::OperationCode::ANSWER_REMATCH, 1));
        checkShown(QStringLiteral("waiting"), {QStringLiteral("status"), QStringLiteral("waiting")});

        notice.Reason = net::RematchReason::NOT_ENOUGH_MONEY;
        notifyRecord(net::OperationCode::NOTIFY_REMATCH_END, notice);
        EXPECT_EQ(s->rematch->status->text(),
                  QStringLiteral("Nguyễn Thị Thanh Hương không đủ HUY CHƯƠNG để tái đấu"));
        checkShown(QStringLiteral("refused"), {QStringLiteral("status")});
        hub.requests.clear();
    }
}

// A landscape window's side column: the moves fill the room between the two panels, one row per
// full move stacked downwards with the newest marked and in view; the open chat pushes the panels
// up and the column shrinks with them, never under the sheet. The result card then stands over
// the column, and every point of the final board stays in sight.
TEST_F(ScreenView, TheLandscapeColumnHoldsTheMovesAndTheResultLeavesTheBoardInSight)
{
    const Shape landscapes[] = {kEveryShape[3], kEveryShape[4], kEveryShape[5]};
    for (const Shape &shape : landscapes) {
        SCOPED_TRACE(shape.name);
        match::PlayChessScene *s = longGameWithMoveList(*this, shape.size);
        ASSERT_TRUE(s);

        const QRectF list = testsupport::windowRect(find("PlayChessScene/moveList"));
        const QRectF top = testsupport::windowRect(find("PlayChessScene/playerTop"));
        const QRectF bottom = testsupport::windowRect(find("PlayChessScene/playerBottom"));
        const qreal room = bottom.top() - top.bottom();
        EXPECT_GT(list.height(), 0.8 * room) << "list " << describe(list) << " between panels " << room;
        EXPECT_FALSE(list.intersects(top) || list.intersects(bottom));
        // The last five full moves one under another, all in the list, the newest drawn apart.
        QList<QRectF> rows;
        for (int n = 7; n <= 11; ++n) {
            QQuickItem *row = find(QStringLiteral("PlayChessScene/moveList/move %1").arg(n));
            ASSERT_TRUE(row && row->isVisible()) << n;
            rows << testsupport::windowRect(row);
            EXPECT_TRUE(list.contains(rows.last())) << n << describe(rows.last());
        }
        for (int i = 1; i < rows.size(); ++i)
            EXPECT_GE(rows[i].top(), rows[i - 1].bottom() - 0.5);
        QQuickItem *newest = find("PlayChessScene/moveList/move 11");
        QQuickItem *before = find("PlayChessScene/moveList/move 10");
        EXPECT_NE(newest->property("color").value<QColor>(), before->property("color").value<QColor>())
            << "the newest move is not marked";
        for (const QString &fault : testsupport::textFaults(window))
            if (fault.contains(QLatin1String("moveList")))
                ADD_FAILURE() << fault.toStdString();
        shoot(QStringLiteral("landscape-moves-%1").arg(shape.name));

        tap(find("PlayChessScene/btnChat"));
        ASSERT_TRUE(s->chat->chatPanel->isActive());
        settle();
        const QRectF sheet = testsupport::windowRect(find("PlayChessScene/chat/chatPanel"));
        for (const char *part : {"moveList", "playerTop", "playerBottom"})
            EXPECT_FALSE(
                testsupport::windowRect(find(QStringLiteral("PlayChessScene/") + part)).intersects(sheet))
                << part;
        EXPECT_TRUE(testsupport::windowRect(find("PlayChessScene/moveList"))
                        .contains(testsupport::windowRect(find("PlayChessScene/moveList/move 11"))))
            << "the newest move left the shrunk list";
        shoot(QStringLiteral("landscape-moves-chat-%1").arg(shape.name));
        tap(find("PlayChessScene/chat/btnClose"));
        settle();

        net::NotifyMatchEnd end;
        end.MatchId = 77;
        end.Type = 0;
        end.Winner = kMe;
        end.Loser = kOpponent;
        notifyRecord(net::OperationCode::NOTIFY_MATCH_END, end);
        advance(3.5);
        settle();
        ASSERT_TRUE(onScreen(find("PlayChessScene/gameOverPopup/btnPlayAgain")));
        // The card: the paper round the result's lines.
        QQuickItem *title = find("PlayChessScene/gameOverPopup/title");
        ASSERT_TRUE(title && title->parentItem() && title->parentItem()->parentItem());
        const QRectF card = testsupport::windowRect(title->parentItem()->parentItem());
        const QRectF grid = testsupport::windowRect(find("PlayChessScene/grid"));
        EXPECT_FALSE(card.intersects(grid)) << "card " << describe(card) << " over board " << describe(grid);
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(window->size())).contains(card));
        for (const QString &fault : testsupport::textFaults(window))
            if (fault.contains(QLatin1String("gameOverPopup")))
                ADD_FAILURE() << fault.toStdString();
        shoot(QStringLiteral("landscape-result-%1").arg(shape.name));
    }
}

} // namespace
