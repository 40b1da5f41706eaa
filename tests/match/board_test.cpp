// The board of the match screen: cells in the viewer's orientation, the starting positions of
// both games, the identity read back from art names, the marks and the selection, and the two
// taps of move input up to the "CHESS_MOVE" sent 0.3 s later on the frame clock.

#include "match_Fixture.h"

#include "match/board/ResourceLoader.h"

using namespace pavonex;
using namespace pavonex::testing;
using match::EGridPieceState;
using match::PieceColor;
using match::PieceRole;
using match::ResourceLoader;

namespace {

class Board : public MatchFixture
{};

// Screen place of a cell: display column from the left, display row from the top.
std::pair<int, int> placeOf(const match::Grid &grid, const match::GridPiece &cell)
{
    const double d = grid.itemSize;
    const int c = int(std::lround((cell.anchoredPosition().x() + grid.width / 2) / d - 0.5));
    const int r =
        int(std::lround((grid.height / 2 - cell.anchoredPosition().y()) / (d / grid.aspectRatio) - 0.5));
    return {c, r};
}

TEST_F(Board, EachViewerSeesTheBoardFromTheirSideWithCellsFiledByBoardCoordinate)
{
    struct Case
    {
        const char *viewer;
        bool red;
        bool watcher;
        std::pair<int, int> bottomLeft, topRight;
    };
    const Case cases[] = {
        {"Red", true, false, {0, 9}, {8, 0}},
        {"Black", false, false, {8, 0}, {0, 9}},
        {"watcher", false, true, {8, 0}, {0, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.viewer);
        state_().IsWatcher = c.watcher;
        match::PlayChessScene *s = startMatch(c.red);
        ASSERT_TRUE(s);
        const match::Grid &grid = *s->grid;
        ASSERT_EQ(grid.gridPieces.size(), 90);
        // Creation order is display row by display row: the first cell is the top-left one.
        const match::GridPiece *first = grid.gridPieces.front();
        EXPECT_EQ(placeOf(grid, *first), std::make_pair(0, 0));
        EXPECT_EQ(std::make_pair(first->boardPosition.X, first->boardPosition.Y),
                  c.red ? std::make_pair(0, 0) : std::make_pair(8, 9));
        const match::GridPiece *bl = cell(c.bottomLeft.first, c.bottomLeft.second);
        const match::GridPiece *tr = cell(c.topRight.first, c.topRight.second);
        ASSERT_TRUE(bl && tr);
        EXPECT_EQ(placeOf(grid, *bl), std::make_pair(0, 9));
        EXPECT_EQ(placeOf(grid, *tr), std::make_pair(8, 0));
        EXPECT_EQ(bl->objectName(),
                  QStringLiteral("%1 - %2").arg(c.bottomLeft.first).arg(c.bottomLeft.second));
        // rows[9] is Red's back rank whoever views.
        for (int x = 0; x < 9; ++x) {
            ASSERT_TRUE(grid.rows[9].gridPieces[std::size_t(x)]);
            EXPECT_EQ(grid.rows[9].gridPieces[std::size_t(x)]->boardPosition.Y, 9);
            EXPECT_EQ(grid.columns[std::size_t(x)].gridPieces[0]->boardPosition.X, x);
        }
        EXPECT_EQ(grid.rows[9].gridPieces[4]->pieceRole, PieceRole::General);
        EXPECT_EQ(grid.rows[9].gridPieces[4]->pieceColor, PieceColor::Red);
    }
}

TEST_F(Board, OffBoardCoordinatesAndNoSelectionGiveNoCell)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    for (auto [x, y] : {std::pair{-1, 0}, {9, 0}, {0, -1}, {0, 10}, {127, 127}})
        EXPECT_EQ(s->grid->GetGridPiece(x, y), nullptr) << x << "," << y;
    EXPECT_EQ(s->grid->GetSelectedGridPiece(), nullptr);
}

TEST_F(Board, StartingPositionsOfBothGames)
{
    struct Case
    {
        const char *game;
        std::uint8_t type;
        int faceUp, faceDown;
    };
    for (const Case &c : {Case{"CoTuong", 1, 32, 0}, Case{"CoUp", 0, 2, 30}}) {
        SCOPED_TRACE(c.game);
        match::PlayChessScene *s = startMatch(false, c.type);
        ASSERT_TRUE(s);
        int up = 0, down = 0, red = 0, black = 0;
        for (match::GridPiece *g : s->grid->gridPieces) {
            if (!g->hasPiece())
                continue;
            (g->pieceRole == PieceRole::None ? down : up)++;
            (g->pieceColor == PieceColor::Red ? red : black)++;
            // Red's pieces on ranks 5 to 9, Black's on 0 to 4.
            EXPECT_EQ(g->pieceColor == PieceColor::Red, g->boardPosition.Y >= 5);
        }
        EXPECT_EQ(up, c.faceUp);
        EXPECT_EQ(down, c.faceDown);
        EXPECT_EQ(red, 16);
        EXPECT_EQ(black, 16);
        EXPECT_EQ(cell(4, 0)->chessItem->chess->source(), "quanco/kingBlack");
        EXPECT_EQ(cell(4, 9)->pieceRole, PieceRole::General);
        EXPECT_EQ(cell(1, 7)->chessItem->chess->source(), c.type == 0 ? "quanco/do-8" : "quanco/cannonRed");
        EXPECT_EQ(cell(0, 3)->chessItem->chess->source(), c.type == 0 ? "quanco/xanh-8" : "quanco/pawnBlack");
    }
}

TEST(PieceArt, NamesFoldersAndIdentityReadBack)
{
    EXPECT_EQ(ResourceLoader::GetPieceName(PieceRole::Horse, PieceColor::None), "knightBlack");
    EXPECT_EQ(ResourceLoader::GetPieceName(PieceRole::None, PieceColor::Red), "");
    EXPECT_EQ(ResourceLoader::LoadChessItem(PieceRole::None, PieceColor::Black).name, "xanh-8");
    EXPECT_EQ(ResourceLoader::LoadChessItem(PieceRole::None, PieceColor::Red).name, "do-8");
    EXPECT_EQ(ResourceLoader::LoadChessItem(PieceRole::None, PieceColor::None).name, "do-8");
    struct Theme
    {
        int theme;
        const char *folder;
    };
    for (const Theme &t : {Theme{0, "quanco/"},
                           {10, "quanco/"},
                           {-3, "quanco/"},
                           {1, "quanco/0/"},
                           {3, "quanco/0/"},
                           {4, "quanco/1/"},
                           {6, "quanco/1/"},
                           {7, "quanco/2/"},
                           {9, "quanco/2/"}})
        EXPECT_EQ(ResourceLoader::FolderForTheme(t.theme), t.folder) << t.theme;
    struct Name
    {
        const char *name;
        PieceColor color;
        PieceRole role;
    };
    for (const Name &n : {Name{"xanh-8", PieceColor::Black, PieceRole::None},
                          {"do-8", PieceColor::Red, PieceRole::None},
                          {"kingBlack", PieceColor::Black, PieceRole::General},
                          {"guardRed", PieceColor::Red, PieceRole::Advisor},
                          {"cannonBlack", PieceColor::Black, PieceRole::Cannon},
                          {"bishopRed", PieceColor::Red, PieceRole::Elephant},
                          {"knightBlack", PieceColor::Black, PieceRole::Horse},
                          {"rookRed", PieceColor::Red, PieceRole::Chariot},
                          {"pawnBlack", PieceColor::Black, PieceRole::Pawn},
                          {"mystery", PieceColor::None, PieceRole::None}}) {
        EXPECT_EQ(ResourceLoader::ColorOfName(n.name), n.color) << n.name;
        EXPECT_EQ(ResourceLoader::RoleOfName(n.name), n.role) << n.name;
    }
}

net::ValidMoves validMoves(int x, int y, std::vector<net::BoardPosition> to)
{
    net::ValidMoves moves;
    moves.X = x;
    moves.Y = y;
    moves.ListMoves = std::move(to);
    return moves;
}

TEST_F(Board, TwoTapsAskForMovesMarkThemAndSendTheMoveAfterTheSlide)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    ASSERT_TRUE(state_().IsYourTurn);
    advance(2);

