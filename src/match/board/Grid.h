#pragma once

// The 9 x 10 board of the match screen. It knows nothing of chess rules: it shows what the match
// controller and move input tell it. Cells are made when the grid becomes active (in the
// viewer's orientation, with the starting position of the current game) and destroyed when it
// becomes inactive, so every game starts from a fresh board.
//
// Geometry in design units, y upwards, relative to the grid's centre: display row 0 is the top.
// The cell edge is width / 9; on wide portrait screens the row pitch is squeezed by aspectRatio.
// A landscape window (wider than tall) has room for the board at its full height, so its cells
// stay square; when the window changes shape the cells are placed again for the new one.

#include "match/board/GridPiece.h"

#include <QList>

#include <array>
#include <optional>

namespace pavonex::match {

class GridPiecesSet
{
public:
    enum class Type { column = 0, row = 1 };

    GridPiecesSet() = default;
    GridPiecesSet(int count, Type type) : setType(type), gridPieces(count, nullptr) {}
    void Clear();

    Type setType = Type::row;
    std::vector<GridPiece *> gridPieces; // indexed by board coordinate
};

class Grid : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(QObject *cells READ cellsModel CONSTANT)
    Q_PROPERTY(qreal itemSize READ itemSizeValue NOTIFY built)
    Q_PROPERTY(qreal fitterRatio READ fitterRatio NOTIFY built)
public:
    static constexpr double kWideAspectRatio = 1.0925;
    static constexpr double kWideScreen = 0.7; // width / height above which rows are squeezed

    // The row pitch's squeeze for a window of this size: kWideAspectRatio for a portrait window
    // wider than kWideScreen, else 1 (a narrow portrait window, or a landscape one).
    static double aspectRatioFor(QSizeF screen);

    // A grid that is not the match screen's (the replay's) does not make itself Instance().
    explicit Grid(ui::UiElement *parent, bool isInstance = true);
    ~Grid() override;

    static Grid *Instance();

    int numRows = 10;
    int numCols = 9;
    // The layout's width / height of the grid's rectangle; the fitter keeps it (times the wide factor).
    double layoutRatio = 0.9;
    double width = 990;
    double height = 1100;
    double itemSize = 110;
    double aspectRatio = 1;
    // Set before the grid is built to show another match than the client state's: the viewer's
    // side and whether the game starts face down.
    std::optional<bool> viewerIsRed;
    std::optional<bool> faceDownStart;
    QList<GridPiece *> gridPieces;
    std::array<GridPiecesSet, 10> rows;
    std::array<GridPiecesSet, 9> columns;

    double fitterRatio() const { return fitterRatio_; }
    qreal itemSizeValue() const { return itemSize; }

    void GenerateRow(int rowsIndex);
    void GenerateChessItems();
    void GeneratePawns();
    void GenerateRook();
    void GenerateKnight();
    void GenerateBishop();
    void GenerateGuard();
    void GenerateKing();
    void GenerateCannon();

    void Clear();
    void ClearBeforeValidMoves();
    GridPiece *GetSelectedGridPiece() const;
    GridPiece *GetGridPiece(ChessCoordinate coordinate) const;
    GridPiece *GetGridPiece(int x, int y) const;

    ui::ObjectListModel *cellsModel() { return &cells_; }

    // Every piece picture of the current piece set ("quanco/1/kingRed", the face-down two), for
    // the view to make them ahead, and the edge the pieces are drawn at, in design units.
    Q_INVOKABLE QStringList pieceArt() const;
    Q_INVOKABLE qreal pieceEdge() const { return itemSize * ChessItem::kArtShare; }

signals:
    void built();

private:
    void build();
    void tearDown();
    // Takes the squeeze of the window's current shape and sets the grid's height from it.
    void takeScreenShape();
    // The cells of a built grid placed again after the window changed shape.
    void fitScreen();
    void placeCell(GridPiece *cell, int row, int column) const;
    // Puts the art of a role on its starting cells for both colours.
    void generate(PieceRole role, const std::vector<std::pair<int, int>> &redCells, Sprite red, Sprite black);

    ui::ObjectListModel cells_;
    double fitterRatio_ = 0.9;
    bool isInstance_ = true;
};

} // namespace pavonex::match
