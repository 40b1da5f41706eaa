#pragma once

// An endgame level played on the match screen: the level's title and the moves left where the
// game's title usually is, a retry and a hint (the engine's move, marked on the board, for a
// star), no draw offer, and the level's own result when the server reports how the attempt ended:
// cleared (stars, the first clear's gold, the next level) or failed (retry, or back to the ladder).
// The back button returns to the ladder.

#include "match/MatchMode.h"
#include "match/PlayChessScene.h"
#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/link/ServerMessageEvent.h"
#include "net/records/LevelRecords.h"
#endif
#include "platform/ui/Elements.h"
#include "services/feedback/RotateForever.h"

#include <QVariantList>

namespace pavonex::platform {
class Routine;
}
namespace pavonex::net {
class SignalRController;
}

namespace pavonex::levels {

// How an attempt ended.
class LevelResultPanel : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *title MEMBER title CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *reason MEMBER reason CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *rewardText MEMBER rewardText CONSTANT)
    Q_PROPERTY(int stars READ stars NOTIFY changed)
    Q_PROPERTY(bool cleared READ cleared NOTIFY changed)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnNext MEMBER btnNext CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnRetry MEMBER btnRetry CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnLadder MEMBER btnLadder CONSTANT)
public:
    explicit LevelResultPanel(ui::UiElement *parent);
    void Show(const net::LevelResultData &result);

    int stars() const { return stars_; }
    bool cleared() const { return cleared_; }

    ui::TextElement *const title;
    ui::TextElement *const reason;
    ui::TextElement *const rewardText; // "+500" on a first clear, else empty
    ui::ButtonElement *const btnNext;  // only when cleared
    ui::ButtonElement *const btnRetry;
    ui::ButtonElement *const btnLadder;

signals:
    void changed();

private:
    int stars_ = 0;
    bool cleared_ = false;
};

class LevelMode : public match::MatchMode
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *levelTitle MEMBER levelTitle CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *movesLeftText MEMBER movesLeftText CONSTANT)
    Q_PROPERTY(int stars READ stars NOTIFY starsChanged)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnRetry MEMBER btnRetry CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnHint MEMBER btnHint CONSTANT)
    Q_PROPERTY(pavonex::match::QuestionPanel *hintQuestion MEMBER hintQuestion CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *hintFrom MEMBER hintFrom CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *hintTo MEMBER hintTo CONSTANT)
    Q_PROPERTY(QVariantList hintCells READ hintCells NOTIFY hintChanged)
    Q_PROPERTY(pavonex::feedback::RotateForever *spinner MEMBER spinner CONSTANT)
    Q_PROPERTY(pavonex::levels::LevelResultPanel *levelResult MEMBER levelResult CONSTANT)
public:
    LevelMode(match::PlayChessScene &scene, net::LevelPlayData play);

    void Start() override;
    void OnBack() override;
    void OnGameStarted() override;

    void OnServerResponse(const net::ServerMessage &message);
    void OnServerNotify(const net::ServerMessage &message);

    void OnBtnRetryClicked();
    void OnBtnHintClicked();
    void OnHintAnswered(int index); // 1: take the hint
    void OnBtnNextClicked();
    void OnBtnLadderClicked();

    const net::LevelPlayData &play() const { return play_; }
    int movesLeft() const { return movesLeft_; }
    int stars() const { return play_.Stars; }
    // The board's cells of the hinted move (origin, destination), empty when none is shown.
    QVariantList hintCells() const;

    ui::TextElement *const levelTitle;    // "Ải 3: Chiếu bí 2 nước"
    ui::TextElement *const movesLeftText; // "Còn 2 nước"
    ui::ButtonElement *const btnRetry;
    ui::ButtonElement *const btnHint;
    match::QuestionPanel *const hintQuestion;
    ui::TextElement *const hintFrom; // the hinted move's cells by name ("X - Y"), shown while marked
    ui::TextElement *const hintTo;
    feedback::RotateForever *const spinner; // while a level's start or a hint is asked for
    LevelResultPanel *const levelResult;

signals:
    void starsChanged();
    void hintChanged();

private:
    void showPlay();
    void setMovesLeft(int moves);
    void clearHint();
    void markHint(const net::LevelHintData &hint);
    net::SignalRController *beginAttempt(bool next);
    void onStartAnswer(const net::ServerMessage &message);
    void onHintAnswer(const net::ServerMessage &message);
    void toast(const QString &text);
    platform::Routine ShowResult(net::LevelResultData result);

    match::PlayChessScene &scene_;
    net::LevelPlayData play_;
    int movesLeft_ = 0;
    bool inPlay_ = false;    // a game of the level is on the board and not over
    bool starting_ = false;  // a start or retry waits for its answer
    bool nextAsked_ = false; // that start is the next level's
    bool hintAsked_ = false;
    net::ServerMessageEvent::Subscription notifySubscription_;
    net::ServerMessageEvent::Subscription responseSubscription_;
};

// The ladder screen under its name, and the match screen's level mode for the level it started.
void registerLevelScreens();

} // namespace pavonex::levels