    // First tap: the horse at (1, 9) asks for its moves.
    ASSERT_TRUE(cell(1, 9)->click());
    ASSERT_TRUE(waitForSent(net::OperationCode::GET_VALID_MOVES, 1));
    auto asked = payloadOf<net::BoardPosition>(sent(net::OperationCode::GET_VALID_MOVES).back());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->X, 1);
    EXPECT_EQ(asked->Y, 9);
    // Nothing is marked until the answer.
    EXPECT_EQ(s->grid->GetSelectedGridPiece(), nullptr);
    respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS",
            net::writeRecord(validMoves(1, 9, {{0, 7}, {2, 7}})));
    EXPECT_EQ(s->grid->GetSelectedGridPiece(), cell(1, 9));
    EXPECT_DOUBLE_EQ(cell(1, 9)->scale(), 1.2);
    EXPECT_EQ(cell(2, 7)->gridState(), EGridPieceState::ValidMove);
    EXPECT_TRUE(cell(2, 7)->cursor->isActive());
    EXPECT_EQ(cell(0, 7)->gridState(), EGridPieceState::ValidMove);

    // A tap on an empty unmarked cell does nothing and keeps the selection.
    ASSERT_TRUE(cell(4, 5)->click());
    EXPECT_EQ(s->grid->GetSelectedGridPiece(), cell(1, 9));

    // Second tap: the move is drawn at once, sent 0.3 s later.
    ASSERT_TRUE(cell(2, 7)->click());
    advance(0.2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent(net::OperationCode::CHESS_MOVE).empty());
    advance(0.2);
    ASSERT_TRUE(waitForSent(net::OperationCode::CHESS_MOVE, 1));
    auto request = payloadOf<net::ChessMoveRequestData>(sent(net::OperationCode::CHESS_MOVE).back());
    ASSERT_TRUE(request);
    EXPECT_EQ(std::tie(request->FromX, request->FromY, request->ToX, request->ToY),
              std::make_tuple(1, 9, 2, 7));
    EXPECT_FALSE(cell(1, 9)->hasPiece());
    EXPECT_TRUE(cell(2, 7)->hasPiece());
    EXPECT_EQ(cell(2, 7)->pieceRole, PieceRole::Horse);
    EXPECT_EQ(cell(2, 7)->pieceColor, PieceColor::Red);
    EXPECT_TRUE(cell(1, 9)->isLastMoved());
    EXPECT_TRUE(cell(2, 7)->isHighlighted());
    EXPECT_FALSE(cell(2, 7)->cursor->isActive());
    EXPECT_FALSE(cell(0, 7)->cursor->isActive());
    EXPECT_DOUBLE_EQ(cell(1, 9)->scale(), 1);
    // The turn flips only on the server's notification.
    EXPECT_TRUE(state_().IsYourTurn);
}

