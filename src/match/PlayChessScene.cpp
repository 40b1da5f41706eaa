/*
 * Runs the match screen, driven by the player's buttons and by the server's answers and notices.
 * Start picks how the match begins, and resumed, accepted, watched and found matches come together
 * in StartGame, which resets the screen and replays recorded moves. The player's own move is drawn
 * at once and kept as pending until the server's move notice confirms it or a refusal takes it
 * back. GameStateManager's IsYourTurn is shared by drawing, captures and clocks and flips once per
 * move, so the order of steps around that flip matters. After the end notice, matchOver_ steers
 * late balance notices to the result panels.
 */
#include "match/PlayChessScene.h"

#include "history/HistoryStore.h"
#include "history/MatchRecording.h"

#include "match/GoldShortOffer.h"

#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/records/RecordJson.h"
#include "net/state/Constant.h"
#include "net/state/GameStateManager.h"
#include "platform/clock/FrameClock.h"
#include "platform/hub/HubConnection.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "platform/vibration/Vibration.h"
#include "services/alerts/TurnAlerts.h"
#include "services/format/Utils.h"
#include "services/popups/Extension.h"
#include "services/sound/SoundsManager.h"

#include <QPointer>

namespace pavonex::match {

Q_LOGGING_CATEGORY(lcMatch, "pavonex.match")

using net::GameStateManager;
using net::OperationCode;
using net::PlayerStatus;
using popups::Extension;

namespace {

// A QPointer turns null by itself when the screen is destroyed, so Instance() cannot hand out a
// dangling pointer. It is cleared only in the QObject destructor, so ~PlayChessScene can still
// compare it with this.
QPointer<PlayChessScene> liveScene;

// Error texts carry two U+001D characters where the server's texts have them.
const QString kGroupSeparators = QStringLiteral("\u001D\u001D");

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// An absent text becomes an empty string, so callers can put it on a label without checking.
QString qs(const net::Text &text)
{
    return text ? QString::fromStdString(*text) : QString();
}

net::SignalRController *link()
{
    return net::SignalRController::Instance();
}

// Reads a message's payload as the record R. An unreadable payload is logged with its operation
// code and comes back as nullopt, on which the handlers here drop the message.
template <class R>
std::optional<R> payloadOf(const net::ServerMessage &message)
{
    std::string error;
    std::optional<R> record = net::readPayload<R>(message, &error);
    if (!record)
        qCWarning(lcMatch).noquote() << qs(message.OperationCode) + " dropped: " + qs(error);
    return record;
}

// A message without an error code counts as failed, not as successful.
bool isSuccess(const net::ServerMessage &message)
{
    return message.ErrorCode && *message.ErrorCode == "SUCCESS";
}

// Whether the player chose the coordinate form for the move list (the settings panel stores it).
bool coordinateMovesChosen()
{
    const net::SignalRController *controller = link();
    const platform::PreferenceStore &store =
        controller ? controller->preferences() : platform::PreferenceStore::instance();
    // Any value other than 1 leaves the list in the Vietnamese notation.
    return store.GetInt(net::Constant::KEY_MOVE_COORDINATES) == 1;
}

// A change with its sign and grouped digits: "+1.000", "-16", "0".
QString signedAmount(std::int64_t amount)
{
    // Only the plus is added here; a minus already comes with the grouped number, and zero stays
    // without a sign.
    return (amount > 0 ? QStringLiteral("+") : QString()) + format::Utils::Grouped(amount);
}

QString goldText(std::int64_t amount)
{
    return signedAmount(amount) + QStringLiteral(" HUY CHƯƠNG");
}

QString eloText(std::int64_t amount)
{
    return signedAmount(amount) + QStringLiteral(" ELO");
}

} // namespace

// A question or notice with one or two buttons, hidden until somebody shows it. An empty second
// name leaves btnSecond null, as in endGameNotifyPopup, so code that handles panels in general
// must not touch btnSecond unchecked.
QuestionPanel::QuestionPanel(ui::UiElement *parent, const QString &name, const QString &first,
                             const QString &second)
    : ui::UiElement(parent, name), title(new ui::TextElement(this, QStringLiteral("title"))),
      btnFirst(new ui::ButtonElement(this, first)),
      btnSecond(second.isEmpty() ? nullptr : new ui::ButtonElement(this, second))
{
    setActive(false);
}

// The base constructor has already hidden the panel, so the result stays out of sight until a
// match ends.
ResultPanel::ResultPanel(ui::UiElement *parent, const QString &name, const QString &first,
                         const QString &second)
    : QuestionPanel(parent, name, first, second), reason(new ui::TextElement(this, QStringLiteral("reason"))),
      goldChange(new ui::TextElement(this, QStringLiteral("goldChange"))),
      eloChange(new ui::TextElement(this, QStringLiteral("eloChange"))),
      btnReplay(new ui::ButtonElement(this, QStringLiteral("btnReplay")))
{}

// Some members are built from others: the end-game text and button come from endGameNotifyPopup,
// the cancel button and search animation sit on loading, and the rematch offer sits on
// gameOverPopup. C++ initializes in declaration order, so the class must declare those owners
// first. The rematch callback reads m_matchInfo when it is called and so sees the current match,
// not the one at construction.
PlayChessScene::PlayChessScene(ui::UiElement *parent)
    : scenes::IScene(parent), grid(new Grid(this)),
      board(new ui::ImageElement(this, QStringLiteral("board"))),
      playerTop(new PlayerInfo(this, QStringLiteral("playerTop"))),
      playerBottom(new PlayerInfo(this, QStringLiteral("playerBottom"))),
      topCapturedChesses(new CapturedItems(this, QStringLiteral("topCapturedChesses"))),
      bottomCapturedChesses(new CapturedItems(this, QStringLiteral("bottomCapturedChesses"))),
      effects(new EffectController(this)), chat(new social::ChatController(this)),
      popupAskForDraw(new QuestionPanel(this, QStringLiteral("popupAskForDraw"),
                                        QStringLiteral("btnAcceptDraw"), QStringLiteral("btnRefuseDraw"))),
      popupSurrender(new QuestionPanel(this, QStringLiteral("popupSurrender"),
                                       QStringLiteral("btnSurrenderNo"), QStringLiteral("btnSurrenderYes"))),
      popupQuitGame(new QuestionPanel(this, QStringLiteral("popupQuitGame"), QStringLiteral("btnStay"),
                                      QStringLiteral("btnLeave"))),
      gameOverPopup(new ResultPanel(this, QStringLiteral("gameOverPopup"), QStringLiteral("btnPlayAgain"),
                                    QStringLiteral("btnCancel"))),
      endGameNotifyPopup(
          new ResultPanel(this, QStringLiteral("endGameNotifyPopup"), QStringLiteral("btnWatcherOut"), {})),
      endGameText(endGameNotifyPopup->title), btnWatcherOut(endGameNotifyPopup->btnFirst),
      loading(new ui::UiElement(this, QStringLiteral("loading"))),
      btnCancelSearch(new ui::ButtonElement(loading, QStringLiteral("btnCancel"))),
      findGameAnimation(new lobby::FindGame(loading)),
      reconnecting(new ui::UiElement(this, QStringLiteral("reconnecting"))),
      btnBack(new ui::ButtonElement(this, QStringLiteral("btnBack"))),
      btnSurrender(new ui::ButtonElement(this, QStringLiteral("btnSurrender"))),
      btnDraw(new ui::ButtonElement(this, QStringLiteral("btnDraw"))),
      btnSetting(new ui::ButtonElement(this, QStringLiteral("btnSetting"))),
      btnChat(new ui::ButtonElement(this, QStringLiteral("btnChat"))),
      btnMoveList(new ui::ToggleElement(this, QStringLiteral("btnMoveList"))),
      moveList(new ui::ListElement(this, QStringLiteral("moveList"))),
      gameTitle(new ui::TextElement(this, QStringLiteral("gameTitle"))), boardCursor(new BoardCursor(this)),
      moveAssist(new MoveAssist(this)),
      rematch(new RematchOffer(gameOverPopup, [this] { return m_matchInfo; }))
{
    setObjectName(QStringLiteral("PlayChessScene"));
    // The newest screen takes the place at once, even while an older one still waits to be
    // destroyed; the destructor relies on this to see that it was replaced.
    liveScene = this;
    // A match is watched without touching the screen for minutes: the display stays on.
    if (net::SignalRController *controller = link())
        controller->device().setKeepDisplayAwake(true);
    else
        platform::Device::instance().setKeepDisplayAwake(true);
    board->setSource(QStringLiteral("boards/1"));
    endGameNotifyPopup->setActive(false);
    reconnecting->setActive(false);
    loading->setActive(false);
    moveList->setTemplate<ui::TextElement>();
    // The move strip shows from the start; the button hides it.
    btnMoveList->setIsOn(true);
    // Both player panels stay hidden during a search; StartGame shows them through ShowUserInfo.
    playerTop->setActive(false);
    playerBottom->setActive(false);
    // Only the player's own handset buzzes for the player's own turn.
    playerTop->isMe = false;
    popupAskForDraw->title->setText(QStringLiteral("Đối phương muốn cầu hoà. Bạn có đồng ý?"));
    popupSurrender->title->setText(QStringLiteral("Bạn có chắc muốn đầu hàng?"));
    popupQuitGame->title->setText(QStringLiteral("Bạn có muốn rời khỏi trận đấu?"));

    connect(btnBack, &ui::ButtonElement::clicked, this, &PlayChessScene::OnBtnBackClicked);
    connect(btnCancelSearch, &ui::ButtonElement::clicked, this, &PlayChessScene::OnBtnBackClicked);
    // The index is the button's place: here 0 stays and 1 leaves.
    connect(popupQuitGame->btnFirst, &ui::ButtonElement::clicked, this, [this] { OnBtnQuitGameClicked(0); });
    connect(popupQuitGame->btnSecond, &ui::ButtonElement::clicked, this, [this] { OnBtnQuitGameClicked(1); });
    connect(btnSurrender, &ui::ButtonElement::clicked, this, [this] { OnBtnSurrenderClicked(); });
    // The first button is the "no" one, so 0 only closes the question and 1 surrenders.
    connect(popupSurrender->btnFirst, &ui::ButtonElement::clicked, this,
            [this] { OnBtnSurrenderClicked(0); });
    connect(popupSurrender->btnSecond, &ui::ButtonElement::clicked, this,
            [this] { OnBtnSurrenderClicked(1); });
    connect(btnDraw, &ui::ButtonElement::clicked, this, &PlayChessScene::OnBtnDrawClicked);
    // Here the order is the other way round from the surrender question: 0 accepts the draw and 1
    // refuses it.
    connect(popupAskForDraw->btnFirst, &ui::ButtonElement::clicked, this,
            [this] { OnBtnAnswerDrawClicked(0); });
    connect(popupAskForDraw->btnSecond, &ui::ButtonElement::clicked, this,
            [this] { OnBtnAnswerDrawClicked(1); });
    connect(gameOverPopup->btnFirst, &ui::ButtonElement::clicked, this,
            &PlayChessScene::OnBtnContinueClicked);
    connect(gameOverPopup->btnSecond, &ui::ButtonElement::clicked, this, &PlayChessScene::OnBtnCancelClicked);
    connect(btnWatcherOut, &ui::ButtonElement::clicked, this, &PlayChessScene::OnWatcherConfirmOut);
    // Both panels open the same kept match. The id is read at the click, so the button follows the
    // match that ended last; when the match cannot be opened the player gets a toast.
    for (ResultPanel *panel : {gameOverPopup, endGameNotifyPopup})
        connect(panel->btnReplay, &ui::ButtonElement::clicked, this, [this] {
            if (!history::openKeptMatch(keptMatchId_))
                toast(QStringLiteral(" Tính năng chưa cập nhật. Vui lòng quay lại sau !"));
        });
    connect(btnSetting, &ui::ButtonElement::clicked, this, &PlayChessScene::OnBtnSettingClicked);
    connect(btnChat, &ui::ButtonElement::clicked, this, &PlayChessScene::OnBtnChatClicked);
    connect(playerTop->avatarButton, &ui::ButtonElement::clicked, this, [this] { OnShowProfile(false); });
    // The last seconds of the player's own turn tick.
    connect(playerBottom, &PlayerInfo::lastSecondTick, this, [this] {
        if (!GameStateManager::Instance().IsWatcher)
            playSound(sound::SoundsManager::Clip::LowTimeTick);
    });
    connect(playerBottom->avatarButton, &ui::ButtonElement::clicked, this, [this] { OnShowProfile(true); });

    if (net::SignalRController *controller = link()) {
        notifySubscription_ = net::ServerMessageEvent::Subscription(
            controller->OnServerNotify, [this](const net::ServerMessage &m) { OnServerNotify(m); });
        responseSubscription_ = net::ServerMessageEvent::Subscription(
            controller->OnServerResponse, [this](const net::ServerMessage &m) { OnServerResponse(m); });
    }
    // Called once by hand because the host's signal only reports later changes of size.
    layOut();
    if (scenes::SceneHost *host = scenes::SceneHost::instance())
        connect(host, &scenes::SceneHost::screenSizeChanged, this, &PlayChessScene::layOut);
    if (net::SignalRController *controller = link())
        showBoardTheme(controller->User.BoardThemeId);
    // Made last, so that a mode's factory receives a screen whose elements and connections are
    // already in place.
    mode_ = MatchMode::Make(*this);
}

// The subscriptions leave with the screen; the display may sleep again once no match is shown.
PlayChessScene::~PlayChessScene()
{
    // A match screen that replaced this one keeps the display on.
    if (liveScene && liveScene != this)
        return;
    if (net::SignalRController *controller = link())
        controller->device().setKeepDisplayAwake(false);
    else
        platform::Device::instance().setKeepDisplayAwake(false);
}

// Null while no match screen exists, so callers have to check.
PlayChessScene *PlayChessScene::Instance()
{
    return liveScene.data();
}

QObject *PlayChessScene::vibrationObject() const
{
    return &platform::Vibration::instance();
}

bool PlayChessScene::isWatching() const
{
    return GameStateManager::Instance().IsWatcher;
}

// Wide screens get a squarer board; very tall ones move the top panel down. Again whenever the
// window changes shape.
void PlayChessScene::layOut()
{
    scenes::SceneHost *host = scenes::SceneHost::instance();
    if (!host)
        return;
    const QSizeF screen = host->screenSize();
    // The height is tested before dividing: a host that has no size yet gives the narrow board,
    // 0.84, instead of a division by zero.
    const qreal ratio =
        screen.height() > 0 && screen.width() / screen.height() > Grid::kWideScreen ? 0.9 : 0.84;
    const qreal offset = host->screenRatio() >= 2.15 ? -70 : 0;
    // Comparing floating-point values exactly is fine here, since both sides are picked from the
    // same constants. Without the test each resize step would emit layoutChanged, even when
    // nothing moves.
    if (ratio == boardRatio_ && offset == topPanelOffset_)
        return;
    boardRatio_ = ratio;
    topPanelOffset_ = offset;
    emit layoutChanged();
}

void PlayChessScene::showBoardTheme(int theme)
{
    // A theme outside 1 to kBoardCount is ignored and the board keeps the picture it has, at first
    // "boards/1".
    if (theme >= 1 && theme <= kBoardCount)
        board->setSource(QStringLiteral("boards/%1").arg(theme));
}

// Begins the match once the screen is up. The cases are tried in a fixed order: a mode takes over
// entirely, then a resumed match, an accepted challenge and a watched match, and what is left is a
// search. Each case returns, so a resumed match is never also searched for.
void PlayChessScene::Start()
{
    GameStateManager &state = GameStateManager::Instance();
    state.IsReconnect = true;
    // Before the mode's early return, so the badge for a lost connection works in a mode too.
    watchConnection();
    gameTitle->setText(state.GameType == std::uint8_t(net::GameTypes::CO_UP) ? QStringLiteral("CỜ ÚP")
                                                                             : QStringLiteral("CỜ TƯỚNG"));
    if (mode_) {
        mode_->Start();
        return;
    }
    if (state.IsResume) {
        qCWarning(lcMatch) << "IsResume";
        resumed_ = true;
        if (state.MatchInfo)
            StartGame(*state.MatchInfo);
        return;
    }
    if (state.IsChallenger) {
        qCWarning(lcMatch) << "IsChallenger";
        if (state.MatchInfo)
            StartGame(*state.MatchInfo);
        return;
    }
    if (state.IsWatcher) {
        qCWarning(lcMatch) << "IsWatcher";
        // This only asks for the match. The board is filled when the WATCH_MATCH answer reaches
        // onWatchAnswer, and until then the waiting panel is up.
        if (state.SimpleDomainMatchInfo && link())
            link()->WatchMatch(net::IntegerMessageData(state.SimpleDomainMatchInfo->Id));
        loading->setActive(true);
        return;
    }
    qCWarning(lcMatch) << "IsFindGame";
    findGame();
}

void PlayChessScene::findGame()
{
    GameStateManager &state = GameStateManager::Instance();
    // The waiting panel stays until StartGame takes it down; the status turns to Matchmaking only
    // when the server confirms the search.
    loading->setActive(true);
    if (net::SignalRController *controller = link())
        controller->StartMatchmaking(net::FindGameRequestData(state.GameType, state.TimeType));
}

// The hub dropping during the match shows a badge until the resume redraws the screen.
void PlayChessScene::watchConnection()
{
    net::SignalRController *controller = link();
    hub::HubConnection *connection = controller ? controller->connection() : nullptr;
    if (!connection)
        return;
    // The screen is the context object of these connections, so Qt cuts them when the screen goes,
    // although the connection object belongs to the link and may live longer.
    connect(connection, &hub::HubConnection::reconnecting, this, [this] { reconnecting->setActive(true); });
    connect(connection, &hub::HubConnection::closed, this, [this] { reconnecting->setActive(true); });
    connect(connection, &hub::HubConnection::connected, this, [this] { reconnecting->setActive(false); });
}

// Sets the screen up for one match, whichever way it came about. The order counts: the old match's
// traces go first, then colour and turn are settled, then the board is rebuilt, then a mode may
// place its own position, and only then are recorded moves replayed.
void PlayChessScene::StartGame(const net::DomainMatch &match)
{
    GameStateManager &state = GameStateManager::Instance();
    net::SignalRController *controller = link();
    const std::int64_t me = controller ? controller->User.Id : 0;

    loading->setActive(false);
    // A question about leaving the search is void once the match is there.
    if (quitAskedWhileSearching_ && popupQuitGame->isActive())
        popupQuitGame->setActive(false);
    // Cleared so that a later "leave" is taken as leaving the match; left set,
    // OnBtnQuitGameClicked would send a stop of the search instead of a surrender.
    quitAskedWhileSearching_ = false;
    matchOver_ = false;
    // A new match on the same screen (a rematch) starts without the last one's result and captures.
    gameOverPopup->setActive(false);
    endGameNotifyPopup->setActive(false);
    bottomCapturedChesses->Clear();
    topCapturedChesses->Clear();
    // An offer left open in the last match would otherwise keep the draw button disabled in this
    // one.
    setDrawOffered(false);
    listMessageData.clear();
    pendingMove_.reset();
    ShowUserInfo();
    // False for a watcher too, whose id is neither player's: a watcher therefore sees the board
    // from Black's side, with Red on top.
    state.IsRedPlayer = match.RedPlayerId == me;
    // The top panel gets the time of the colour the viewer does not have. The match's times are
    // divided by 1000 first, so 600000 gives the panel 600.
    playerTop->ResetTime((state.IsRedPlayer ? match.TotalBlackTime : match.TotalRedTime) / 1000);
    playerBottom->ResetTime((state.IsRedPlayer ? match.TotalRedTime : match.TotalBlackTime) / 1000);
    // A copy, because match may refer to the shared state's record, which is dropped further down.
    m_matchInfo = match;
    gameTitle->setText(state.GameType == std::uint8_t(net::GameTypes::CO_UP) ? QStringLiteral("CỜ ÚP")
                                                                             : QStringLiteral("CỜ TƯỚNG"));

    const bool watching = state.IsWatcher;
    auto show = [](PlayerInfo *panel, const net::Text &name, std::int32_t avatar) {
        panel->displayName->setText(qs(name));
        panel->SetUserAvatarInfo(avatar);
    };
    if (watching) {
        // Red goes to the top to agree with IsRedPlayer being false for a watcher. With Red as
        // player 2, redIsOne is false, so the top panel takes player 2's name and the bottom one
        // player 1's.
        const bool redIsOne = match.RedPlayerId == match.Player1Id;
        show(playerTop, redIsOne ? match.Player1Name : match.Player2Name,
             redIsOne ? match.Player1Avatar : match.Player2Avatar);
        show(playerBottom, redIsOne ? match.Player2Name : match.Player1Name,
             redIsOne ? match.Player2Avatar : match.Player1Avatar);
        // competitorUserId follows the top panel and competitorBottomUserId the bottom one;
        // OnShowProfile looks players up by them.
        competitorUserId = match.RedPlayerId;
        competitorBottomUserId = redIsOne ? match.Player2Id : match.Player1Id;
    } else if (me == match.Player1Id) {
        show(playerBottom, match.Player1Name, match.Player1Avatar);
        show(playerTop, match.Player2Name, match.Player2Avatar);
        competitorUserId = match.Player2Id;
        competitorBottomUserId = match.Player1Id;
    } else {
        // Any id other than player 1's is seated as player 2.
        show(playerBottom, match.Player2Name, match.Player2Avatar);
        show(playerTop, match.Player1Name, match.Player1Avatar);
        competitorUserId = match.Player1Id;
        competitorBottomUserId = match.Player2Id;
    }

    // A watcher neither surrenders nor offers a draw.
    btnSurrender->setActive(!watching);
    // A mode has no draw button at all, while surrender stays open to it.
    btnDraw->setActive(!watching && !mode_);
    // Red moves first. For a watcher the flag means that the bottom side, Black, is to move, so it
    // starts false there as well.
    state.IsYourTurn = state.IsRedPlayer;
    // A fresh board in the viewer's orientation.
    grid->setActive(false);
    grid->setActive(true);
    // This puts the notation board back to the normal start, so it has to come before a mode sets
    // its own position; afterwards it would wipe that position out.
    clearMoveList();
    // A mode's own start position goes on the board before any recorded move is replayed on it.
    if (mode_)
        mode_->OnGameStarted();

    if (state.IsResume || watching) {
        for (const std::string &text : match.MoveRecord.value_or(std::vector<std::string>{})) {
            // A text that cannot be parsed is logged and skipped, so it changes neither the board,
            // the move list nor the turn.
            std::optional<MoveInfo> move = MoveInfo::Parse(text);
            if (!move) {
                qCWarning(lcMatch).noquote() << "recorded move dropped: " + qs(text);
                continue;
            }
            if (move->CapturedRole != PieceRole::None) {
                // The captured piece has the colour opposite to the mover's and goes to the side
                // that moved. IsYourTurn still names that side, so the capture has to be stored
                // before the flip below.
                const CapturedChessInfo info(move->CapturedRole, opposite(move->Color),
                                             move->IsCapturedHidden);
                (state.IsYourTurn ? bottomCapturedChesses : topCapturedChesses)->InsertChessItem(info);
            }
            // The flips leave the turn where the match stands: Red at the bottom starts with true,
            // and after five recorded moves it is false, so Black is to move.
            state.IsYourTurn = !state.IsYourTurn;
            // Without a slide, so the whole record is on the board at once.
            drawMove(*move, false);
            appendMoveList(*move);
        }
        state.IsResume = false;
        // When a match is resumed, match refers to this very record, so nothing below may read it
        // any more; m_matchInfo holds the copy.
        state.MatchInfo.reset();
        state.SimpleDomainMatchInfo.reset();
    } else {
        // Only a game that starts from its first move gets the opening effect, vibration and
        // sound; a resumed or watched one is already under way.
        BatDau();
        playSound(sound::SoundsManager::Clip::BatDau);
    }
    emit phaseChanged();
}

// Puts a mode's position on the board. The notation board and the visible cells are set from the
// same source and must agree, because appendMoveList names later moves from the notation board. It
// belongs in OnGameStarted, after StartGame has reset both.
void PlayChessScene::SetStartPosition(const NotationBoard &position)
{
    notationBoard_ = position;
    for (GridPiece *cell : grid->gridPieces) {
        const NotationBoard::Piece piece = position.at(cell->boardPosition.X, cell->boardPosition.Y);
        if (piece.empty()) {
            cell->HidePiece();
            // The role and colour are reset along with the picture, since code such as onChessMove
            // decides by a cell's role.
            cell->pieceRole = PieceRole::None;
            cell->pieceColor = PieceColor::None;
        } else {
            cell->SetChessItem(ResourceLoader::LoadChessItem(piece.role, piece.color));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing moves

void PlayChessScene::drawMove(const MoveInfo &move, bool animated)
{
    GridPiece *from = grid->GetGridPiece(move.FromCoord);
    GridPiece *to = grid->GetGridPiece(move.ToCoord);
    // Coordinates outside the grid yield no cell, and the move is dropped before anything is
    // changed.
    if (!from || !to) {
        qCWarning(lcMatch) << "move off the board dropped:" << move.FromCoord.X << move.FromCoord.Y
                           << move.ToCoord.X << move.ToCoord.Y;
        return;
    }
    if (!animated) {
        finishMove(from, to, move);
        return;
    }
    // The slide moves only the piece's picture inside its own cell, from zero to the distance
    // between the two cells; a target 200 to the right gives an offset of (200, 0). The cells'
    // contents change in finishMove, when the slide is over.
    const QPointF offset = to->anchoredPosition() - from->anchoredPosition();
    // The cells may be destroyed while the slide is running, so both are watched and a vanished
    // one ends the move quietly.
    QPointer<GridPiece> origin = from;
    QPointer<GridPiece> target = to;
    // Run on the origin cell's own clock scope, which lets undoPendingMove stop exactly this
    // slide.
    from->clockScope()
        .tween(QPointF(), offset, moveSpeed,
               [origin](QPointF at) {
                   if (origin)
                       origin->chessItem->setAnchoredPosition(at);
               })
        .setEase(platform::Ease::OutQuad)
        .onComplete([this, origin, target, move] {
            if (origin && target)
                finishMove(origin, target, move);
        });
}

// Puts the moved piece on its target for good. The picture is loaded from the move's role and
// colour and not copied from the origin cell, so a piece that was face down arrives as what the
// server says it is.
void PlayChessScene::finishMove(GridPiece *from, GridPiece *to, const MoveInfo &move)
{
    from->HidePiece();
    to->SetChessItem(ResourceLoader::LoadChessItem(move.MovedRole, move.Color));
    to->cursor->setActive(false);
    from->setGridState(EGridPieceState::Normal);
    to->setGridState(EGridPieceState::Normal);
    grid->Clear();
    // The marks of the last move are set after grid->Clear(), so that they are not lost with the
    // old ones.
    from->lastMove->setActive(true);
    to->highlight->setActive(true);
}

// Resets everything that records the course of a game: notation, texts, rows, cursor and assist.
// The start position depends on the game type, so state.GameType has to be right before StartGame
// is called.
void PlayChessScene::clearMoveList()
{
    const bool coUp = GameStateManager::Instance().GameType == std::uint8_t(net::GameTypes::CO_UP);
    notationBoard_ = NotationBoard::Start(coUp);
    notatedMoves_.clear();
    moveTexts_.clear();
    // Zero means that no match is kept, so the replay button cannot open the previous one.
    keptMatchId_ = 0;
    moveList->clear();
    boardCursor->reset();
    moveAssist->reset();
    // Read afresh for each game, so a choice made on another screen takes effect here.
    coordinateMoves_ = coordinateMovesChosen();
}

// Adds one move to the record and the list, for replayed and for live moves alike. The calls must
// come in the order in which the moves were played, since each one is named from the position the
// earlier ones left.
void PlayChessScene::appendMoveList(const MoveInfo &move)
{
    // The Vietnamese name depends on where the pieces stand before the move, so it is made before
    // Apply. Both forms are kept, which lets the setting change later without going through the
    // game again.
    notatedMoves_.push_back({move.Color, notationBoard_.Vietnamese(move), CoordinateMoveText(move)});
    // Kept as text for the history record that onMatchEnd writes.
    moveTexts_.push_back(move.ToString());
    notationBoard_.Apply(move);
    boardCursor->announceMove(move.Color == PieceColor::Red, coordinateMoves_
                                                                 ? notatedMoves_.back().coordinates
                                                                 : notatedMoves_.back().vietnamese);
    showMoveList();
}

void PlayChessScene::showMoveList()
{
    const QStringList rows = MoveListRows(notatedMoves_, coordinateMoves_);
    for (int i = 0; i < rows.size(); ++i) {
        // Rows that exist are reused and only missing ones are added, because a new move changes
        // at most the last row or opens one more. Surplus rows are not removed here; clearMoveList
        // empties the list between games.
        auto *row = i < moveList->count() ? qobject_cast<ui::TextElement *>(moveList->itemAt(i))
                                          : moveList->addItem<ui::TextElement>();
        if (!row)
            return;
        row->setObjectName(QStringLiteral("move %1").arg(i + 1));
        row->setText(rows.at(i));
    }
}

// Pairs the moves into numbered rows. Red a, Black b, Red c gives "1. a b" and "2. c". When Black
// begins, as a mode's position may have it, Black a, Red b, Black c gives "1. … a" and "2. b c".
QStringList PlayChessScene::MoveListRows(const std::vector<NotatedMove> &moves, bool coordinates)
{
    QStringList rows;
    // Starts true, as if a row had just been finished, so the first move opens a row whichever
    // side makes it.
    bool blackAnswered = true; // a row is open for Black's answer
    for (const NotatedMove &move : moves) {
        const QString &text = coordinates ? move.coordinates : move.vietnamese;
        if (move.color == PieceColor::Red || blackAnswered) {
            // Red opens a full move; a Black move with no Red move before it gets a row of its own.
            rows << QStringLiteral("%1. ").arg(rows.size() + 1) +
                        (move.color == PieceColor::Red ? text : QStringLiteral("… ") + text);
            blackAnswered = move.color != PieceColor::Red;
        } else {
            // There is a last row here: blackAnswered is false only after a Red move has opened
            // one.
            rows.last() += QLatin1Char(' ') + text;
            blackAnswered = true;
        }
    }
    return rows;
}

// Asks the server which cells a piece may go to. Nothing is marked here; the marks come with the
// GET_VALID_MOVES answer in OnServerResponse.
void PlayChessScene::RequestValidMoves(const net::BoardPosition &position)
{
    if (net::SignalRController *controller = link())
        controller->GetValidMoves(position);
}

// Sends the player's move once its slide has had time to finish; meanwhile the board already shows
// it through MoveChessWhenSendMoveToServer.
void PlayChessScene::WaitingForSendMoveChess(const net::ChessMoveRequestData &request)
{
    clockScope().start(SendMoveAfterDelay(request));
}

// The request is taken by value because the routine goes on after its caller has returned; a
// reference could point to a request that is gone. The wait is as long as the slide in drawMove.
platform::Routine PlayChessScene::SendMoveAfterDelay(net::ChessMoveRequestData request)
{
    co_await clockScope().clock().wait(moveSpeed);
    if (net::SignalRController *controller = link())
        controller->MoveChess(request);
}

// Draws the player's own move before the server has agreed to it and remembers what is needed to
// take it back.
void PlayChessScene::MoveChessWhenSendMoveToServer(const MoveInfo &move)
{
    GridPiece *from = grid->GetGridPiece(move.FromCoord);
    GridPiece *to = grid->GetGridPiece(move.ToCoord);
    // Saved before drawMove, since the slide's end replaces both pictures. The pictures themselves
    // are kept, so a face-down piece can go back face down.
    if (from && to)
        pendingMove_ = PendingMove{move.FromCoord, move.ToCoord, from->chessItem->chess->source(),
                                   to->chessItem->chess->source(), to->hasPiece()};
    drawMove(move, true);
}

// The server refused the player's move: the board goes back to what it was before it.
void PlayChessScene::undoPendingMove()
{
    // Taken out and emptied in one step, so a second refusal finds nothing to undo.
    const std::optional<PendingMove> move = std::exchange(pendingMove_, std::nullopt);
    if (!move)
        return;
    GridPiece *from = grid->GetGridPiece(move->from);
    GridPiece *to = grid->GetGridPiece(move->to);
    if (!from || !to)
        return;
    // Has to be stopped before the pieces are put back: its completion would run finishMove and
    // play the refused move over the restored board.
    from->clockScope().stopAll(); // a slide still running
    grid->Clear();
    from->SetChessItem(ResourceLoader::LoadSprite(move->fromPicture));
    // A slide stopped halfway leaves the picture displaced, so it is put back to the middle of its
    // cell.
    from->chessItem->setAnchoredPosition({});
    // A captured piece returns to the target cell; a cell that was empty is emptied again.
    if (move->toHadPiece)
        to->SetChessItem(ResourceLoader::LoadSprite(move->toPicture));
    else
        to->HidePiece();
    qCWarning(lcMatch) << "move refused by the server, taken back";
}

// ---------------------------------------------------------------------------------------------
// Controls

void PlayChessScene::OnBtnBackClicked()
{
    // A mode decides alone what the back button means, so the leave question does not appear.
    if (mode_) {
        mode_->OnBack();
        return;
    }
    // Asked from the waiting panel (its cancel comes here too), the question is about the search.
    quitAskedWhileSearching_ = loading->isActive() && !GameStateManager::Instance().IsWatcher;
    // A watcher can have the waiting panel up as well, but has no search to stop and so gets the
    // ordinary leave question.
    popupQuitGame->title->setText(quitAskedWhileSearching_
                                      ? QStringLiteral("Bạn có muốn dừng tìm đối thủ?")
                                      : QStringLiteral("Bạn có muốn rời khỏi trận đấu?"));
    popupQuitGame->setActive(true);
}

// Handles the answer to the leave question. It only sends the request that fits the situation; the
// screen changes when the server's answer arrives in OnServerResponse, so a refused request leaves
// the player here.
void PlayChessScene::OnBtnQuitGameClicked(int index)
{
    popupQuitGame->setActive(false);
    if (index == 0)
        return;
    net::SignalRController *controller = link();
    if (!controller)
        return;
    GameStateManager &state = GameStateManager::Instance();
    // Either sign of a search is enough: the flag covers a question asked before the server has
    // confirmed the search. The exchange stands first so that the flag is cleared in each case.
    if (std::exchange(quitAskedWhileSearching_, false) || state.PlayerStatus == PlayerStatus::Matchmaking)
        controller->StopMatchmaking();
    else if (state.IsWatcher)
        controller->StopWatchMatch();
    else
        controller->Surrender();
}

void PlayChessScene::OnBtnSurrenderClicked()
{
    const GameStateManager &state = GameStateManager::Instance();
    // Without a running match, or for a watcher, there is nothing to give up and the press has no
    // effect.
    if (state.PlayerStatus == PlayerStatus::Playing && !state.IsWatcher)
        popupSurrender->setActive(true);
}

void PlayChessScene::OnBtnSurrenderClicked(int index)
{
    if (index == 1) {
        if (net::SignalRController *controller = link())
            controller->Surrender();
    }
    popupSurrender->setActive(false);
}

void PlayChessScene::OnBtnDrawClicked()
{
    const GameStateManager &state = GameStateManager::Instance();
    // One offer at a time, and only in a live match of the player's own. drawOffered_ is released
    // by a refused request, by the opponent's answer, by the end of the match or by a new one.
    if (state.PlayerStatus != PlayerStatus::Playing || state.IsWatcher || drawOffered_ || matchOver_)
        return;
    if (net::SignalRController *controller = link()) {
        controller->AskForDraw();
        setDrawOffered(true);
        toast(QStringLiteral("Đã cầu hoà, chờ đối phương trả lời."));
    }
}

// While an offer waits for its answer the draw button shows it and takes no second press.
void PlayChessScene::setDrawOffered(bool offered)
{
    drawOffered_ = offered;
    btnDraw->setInteractable(!offered);
}

void PlayChessScene::OnBtnAnswerDrawClicked(int index)
{
    // Index 0 is the accepting button, so the request carries true for it and false for the other
    // one.
    if (net::SignalRController *controller = link())
        controller->AnswerDraw(net::AnswerForDrawRequestData(index == 0));
    popupAskForDraw->setActive(false);
}

// Goes from the result straight to the next search on the same screen. The game and time types
// come from the shared state, where the last found match left its own, so the search is for the
// same kind of game.
void PlayChessScene::OnBtnContinueClicked()
{
    ClearForNextGame();
    const GameStateManager &state = GameStateManager::Instance();
    if (net::SignalRController *controller = link())
        controller->StartMatchmaking(net::FindGameRequestData(state.GameType, state.TimeType));
    loading->setActive(true);
}

// Empties the screen for the wait. The match record and matchOver_ stay as they are until
// StartGame replaces them, so a late balance notice still reaches the finished match.
void PlayChessScene::ClearForNextGame()
{
    gameOverPopup->setActive(false);
    grid->setActive(false);
    HideUserInfo();
    bottomCapturedChesses->Clear();
    topCapturedChesses->Clear();
    moveList->clear();
}

void PlayChessScene::OnBtnCancelClicked()
{
    loadScene(QStringLiteral("HomeScene"));
}

// Confirms the notice shown to watchers and challengers at the end. The screen leaves when
// STOP_WATCH_MATCH is answered with success.
void PlayChessScene::OnWatcherConfirmOut()
{
    const GameStateManager &state = GameStateManager::Instance();
    if (state.IsWatcher || state.IsChallenger) {
        if (net::SignalRController *controller = link())
            controller->StopWatchMatch();
    }
}

// Shows who sits at the top or the bottom. The player's own data is at hand and shown at once;
// other profiles are requested by id and shown when GET_USER_PROFILE is answered. A watcher has no
// seat, so both panels go to the server.
void PlayChessScene::OnShowProfile(bool isBottom)
{
    net::SignalRController *controller = link();
    if (!controller)
        return;
    if (GameStateManager::Instance().IsWatcher) {
        controller->GetUserInfo(
            net::IntegerMessageData(isBottom ? competitorBottomUserId : competitorUserId));
        return;
    }
    if (isBottom)
        Extension::ShowProfile(popupParent(), controller->User, controller->UserStat);
    else
        controller->GetUserInfo(net::IntegerMessageData(competitorUserId));
}

void PlayChessScene::OnBtnSettingClicked()
{
    ui::UiElement *panel = Extension::ShowSetting(popupParent());
    // The move list's form is one of the settings: shown as chosen once the panel is closed.
    if (panel)
        connect(panel, &QObject::destroyed, this, [this] {
            // The rows are rewritten from the two texts stored with each move, so a switch in the
            // middle of a game changes the earlier moves too.
            coordinateMoves_ = coordinateMovesChosen();
            showMoveList();
        });
}

void PlayChessScene::OnBtnChatClicked()
{
    chat->OpenChatPanel();
}

void PlayChessScene::ClearGrid()
{
    grid->Clear();
}

void PlayChessScene::ShowUserInfo()
{
    playerTop->setActive(true);
    playerBottom->setActive(true);
}

void PlayChessScene::HideUserInfo()
{
    playerTop->setActive(false);
    playerBottom->setActive(false);
}

void PlayChessScene::BatDau()
{
    platform::Vibration::instance().Vibrate();
    effects->ShowEffect(ChessEffect::StartGame);
}
void PlayChessScene::ChieuTuong()
{
    effects->ShowEffect(ChessEffect::CheckMaster);
}
void PlayChessScene::AnQuan()
{
    effects->ShowEffect(ChessEffect::Captured);
}
void PlayChessScene::Hoa()
{
    effects->ShowEffect(ChessEffect::Draw);
}
void PlayChessScene::Thang()
{
    effects->ShowEffect(ChessEffect::YouWin);
}
void PlayChessScene::Thua()
{
    effects->ShowEffect(ChessEffect::YouLose);
}

void PlayChessScene::playSound(sound::SoundsManager::Clip clip)
{
    sound::SoundsManager::instance().Play(clip);
}

void PlayChessScene::toast(const QString &text)
{
    Extension::ShowToast(popupParent(), text);
}

void PlayChessScene::loadScene(const QString &name)
{
    if (scenes::SceneHost *host = scenes::SceneHost::instance())
        host->load(name);
}

// Shows the result after a pause, so that the final board and the end effect can be seen first.
// Watchers and challengers get the notice with its single leave button; others get the panel that
// offers another game.
platform::Routine PlayChessScene::ShowGameOverPopup()
{
    co_await clockScope().clock().wait(3);
    // A mode shows its own result.
    if (mode_)
        co_return;
    // Read after the wait, so the panel is chosen by the state at that moment.
    const GameStateManager &state = GameStateManager::Instance();
    if (state.IsWatcher || state.IsChallenger)
        endGameNotifyPopup->setActive(true);
    else
        gameOverPopup->setActive(true);
}

// The way out for a surrender with no live match to show a result for; SurrenderToResult handles
// the ordinary case.
platform::Routine PlayChessScene::SurrenderToHome()
{
    co_await clockScope().clock().wait(1.5);
    loadScene(QStringLiteral("HomeScene"));
}

// The player's surrender was taken: the match's end notice shows the result as for any end. A
// server that sends none still ends on the result panel, over the final board.
platform::Routine PlayChessScene::SurrenderToResult()
{
    // Remembered before the wait, to recognise afterwards whether the screen still shows the same
    // match.
    const std::int64_t id = m_matchInfo ? m_matchInfo->Id : 0;
    co_await clockScope().clock().wait(1.5);
    // If the end notice has come, the match is over and its result is already being shown; a
    // different id means that a new match has begun. In both cases this result would be wrong.
    if (matchOver_ || !m_matchInfo || m_matchInfo->Id != id)
        co_return;
    // From here on this does the part of onMatchEnd that needs no data from the server: it closes
    // the match, stops both clocks and names the player as the loser.
    matchOver_ = true;
    pendingMove_.reset();
    setDrawOffered(false);
    playerTop->StopCountDown();
    playerBottom->StopCountDown();
    showResult(QStringLiteral("THUA CUỘC"), EndReasonText(EEndType::Surrender, 0, Side::Lost));
    const GameStateManager &state = GameStateManager::Instance();
    if (!mode_) // a mode shows its own result
        (state.IsChallenger ? endGameNotifyPopup : gameOverPopup)->setActive(true);
}

// ---------------------------------------------------------------------------------------------
// Answers

void PlayChessScene::findGameFailed(const QString &text)
{
    GameStateManager::Instance().PlayerStatus = PlayerStatus::Waiting;
    // The popup may outlive the screen, so its button checks that the screen still exists before
    // using it.
    QPointer<PlayChessScene> self = this;
    Extension::ShowAskPopup(popupParent(), Extension::ASK_POPUP_TYPE::OK, text, [self] {
        if (self)
            self->loadScene(QStringLiteral("HomeScene"));
    });
}

// As a refusal, with the ways to more gold under the message.
void PlayChessScene::goldShort(const QString &text)
{
    // Set back here because the refused search has ended; left at Matchmaking, a later leave would
    // be sent as a stop of the search.
    GameStateManager::Instance().PlayerStatus = PlayerStatus::Waiting;
    QPointer<PlayChessScene> self = this;
    showGoldShortOffer(popupParent(), text, [self](const QString &scene) {
        if (self)
            self->loadScene(scene);
    });
}

void PlayChessScene::OnServerResponse(const net::ServerMessage &message)
{
    const std::string code = message.OperationCode.value_or(std::string());
    const QString error = message.ErrorCode ? qs(*message.ErrorCode) : QString();
    GameStateManager &state = GameStateManager::Instance();
    if (code == OperationCode::CHESS_MOVE) {
        // Success needs nothing here: the accepted move comes back as NOTIFY_CHESS_MOVE and is
        // completed in onChessMove.
        if (!isSuccess(message))
            undoPendingMove();
    } else if (code == OperationCode::ASK_FOR_DRAW) {
        // The server took no offer (one is already open, or one was made at this move): none waits.
        if (!isSuccess(message))
            setDrawOffered(false);
    } else if (code == OperationCode::GET_VALID_MOVES) {
        std::optional<net::ValidMoves> moves = payloadOf<net::ValidMoves>(message);
        if (!moves)
            return;
        // The marks of the piece chosen before are removed first, so that only one piece's targets
        // are shown.
        grid->ClearBeforeValidMoves();
        // X and Y name the piece that was asked about. It is marked as selected even when the list
        // of targets is missing or empty.
        if (GridPiece *selected = grid->GetGridPiece(moves->X, moves->Y)) {
            selected->setGridState(EGridPieceState::Selected);
            selected->setScale(1.2);
        }
        for (const net::BoardPosition &position :
             moves->ListMoves.value_or(std::vector<net::BoardPosition>{})) {
            // Positions off the board give no cell and are skipped.
            if (GridPiece *cell = grid->GetGridPiece(position.X, position.Y))
                cell->SetValidMove();
        }
        moveAssist->OnValidMovesShown(grid->GetGridPiece(moves->X, moves->Y));
    } else if (code == OperationCode::GET_USER_PROFILE) {
        std::optional<net::GetUserInfoData> info = payloadOf<net::GetUserInfoData>(message);
        if (!info)
            return;
        // A part the server left out is shown with default values; an unreadable answer shows no
        // profile.
        Extension::ShowProfile(popupParent(), info->User.value_or(net::DomainUser{}),
                               info->Stats.value_or(net::DomainUserStat{}));
    } else if (code == OperationCode::STOP_FIND_GAME) {
        if (isSuccess(message))
            loadScene(QStringLiteral("HomeScene"));
        else
            toast(QStringLiteral("Stop Find Game ") + error + QStringLiteral(" !"));
    } else if (code == OperationCode::STOP_WATCH_MATCH) {
        if (isSuccess(message))
            loadScene(QStringLiteral("HomeScene"));
        else
            toast(QStringLiteral("Stop Watch Match ") + error + QStringLiteral(" !"));
    } else if (code == OperationCode::SURRENDER) {
        // A live match of the player's own ends on the result panel. If the match is already over,
        // was never set or is only being watched, there is no result to show and the lobby is
        // loaded.
        if (!isSuccess(message))
            toast(QStringLiteral("SURRENDER ") + error + QStringLiteral(" !"));
        else if (m_matchInfo && !matchOver_ && !state.IsWatcher)
            clockScope().start(SurrenderToResult());
        else
            clockScope().start(SurrenderToHome());
    } else if (code == OperationCode::WATCH_MATCH) {
        if (isSuccess(message)) {
            onWatchAnswer(message);
        } else if (error == QLatin1String("FAILED")) {
            // Only the code FAILED is handled here; other refusals of a watch request pass without
            // a message.
            toast(QStringLiteral("Có lỗi xảy ") + kGroupSeparators +
                  QStringLiteral("ra, vui lòng thử lại sau!"));
            state.PlayerStatus = PlayerStatus::Waiting;
        }
    } else if (code == OperationCode::FIND_GAME) {
        // Success only means that the search is running; the match itself comes with
        // NOTIFY_MATCHMAKING_DONE. A refusal for lack of money opens the popup with ways to get
        // more, the others a plain notice that leads to the lobby.
        if (isSuccess(message))
            state.PlayerStatus = PlayerStatus::Matchmaking;
        else if (error == QLatin1String("NOT_ENOUGH_MONEY"))
            goldShort(QStringLiteral("Bạn không đủ tiền để tham gia sàn đấu này !"));
        else if (error == QLatin1String("ON_COOLDOWN"))
            findGameFailed(QStringLiteral("Bạn vui lòng chờ !"));
        else
            findGameFailed(QStringLiteral("Có lỗi xảy ") + kGroupSeparators +
                           QStringLiteral("ra, vui lòng thử lại sau !"));
    }
}

// Turns the answer to a watch request into a running match. The game type and IsWatcher are set
// before StartGame, which uses them for the seats, the start position and the replay of the moves
// played so far.
void PlayChessScene::onWatchAnswer(const net::ServerMessage &message)
{
    std::optional<net::MatchmakingDoneData> done = payloadOf<net::MatchmakingDoneData>(message);
    if (!done || !done->MatchInfo)
        return;
    GameStateManager &state = GameStateManager::Instance();
    const net::DomainMatch &match = *done->MatchInfo;
    state.PlayerStatus = PlayerStatus::Playing;
    state.GameType = match.GameType;
    state.IsWatcher = true;
    state.MatchInfo = match;
    // The higher of the two players' boards is shown: 2 and 5 give board 5. If neither is in
    // range, showBoardTheme keeps the current one.
    watchBoardId = std::max(match.Player1Board, match.Player2Board);
    showBoardTheme(watchBoardId);
    StartGame(match);
}

// ---------------------------------------------------------------------------------------------
// Notifications

void PlayChessScene::OnServerNotify(const net::ServerMessage &message)
{
    const std::string code = message.OperationCode.value_or(std::string());
    GameStateManager &state = GameStateManager::Instance();
    net::SignalRController *controller = link();
    if (code == OperationCode::NOTIFY_MATCHMAKING_START) {
        state.PlayerStatus = PlayerStatus::Matchmaking;
    } else if (code == OperationCode::NOTIFY_MATCHMAKING_DONE) {
        std::optional<net::MatchmakingDoneData> done = payloadOf<net::MatchmakingDoneData>(message);
        // Without a match there is nothing to start, so the waiting panel stays as it is.
        if (!done || !done->MatchInfo)
            return;
        state.PlayerStatus = PlayerStatus::Playing;
        // The server's match decides the game (a seat it gave is not always the one searched for).
        state.GameType = done->MatchInfo->GameType;
        state.TimeType = done->MatchInfo->TimeType;
        StartGame(*done->MatchInfo);
        // After StartGame, which puts the opponent's name on the top panel; before it the alert
        // would carry an old or empty name.
        alerts::TurnAlerts::instance().matchFound(playerTop->displayName->text());
    } else if (code == OperationCode::NOTIFY_CHESS_MOVE) {
        onChessMove(message);
    } else if (code == OperationCode::NOTIFY_UPDATE_CLOCK) {
        onUpdateClock(message);
    } else if (code == OperationCode::NOTIFY_MATCH_END) {
        onMatchEnd(message);
    } else if (code == OperationCode::NOTIFY_ASK_FOR_DRAW) {
        popupAskForDraw->setActive(true);
    } else if (code == OperationCode::NOTIFY_ANSWER_DRAW) {
        // This notice is taken as a refusal. An agreed draw shows itself as the end of the match,
        // in onMatchEnd.
        setDrawOffered(false);
        toast(QStringLiteral("Đối phương từ chối cầu ") + kGroupSeparators + QStringLiteral("hoà"));
    } else if (code == OperationCode::NOTIFY_DRAW_WARNING) {
        if (std::optional<net::IntegerMessageData> warning = payloadOf<net::IntegerMessageData>(message))
            toast(
                QStringLiteral("Không có ăn quân sau hơn 50 nước đi. Cảnh cáo lần %1 !").arg(warning->Value));
    } else if (code == OperationCode::NOTIFY_FOUL) {
        std::optional<net::NotifyFoulData> foul = payloadOf<net::NotifyFoulData>(message);
        // The notice names the player at fault; only that player is warned.
        if (foul && controller && foul->FoulPlayer == controller->User.Id)
            toast(QStringLiteral("Không được đi quẩn ! Cảnh cáo lần %1 !").arg(foul->FoulNumber));
    } else if (code == OperationCode::NOTIFY_REPEAT_THREAT) {
        toast(QStringLiteral(
            "Bạn đang cố tình bắt quẩn quá nhiều lần. Hãy ngừng lại nếu không muốn bị xử thua !"));
    } else if (code == OperationCode::NOTIFY_UPDATE_ELO) {
        std::optional<net::UpdateMoneyData> elo = payloadOf<net::UpdateMoneyData>(message);
        if (!elo || !controller)
            return;
        // Value is the new total and IncValue the change: the total goes into the player's record,
        // the change onto the panels and into the toast.
        controller->User.Elo = elo->Value;
        // After the end, the change replaces the figure taken from the end notice and is also
        // added to the kept match. Only the ELO is given to setChange here, and only the gold in
        // the gold notice below.
        if (matchOver_) {
            showResultChange(&ResultPanel::eloChange, eloText(elo->IncValue));
            history::HistoryStore::instance().setChange(keptMatchId_, std::nullopt, elo->IncValue);
        }
        // A negative change brings its own minus: 16 gives "+16 ELO", -16 gives "-16 ELO" and 0
        // gives "0 ELO".
        toast(elo->IncValue > 0 ? QStringLiteral("+%1 ELO").arg(elo->IncValue)
                                : QStringLiteral("%1 ELO").arg(elo->IncValue));
    } else if (code == OperationCode::NOTIFY_UPDATE_GOLD) {
        std::optional<net::UpdateMoneyData> gold = payloadOf<net::UpdateMoneyData>(message);
        if (!gold || !controller)
            return;
        controller->User.Gold = gold->Value;
        if (matchOver_) {
            showResultChange(&ResultPanel::goldChange, goldText(gold->IncValue));
            history::HistoryStore::instance().setChange(keptMatchId_, gold->IncValue, std::nullopt);
        }
    } else if (code == OperationCode::NOTIFY_UPDATE_PROFILE) {
        std::optional<net::NotifyUpdateProfile> profile = payloadOf<net::NotifyUpdateProfile>(message);
        if (!profile || !controller)
            return;
        // Each part is optional, and an absent one leaves the stored data untouched.
        if (profile->User)
            controller->User = *profile->User;
        if (profile->Stats)
            controller->UserStat = *profile->Stats;
        if (profile->OtherInfo)
            controller->OtherUser = *profile->OtherInfo;
    } else if (code == OperationCode::NOTIFY_EMOJI) {
        std::optional<net::NotifyEmojiData> emoji = payloadOf<net::NotifyEmojiData>(message);
        if (!emoji)
            return;
        listMessageData.push_back(*emoji);
        const bool own = controller && emoji->UserId == controller->User.Id;
        chat->BindingEmojiAndMessageInGame(own, emoji->Index);
        chat->BindingEmojiAndMessageOutGame(own, emoji->Index);
    } else if (code == OperationCode::NOTIFY_LOGIN_OTHER) {
        QPointer<PlayChessScene> self = this;
        Extension::ShowAskPopup(
            popupParent(), Extension::ASK_POPUP_TYPE::OK,
            QStringLiteral("Bạn đã đăng nhập ở máy khác, bạn có muốn đăng nhập lại ko?"), [self] {
                // The link is looked up again at the press instead of being captured, and the
                // stored token is deleted even if the screen has gone by then.
                if (net::SignalRController *controller = link())
                    controller->preferences().DeleteKey(QLatin1String(net::SignalRController::kHubTokenKey));
                if (self)
                    self->loadScene(QStringLiteral("LoginScene"));
            });
    }
}

// Handles a move the server has accepted, the opponent's as well as the player's own coming back.
// Until the flip near the end, IsYourTurn means that the bottom side made this move; the captures
// and the drawing depend on that.
void PlayChessScene::onChessMove(const net::ServerMessage &message)
{
    std::optional<net::StringMessageData> data = payloadOf<net::StringMessageData>(message);
    if (!data)
        return;
    std::optional<MoveInfo> parsed = MoveInfo::Parse(data->Text.value_or(std::string()));
    if (!parsed) {
        qCWarning(lcMatch).noquote() << "move text dropped: " + qs(data->Text);
        return;
    }
    const MoveInfo &m = *parsed;
    GameStateManager &state = GameStateManager::Instance();
    // The server has moved on, so a pending move counts as settled and a later refusal must not
    // undo it.
    pendingMove_.reset();
    bool checkShown = false;
    if (m.IsCheck) {
        ChieuTuong();
        playSound(sound::SoundsManager::Clip::ChieuTuong);
        checkShown = true;
    }
    if (m.CapturedRole != PieceRole::None) {
        const CapturedChessInfo info(m.CapturedRole, opposite(m.Color), m.IsCapturedHidden);
        (state.IsYourTurn ? bottomCapturedChesses : topCapturedChesses)->InsertChessItem(info);
        // The capture effect is for the bottom side's captures only and gives way to the check
        // effect, so the two do not overlap. The sound is played for captures by either side.
        if (state.IsYourTurn && !checkShown)
            AnQuan();
        playSound(sound::SoundsManager::Clip::AnQuan);
    }
    if (m.IsCheckMated)
        playSound(sound::SoundsManager::Clip::ChieuTuong);
    playSound(sound::SoundsManager::Clip::DiQuan);

    // The player's own move has been on the board since it was made and is not drawn again. A
    // watcher made none, so both sides' moves are drawn.
    if (state.IsWatcher || !state.IsYourTurn) {
        drawMove(m, true);
    } else if (state.GameType == std::uint8_t(net::GameTypes::CO_UP)) {
        // The server confirms the player's own move, already drawn: a face-down piece turns up.
        GridPiece *to = grid->GetGridPiece(m.ToCoord);
        // The general lies face up from the start in this game, so there is nothing to turn over.
        if (to && to->pieceRole != PieceRole::General) {
            to->SetChessItem(ResourceLoader::LoadChessItem(m.MovedRole, m.Color));
            to->cursor->setActive(false);
            to->setGridState(EGridPieceState::Normal);
        }
    }
    appendMoveList(m);
    // Flipped after everything that asks who moved, and before the alert and the clock notice,
    // which ask who is to move.
    state.IsYourTurn = !state.IsYourTurn;
    // Both clocks stop here; the next NOTIFY_UPDATE_CLOCK starts the one of the side to move.
    playerTop->StopCountDown();
    playerBottom->StopCountDown();
    if (state.IsYourTurn && !state.IsWatcher) {
        // appendMoveList has just added a move, so back() is valid. The alert uses the Vietnamese
        // form whatever the list is set to.
        alerts::TurnAlerts::instance().turn(notatedMoves_.back().vietnamese);
        moveAssist->TurnCame();
    }
}

// Starts the countdown of the side to move. It relies on onChessMove having flipped the turn
// already; otherwise the wrong panel would run.
void PlayChessScene::onUpdateClock(const net::ServerMessage &message)
{
    std::optional<net::NotifyUpdateClockInfo> clock = payloadOf<net::NotifyUpdateClockInfo>(message);
    if (!clock)
        return;
    const GameStateManager &state = GameStateManager::Instance();
    // "Own" is the bottom side, which is Black for a watcher. With Red at the bottom and to move,
    // a RedClock of 540000 and a TurnTime of 60000 start the bottom panel with 540 and 60.
    const double own = state.IsRedPlayer ? clock->RedClock : clock->BlackClock;
    const double other = state.IsRedPlayer ? clock->BlackClock : clock->RedClock;
    PlayerInfo *panel = state.IsYourTurn ? playerBottom : playerTop;
    panel->StartCountDown((state.IsYourTurn ? own : other) / 1000, clock->TurnTime / 1000);
}

// Closes the match: names the outcome from the viewer's side, stops the clocks, stores the game
// and schedules the result panel. An end that names another match, or comes before any match was
// set, changes nothing.
void PlayChessScene::onMatchEnd(const net::ServerMessage &message)
{
    std::optional<net::NotifyMatchEnd> end = payloadOf<net::NotifyMatchEnd>(message);
    if (!end)
        return;
    if (!m_matchInfo || end->MatchId != m_matchInfo->Id) {
        qCDebug(lcMatch) << "end of another match ignored:" << end->MatchId;
        return;
    }
    net::SignalRController *controller = link();
    const std::int64_t me = controller ? controller->User.Id : 0;
    const EEndType type = EEndType(end->Type);
    if (type == EEndType::Failure)
        toast(QStringLiteral("Có lỗi xảy ra!"));
    QString outcome;
    Side side = Side::Neither;
    // A draw is tested first, so the winner and loser fields play no part in it.
    if (type == EEndType::Draw) {
        Hoa();
        playSound(sound::SoundsManager::Clip::Hoa);
        outcome = QStringLiteral("HOÀ");
    } else if (end->Winner == me) {
        Thang();
        playSound(sound::SoundsManager::Clip::ChienThang);
        outcome = QStringLiteral("CHIẾN THẮNG");
        side = Side::Won;
    } else if (end->Loser == me) {
        Thua();
        playSound(sound::SoundsManager::Clip::Thua);
        outcome = QStringLiteral("THUA CUỘC");
        side = Side::Lost;
    } else if (end->Winner == 0) {
        // Nobody won: a match the server had to stop.
        outcome = QStringLiteral("VÁN CỜ BỊ HỦY");
    } else {
        // Reached when somebody won but the viewer is neither player, so the winner is named by
        // colour: with Winner 3 and RedPlayerId 3, Red has won.
        outcome = end->Winner == m_matchInfo->RedPlayerId ? QStringLiteral("ĐỎ THẮNG")
                                                          : QStringLiteral("ĐEN THẮNG");
    }
    // From now on the balance notices write to the result panels, and SurrenderToResult finds
    // nothing left to do.
    matchOver_ = true;
    pendingMove_.reset();
    setDrawOffered(false);
    // This empties the change lines, so it has to run before the amounts below are written.
    showResult(outcome, EndReasonText(type, end->DrawReason, side));
    // What the notice says this player won or lost; the balance notices that follow replace it
    // with what the server booked.
    if (side == Side::Won) {
        showResultChange(&ResultPanel::goldChange, goldText(end->GoldWin));
        showResultChange(&ResultPanel::eloChange, eloText(end->WinnerEloInc));
    } else if (side == Side::Lost) {
        // The notice carries one amount for both sides, so the loser sees it negated: 1000 becomes
        // "-1.000". ELO has a separate value for the loser, which is shown with the sign it comes
        // with.
        showResultChange(&ResultPanel::goldChange, goldText(-end->GoldWin));
        showResultChange(&ResultPanel::eloChange, eloText(end->LoserEloInc));
    }
    playerTop->StopCountDown();
    playerBottom->StopCountDown();
    // moveTexts_ also holds the moves replayed at a resume, so the record covers the game from its
    // start. An id of 0 means that nothing was kept, and the replay buttons are hidden.
    keptMatchId_ = history::keepFinishedMatch(
        history::recordOf(*m_matchInfo, *end, moveTexts_, me, GameStateManager::Instance().IsWatcher));
    for (ResultPanel *panel : {gameOverPopup, endGameNotifyPopup})
        panel->btnReplay->setActive(keptMatchId_ != 0);
    clockScope().start(ShowGameOverPopup());
}

// Both result panels say the same; which one is shown depends on who looks (ShowGameOverPopup).
void PlayChessScene::showResult(const QString &outcome, const QString &reason)
{
    for (ResultPanel *panel : {gameOverPopup, endGameNotifyPopup}) {
        panel->title->setText(outcome);
        panel->reason->setText(reason);
        // Emptied so that a match without gold or ELO changes does not show the last one's
        // figures.
        panel->goldChange->setText(QString());
        panel->eloChange->setText(QString());
    }
}

// The member pointer picks the line, goldChange or eloChange, so one function serves both on both
// panels.
void PlayChessScene::showResultChange(ui::TextElement *const ResultPanel::*line, const QString &text)
{
    // A watcher's result has no balance of its own.
    if (GameStateManager::Instance().IsWatcher)
        return;
    for (ResultPanel *panel : {gameOverPopup, endGameNotifyPopup})
        (panel->*line)->setText(text);
}

// Words for why a match ended, built only from the arguments. The draw reason is read only for a
// draw, so callers may pass 0 for other ends; the side plays no part in a draw or a failure.
QString PlayChessScene::EndReasonText(EEndType type, int drawReason, Side side)
{
    // The same end, from the winner's side, the loser's, and neither's.
    auto by = [side](const char16_t *won, const char16_t *lost, const char16_t *neither) {
        return QString::fromUtf16(side == Side::Won ? won : side == Side::Lost ? lost : neither);
    };
    switch (type) {
    case EEndType::Normal:
        return by(u"Bạn chiếu bí đối phương", u"Bạn bị chiếu bí", u"Chiếu bí");
    case EEndType::OutOfTime:
        return by(u"Đối phương hết giờ", u"Bạn hết giờ", u"Hết giờ");
    case EEndType::Surrender:
        return by(u"Đối phương đầu hàng", u"Bạn đầu hàng", u"Đầu hàng");
    case EEndType::Foul:
        return by(u"Đối phương phạm luật", u"Bạn phạm luật", u"Phạm luật");
    case EEndType::LockCheckmated:
        return by(u"Đối phương hết nước đi", u"Bạn hết nước đi", u"Hết nước đi");
    case EEndType::Draw:
        // A draw reason unknown here still gives a plain "Hoà".
        switch (EDrawReason(drawReason)) {
        case EDrawReason::Agreed:
            return QStringLiteral("Thoả thuận hoà");
        case EDrawReason::Repetition:
            return QStringLiteral("Lặp nước");
        case EDrawReason::NoCapture:
            return QStringLiteral("50 nước không ăn quân");
        case EDrawReason::NoMatingMaterial:
            return QStringLiteral("Không đủ quân chiếu bí");
        default:
            return QStringLiteral("Hoà");
        }
    case EEndType::Failure:
        return QStringLiteral("Có lỗi xảy ra");
    }
    // Reached when the server sends an end type this switch does not know, since onMatchEnd casts
    // the number unchecked.
    return QStringLiteral("Kết thúc");
}

} // namespace pavonex::match
