/*
 * Keeps a keyboard cursor as a display column and row and puts the point under it into Vietnamese
 * words. Stepping changes just those two numbers; cell() turns them into the grid's absolute
 * coordinate at each use, so presses and names reach the same cell. The moved signal means that
 * what is read under the cursor may differ, even when the cursor stayed where it was. A
 * process-wide accessibility hook tells the live cursors when the first client asks.
 */
#include "match/input/BoardCursor.h"

#include "match/PlayChessScene.h"
#include "match/board/Grid.h"
#include "match/notation/MoveNotation.h"
#include "net/state/GameStateManager.h"

#include <QAccessible>
#include <QList>

namespace pavonex::match {

namespace {

bool viewerIsRed()
{
    return net::GameStateManager::Instance().IsRedPlayer;
}

QString colourWord(PieceColor color)
{
    return color == PieceColor::Red ? QStringLiteral("đỏ") : QStringLiteral("đen");
}

// An accessibility client has asked for an interface; the cursors alive then and since are told.
bool readerAsked = false;
QList<BoardCursor *> &liveCursors()
{
    static QList<BoardCursor *> cursors;
    return cursors;
}

// Asked first for every object's interface, it only notes that a client asks and lets the
// others make the interface.
QAccessibleInterface *noteReader(const QString &, QObject *)
{
    if (!readerAsked) {
        readerAsked = true;
        for (BoardCursor *cursor : std::as_const(liveCursors()))
            emit cursor->readerActiveChanged();
    }
    return nullptr;
}

} // namespace

BoardCursor::BoardCursor(PlayChessScene *scene)
    : ui::UiElement(scene, QStringLiteral("boardCursor")), scene_(scene)
{
    // A function-local static runs its initialiser once per process, so later cursors add no
    // further factory. The hook outlives the cursors and reaches them through liveCursors().
    static const bool installed = [] {
        QAccessible::installFactory(noteReader);
        return true;
    }();
    Q_UNUSED(installed);
    liveCursors().append(this);
}

BoardCursor::~BoardCursor()
{
    // Without this the accessibility hook could emit on a destroyed cursor.
    liveCursors().removeOne(this);
}

bool BoardCursor::readerActive()
{
    return readerAsked || QAccessible::isActive();
}

QObject *BoardCursor::marks() const
{
    return scene_->moveAssist;
}

GridPiece *BoardCursor::cell() const
{
    // Display places to board points, as the grid files its cells for the viewer's side.
    const bool red = viewerIsRed();
    // Both axes turn for black: the starting place, column 4 row 9, is point (4, 9) for red and
    // (4, 0) for black, the middle of the viewer's own back row either way.
    return scene_->grid->GetGridPiece(red ? column_ : 8 - column_, red ? row_ : 9 - row_);
}

QString BoardCursor::cellName() const
{
    const GridPiece *at = cell();
    return at ? at->objectName() : QString();
}

QString BoardCursor::pointName() const
{
    const GridPiece *at = cell();
    return at ? describe(const_cast<GridPiece *>(at)) : QString();
}

void BoardCursor::step(int columns, int rows)
{
    const int column = std::clamp(column_ + columns, 0, 8);
    const int row = std::clamp(row_ + rows, 0, 9);
    // A step against the edge, such as -1 at column 0, is clamped to no change and stays silent.
    if (column == column_ && row == row_)
        return;
    column_ = column;
    row_ = row;
    emit moved();
}

void BoardCursor::press()
{
    if (GridPiece *at = cell())
        at->click();
    emit moved(); // what the point shows may have changed
}

void BoardCursor::escape()
{
    scene_->moveAssist->LetGo();
    // The cursor has not moved, but pointName carries the selection and premove words that may
    // just have gone.
    emit moved();
}

QString BoardCursor::describe(QObject *cell, bool, const QString &, int, const QString &,
                              const QString &) const
{
    const auto *at = qobject_cast<const GridPiece *>(cell);
    if (!at)
        return QString();
    QString name = Describe(*at, viewerIsRed());
    const MoveAssist *assist = scene_->moveAssist;
    if (at->gridState() == EGridPieceState::Selected)
        name += QStringLiteral(", đang chọn");
    else if (at->gridState() == EGridPieceState::ValidMove)
        name += QStringLiteral(", đi được");
    // Marks are matched by object name; an unused mark is empty and so matches no named cell.
    // Suffixes add up: a destination waiting for its second tap reads both ", đi được" and ", chạm
    // lần nữa để đi".
    if (at->objectName() == assist->premoveFrom() || at->objectName() == assist->premoveTo())
        name += QStringLiteral(", đi trước");
    if (at->objectName() == assist->confirmAt())
        name += QStringLiteral(", chạm lần nữa để đi");
    return name;
}

QString BoardCursor::Describe(const GridPiece &cell, bool viewerIsRed)
{
    const QString place = QStringLiteral("cột %1 hàng %2")
                              .arg(ViewerFile(cell.boardPosition.X, viewerIsRed))
                              .arg(ViewerRank(cell.boardPosition.Y, viewerIsRed));
    // Tested before the role, because HidePiece leaves the old role and colour on an emptied cell.
    if (!cell.hasPiece())
        return QStringLiteral("trống, ") + place;
    const QString role =
        cell.pieceRole == PieceRole::None ? QStringLiteral("Quân úp") : RoleWord(cell.pieceRole);
    return role + QLatin1Char(' ') + colourWord(cell.pieceColor) + QStringLiteral(" ở ") + place;
}

void BoardCursor::announceMove(bool red, const QString &notation)
{
    lastMove_ = QStringLiteral("Nước vừa đi: %1 %2")
                    .arg(red ? QStringLiteral("Đỏ") : QStringLiteral("Đen"), notation);
    emit lastMoveChanged();
}

void BoardCursor::reset()
{
    // The same place as the members' initial values. The signals go out even if nothing here
    // changed, since the viewer's side, and with it the point's name, may have.
    column_ = 4;
    row_ = 9;
    lastMove_.clear();
    emit moved();
    emit lastMoveChanged();
}

} // namespace pavonex::match