// A second move before the server has answered the first would leave the board out of step
// with the server's, so the board waits; a refused move is taken back.
TEST_F(Board, OneMoveAtATimeAndARefusedMoveIsTakenBack)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS",
            net::writeRecord(validMoves(1, 7, {{1, 0}, {1, 4}})));
    ASSERT_TRUE(cell(1, 0)->click()); // the cannon takes the horse
    EXPECT_TRUE(s->movePending());
    advance(0.5);
    ASSERT_TRUE(waitForSent(net::OperationCode::CHESS_MOVE, 1));
    EXPECT_EQ(cell(1, 0)->pieceRole, PieceRole::Cannon);
    // Taps wait for the answer.
    ASSERT_TRUE(cell(7, 7)->click());
    QTest::qWait(50);
    EXPECT_TRUE(sent(net::OperationCode::GET_VALID_MOVES).empty());

    respond(net::OperationCode::CHESS_MOVE, "FAILED");
    EXPECT_FALSE(s->movePending());
    EXPECT_EQ(cell(1, 7)->chessItem->chess->source(), "quanco/cannonRed");
    EXPECT_EQ(cell(1, 7)->pieceRole, PieceRole::Cannon);
    EXPECT_EQ(cell(1, 0)->chessItem->chess->source(), "quanco/knightBlack");
    EXPECT_EQ(cell(1, 0)->pieceColor, PieceColor::Black);
    EXPECT_FALSE(cell(1, 7)->isLastMoved());
    EXPECT_FALSE(cell(1, 0)->isHighlighted());
    EXPECT_TRUE(state_().IsYourTurn);

    // Refused before its slide ended: the same.
    respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS", net::writeRecord(validMoves(1, 7, {{1, 4}})));
    ASSERT_TRUE(cell(1, 4)->click());
    advance(0.1);
    respond(net::OperationCode::CHESS_MOVE, "FAILED");
    advance(0.5);
    EXPECT_TRUE(cell(1, 7)->hasPiece());
    EXPECT_EQ(cell(1, 7)->chessItem->anchoredPosition(), QPointF());
    EXPECT_FALSE(cell(1, 4)->hasPiece());

    // Confirmed: the board takes taps again once the move is in.
    respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS", net::writeRecord(validMoves(1, 7, {{1, 4}})));
    ASSERT_TRUE(cell(1, 4)->click());
    advance(0.5);
    move("R1714CNFFFF");
    EXPECT_FALSE(s->movePending());
    EXPECT_TRUE(cell(1, 4)->hasPiece());
}

