#include "review/ReplayPanel.h"

#include "match/PlayChessScene.h"
#include "match/board/ResourceLoader.h"
#include "match/notation/FenBoard.h"
#include "net/link/SignalRController.h"
#include "platform/scenes/SceneHost.h"
#include "platform/ui/UiResources.h"

#include <QLoggingCategory>
#include <QPointer>

namespace pavonex::review {

Q_DECLARE_LOGGING_CATEGORY(lcReview)

using match::MoveInfo;
using match::NotationBoard;
using match::PieceColor;
using match::PieceRole;

namespace {
ReplayPanel::EngineFactory &engineFactory()
{
    static ReplayPanel::EngineFactory factory;
    return factory;
}

// The desktop engine at a fixed time per position: about half a minute for a long game.
constexpr int kMoveTimeMs = 300;

// The position the record starts from: its start FEN (an imported game may begin anywhere), else
// the usual start of its game. A FEN the rules refuse falls back to the usual start, logged.
NotationBoard startBoard(const history::GameRecord &record, bool coUp)
{
    if (coUp || record.startFen.trimmed().isEmpty())
        return NotationBoard::Start(coUp);
    std::string problem;
    const std::optional<NotationBoard> board =
        match::ReadFenBoard(record.startFen.trimmed().toStdString(), &problem);
    if (!board) {
        qCWarning(lcReview) << "match" << record.matchId << "starts from a FEN the rules refuse ("
                            << problem.c_str() << "); replayed from the usual start";
        return NotationBoard::Start(false);
    }
    return *board;
}

// The player's chosen board, as the match screen draws it; the first for none.
QString chosenBoard()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    const int theme = link ? link->User.BoardThemeId : 0;
    return QStringLiteral("boards/%1")
        .arg(theme >= 1 && theme <= match::PlayChessScene::kBoardCount ? theme : 1);
}

QString countsText(const std::array<int, 3> &counts)
{
    return QStringLiteral("?! %1   ? %2   ?? %3").arg(counts[0]).arg(counts[1]).arg(counts[2]);
}
} // namespace

void ReplayMove::assign(const QString &text, bool red, const QString &mark, bool current)
{
    if (text_ == text && red_ == red && mark_ == mark && current_ == current)
        return;
    text_ = text;
    red_ = red;
    mark_ = mark;
    current_ = current;
    emit changed();
}

void ReplayMove::setMark(const QString &mark)
{
    if (mark_ != mark) {
        mark_ = mark;
        emit changed();
    }
}

void ReplayMove::setCurrent(bool current)
{
    if (current_ != current) {
        current_ = current;
        emit changed();
    }
}

ReplayPanel::ReplayPanel(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("ReplayPanel")), grid(new match::Grid(this, false)),
      board(new ui::ImageElement(this, QStringLiteral("board"))),
      txtTitle(new ui::TextElement(this, QStringLiteral("txtTitle"))),
      txtPly(new ui::TextElement(this, QStringLiteral("txtPly"))),
      moves(new ui::ListElement(this, QStringLiteral("moves"))),
      redCaptured(new ui::ListElement(this, QStringLiteral("redCaptured"))),
      blackCaptured(new ui::ListElement(this, QStringLiteral("blackCaptured"))),
      btnFirst(new ui::ButtonElement(this, QStringLiteral("btnFirst"))),
      btnBack(new ui::ButtonElement(this, QStringLiteral("btnBack"))),
      btnForward(new ui::ButtonElement(this, QStringLiteral("btnForward"))),
      btnLast(new ui::ButtonElement(this, QStringLiteral("btnLast"))),
      btnClose(new ui::ButtonElement(this, QStringLiteral("btnClose"))),
      review(new ui::UiElement(this, QStringLiteral("review"))),
      txtReviewStatus(new ui::TextElement(review, QStringLiteral("txtReviewStatus"))),
      progress(new ui::ImageElement(review, QStringLiteral("progress"))),
      evalBar(new ui::ImageElement(review, QStringLiteral("evalBar"))),
      txtEval(new ui::TextElement(review, QStringLiteral("txtEval"))),
      txtLine(new ui::TextElement(review, QStringLiteral("txtLine"))),
      txtRedCounts(new ui::TextElement(review, QStringLiteral("txtRedCounts"))),
      txtBlackCounts(new ui::TextElement(review, QStringLiteral("txtBlackCounts"))),
      arrow(new ui::UiElement(this, QStringLiteral("arrow")))
{
    // The board's size is known before its first build: its view is laid out from the start.
    grid->setSize({grid->width, grid->width / grid->layoutRatio});
    moves->setTemplate<ReplayMove>();
    redCaptured->setTemplate<ui::ImageElement>();
    blackCaptured->setTemplate<ui::ImageElement>();
    board->setSource(chosenBoard());
    connect(btnFirst, &ui::ButtonElement::clicked, this, &ReplayPanel::OnBtnFirstClicked);
    connect(btnBack, &ui::ButtonElement::clicked, this, &ReplayPanel::OnBtnBackClicked);
    connect(btnForward, &ui::ButtonElement::clicked, this, &ReplayPanel::OnBtnForwardClicked);
    connect(btnLast, &ui::ButtonElement::clicked, this, &ReplayPanel::OnBtnLastClicked);
    connect(btnClose, &ui::ButtonElement::clicked, this, &ReplayPanel::Close);
    progress->setActive(false);
    progress->setFillAmount(0);
    evalBar->setActive(false);
    txtEval->setActive(false);
    txtLine->setActive(false);
    txtRedCounts->setActive(false);
    txtBlackCounts->setActive(false);
    arrow->setActive(false);
}

