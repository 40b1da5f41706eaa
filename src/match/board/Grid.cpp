/*
 * Builds the board's cells, places the starting pieces on them and finds cells by coordinate.
 * Activating the grid runs build, which sizes the board, makes the cells row by row and then sets
 * the pieces; deactivating it destroys them again. The flat list keeps the cells in screen order,
 * while the row and column sets index the same cells by board coordinate, which is turned round
 * for a Black viewer. Lookups go through the row sets, so pieces can be placed only after the
 * cells are registered there.
 */
#include "match/board/Grid.h"

#include "net/records/WireConstants.h"
#include "net/state/GameStateManager.h"
#include "platform/scenes/SceneHost.h"

#include <QPointer>

namespace pavonex::match {

namespace {
// A QPointer becomes null when its grid is destroyed, so Instance never returns a dangling
// pointer.
QPointer<Grid> liveGrid;
}

void GridPiecesSet::Clear()
{
    for (GridPiece *cell : gridPieces) {
        if (cell)
            cell->Clear();
    }
}

Grid::Grid(ui::UiElement *parent, bool isInstance)
    : ui::UiElement(parent, QStringLiteral("grid")), isInstance_(isInstance)
{
    if (isInstance_)
        liveGrid = this;
    // Called before the signals are connected, so this first deactivation does not reach tearDown.
    setActive(false);
    connect(this, &ui::UiElement::becameActive, this, &Grid::build);
    connect(this, &ui::UiElement::becameInactive, this, &Grid::tearDown);
    if (scenes::SceneHost *host = scenes::SceneHost::instance())
        connect(host, &scenes::SceneHost::screenSizeChanged, this, &Grid::fitScreen);
}

double Grid::aspectRatioFor(QSizeF screen)
{
    // The height test comes first and keeps the division below from running on a zero height. A
    // 1200 x 900 screen is not portrait and gets ratio 1.
    const bool portrait = screen.height() > 0 && screen.width() <= screen.height();
    return portrait && screen.width() / screen.height() > kWideScreen ? kWideAspectRatio : 1;
}

void Grid::takeScreenShape()
{
    aspectRatio = 1;
    if (scenes::SceneHost *host = scenes::SceneHost::instance())
        aspectRatio = aspectRatioFor(host->screenSize());
    fitterRatio_ = layoutRatio * aspectRatio;
    height = width / fitterRatio_;
    setSize({width, height});
}

void Grid::fitScreen()
{
    // Only a change of aspect ratio moves the cells. They are kept, not rebuilt, so a resize
    // during a game leaves the pieces in place.
    scenes::SceneHost *host = scenes::SceneHost::instance();
    if (gridPieces.isEmpty() || !host || aspectRatioFor(host->screenSize()) == aspectRatio)
        return;
    takeScreenShape();
    // The flat list is filled row by row in screen order: with nine columns, index 13 is row 1,
    // column 4.
    for (int i = 0; i < gridPieces.size(); ++i)
        placeCell(gridPieces[i], i / numCols, i % numCols);
    emit built();
}

void Grid::placeCell(GridPiece *cell, int row, int column) const
{
    // Positions count from the board's centre with y upwards. With nine columns, column 0 lies at
    // -4d, column 4 at 0 and column 8 at 4d. The aspect ratio squeezes only the distance between
    // rows; the cells stay square.
    const double d = itemSize;
    cell->setAnchoredPosition({(column + 0.5) * d - width / 2, height / 2 - (row + 0.5) * d / aspectRatio});
    cell->setSize({d, d});
}

Grid::~Grid() = default;

Grid *Grid::Instance()
{
    return liveGrid.data();
}

void Grid::build()
{
    if (isInstance_)
        liveGrid = this;
    // Drops cells left from an earlier build, which would otherwise stay in the list beside the
    // new ones.
    tearDown();
    takeScreenShape();
    itemSize = width / numCols;
    for (auto &row : rows)
        row = GridPiecesSet(numCols, GridPiecesSet::Type::row);
    for (auto &column : columns)
        column = GridPiecesSet(numRows, GridPiecesSet::Type::column);
    for (int r = 0; r < numRows; ++r)
        GenerateRow(r);
    GenerateChessItems();
    // The view makes the cells' items in one pass, each with its piece already set.
    cells_.append(QList<QObject *>(gridPieces.cbegin(), gridPieces.cend()));
    emit built();
}

void Grid::tearDown()
{
    cells_.clear();
    // The member list is emptied before the first destroy, so nothing that runs meanwhile finds a
    // half-destroyed list.
    const QList<GridPiece *> cells = std::exchange(gridPieces, {});
    for (GridPiece *cell : cells)
        cell->destroy();
    // The sets hold plain pointers to the destroyed cells and must let go of them too.
    for (auto &row : rows)
        row = {};
    for (auto &column : columns)
        column = {};
}

void Grid::GenerateRow(int rowsIndex)
{
    const bool red = viewerIsRed.value_or(net::GameStateManager::Instance().IsRedPlayer);
    for (int c = 0; c < numCols; ++c) {
        auto *cell = new GridPiece(this);
        cell->setScale(1);
        placeCell(cell, rowsIndex, c);
        gridPieces.append(cell);
        // Turns the board by 180 degrees for Black: the top left cell is (0, 0) for Red but (8, 9)
        // for Black, so each viewer's own pieces are at the bottom.
        const int x = red ? c : 8 - c;
        const int y = red ? rowsIndex : 9 - rowsIndex;
        cell->setBoardPosition(net::BoardPosition(x, y));
        rows[std::size_t(y)].gridPieces[std::size_t(x)] = cell;
        columns[std::size_t(x)].gridPieces[std::size_t(y)] = cell;
    }
}

void Grid::generate(PieceRole role, const std::vector<std::pair<int, int>> &redCells, Sprite red,
                    Sprite black)
{
    // Face-down game: every piece but the generals starts face down.
    const bool faceDown = faceDownStart.value_or(net::GameStateManager::Instance().GameType ==
                                                 std::uint8_t(net::GameTypes::CO_UP)) &&
                          role != PieceRole::General;
    // Each side has one cover picture, so the cell does not show which piece the square started
    // with.
    if (faceDown) {
        red = ResourceLoader::QuanUpDo();
        black = ResourceLoader::QuanUpDen();
    }
    // Red's cannon at (1, 7) gives Black's at (1, 2).
    for (const auto &[x, y] : redCells) {
        if (GridPiece *cell = GetGridPiece(x, y))
            cell->SetChessItem(red);
        // Black's cell mirrors Red's across the river.
        if (GridPiece *cell = GetGridPiece(x, 9 - y))
            cell->SetChessItem(black);
    }
}

void Grid::GenerateChessItems()
{
    GeneratePawns();
    GenerateRook();
    GenerateKnight();
    GenerateBishop();
    GenerateGuard();
    GenerateKing();
    GenerateCannon();
}

void Grid::GeneratePawns()
{
    generate(PieceRole::Pawn, {{0, 6}, {2, 6}, {4, 6}, {6, 6}, {8, 6}}, ResourceLoader::PawnRed(),
             ResourceLoader::PawnBlack());
}
void Grid::GenerateRook()
{
    generate(PieceRole::Chariot, {{0, 9}, {8, 9}}, ResourceLoader::RookRed(), ResourceLoader::RookBlack());
}
void Grid::GenerateKnight()
{
    generate(PieceRole::Horse, {{1, 9}, {7, 9}}, ResourceLoader::KnightRed(), ResourceLoader::KnightBlack());
}
void Grid::GenerateBishop()
{
    generate(PieceRole::Elephant, {{2, 9}, {6, 9}}, ResourceLoader::BishopRed(),
             ResourceLoader::BishopBlack());
}
void Grid::GenerateGuard()
{
    generate(PieceRole::Advisor, {{3, 9}, {5, 9}}, ResourceLoader::GuardRed(), ResourceLoader::GuardBlack());
}
void Grid::GenerateKing()
{
    generate(PieceRole::General, {{4, 9}}, ResourceLoader::KingRed(), ResourceLoader::KingBlack());
}
void Grid::GenerateCannon()
{
    generate(PieceRole::Cannon, {{1, 7}, {7, 7}}, ResourceLoader::CannonRed(), ResourceLoader::CannonBlack());
}

QStringList Grid::pieceArt() const
{
    QStringList paths;
    for (const Sprite &sprite :
         {ResourceLoader::PawnRed(), ResourceLoader::PawnBlack(), ResourceLoader::RookRed(),
          ResourceLoader::RookBlack(), ResourceLoader::KnightRed(), ResourceLoader::KnightBlack(),
          ResourceLoader::BishopRed(), ResourceLoader::BishopBlack(), ResourceLoader::GuardRed(),
          ResourceLoader::GuardBlack(), ResourceLoader::KingRed(), ResourceLoader::KingBlack(),
          ResourceLoader::CannonRed(), ResourceLoader::CannonBlack(), ResourceLoader::QuanUpDo(),
          ResourceLoader::QuanUpDen()})
        paths.append(sprite.path());
    return paths;
}

void Grid::Clear()
{
    // The rows reach every cell once; the columns hold the same cells.
    for (GridPiecesSet &row : rows)
        row.Clear();
}

void Grid::ClearBeforeValidMoves()
{
    for (GridPiece *cell : gridPieces) {
        if (!cell->isLastMoved())
            cell->Clear();
    }
}

GridPiece *Grid::GetSelectedGridPiece() const
{
    for (GridPiece *cell : gridPieces) {
        if (cell->gridState() == EGridPieceState::Selected)
            return cell;
    }
    return nullptr;
}

GridPiece *Grid::GetGridPiece(ChessCoordinate coordinate) const
{
    return GetGridPiece(coordinate.X, coordinate.Y);
}

GridPiece *Grid::GetGridPiece(int x, int y) const
{
    if (x < 0 || x >= numCols || y < 0 || y >= numRows)
        return nullptr;
    // The size test covers a grid with no cells built, where the row sets are empty.
    return rows[std::size_t(y)].gridPieces.size() > std::size_t(x)
               ? rows[std::size_t(y)].gridPieces[std::size_t(x)]
               : nullptr;
}

} // namespace pavonex::match
