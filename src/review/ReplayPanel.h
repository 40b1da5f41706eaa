#pragma once

// The replay of a finished match ("ReplayPanel", over whatever screen opened it): the board at the
// end of the game, stepped back and forth by buttons, by a drag along the move strip and by the
// arrow keys; the strip marks the move shown. The last move and the captures are drawn as in
// play. A face-down game replays as the player saw it: pieces face down until they moved.
//
// A CỜ TƯỚNG match is also reviewed by the engine: an evaluation bar and its figure, the engine's
// best move as an arrow and its line, and every move's mark (?!, ?, ??) with a count per side.
// A stored review opens at once; otherwise the engine runs in the background while the replay
// goes on, and the finished review is kept with the match. Without an engine, or when it fails,
// the review says why and the replay is unchanged. Closing the panel hides it (and stops the
// engine); the next opening over the same screen shows it again with the new match.

#include "history/GameRecord.h"
#include "match/board/Grid.h"
#include "platform/engine/ReviewEngine.h"
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"
#include "review/GameReview.h"

#include <functional>
#include <memory>

namespace pavonex::review {

// One move of the strip.
class ReplayMove : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString mark READ mark NOTIFY changed)
    Q_PROPERTY(bool current READ current NOTIFY changed)
    Q_PROPERTY(bool red READ red NOTIFY changed)
public:
    using ui::UiElement::UiElement;

    QString text() const { return text_; }
    QString mark() const { return mark_; }
    bool current() const { return current_; }
    bool red() const { return red_; }
    // Everything the entry shows at once: its views hear of it once, and not at all when nothing
    // changed (an entry reused for the same move of another opening).
    void assign(const QString &text, bool red, const QString &mark, bool current);
    void setMark(const QString &mark);
    void setCurrent(bool current);

signals:
    void changed();

private:
    QString text_;
    QString mark_;
    bool current_ = false;
    bool red_ = true;
};

class ReplayPanel : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::match::Grid *grid MEMBER grid CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *board MEMBER board CONSTANT)
    Q_PROPERTY(qreal boardRatio READ boardRatio CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *txtTitle MEMBER txtTitle CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *txtPly MEMBER txtPly CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *moves MEMBER moves CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *redCaptured MEMBER redCaptured CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *blackCaptured MEMBER blackCaptured CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnFirst MEMBER btnFirst CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnBack MEMBER btnBack CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnForward MEMBER btnForward CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnLast MEMBER btnLast CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *review MEMBER review CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *txtReviewStatus MEMBER txtReviewStatus CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *progress MEMBER progress CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *evalBar MEMBER evalBar CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *txtEval MEMBER txtEval CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *txtLine MEMBER txtLine CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *txtRedCounts MEMBER txtRedCounts CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *txtBlackCounts MEMBER txtBlackCounts CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *arrow MEMBER arrow CONSTANT)
    Q_PROPERTY(QPointF arrowFrom READ arrowFrom NOTIFY plyChanged)
    Q_PROPERTY(QPointF arrowTo READ arrowTo NOTIFY plyChanged)
    Q_PROPERTY(int ply READ ply NOTIFY plyChanged)
    Q_PROPERTY(int plyCount READ plyCount NOTIFY plyChanged)
    Q_PROPERTY(bool redBottom READ redBottom NOTIFY plyChanged)
public:
    using EngineFactory = std::function<std::unique_ptr<engine::ReviewEngine>()>;

    static inline const QString kCoUpNoReview =
        QStringLiteral("CỜ ÚP: chỉ xem lại. Quân úp nên máy không phân tích được.");
    static inline const QString kReviewRunning = QStringLiteral("Máy đang phân tích ván cờ…");
    static inline const QString kReviewOff =
        QStringLiteral(" Không phân tích được, vẫn xem lại được ván cờ.");

    explicit ReplayPanel(ui::UiElement *parent = nullptr);
    ~ReplayPanel() override;

    // The engine the review uses; the desktop's fairy-stockfish unless set (tests set their own).
    static void setEngineFactory(EngineFactory factory);

    // Opens the record at its last position and starts (or shows) its review.
    void SetRecord(const history::GameRecord &record);
    const history::GameRecord &record() const { return record_; }

    Q_INVOKABLE void OnBtnFirstClicked() { GoTo(0); }
    Q_INVOKABLE void OnBtnBackClicked() { GoTo(ply_ - 1); }
    Q_INVOKABLE void OnBtnForwardClicked() { GoTo(ply_ + 1); }
    Q_INVOKABLE void OnBtnLastClicked() { GoTo(plyCount()); }
    // The position after the given number of moves (clamped to the game).
    Q_INVOKABLE void GoTo(int ply);
    Q_INVOKABLE void Close();

    int ply() const { return ply_; }
    int plyCount() const { return int(moves_.size()); }
    qreal boardRatio() const { return 0.88; }
    // Whether Red's side is drawn at the bottom (the viewer's own side, as in play).
    bool redBottom() const { return grid->viewerIsRed.value_or(true); }
    QPointF arrowFrom() const { return arrowFrom_; }
    QPointF arrowTo() const { return arrowTo_; }
    // The review shown, once there is one.
    const std::optional<ReviewResult> &reviewResult() const { return review_; }

    match::Grid *const grid;
    ui::ImageElement *const board;
    ui::TextElement *const txtTitle;
    ui::TextElement *const txtPly;
    ui::ListElement *const moves;
    ui::ListElement *const redCaptured;   // what Red took
    ui::ListElement *const blackCaptured; // what Black took
    ui::ButtonElement *const btnFirst;
    ui::ButtonElement *const btnBack;
    ui::ButtonElement *const btnForward;
    ui::ButtonElement *const btnLast;
    ui::ButtonElement *const btnClose;
    ui::UiElement *const review;
    ui::TextElement *const txtReviewStatus;
    ui::ImageElement *const progress;
    ui::ImageElement *const evalBar;
    ui::TextElement *const txtEval;
    ui::TextElement *const txtLine;
    ui::TextElement *const txtRedCounts;
    ui::TextElement *const txtBlackCounts;
    ui::UiElement *const arrow;

signals:
    void plyChanged();

private:
    void startReview();
    void stopReview();
    void showReview(const ReviewResult &result);
    void showPosition();
    void showEvaluation();
    // The moves, positions and notation of record_, worked out again only when its game differs
    // from the one they were worked out for (the same match opened again reads them as they are).
    void prepareGame(bool coUp);
    // record_'s stored review, decoded unless it is the text decoded last; none when unreadable.
    const std::optional<ReviewResult> &storedReview();
    void showCaptures();

    history::GameRecord record_;
    std::vector<match::MoveInfo> moves_;
    std::vector<match::NotationBoard> boards_; // the position before each move, and the last
    QStringList notation_;                     // each move's entry text in the strip
    // What moves_, boards_ and notation_ were worked out from.
    std::vector<std::string> preparedMoves_;
    QString preparedFen_;
    bool preparedCoUp_ = false;
    bool prepared_ = false;
    QByteArray decodedText_;
    std::optional<ReviewResult> decoded_;
    int ply_ = 0;
    std::optional<ReviewResult> review_;
    std::unique_ptr<engine::ReviewEngine> engine_;
    GameReviewer *reviewer_ = nullptr;
    QPointF arrowFrom_;
    QPointF arrowTo_;
};

// Adds "ReplayPanel" and makes it the opener of finished matches (over the active screen).
void registerReviewResources();

} // namespace pavonex::review