ReplayPanel::~ReplayPanel()
{
    stopReview();
}

void ReplayPanel::stopReview()
{
    // The reviewer listens to the engine: it goes first.
    delete reviewer_;
    reviewer_ = nullptr;
    engine_.reset();
}

void ReplayPanel::setEngineFactory(EngineFactory factory)
{
    engineFactory() = std::move(factory);
}

void ReplayPanel::SetRecord(const history::GameRecord &record)
{
    // A panel opened again starts clean: the last match's review and engine go.
    stopReview();
    review_.reset();
    txtReviewStatus->setText(QString());
    progress->setActive(false);
    progress->setFillAmount(0);
    for (ui::UiElement *shown : std::initializer_list<ui::UiElement *>{evalBar, txtEval, txtLine,
                                                                       txtRedCounts, txtBlackCounts, arrow})
        shown->setActive(false);
    record_ = record;
    const bool coUp = record.gameType == int(match::EGameKind::CoUp);
    prepareGame(coUp);
    board->setSource(chosenBoard());
    txtTitle->setText(record.redName + QStringLiteral("  –  ") + record.blackName);

    // The viewer's own side at the bottom, as in play; a watcher sees Red at the bottom.
    // The cells are built again only when the side at the bottom changes: every cell's piece is
    // set from the position below anyway.
    const bool redBottom = record.watched || record.viewerId != record.blackId || record.blackId == 0;
    if (grid->gridPieces.isEmpty() || grid->viewerIsRed != redBottom) {
        grid->setActive(false);
        grid->viewerIsRed = redBottom;
        grid->faceDownStart = coUp;
        grid->setActive(true);
    }

    // The strip in one go: the entries of an earlier opening are reused, the missing ones made in
    // one insertion, and each entry is given its text, mark and the last move's mark at once.
    const std::optional<ReviewResult> *stored = coUp || record.review.isEmpty() ? nullptr : &storedReview();
    const std::vector<MoveMark> *marks = stored && *stored ? &(*stored)->marks : nullptr;
    moves->resize(int(moves_.size()));
    for (int i = 0; i < moves->count(); ++i) {
        auto *entry = static_cast<ReplayMove *>(moves->itemAt(i));
        entry->setObjectName(QStringLiteral("move%1").arg(i + 1));
        const std::size_t at = std::size_t(i);
        entry->assign(notation_[i], moves_[at].Color == PieceColor::Red,
                      marks && at < marks->size() ? MarkText((*marks)[at]) : QString(),
                      i == moves->count() - 1);
    }

    ply_ = plyCount();
    showPosition();
    if (coUp) {
        txtReviewStatus->setText(kCoUpNoReview);
        return;
    }
    if (stored && *stored) {
        showReview(**stored);
        return;
    }
    startReview();
}

void ReplayPanel::prepareGame(bool coUp)
{
    if (prepared_ && preparedCoUp_ == coUp && preparedFen_ == record_.startFen &&
        preparedMoves_ == record_.moves)
        return;
    moves_ = RecordMoves(record_);
    boards_.clear();
    boards_.reserve(moves_.size() + 1);
    boards_.push_back(startBoard(record_, coUp));
    notation_.clear();
    notation_.reserve(qsizetype(moves_.size()));
    for (std::size_t i = 0; i < moves_.size(); ++i) {
        notation_.append(QStringLiteral("%1. %2").arg(i + 1).arg(boards_.back().Vietnamese(moves_[i])));
        boards_.push_back(boards_.back());
        boards_.back().Apply(moves_[i]);
    }
    preparedMoves_ = record_.moves;
    preparedFen_ = record_.startFen;
    preparedCoUp_ = coUp;
    prepared_ = true;
}