TEST_F(Board, SelectionRules)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    // A last move's marks: origin (0, 6), destination (0, 5) after the opponent... here our own pawn.
    cell(0, 6)->lastMove->setActive(true);
    cell(0, 5)->highlight->setActive(true);

    respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS",
            net::writeRecord(validMoves(7, 7, {{7, 8}, {0, 6}})));
    // The destination mark of the last move goes, the origin mark stays unless it becomes a destination.
    EXPECT_FALSE(cell(0, 5)->isHighlighted());
    EXPECT_EQ(cell(0, 6)->gridState(), EGridPieceState::ValidMove);
    EXPECT_FALSE(cell(0, 6)->isLastMoved());

    // Another piece: its answer replaces the old selection.
    ASSERT_TRUE(cell(1, 7)->click());
    ASSERT_TRUE(waitForSent(net::OperationCode::GET_VALID_MOVES, 1));
    EXPECT_EQ(s->grid->GetSelectedGridPiece(), cell(7, 7)); // not at the tap
    respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS", net::writeRecord(validMoves(1, 7, {})));
    EXPECT_EQ(s->grid->GetSelectedGridPiece(), cell(1, 7));
    EXPECT_EQ(cell(7, 8)->gridState(), EGridPieceState::Normal);
    EXPECT_EQ(cell(0, 6)->gridState(), EGridPieceState::Normal);

    // Tapping the selected piece again deselects it without any request.
    const std::size_t before = matchRequests().size();
    ASSERT_TRUE(cell(1, 7)->click());
    EXPECT_EQ(s->grid->GetSelectedGridPiece(), nullptr);
    EXPECT_DOUBLE_EQ(cell(1, 7)->scale(), 1);
    QTest::qWait(50);
    EXPECT_EQ(matchRequests().size(), before);

    // An answer naming cells off the board marks nothing there and breaks nothing.
    respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS",
            net::writeRecord(validMoves(40, -2, {{9, 10}, {-1, 3}})));
    EXPECT_EQ(s->grid->GetSelectedGridPiece(), nullptr);
    // An answer whose payload does not read is dropped.
    respond(net::OperationCode::GET_VALID_MOVES, "FAILED");
    EXPECT_EQ(s->grid->GetSelectedGridPiece(), nullptr);
}

TEST_F(Board, NoTapActsWhileItIsNotYourTurn)
{
    match::PlayChessScene *s = startMatch(false);
    ASSERT_TRUE(s);
    ASSERT_FALSE(state_().IsYourTurn);
    respond(net::OperationCode::GET_VALID_MOVES, "SUCCESS", net::writeRecord(validMoves(1, 0, {{2, 2}})));
    ASSERT_EQ(s->grid->GetSelectedGridPiece(), cell(1, 0));
    ASSERT_TRUE(cell(1, 0)->click()); // would deselect on the player's turn
    ASSERT_TRUE(cell(2, 2)->click()); // would move
    ASSERT_TRUE(cell(7, 0)->click()); // would ask
    advance(1);
    QTest::qWait(50);
    EXPECT_TRUE(sent(net::OperationCode::GET_VALID_MOVES).empty());
    EXPECT_TRUE(sent(net::OperationCode::CHESS_MOVE).empty());
    EXPECT_EQ(s->grid->GetSelectedGridPiece(), cell(1, 0));
}

TEST_F(Board, TurningTheGridOffAndOnRebuildsItAndKeepsTheWideShape)
{
    env.host.setScreenSize({600, 800});
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->grid->aspectRatio, 1.0925);
    EXPECT_DOUBLE_EQ(s->boardRatio(), 0.9);
    QPointer<match::GridPiece> old = cell(0, 0);
    for (int i = 0; i < 3; ++i) {
        s->grid->setActive(false);
        EXPECT_TRUE(s->grid->gridPieces.isEmpty());
        s->grid->setActive(true);
    }
    EXPECT_FALSE(old);
    EXPECT_EQ(s->grid->gridPieces.size(), 90);
    EXPECT_DOUBLE_EQ(s->grid->fitterRatio(), 0.9 * 1.0925);

    env.host.setScreenSize({560, 800}); // exactly 0.7: not wide
    s->grid->setActive(false);
    s->grid->setActive(true);
    EXPECT_DOUBLE_EQ(s->grid->aspectRatio, 1);
    EXPECT_DOUBLE_EQ(s->grid->fitterRatio(), 0.9);
    env.host.setScreenSize({405, 720});
}

} // namespace
