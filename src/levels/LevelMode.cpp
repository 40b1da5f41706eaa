/*
 * Runs one endgame level on top of the match screen. The constructor subscribes to the server's
 * notices and answers, and OnGameStarted then puts the level's own position on the board and works
 * out the moves left. From there the notices drive the play: each readable move clears the hint
 * and may cost a move, and the level's end brings up the result panel after a delay. Retry, next
 * and hint go out as requests, and starting_ and hintAsked_ decide whether an answer is taken. The
 * texts and stars come from play_, so it has to be updated before showPlay is called.
 */
#include "levels/LevelMode.h"

#include "levels/LevelScene.h"
#include "levels/LevelSession.h"
#include "levels/LevelTexts.h"
#include "match/notation/FenBoard.h"
#include "match/notation/MoveInfo.h"
#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/records/RecordJson.h"
#include "net/state/GameStateManager.h"
#include "platform/clock/FrameClock.h"
#include "platform/clock/Routine.h"
#include "platform/scenes/SceneHost.h"
#include "services/popups/Extension.h"

#include <QLoggingCategory>

#include <algorithm>

namespace pavonex::levels {

// The category itself is defined in LevelScene.cpp, and a second definition here would clash at
// link time.
Q_DECLARE_LOGGING_CATEGORY(lcLevels)

using net::OperationCode;
using net::ResultCode;

namespace {

// The level's result waits for the end's effect to play out, as a match's result does.
constexpr double kResultDelay = 3;

QString qs(const net::Text &text)
{
    return text ? QString::fromStdString(*text) : QString();
}

// The view points into the message's own string, so it must not be kept longer than the message.
std::string_view codeOf(const net::ServerMessage &message)
{
    return message.ErrorCode ? std::string_view(*message.ErrorCode) : std::string_view();
}

// An unreadable payload is logged here with its operation code, so callers only have to handle the
// empty result.
template <class R>
std::optional<R> payloadOf(const net::ServerMessage &message)
{
    std::string error;
    std::optional<R> record = net::readPayload<R>(message, &error);
    if (!record)
        qCWarning(lcLevels).noquote()
            << qs(message.OperationCode) + " dropped: " + QString::fromStdString(error);
    return record;
}

void loadScene(const QString &name)
{
    if (scenes::SceneHost *host = scenes::SceneHost::instance())
        host->load(name);
}

// hintCells compares this text with the object names of the grid's cells, so the format has to
// stay the same as theirs: x 4 and y 7 give "4 - 7".
QString cellName(int x, int y)
{
    return QStringLiteral("%1 - %2").arg(x).arg(y);
}

} // namespace

LevelResultPanel::LevelResultPanel(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("levelResult")),
      title(new ui::TextElement(this, QStringLiteral("title"))),
      reason(new ui::TextElement(this, QStringLiteral("reason"))),
      rewardText(new ui::TextElement(this, QStringLiteral("rewardText"))),
      btnNext(new ui::ButtonElement(this, QStringLiteral("btnNextLevel"))),
      btnRetry(new ui::ButtonElement(this, QStringLiteral("btnRetry"))),
      btnLadder(new ui::ButtonElement(this, QStringLiteral("btnLadder")))
{
    setActive(false);
}

void LevelResultPanel::Show(const net::LevelResultData &result)
{
    cleared_ = result.Cleared;
    // A cleared level shows at least one star even if the server reports 0, and a failed one shows
    // none whatever it reports.
    stars_ = result.Cleared ? std::clamp(result.Stars, 1, 3) : 0;
    title->setText(result.Cleared ? LevelTexts::Cleared : LevelTexts::Failed);
    reason->setText(result.Cleared ? LevelTexts::MovesUsed(result.MovesUsed) : LevelTexts::FailedReason);
    // The panel is reused between attempts, so the text is emptied when there is no reward;
    // otherwise an earlier one would stay.
    rewardText->setText(result.Cleared && result.Reward > 0 ? LevelTexts::Reward(result.Reward) : QString());
    btnNext->setActive(result.Cleared);
    // Sent before the panel is activated, so that whatever is bound to stars and cleared has the
    // new values when it appears.
    emit changed();
    setActive(true);
}

LevelMode::LevelMode(match::PlayChessScene &scene, net::LevelPlayData play)
    : match::MatchMode(&scene, QStringLiteral("levelMode")),
      levelTitle(new ui::TextElement(this, QStringLiteral("levelTitle"))),
      movesLeftText(new ui::TextElement(this, QStringLiteral("movesLeftText"))),
      btnRetry(new ui::ButtonElement(this, QStringLiteral("btnRetry"))),
      btnHint(new ui::ButtonElement(this, QStringLiteral("btnHint"))),
      hintQuestion(new match::QuestionPanel(this, QStringLiteral("hintQuestion"), QStringLiteral("btnHintNo"),
                                            QStringLiteral("btnHintYes"))),
      hintFrom(new ui::TextElement(this, QStringLiteral("hintFrom"))),
      hintTo(new ui::TextElement(this, QStringLiteral("hintTo"))),
      spinner(new feedback::RotateForever(this, QStringLiteral("spinner"))),
      levelResult(new LevelResultPanel(this)), scene_(scene), play_(std::move(play))
{
    hintQuestion->title->setText(LevelTexts::HintQuestion);
    spinner->setActive(false);
    clearHint();
    connect(btnRetry, &ui::ButtonElement::clicked, this, &LevelMode::OnBtnRetryClicked);
    connect(btnHint, &ui::ButtonElement::clicked, this, &LevelMode::OnBtnHintClicked);
    // The first button is "no" and answers 0, the second is "yes" and answers 1; OnHintAnswered
    // relies on this order.
    connect(hintQuestion->btnFirst, &ui::ButtonElement::clicked, this, [this] { OnHintAnswered(0); });
    connect(hintQuestion->btnSecond, &ui::ButtonElement::clicked, this, [this] { OnHintAnswered(1); });
    connect(levelResult->btnNext, &ui::ButtonElement::clicked, this, &LevelMode::OnBtnNextClicked);
    connect(levelResult->btnRetry, &ui::ButtonElement::clicked, this, &LevelMode::OnBtnRetryClicked);
    connect(levelResult->btnLadder, &ui::ButtonElement::clicked, this, &LevelMode::OnBtnLadderClicked);
    // Without a link there are no subscriptions, and the level shows its texts but hears nothing
    // from the server.
    if (net::SignalRController *link = net::SignalRController::Instance()) {
        notifySubscription_ = net::ServerMessageEvent::Subscription(
            link->OnServerNotify, [this](const net::ServerMessage &m) { OnServerNotify(m); });
        responseSubscription_ = net::ServerMessageEvent::Subscription(
            link->OnServerResponse, [this](const net::ServerMessage &m) { OnServerResponse(m); });
    }
    showPlay();
}

// The ladder asked for the level already: the board comes as the start of a match.
void LevelMode::Start()
{
    qCInfo(lcLevels) << "level" << play_.Number << "on the match screen";
    scene_.loading->setActive(false);
    scene_.gameTitle->setText(levelTitle->text());
    // Back after a reconnect: the level's match goes on from its recorded moves.
    const net::GameStateManager &state = net::GameStateManager::Instance();
    if (state.IsResume && state.MatchInfo)
        scene_.StartGame(*state.MatchInfo);
}

void LevelMode::showPlay()
{
    levelTitle->setText(LevelTexts::LevelTitle(play_.Number, qs(play_.Title)));
    setMovesLeft(play_.MovesLeft);
    emit starsChanged();
}

void LevelMode::setMovesLeft(int moves)
{
    // Held at zero, so a move of Red's beyond the allowance never shows a negative count.
    movesLeft_ = std::max(0, moves);
    movesLeftText->setText(LevelTexts::MovesLeft(movesLeft_));
}

// Brings the screen into the state of a fresh attempt, for a first start, a retry, the next level
// or a resumed match alike. What the previous attempt may have left up (result, question, hint) is
// taken down first.
void LevelMode::OnGameStarted()
{
    inPlay_ = true;
    btnHint->setInteractable(true);
    levelResult->setActive(false);
    hintQuestion->setActive(false);
    clearHint();
    if (const auto &match = scene_.matchInfo()) {
        LevelSession::inPlay() = LevelSession::InPlay{play_, match->Id};
        // Red moves first: of the recorded moves (a resumed attempt's), every other one is Red's.
        const std::size_t recorded = match->MoveRecord ? match->MoveRecord->size() : 0;
        // Rounding up counts Red's moves: 3 recorded moves hold 2 of Red's and 4 also hold 2, so
        // with 5 allowed there are 3 left in both cases. With nothing recorded the full allowance
        // stands.
        play_.MovesLeft = play_.Moves - std::int32_t((recorded + 1) / 2);
    }
    // Has to follow the recount above, since it shows play_.MovesLeft.
    showPlay();
    scene_.gameTitle->setText(levelTitle->text());
    // The defender is the engine: nobody to chat with; retry and hint take the chat's place.
    scene_.btnChat->setActive(false);
    std::string problem;
    // A level without a position text is read as an empty one and goes through the same check as a
    // malformed text.
    const std::optional<match::NotationBoard> position =
        match::ReadFenBoard(play_.Fen.value_or(std::string()), &problem);
    if (position)
        scene_.SetStartPosition(*position);
    else
        qCWarning(lcLevels).noquote() << "level position unreadable (" + QString::fromStdString(problem) +
                                             "), the board stays as it is:"
                                      << qs(play_.Fen);
}

void LevelMode::OnBack()
{
    net::SignalRController *link = net::SignalRController::Instance();
    // The attempt on the board is given up: the server's level ends with it.
    if (inPlay_ && link)
        link->Surrender();
    // Cleared along with the session's entry, so the attempt no longer counts as in play once the
    // ladder is loading.
    inPlay_ = false;
    LevelSession::inPlay().reset();
    loadScene(QStringLiteral("LevelScene"));
}

// Retry and next both ask the server for a new attempt, one at a time, and wait for its answer with
// the spinner up. The link to ask on, or null when nothing may be sent now.
net::SignalRController *LevelMode::beginAttempt(bool next)
{
    // A second tap while an answer is awaited gets null, and so sends nothing.
    if (starting_)
        return nullptr;
    net::SignalRController *link = net::SignalRController::Instance();
    if (!link)
        return nullptr;
    starting_ = true;
    // Remembered for onStartAnswer, which reads an INVALID answer differently for the next level
    // than for a retry.
    nextAsked_ = next;
    hintQuestion->setActive(false);
    spinner->setActive(true);
    return link;
}

// Serves both the retry button beside the board and the one on the result panel.
void LevelMode::OnBtnRetryClicked()
{
    if (net::SignalRController *link = beginAttempt(false))
        link->RetryLevel();
}

void LevelMode::OnBtnNextClicked()
{
    // Asks for the following number without knowing whether there is such a level: from level 3 it
    // asks for 4, and onStartAnswer deals with a refusal.
    if (net::SignalRController *link = beginAttempt(true))
        link->StartLevel(net::IntegerMessageData(play_.Number + 1));
}

void LevelMode::OnBtnLadderClicked()
{
    // Unlike OnBack this gives nothing up, because the button sits on the result panel, which is
    // shown after an attempt has ended.
    loadScene(QStringLiteral("LevelScene"));
}

void LevelMode::OnBtnHintClicked()
{
    // Only one hint request may be open at a time, and none without a game on the board.
    if (!inPlay_ || hintAsked_)
        return;
    // A hint is for the position in which the player is to move; while the other side is thinking
    // or a move is still pending, that position is about to change.
    if (!net::GameStateManager::Instance().IsYourTurn || scene_.movePending()) {
        toast(LevelTexts::HintWait);
        return;
    }
    hintQuestion->setActive(true);
}

void LevelMode::OnHintAnswered(int index)
{
    hintQuestion->setActive(false);
    // The game may have ended while the question was open, so inPlay_ is checked again before
    // anything is sent.
    if (index != 1 || !inPlay_)
        return;
    net::SignalRController *link = net::SignalRController::Instance();
    if (!link)
        return;
    hintAsked_ = true;
    spinner->setActive(true);
    link->LevelHint(net::IntegerMessageData(play_.Number));
}

// An answer is taken only if this screen is waiting for one of its kind; the others are ignored.
void LevelMode::OnServerResponse(const net::ServerMessage &message)
{
    const std::string_view code = message.OperationCode ? std::string_view(*message.OperationCode) : "";
    if ((code == OperationCode::LEVEL_START || code == OperationCode::LEVEL_RETRY) && starting_)
        onStartAnswer(message);
    else if (code == OperationCode::LEVEL_HINT && hintAsked_)
        onHintAnswer(message);
}

void LevelMode::onStartAnswer(const net::ServerMessage &message)
{
    // Released before the outcome is looked at, so that the player can try again after a failure.
    starting_ = false;
    spinner->setActive(false);
    const std::string_view code = codeOf(message);
    std::optional<net::LevelPlayData> play =
        code == ResultCode::SUCCESS ? payloadOf<net::LevelPlayData>(message) : std::nullopt;
    // Empty both when the server refused and when its payload could not be read. On this path
    // play_ is left alone, so the current level stays on the screen.
    if (!play) {
        if (nextAsked_ && code == ResultCode::INVALID) {
            // This screen goes with the load: the ladder says it.
            loadScene(QStringLiteral("LevelScene"));
            if (scenes::SceneHost *host = scenes::SceneHost::instance(); host && host->activeScene())
                popups::Extension::ShowToast(host->activeScene()->popupParent(), LevelTexts::LastLevel);
            return;
        }
        toast(code == ResultCode::BUSY ? LevelTexts::Busy : LevelTexts::Failure);
        return;
    }
    // The old game leaves the screen; the new board follows as the start of a match.
    play_ = std::move(*play);
    // Stays false until OnGameStarted runs for the new board, so a tap on the hint button in
    // between does nothing.
    inPlay_ = false;
    levelResult->setActive(false);
    clearHint();
    scene_.ClearForNextGame();
    showPlay();
    scene_.gameTitle->setText(levelTitle->text());
}

void LevelMode::onHintAnswer(const net::ServerMessage &message)
{
    hintAsked_ = false;
    spinner->setActive(false);
    const std::string_view code = codeOf(message);
    // LIMIT_REACHED and BUSY have texts of their own; any other code but SUCCESS ends in the
    // general failure text below.
    if (code == ResultCode::LIMIT_REACHED) {
        toast(LevelTexts::HintNoMore);
        return;
    }
    if (code == ResultCode::BUSY) {
        toast(LevelTexts::HintWait);
        return;
    }
    std::optional<net::LevelHintData> hint =
        code == ResultCode::SUCCESS ? payloadOf<net::LevelHintData>(message) : std::nullopt;
    // The level may have changed since the hint was asked for: a hint for level 3 must not be
    // marked on the board of level 4.
    if (!hint || hint->Number != play_.Number) {
        toast(LevelTexts::Failure);
        return;
    }
    // The star count is taken from the server's answer and not worked out here. It is updated even
    // if markHint then drops the move.
    play_.Stars = hint->Stars;
    emit starsChanged();
    markHint(*hint);
}

void LevelMode::markHint(const net::LevelHintData &hint)
{
    // Both ends must be cells of the grid, or neither is marked; half a move would mislead the
    // player.
    if (!scene_.grid->GetGridPiece(hint.FromX, hint.FromY) ||
        !scene_.grid->GetGridPiece(hint.ToX, hint.ToY)) {
        qCWarning(lcLevels) << "hint off the board dropped:" << hint.FromX << hint.FromY << hint.ToX
                            << hint.ToY;
        return;
    }
    hintFrom->setText(cellName(hint.FromX, hint.FromY));
    hintTo->setText(cellName(hint.ToX, hint.ToY));
    hintFrom->setActive(true);
    hintTo->setActive(true);
    // Sent once both marks have their text and are active, because hintCells reads exactly those
    // two things.
    emit hintChanged();
}

void LevelMode::clearHint()
{
    hintFrom->setActive(false);
    hintTo->setActive(false);
    hintFrom->setText(QString());
    hintTo->setText(QString());
    emit hintChanged();
}

// Finds the cells by name from the two marks, so the marks are the only record of the hint. The
// loop's order puts the origin before the destination, and an inactive mark adds nothing.
QVariantList LevelMode::hintCells() const
{
    QVariantList cells;
    for (const ui::TextElement *mark : {hintFrom, hintTo}) {
        if (!mark->isActive())
            continue;
        for (match::GridPiece *cell : scene_.grid->gridPieces)
            if (cell->objectName() == mark->text())
                cells.push_back(QVariant::fromValue<QObject *>(cell));
    }
    return cells;
}

void LevelMode::OnServerNotify(const net::ServerMessage &message)
{
    const std::string_view code = message.OperationCode ? std::string_view(*message.OperationCode) : "";
    if (code == OperationCode::NOTIFY_CHESS_MOVE) {
        const std::optional<net::StringMessageData> text = payloadOf<net::StringMessageData>(message);
        const std::optional<match::MoveInfo> move =
            text && text->Text ? match::MoveInfo::Parse(*text->Text) : std::nullopt;
        // Covers an unreadable payload, a missing text and a text that is no move; none of them
        // touches the hint or the count.
        if (!move)
            return;
        // A move by either side makes the hint out of date.
        clearHint();
        // Only Red's moves are limited: with 2 left, a move of Red's shows 1 and Black's reply
        // leaves it at 1.
        if (move->Color == match::PieceColor::Red)
            setMovesLeft(movesLeft_ - 1);
    } else if (code == OperationCode::NOTIFY_MATCH_END) {
        // Ends the play on the board only. The session's entry and the result panel wait for the
        // level's own end notice, which carries the outcome.
        inPlay_ = false;
        btnHint->setInteractable(false); // nothing left to hint

        hintQuestion->setActive(false);
        clearHint();
    } else if (code == OperationCode::NOTIFY_LEVEL_END) {
        const std::optional<net::LevelResultData> result = payloadOf<net::LevelResultData>(message);
        // A result for a level other than the one shown is dropped.
        if (!result || result->Number != play_.Number)
            return;
        inPlay_ = false;
        LevelSession::inPlay().reset();
        clockScope().start(ShowResult(*result));
    }
}

// The result is taken by value because the routine goes on after OnServerNotify has returned; a
// reference to the caller's local would dangle after the wait.
platform::Routine LevelMode::ShowResult(net::LevelResultData result)
{
    co_await clockScope().clock().wait(kResultDelay);
    // A retry asked for meanwhile replaces the ended attempt.
    if (starting_ || inPlay_)
        co_return;
    levelResult->Show(result);
}

void LevelMode::toast(const QString &text)
{
    popups::Extension::ShowToast(scene_.popupParent(), text);
}

} // namespace pavonex::levels