const std::optional<ReviewResult> &ReplayPanel::storedReview()
{
    if (decodedText_ != record_.review || (decoded_ && decoded_->positions.size() != moves_.size() + 1)) {
        decoded_ = ReviewResult::fromJson(record_.review, moves_.size());
        decodedText_ = record_.review;
    }
    return decoded_;
}

void ReplayPanel::startReview()
{
    engine_ = engineFactory() ? engineFactory()() : engine::makeUciReviewEngine({.moveTimeMs = kMoveTimeMs});
    if (!engine_) {
        txtReviewStatus->setText(engine::ReviewEngine::describe(engine::ReviewEngine::Failure::Missing) +
                                 kReviewOff);
        return;
    }
    reviewer_ = new GameReviewer(engine_.get(), record_.startFen, moves_, this);
    connect(reviewer_, &GameReviewer::progress, this, [this](int done, int total) {
        progress->setActive(true);
        progress->setFillAmount(total > 0 ? qreal(done) / total : 0);
        txtReviewStatus->setText(kReviewRunning + QStringLiteral(" %1/%2").arg(done).arg(total));
    });
    connect(reviewer_, &GameReviewer::failed, this, [this](const QString &why) {
        progress->setActive(false);
        txtReviewStatus->setText(why + kReviewOff);
        engine_.release()->deleteLater();
    });
    connect(reviewer_, &GameReviewer::finished, this, [this](const ReviewResult &result) {
        record_.review = result.toJson();
        history::GameRecordHooks::keepReview(record_.id, record_.review);
        showReview(result);
        // The engine's work is done: its process goes now rather than with the panel.
        engine_.release()->deleteLater();
    });
    reviewer_->start();
}

void ReplayPanel::showReview(const ReviewResult &result)
{
    review_ = result;
    progress->setActive(false);
    txtReviewStatus->setText(QString());
    evalBar->setActive(true);
    txtEval->setActive(true);
    txtLine->setActive(true);
    txtRedCounts->setActive(true);
    txtBlackCounts->setActive(true);
    txtRedCounts->setText(countsText(result.counts[0]));
    txtBlackCounts->setText(countsText(result.counts[1]));
    for (int i = 0; i < moves->count() && std::size_t(i) < result.marks.size(); ++i)
        static_cast<ReplayMove *>(moves->itemAt(i))->setMark(MarkText(result.marks[std::size_t(i)]));
    showEvaluation();
    emit plyChanged();
}

void ReplayPanel::GoTo(int ply)
{
    ply = std::clamp(ply, 0, plyCount());
    if (ply == ply_)
        return;
    ply_ = ply;
    showPosition();
}

void ReplayPanel::showPosition()
{
    const NotationBoard &position = boards_[std::size_t(ply_)];
    for (match::GridPiece *cell : grid->gridPieces) {
        const NotationBoard::Piece piece = position.at(cell->boardPosition.X, cell->boardPosition.Y);
        if (piece.empty()) {
            cell->HidePiece();
            continue;
        }
        const match::Sprite art =
            match::ResourceLoader::LoadChessItem(piece.faceDown ? PieceRole::None : piece.role, piece.color);
        if (!cell->hasPiece() || cell->chessItem->chess->source() != art.path())
            cell->SetChessItem(art);
    }
    grid->Clear();
    if (ply_ > 0) {
        const MoveInfo &last = moves_[std::size_t(ply_ - 1)];
        if (match::GridPiece *from = grid->GetGridPiece(last.FromCoord))
            from->SetLastPos();
        if (match::GridPiece *to = grid->GetGridPiece(last.ToCoord))
            to->SetHighlight();
    }

    showCaptures();

    for (int i = 0; i < moves->count(); ++i)
        static_cast<ReplayMove *>(moves->itemAt(i))->setCurrent(i == ply_ - 1);
    txtPly->setText(ply_ == 0 ? QStringLiteral("Thế cờ ban đầu")
                              : QStringLiteral("Nước %1/%2").arg(ply_).arg(plyCount()));
    btnFirst->setInteractable(ply_ > 0);
    btnBack->setInteractable(ply_ > 0);
    btnForward->setInteractable(ply_ < plyCount());
    btnLast->setInteractable(ply_ < plyCount());
    showEvaluation();
    emit plyChanged();
}

