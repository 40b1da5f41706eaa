/*
 * Decides what a tap or a typed text becomes: a premove, a first tap waiting for its second, or a
 * request for legal destinations. Typed moves and due premoves share one path: awaited_ keeps the
 * origin and the wanted destinations, RequestValidMoves asks for the legal ones, and
 * OnValidMovesShown plays the move when exactly one wanted cell is marked. awaited_ must therefore
 * be set before the request. The four marks are cell object names, empty when unused, and change
 * together through setMarks.
 */
#include "match/input/MoveAssist.h"

#include "match/PlayChessScene.h"
#include "match/board/Grid.h"
#include "match/notation/MoveNotation.h"
#include "net/link/SignalRController.h"
#include "net/state/Constant.h"
#include "net/state/GameStateManager.h"
#include "platform/clock/FrameClock.h"
#include "platform/clock/Routine.h"
#include "platform/prefs/PreferenceStore.h"
#include "services/popups/Extension.h"

#include <QRegularExpression>

namespace pavonex::match {

namespace {

const platform::PreferenceStore &store()
{
    const net::SignalRController *controller = net::SignalRController::Instance();
    return controller ? controller->preferences() : platform::PreferenceStore::instance();
}

PieceColor ownColor()
{
    return net::GameStateManager::Instance().IsRedPlayer ? PieceColor::Red : PieceColor::Black;
}

bool sameCoordinate(ChessCoordinate a, ChessCoordinate b)
{
    return a.X == b.X && a.Y == b.Y;
}

ChessCoordinate coordinateOf(const GridPiece &cell)
{
    return ChessCoordinate(std::int8_t(cell.boardPosition.X), std::int8_t(cell.boardPosition.Y));
}

// The coordinate form: an optional role word, then two cells "h7" "e7", with or without "-".
const QRegularExpression
    kCoordinateForm(QStringLiteral(R"(^(?:\p{L}+\s+)?([a-i])([0-9])\s*-?\s*([a-i])([0-9])$)"),
                    QRegularExpression::CaseInsensitiveOption);

} // namespace

MoveAssist::MoveAssist(PlayChessScene *scene)
    : ui::UiElement(scene, QStringLiteral("moveAssist")), scene_(scene)
{}

MoveAssist::~MoveAssist() = default;

bool MoveAssist::premoveOn()
{
    // Read from the store at each call, so a changed setting counts from the next tap; with
    // nothing stored it is off.
    return store().GetInt(net::Constant::KEY_PREMOVE, 0) == 1;
}

bool MoveAssist::confirmationOn()
{
    return store().GetInt(net::Constant::KEY_CONFIRM_MOVE, 0) == 1;
}

bool MoveAssist::ownPiece(const GridPiece *cell) const
{
    // The piece must be showing: a cell keeps its colour after its piece has left. A null cell
    // counts as not the player's.
    return cell && cell->hasPiece() && cell->pieceColor == ownColor();
}

// The names come by value because callers pass the members themselves, as in
// setMarks(premoveFrom_, ...), and these are overwritten below. The signal comes once, after all
// four are in place, and not at all when nothing changed.
void MoveAssist::setMarks(QString from, QString to, QString confirm, QString dropped)
{
    if (from == premoveFrom_ && to == premoveTo_ && confirm == confirmAt_ && dropped == droppedAt_)
        return;
    premoveFrom_ = std::move(from);
    premoveTo_ = std::move(to);
    confirmAt_ = std::move(confirm);
    droppedAt_ = std::move(dropped);
    emit marksChanged();
}

void MoveAssist::toast(const QString &text)
{
    popups::Extension::ShowToast(scene_->popupParent(), text);
}

// True means the tap is used up here; false lets GridPiece::OnClick go on with it. With
// confirmation on, the first tap on destination A sets confirmAt_ to A and returns true. A second
// tap on A finds the names equal and falls through to the move, while a tap on another destination
// B only shifts the mark to B.
bool MoveAssist::TakeTap(GridPiece *cell)
{
    const net::GameStateManager &state = net::GameStateManager::Instance();
    if (!state.IsYourTurn)
        return premoveTap(cell);
    if (cell->gridState() == EGridPieceState::ValidMove && confirmationOn() && !scene_->movePending() &&
        confirmAt_ != cell->objectName()) {
        setMarks({}, {}, cell->objectName(), {});
        return true;
    }
    // An ordinary tap ends a wait for confirmation and takes away the mark of a dropped premove.
    setMarks(premoveFrom_, premoveTo_, {}, {});
    return false;
}

// Takes the origin first and the destination second. False means premoves do not apply, and the
// tap goes back to OnClick. Once they apply the tap is used up, even on a point that changes
// nothing, such as an empty one with no origin chosen.
bool MoveAssist::premoveTap(GridPiece *cell)
{
    const net::GameStateManager &state = net::GameStateManager::Instance();
    if (!premoveOn() || state.IsWatcher || state.PlayerStatus != net::PlayerStatus::Playing ||
        !scene_->matchInfo())
        return false;
    // This test has to come before the next one: the chosen origin is normally one of the player's
    // pieces too and would just be chosen again. Since own pieces are tested before destinations,
    // tapping another of them changes the origin.
    if (cell->objectName() == premoveFrom_) // the chosen piece again: no premove
        setMarks({}, {}, {}, {});
    else if (ownPiece(cell)) // one of the player's pieces: the premove starts from it
        setMarks(cell->objectName(), {}, {}, {});
    else if (!premoveFrom_.isEmpty())
        setMarks(premoveFrom_, cell->objectName(), {}, {});
    return true;
}

void MoveAssist::LetGo()
{
    // An answer to a request already under way then finds nothing awaited and plays no move.
    awaited_.reset();
    setMarks({}, {}, {}, {});
    const net::GameStateManager &state = net::GameStateManager::Instance();
    // While a move is pending the board is left as it is; otherwise the selection and its marked
    // destinations are cleared.
    if (state.IsYourTurn && !scene_->movePending() && scene_->grid->GetSelectedGridPiece())
        scene_->grid->ClearBeforeValidMoves();
}

void MoveAssist::reset()
{
    awaited_.reset();
    setMarks({}, {}, {}, {});
}

void MoveAssist::TurnCame()
{
    // A premove with only its origin chosen is dropped when the turn comes.
    if (premoveFrom_.isEmpty() || premoveTo_.isEmpty()) {
        setMarks({}, {}, {}, {});
        return;
    }
    // The opponent's piece is still sliding: the premove is asked for once it stands.
    scene_->clockScope().start(askForPremove());
}

platform::Routine MoveAssist::askForPremove()
{
    co_await scene_->clockScope().clock().wait(PlayChessScene::moveSpeed);
    Grid *grid = scene_->grid;
    GridPiece *from = nullptr, *to = nullptr;
    // The marks are read after the wait, so a premove let go during the slide matches no cell and
    // ends here without a message.
    for (GridPiece *cell : grid->gridPieces) {
        if (cell->objectName() == premoveFrom_)
            from = cell;
        if (cell->objectName() == premoveTo_)
            to = cell;
    }
    if (!from || !to || !net::GameStateManager::Instance().IsYourTurn)
        co_return;
    // The opponent took it (the notation's board has the position after the opponent's move).
    const NotationBoard::Piece standing =
        scene_->notationBoard().at(from->boardPosition.X, from->boardPosition.Y);
    // A captured piece leaves the opponent's colour on its point, so the origin no longer holds
    // the player's own. The destination is then marked as dropped.
    if (standing.color != ownColor()) {
        setMarks({}, {}, {}, premoveTo_);
        toast(kPremoveDropped);
        co_return;
    }
    awaited_ = Awaited{coordinateOf(*from), {coordinateOf(*to)}, true, {}};
    scene_->RequestValidMoves(from->boardPosition);
}

void MoveAssist::OnValidMovesShown(GridPiece *selected)
{
    // An answer for another piece leaves the awaited move in place.
    if (!awaited_ || !selected || !sameCoordinate(awaited_->from, coordinateOf(*selected)))
        return;
    // Taken out before anything is played, so one answer serves one move and a later selection of
    // the same piece by hand does not play it again.
    const Awaited awaited = *std::exchange(awaited_, std::nullopt);
    std::vector<GridPiece *> legal;
    for (ChessCoordinate to : awaited.to) {
        GridPiece *cell = scene_->grid->GetGridPiece(to);
        if (cell && cell->gridState() == EGridPieceState::ValidMove)
            legal.push_back(cell);
    }
    if (awaited.premove) {
        // A premove has a single destination, so this asks whether that one is legal in the
        // position the opponent left.
        if (legal.size() == 1) {
            setMarks({}, {}, {}, {});
            // Called directly and not through a click, so the move does not pass TakeTap and asks
            // for no second tap. MoveHere takes its origin from the grid's selected piece.
            legal.front()->MoveHere();
        } else {
            setMarks({}, {}, {}, premoveTo_);
            toast(kPremoveDropped);
        }
        return;
    }
    if (legal.size() == 1)
        legal.front()->MoveHere();
    else
        toast(kIllegalMove + awaited.text);
}

// Lists the moves a text could mean without testing whether they are legal; Submit checks the
// origin and OnValidMovesShown the destination. Empty or blank text gives none.
std::vector<MoveAssist::Candidate> MoveAssist::Candidates(const QString &typed) const
{
    const QString text = typed.simplified();
    std::vector<Candidate> out;
    if (text.isEmpty())
        return out;
    // The coordinate form is tried first and gives one candidate. A leading role word is matched
    // but not used. "h7-e7" becomes (7, 7) to (4, 7): the letter counts from a = 0 and the digit
    // is the board's Y as it stands.
    if (const QRegularExpressionMatch m = kCoordinateForm.match(text); m.hasMatch()) {
        auto file = [&](int group) {
            return std::int8_t(m.captured(group).toLower().at(0).unicode() - u'a');
        };
        auto rank = [&](int group) { return std::int8_t(m.captured(group).toInt()); };
        out.push_back({ChessCoordinate(file(1), rank(2)), ChessCoordinate(file(3), rank(4))});
        return out;
    }
    // The player's notation: every move of one of the player's pieces that is written so.
    const NotationBoard &board = scene_->notationBoard();
    const PieceColor own = ownColor();
    for (std::int8_t fx = 0; fx < 9; ++fx)
        for (std::int8_t fy = 0; fy < 10; ++fy) {
            const NotationBoard::Piece piece = board.at(fx, fy);
            if (piece.color != own)
                continue;
            for (std::int8_t tx = 0; tx < 9; ++tx)
                for (std::int8_t ty = 0; ty < 10; ++ty) {
                    // Points held by the player's own pieces cannot be destinations; empty points
                    // and the opponent's pieces can.
                    if ((tx == fx && ty == fy) || board.at(tx, ty).color == own)
                        continue;
                    MoveInfo move;
                    move.Color = own;
                    move.FromCoord = ChessCoordinate(fx, fy);
                    move.ToCoord = ChessCoordinate(tx, ty);
                    move.MovedRole = piece.role;
                    // No rule of movement is applied, so one text may fit several destinations of
                    // a piece. All are kept, and the marked legal cells decide among them.
                    if (board.Vietnamese(move).compare(text, Qt::CaseInsensitive) == 0)
                        out.push_back({move.FromCoord, move.ToCoord});
                }
        }
    return out;
}

// True means the text was taken as a move or premove, not that it was played: on the player's
// turn, legality is known only when the destinations are shown.
bool MoveAssist::Submit(const QString &text)
{
    const std::vector<Candidate> candidates = Candidates(text);
    if (candidates.empty()) {
        toast(kUnknownMove + text.simplified());
        return false;
    }
    const ChessCoordinate from = candidates.front().from;
    Awaited awaited{from, {}, false, text.simplified()};
    for (const Candidate &candidate : candidates) {
        if (!sameCoordinate(candidate.from, from)) { // two pieces could mean it
            toast(kUnknownMove + awaited.text);
            return false;
        }
        awaited.to.push_back(candidate.to);
    }
    GridPiece *origin = scene_->grid->GetGridPiece(from);
    // The coordinate form can name an empty point or an opponent's piece, which Candidates lets
    // through.
    if (!ownPiece(origin)) {
        toast(kIllegalMove + awaited.text);
        return false;
    }
    const net::GameStateManager &state = net::GameStateManager::Instance();
    if (!state.IsYourTurn) {
        // Typed while the opponent thinks: a premove, when there is one place it can go.
        if (!premoveOn() || awaited.to.size() != 1 || !premoveTap(origin)) {
            toast(kNotYourTurn);
            return false;
        }
        if (GridPiece *to = scene_->grid->GetGridPiece(awaited.to.front()))
            premoveTap(to);
        return true;
    }
    // Refused without a toast while the last move is still unanswered.
    if (scene_->movePending())
        return false;
    setMarks({}, {}, {}, {});
    // Stored before the request, so the answer finds it however soon it comes.
    awaited_ = std::move(awaited);
    scene_->RequestValidMoves(origin->boardPosition);
    return true;
}

} // namespace pavonex::match
