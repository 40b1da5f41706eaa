#pragma once

// The board for the keyboard and for a screen reader. The arrow keys move a cursor over the 90
// points as the player sees them (up is towards the opponent); Enter presses the point under it as
// a tap would, Escape lets go of what is chosen. Every point is named as a screen reader reads
// it ("Pháo đỏ ở cột 2 hàng 3", "trống, cột 5 hàng 1"), files and ranks counted from the viewer's
// own right and own side, as the player's notation counts them; the last move is read out too.

#include "platform/ui/UiElement.h"

#include <QString>

namespace pavonex::match {

class GridPiece;
class PlayChessScene;

class BoardCursor : public ui::UiElement
{
    Q_OBJECT
    // Display column (0 left) and row (0 top) of the cursor.
    Q_PROPERTY(int column READ column NOTIFY moved)
    Q_PROPERTY(int row READ row NOTIFY moved)
    // The cell's object name under the cursor ("X - Y"), and how it is read.
    Q_PROPERTY(QString cellName READ cellName NOTIFY moved)
    Q_PROPERTY(QString pointName READ pointName NOTIFY moved)
    // The last move, as a screen reader announces it.
    Q_PROPERTY(QString lastMove READ lastMove NOTIFY lastMoveChanged)
    // The premove's and the second tap's marks, which the names tell too.
    Q_PROPERTY(QObject *marks READ marks CONSTANT)
    // Whether an accessibility client (a screen reader, the automation's keyboard) has asked for
    // anything in this run: until one does, the cells leave their names unmade, all but the one
    // under the cursor.
    Q_PROPERTY(bool readerActive READ readerActive NOTIFY readerActiveChanged)
public:
    BoardCursor(PlayChessScene *scene);
    ~BoardCursor() override;

    static bool readerActive();

    int column() const { return column_; }
    int row() const { return row_; }
    QString cellName() const;
    QString pointName() const;
    QString lastMove() const { return lastMove_; }
    QObject *marks() const;

    // The cell under the cursor (none before the grid is built).
    GridPiece *cell() const;

    // Moves the cursor by whole points, stopping at the board's edges.
    Q_INVOKABLE void step(int columns, int rows);
    // Enter: the tap on the point under the cursor.
    Q_INVOKABLE void press();
    // Escape: the selection, a premove and a move waiting for its second tap are let go.
    Q_INVOKABLE void escape();
    // How a screen reader reads the cell. The other arguments are what the name depends on, so a
    // view's binding is read again when one of them changes.
    Q_INVOKABLE QString describe(QObject *cell, bool shown = false, const QString &picture = {},
                                 int state = 0, const QString &premoveFrom = {},
                                 const QString &premoveTo = {}) const;

    // The cell's name as read: what stands there (or "trống") and where.
    static QString Describe(const GridPiece &cell, bool viewerIsRed);
    // The point's file and rank as the viewer counts them: from the viewer's right, from the
    // viewer's side, 1 up.
    static int ViewerFile(int x, bool viewerIsRed) { return viewerIsRed ? 9 - x : x + 1; }
    static int ViewerRank(int y, bool viewerIsRed) { return viewerIsRed ? 10 - y : y + 1; }

    // A move was played: red or black and its notation.
    void announceMove(bool red, const QString &notation);
    void reset();

signals:
    void moved();
    void lastMoveChanged();
    void readerActiveChanged();

private:
    PlayChessScene *const scene_;
    int column_ = 4;
    int row_ = 9;
    QString lastMove_;
};

} // namespace pavonex::match