void ReplayPanel::showCaptures()
{
    // Each tray's pictures are reused from the position shown before: only the ones that differ
    // change, and a tray grows or shrinks by the captures between the two positions.
    struct Taken
    {
        QString path;
        qreal opacity;
    };
    std::vector<Taken> byRed, byBlack;
    for (int i = 0; i < ply_; ++i) {
        const MoveInfo &move = moves_[std::size_t(i)];
        if (move.CapturedRole == PieceRole::None && !move.IsCapturedHidden)
            continue;
        const PieceColor taken = match::opposite(move.Color);
        // A face-down piece whose role the viewer learnt shows its face, half transparent.
        const bool learnt = move.IsCapturedHidden && move.CapturedRole != PieceRole::None;
        (move.Color == PieceColor::Red ? byRed : byBlack)
            .push_back({match::ResourceLoader::LoadChessItem(move.CapturedRole, taken).path(),
                        learnt ? 120.0 / 255.0 : 1.0});
    }
    for (auto [tray, pictures] : {std::pair{redCaptured, &byRed}, std::pair{blackCaptured, &byBlack}}) {
        tray->resize(int(pictures->size()));
        for (int i = 0; i < tray->count(); ++i) {
            auto *entry = static_cast<ui::ImageElement *>(tray->itemAt(i));
            entry->setSource((*pictures)[std::size_t(i)].path);
            entry->setOpacity((*pictures)[std::size_t(i)].opacity);
        }
    }
}

void ReplayPanel::showEvaluation()
{
    if (!review_ || std::size_t(ply_) >= review_->positions.size()) {
        arrow->setActive(false);
        return;
    }
    const PositionReview &position = review_->positions[std::size_t(ply_)];
    evalBar->setFillAmount(RedShare(position.score, position.redToMove));
    txtEval->setText(FormatEvaluation(position.score, position.redToMove));
    // The engine's line in our notation, read on the boards it passes through.
    NotationBoard board = boards_[std::size_t(ply_)];
    QStringList words;
    for (const QString &uci : position.line) {
        const std::optional<MoveInfo> move = MoveFromUci(board, uci);
        if (!move)
            break;
        words.append(board.Vietnamese(*move));
        board.Apply(*move);
        if (words.size() == 6)
            break;
    }
    txtLine->setText(words.isEmpty() ? QStringLiteral("Hết nước đi.")
                                     : QStringLiteral("Máy: ") + words.join(u' '));
    const std::optional<MoveInfo> best = MoveFromUci(boards_[std::size_t(ply_)], position.bestMove);
    match::GridPiece *from = best ? grid->GetGridPiece(best->FromCoord) : nullptr;
    match::GridPiece *to = best ? grid->GetGridPiece(best->ToCoord) : nullptr;
    arrow->setActive(from && to);
    if (from && to) {
        arrowFrom_ = from->anchoredPosition();
        arrowTo_ = to->anchoredPosition();
    }
}

void ReplayPanel::Close()
{
    // Hidden, not destroyed: the next opening over the same screen reuses the built board and its
    // views. The engine stops now all the same.
    stopReview();
    setActive(false);
}

void registerReviewResources()
{
    ui::UiResources::add<ReplayPanel>(
        QStringLiteral("ReplayPanel"),
        ui::UiResources::viewIn(QStringLiteral("review"), QStringLiteral("ReplayPanel")));
    history::GameRecordHooks::setReplayOpener([](const history::GameRecord &record) {
        scenes::SceneHost *host = scenes::SceneHost::instance();
        scenes::IScene *scene = host ? host->activeScene() : nullptr;
        if (!scene) {
            qCWarning(lcReview) << "no screen to open the replay of match" << record.matchId << "over";
            return;
        }
        // The panel closed last over this screen is opened again when nothing has been opened over
        // it since (it would stand under that); otherwise a new one.
        static QPointer<ReplayPanel> kept;
        ui::UiElement *over = scene->popupParent();
        const QList<ui::UiElement *> popups = over->popups();
        if (kept && (kept->isActive() || popups.isEmpty() || popups.constLast() != kept)) {
            kept->destroy();
            kept = nullptr;
        }
        ReplayPanel *panel = kept;
        if (!panel)
            panel = ui::UiResources::instantiate<ReplayPanel>(QStringLiteral("ReplayPanel"), over);
        if (!panel)
            return;
        kept = panel;
        panel->fillParent();
        panel->SetRecord(record);
        panel->setActive(true);
    });
}

} // namespace pavonex::review
