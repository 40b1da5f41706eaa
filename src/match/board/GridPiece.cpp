#include "match/board/GridPiece.h"

#include "match/PlayChessScene.h"
#include "match/board/Grid.h"
#include "match/notation/MoveInfo.h"
#include "net/state/GameStateManager.h"

#include <QLoggingCategory>

namespace pavonex::match {

Q_DECLARE_LOGGING_CATEGORY(lcMatch)

ChessItem::ChessItem(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("chessItem")),
      chess(new ui::ImageElement(this, QStringLiteral("chess")))
{
    // Hidden at first, because GridPiece::hasPiece() reads this flag: a new cell counts as empty
    // until a picture is set.
    setActive(false);
}

void ChessItem::SetChessItem(const Sprite &sprite, QSizeF chessIconRect)
{
    // The size before the picture: the view draws the SVG at the size its image has, again at
    // every change, so a picture set last is drawn once, at its final size.
    chess->setSize(chessIconRect * kArtShare);
    chess->setSource(sprite.path());
    setActive(true);
}

GridPiece::GridPiece(ui::UiElement *parent)
    : ui::ButtonElement(parent), lastMove(new ui::ImageElement(this, QStringLiteral("lastMove"))),
      highlight(new ui::ImageElement(this, QStringLiteral("highlight"))),
      cursor(new ui::ImageElement(this, QStringLiteral("cursor"))), chessItem(new ChessItem(this))
{
    lastMove->setActive(false);
    highlight->setActive(false);
    cursor->setActive(false);
    setClickSound(false); // a tap on the board is heard as the move it makes
    connect(this, &ui::ButtonElement::clicked, this, &GridPiece::OnClick);
}

void GridPiece::setBoardPosition(net::BoardPosition position)
{
    boardPosition = position;
    setObjectName(QStringLiteral("%1 - %2").arg(position.X).arg(position.Y));
}

void GridPiece::setGridState(EGridPieceState state)
{
    // Without this return, setting the same state again would notify the views for nothing.
    if (gridState_ == state)
        return;
    gridState_ = state;
    emit gridStateChanged();
}

void GridPiece::SetValidMove()
{
    lastMove->setActive(false);
    cursor->setActive(true);
    setGridState(EGridPieceState::ValidMove);
}

void GridPiece::SetLastPos()
{
    lastMove->setActive(true);
    cursor->setActive(false);
    setGridState(EGridPieceState::Normal);
}

// The other two marks stay as they are. The state is Normal, so a tap on a highlighted cell that
// holds a piece asks for its valid moves.
void GridPiece::SetHighlight()
{
    highlight->setActive(true);
    setGridState(EGridPieceState::Normal);
}

void GridPiece::Clear()
{
    highlight->setActive(false);
    lastMove->setActive(false);
    cursor->setActive(false);
    setScale(1);
    setGridState(EGridPieceState::Normal);
}

void GridPiece::SetChessItem(const Sprite &sprite)
{
    // The role and colour first: the new picture has the point named again for a screen reader,
    // from these.
    SetRoleAndColorBySpriteName(sprite.name);
    chessItem->SetChessItem(sprite, size());
}

void GridPiece::SetRoleAndColorBySpriteName(const QString &spriteName)
{
    pieceColor = ResourceLoader::ColorOfName(spriteName);
    pieceRole = ResourceLoader::RoleOfName(spriteName);
}

void GridPiece::HidePiece()
{
    // A slide may have left an offset here; without the reset the next piece shown in this cell
    // would start off centre.
    chessItem->setAnchoredPosition({});
    chessItem->setActive(false);
}

void GridPiece::OnClick()
{
    net::GameStateManager &state = net::GameStateManager::Instance();
    PlayChessScene *scene = PlayChessScene::Instance();
    // Premoves while the opponent thinks, and the second tap a move waits for.
    if (scene && scene->moveAssist->TakeTap(this))
        return;
    if (!state.IsYourTurn) {
        qCDebug(lcMatch) << "NOT YOUR TURN";
        return;
    }
    Grid *grid = Grid::Instance();
    if (!scene || !grid)
        return;
    // One move at a time: until the server confirms or refuses the last one, the board waits.
    if (scene->movePending()) {
        qCDebug(lcMatch) << "MOVE PENDING";
        return;
    }
    switch (gridState_) {
    case EGridPieceState::ValidMove:
        MoveHere();
        break;
    case EGridPieceState::Selected:
        grid->ClearBeforeValidMoves();
        break;
    case EGridPieceState::Normal:
        if (hasPiece())
            scene->RequestValidMoves(boardPosition);
        break;
    }
}

void GridPiece::MoveHere()
{
    PlayChessScene *scene = PlayChessScene::Instance();
    Grid *grid = Grid::Instance();
    GridPiece *selected = grid ? grid->GetSelectedGridPiece() : nullptr;
    if (!scene || !selected)
        return;
    const net::ChessMoveRequestData request(selected->boardPosition.X, selected->boardPosition.Y,
                                            boardPosition.X, boardPosition.Y);
    scene->WaitingForSendMoveChess(request);
    MoveInfo move;
    move.FromCoord =
        ChessCoordinate(std::int8_t(selected->boardPosition.X), std::int8_t(selected->boardPosition.Y));
    move.ToCoord = ChessCoordinate(std::int8_t(boardPosition.X), std::int8_t(boardPosition.Y));
    GridPiece *from = grid->GetGridPiece(move.FromCoord);
    move.Color = from ? from->pieceColor : PieceColor::None;
    move.MovedRole = selected->pieceRole;
    scene->MoveChessWhenSendMoveToServer(move);
}

} // namespace pavonex::match
