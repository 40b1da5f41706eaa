#pragma once

// Ways to make a move besides two taps, each matched against the legal moves the server names
// for the piece (the client has no move generator):
// - a typed move, in the player's notation ("P2-5") or the coordinate form ("h7e7", "Pháo h7-e7");
// - a premove (a setting): while the opponent thinks the player picks one move ahead; when the
//   turn comes it is asked for and, if it is then legal, sent as a tapped move is, else dropped
//   with a mark on its point and a toast;
// - a confirmation (a setting): a marked destination takes a second tap before the move goes.

#include "match/notation/MoveInfo.h"
#include "platform/ui/UiElement.h"

#include <QString>

#include <optional>
#include <vector>

namespace pavonex::platform {
class Routine;
}

namespace pavonex::match {

class GridPiece;
class PlayChessScene;

class MoveAssist : public ui::UiElement
{
    Q_OBJECT
    // Cell names ("X - Y") of the premove's two points, of a destination waiting for its second
    // tap, of a premove that was dropped; empty when there is none.
    Q_PROPERTY(QString premoveFrom READ premoveFrom NOTIFY marksChanged)
    Q_PROPERTY(QString premoveTo READ premoveTo NOTIFY marksChanged)
    Q_PROPERTY(QString confirmAt READ confirmAt NOTIFY marksChanged)
    Q_PROPERTY(QString droppedAt READ droppedAt NOTIFY marksChanged)
public:
    static inline const QString kUnknownMove = QStringLiteral("Không hiểu nước đi ");
    static inline const QString kIllegalMove = QStringLiteral("Nước đi không hợp lệ: ");
    static inline const QString kNotYourTurn = QStringLiteral("Chưa đến lượt bạn");
    static inline const QString kPremoveDropped = QStringLiteral("Nước đi trước không còn hợp lệ, đã huỷ");

    explicit MoveAssist(PlayChessScene *scene);
    ~MoveAssist() override;

    QString premoveFrom() const { return premoveFrom_; }
    QString premoveTo() const { return premoveTo_; }
    QString confirmAt() const { return confirmAt_; }
    QString droppedAt() const { return droppedAt_; }

    // The settings, as stored (both off unless ticked).
    static bool premoveOn();
    static bool confirmationOn();

    // A tap on a cell, before the board's own handling: true when taken here (a premove point,
    // the first tap on a destination that waits for its second).
    bool TakeTap(GridPiece *cell);
    // A typed move; false (with a toast) when it names no move of the player's pieces.
    Q_INVOKABLE bool Submit(const QString &text);
    // Lets go of the selection, a premove and a destination waiting for its second tap.
    void LetGo();

    // The turn came to the player: a premove is asked for.
    void TurnCame();
    // The server's legal moves are shown for the selected cell: a premove or a typed move that
    // waited for them is made now, or dropped.
    void OnValidMovesShown(GridPiece *selected);
    // A new game: nothing carries over.
    void reset();

    // The moves a typed text can mean: origins and destinations, board coordinates.
    struct Candidate
    {
        ChessCoordinate from, to;
    };
    std::vector<Candidate> Candidates(const QString &text) const;

signals:
    void marksChanged();

private:
    bool premoveTap(GridPiece *cell);
    bool ownPiece(const GridPiece *cell) const;
    void setMarks(QString from, QString to, QString confirm, QString dropped);
    void toast(const QString &text);
    platform::Routine askForPremove();

    // A move waiting for the server's legal moves of its piece.
    struct Awaited
    {
        ChessCoordinate from;
        std::vector<ChessCoordinate> to;
        bool premove = false;
        QString text;
    };

    PlayChessScene *const scene_;
    std::optional<Awaited> awaited_;
    QString premoveFrom_, premoveTo_, confirmAt_, droppedAt_;
};

} // namespace pavonex::match
