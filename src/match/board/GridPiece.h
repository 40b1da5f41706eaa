#pragma once

// One cell of the board: a square that can show one piece and three marks (where the last move
// came from, where it went, a legal destination of the selected piece). Cells are filed by the
// server's absolute board coordinate; only their place on screen depends on the viewer's side.

#include "match/board/ResourceLoader.h"
#include "net/records/MatchRecords.h"
#include "platform/ui/Elements.h"

namespace pavonex::match {

using net::ChessCoordinate;

enum class EGridPieceState : std::int32_t {
    Normal = 0,
    Selected = 1,
    ValidMove = 2,
};

// The piece image of a cell. Its position is the offset from the cell's centre, in design
// units (y upwards): zero at rest, moving while a move slides the piece to another cell.
class ChessItem : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ImageElement *chess MEMBER chess CONSTANT)
public:
    // The share of the cell's edge the art is drawn at.
    static constexpr double kArtShare = 0.9;

    explicit ChessItem(ui::UiElement *parent);

    // Shows the art at 0.9 times the cell's size.
    void SetChessItem(const Sprite &sprite, QSizeF chessIconRect);

    ui::ImageElement *const chess;
};

class GridPiece : public ui::ButtonElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ImageElement *lastMove MEMBER lastMove CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *highlight MEMBER highlight CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *cursor MEMBER cursor CONSTANT)
    Q_PROPERTY(pavonex::match::ChessItem *chessItem MEMBER chessItem CONSTANT)
    Q_PROPERTY(int gridState READ gridStateValue NOTIFY gridStateChanged)
public:
    explicit GridPiece(ui::UiElement *parent);

    // Fixes the board coordinate and the name "X - Y".
    void setBoardPosition(net::BoardPosition position);

    bool isLastMoved() const { return lastMove->isActive(); }
    bool isHighlighted() const { return highlight->isActive(); }
    // Whether the cell shows a piece.
    bool hasPiece() const { return chessItem->isActive(); }

    EGridPieceState gridState() const { return gridState_; }
    int gridStateValue() const { return int(gridState_); }
    void setGridState(EGridPieceState state);

    void SetValidMove();
    void SetLastPos();
    void SetHighlight();
    // Hides the three marks, scale 1, state Normal; the piece stays.
    void Clear();
    void SetChessItem(const Sprite &sprite);
    void SetRoleAndColorBySpriteName(const QString &spriteName);
    // Hides the piece image (a piece left the cell); role and colour are kept.
    void HidePiece();

    // The tap on the cell.
    void OnClick();
    // Makes the move of the selected piece to this cell, a marked destination: drawn at once,
    // sent after the move's delay. Nothing without a selected piece.
    void MoveHere();

    ui::ImageElement *const lastMove;
    ui::ImageElement *const highlight;
    ui::ImageElement *const cursor;
    ChessItem *const chessItem;

    net::BoardPosition boardPosition;
    PieceColor pieceColor = PieceColor::None;
    PieceRole pieceRole = PieceRole::None;

signals:
    void gridStateChanged();

private:
    EGridPieceState gridState_ = EGridPieceState::Normal;
};

} // namespace pavonex::match
