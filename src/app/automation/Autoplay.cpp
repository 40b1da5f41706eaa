/*
 * Plays the client unattended by tapping its own screens: past the login, through the lobby into a
 * game, and on from match to match. Scene changes, swapped frames and server messages drive it. A
 * frame on the match screen starts the think timer, whose timeout makes at most one tap and then
 * arms the timer again. The elements are read afresh for each step, and tapping_ keeps a second
 * tap from starting while one is under way. Server notifications supply the move count, which
 * tells the match step when its list of tried pieces is out of date.
 */
#include "app/automation/Autoplay.h"

#include "app/automation/ElementTree.h"
#include "app/automation/Finger.h"
#include "match/notation/MatchEnums.h"
#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/records/RecordJson.h"
#include "net/state/GameStateManager.h"
#include "platform/scenes/SceneHost.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQuickWindow>

#include <cstdio>

Q_DECLARE_LOGGING_CATEGORY(lcAutomation)

namespace pavonex::app::automation {

namespace {

QString endTypeName(std::int32_t type)
{
    switch (match::EEndType(type)) {
    case match::EEndType::Normal:
        return QStringLiteral("Normal");
    case match::EEndType::OutOfTime:
        return QStringLiteral("OutOfTime");
    case match::EEndType::Surrender:
        return QStringLiteral("Surrender");
    case match::EEndType::Foul:
        return QStringLiteral("Foul");
    case match::EEndType::LockCheckmated:
        return QStringLiteral("LockCheckmated");
    case match::EEndType::Draw:
        return QStringLiteral("Draw");
    case match::EEndType::Failure:
        return QStringLiteral("Failure");
    }
    // A value with no case above comes out as its decimal text, so the result line still says what
    // the server sent.
    return QString::number(type);
}

} // namespace

// Only sets up the timers; nothing runs before start(). Both are single-shot, and starting one
// again pushes its deadline back. think_ gets no interval here because each start passes its own.
Autoplay::Autoplay(QQuickWindow *window, scenes::SceneHost *host, const ClientOptions &options,
                   QObject *parent)
    : QObject(parent), window_(window), host_(host), options_(options),
      random_(QRandomGenerator::securelySeeded())
{
    stuck_.setSingleShot(true);
    stuck_.setInterval(kStuckMs);
    connect(&stuck_, &QTimer::timeout, this, [this] { fail(QStringLiteral("no progress for 2 minutes")); });
    think_.setSingleShot(true);
    connect(&think_, &QTimer::timeout, this, &Autoplay::playMatch);
}

// One option is enough, but each switches on a different part: playGame the lobby, autoMoves the
// match, matches the count and the stuck timer. The first three options each allow the login tap;
// matches alone does not.
bool Autoplay::enabled() const
{
    return options_.autoplay || options_.playGame || options_.autoMoves || options_.matches;
}

void Autoplay::start()
{
    if (!enabled() || !window_ || !host_)
        return;
    // Queued, so the handlers run from the event loop once the emitter has returned. For
    // frameSwapped this also matters because Qt Quick may emit it on its render thread.
    connect(host_, &scenes::SceneHost::activeSceneChanged, this, &Autoplay::onScene, Qt::QueuedConnection);
    // Elements get their places on the frames after a screen change; look after each frame.
    connect(window_, &QQuickWindow::frameSwapped, this, &Autoplay::onFrame, Qt::QueuedConnection);
    if (options_.matches)
        stuck_.start();
    // The scene already on screen sent its signal before the connection was made, so it is handled
    // by hand.
    onScene();
}

// Called on scene changes and server notifications but not on taps, so tapping without effect
// still lets the stuck timer run out.
void Autoplay::progress()
{
    if (options_.matches)
        stuck_.start();
}

void Autoplay::fail(const QString &why)
{
    std::fprintf(stdout, "pavonex: autoplay stopped: %s\n", qPrintable(why));
    std::fflush(stdout);
    qCCritical(lcAutomation).noquote() << "Autoplay stopped:" << why;
    // exit() only tells the event loop to leave: the call returns, and the caller's remaining code
    // still runs.
    QCoreApplication::exit(1);
}

// Runs on scene changes and frames, because the controller may not exist yet or may be another one
// later. Comparing it with linkSeen_ keeps one controller from being subscribed twice, which would
// count its moves and matches double.
void Autoplay::subscribe()
{
    net::SignalRController *link = net::SignalRController::Instance();
    if (!link || link == linkSeen_)
        return;
    linkSeen_ = link;
    notifySubscription_ = net::ServerMessageEvent::Subscription(
        link->OnServerNotify, [this](const net::ServerMessage &m) { onNotify(m); });
    responseSubscription_ = net::ServerMessageEvent::Subscription(
        link->OnServerResponse, [this](const net::ServerMessage &m) { onResponse(m); });
}

void Autoplay::onResponse(const net::ServerMessage &message)
{
    // Only answers to the match search matter here. A missing error code becomes an empty string,
    // which is not "SUCCESS" and so counts as a refusal.
    if (message.OperationCode.value_or(std::string()) != net::OperationCode::FIND_GAME)
        return;
    const std::string code = message.ErrorCode.value_or(std::string());
    // A cool-down passes by itself; any other refusal would come back at every try.
    if (code == "SUCCESS" || code == "ON_COOLDOWN")
        return;
    const net::SignalRController *link = net::SignalRController::Instance();
    const net::GameStateManager &state = net::GameStateManager::Instance();
    const QString game = state.GameType == std::uint8_t(net::GameTypes::CO_UP) ? QStringLiteral("coup")
                                                                               : QStringLiteral("cotuong");
    QString why = QStringLiteral("the server refused the search for %1 at stake %2 (%3)")
                      .arg(game)
                      .arg(state.TimeType)
                      .arg(QString::fromStdString(code));
    if (code == "NOT_ENOUGH_MONEY" && link)
        why += QStringLiteral(": %1 gold is not enough for it").arg(link->User.Gold);
    fail(why);
}

void Autoplay::onScene()
{
    progress();
    subscribe();
    selectedFrom_.clear();
    // Leaving the home screen rewinds the lobby steps, so the next visit starts again with the
    // choice of game.
    if (host_ && host_->activeSceneName() != QLatin1String("HomeScene"))
        lobbyStep_ = 0;
    // Steps follow swapped frames, and a still screen may swap no more of them, so one is asked
    // for.
    if (window_)
        window_->update();
}

void Autoplay::onFrame()
{
    if (!host_ || tapping_)
        return;
    subscribe();
    const QString scene = host_->activeSceneName();
    if (scene == QLatin1String("LoginScene") &&
        (options_.autoplay || options_.playGame || options_.autoMoves) && !playNowTapped_) {
        // The flag is set once the button is found and its tap is queued, so later frames do not
        // repeat it. Until then each frame looks again.
        if (tapNamed({QStringLiteral("btnPlaynow")}))
            playNowTapped_ = true;
    } else if (scene == QLatin1String("HomeScene")) {
        playLobby();
    } else if (scene == QLatin1String("PlayChessScene") && options_.autoMoves && !think_.isActive()) {
        // The isActive() test is essential: with frames every 16 ms and a think time of 500 ms,
        // restarting the timer on each frame would keep it from ever running out.
        think_.start(options_.thinkMs);
    }
}

void Autoplay::onNotify(const net::ServerMessage &message)
{
    progress();
    const std::string_view code =
        message.OperationCode ? std::string_view(*message.OperationCode) : std::string_view();
    if (code == net::OperationCode::NOTIFY_MATCHMAKING_DONE) {
        movesThisMatch_ = 0;
        if (const auto done = net::readPayload<net::MatchmakingDoneData>(message); done && done->MatchInfo)
            matchId_ = done->MatchInfo->Id;
    } else if (code == net::OperationCode::NOTIFY_CHESS_MOVE) {
        // Counts every move notification, whichever side moved.
        ++movesThisMatch_;
    } else if (code == net::OperationCode::NOTIFY_MATCH_END) {
        const auto end = net::readPayload<net::NotifyMatchEnd>(message);
        if (!end) {
            qCCritical(lcAutomation) << "Autoplay could not read the end of a match";
            return;
        }
        const net::SignalRController *link = net::SignalRController::Instance();
        const std::int64_t me = link ? link->User.Id : 0;
        // The draw is tested first, so the winner field decides only between won and lost.
        const QString result = end->Type == std::int32_t(match::EEndType::Draw) ? QStringLiteral("drawn")
                               : end->Winner == me                              ? QStringLiteral("won")
                                                                                : QStringLiteral("lost");
        std::fprintf(stdout, "pavonex: match %lld ended %s (%s) after %d moves\n",
                     static_cast<long long>(end->MatchId), qPrintable(endTypeName(end->Type)),
                     qPrintable(result), movesThisMatch_);
        std::fflush(stdout);
        ++matchesEnded_;
        movesThisMatch_ = 0;
        // With matches at 3, the third end gets here. The zero timer puts the exit off until the
        // handling of this message is over.
        if (options_.matches && matchesEnded_ >= *options_.matches)
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
}

// The order of names is the order of preference, since the outer loop runs over them. True means a
// tap was queued, not that it landed. The caller must have checked host_.
bool Autoplay::tapNamed(const QStringList &names)
{
    const ElementTree tree(window_, host_->activeScene());
    for (const QString &name : names) {
        for (const Node &node : tree.nodes()) {
            if (node.name == name && tree.isShown(node)) {
                tapPath(node.path);
                return true;
            }
        }
    }
    return false;
}

void Autoplay::tapPath(const QString &path)
{
    // Set before the delay begins, so frames that arrive during the wait do not queue another tap.
    tapping_ = true;
    // Taps closer together than the debug console's gesture allows would open the console.
    const qint64 wait = lastTap_.isValid() ? kMinTapGapMs - lastTap_.elapsed() : 0;
    QPointer<Autoplay> self(this);
    // Waits for what is left of the gap: with a gap of 400 ms and the last tap 150 ms ago that is
    // 250 ms, while 600 ms ago gives -200, raised to 0.
    QTimer::singleShot(std::max<qint64>(wait, 0), this, [self, path] {
        if (!self || !self->window_ || !self->host_)
            return;
        self->lastTap_.start();
        Finger::tapElement(self->window_, self->host_, path, [self](const Touch &touch) {
            if (!self)
                return;
            // Cleared after a refused tap too, so a later frame or think step can try again.
            self->tapping_ = false;
            if (touch.refusal)
                qCDebug(lcAutomation).noquote() << "Autoplay tap refused:" << touch.message;
            if (self->window_)
                self->window_->update();
        });
    });
}

// Makes at most one tap per call. lobbyStep_ is 0 before any tap, 1 once the game is tapped and 2
// once the stake is.
void Autoplay::playLobby()
{
    if (!options_.playGame)
        return;
    const bool coup = *options_.playGame == QLatin1String("coup");
    const ElementTree tree(window_, host_->activeScene());
    // Gives the element's path, or an empty string when it is not on screen, so isEmpty() serves
    // as the visibility test below.
    auto shown = [&tree](const QString &name) {
        for (const Node &node : tree.nodes())
            if (node.name == name && tree.isShown(node))
                return node.path;
        return QString();
    };
    const QString gameButton = shown(coup ? QStringLiteral("btnCoUp") : QStringLiteral("btnCoTuong"));
    // The game's choice may already be open (back from a match); else open it.
    const QString stake = shown(QStringLiteral("level %1").arg(options_.stake));
    if (lobbyStep_ == 0 && stake.isEmpty() && !gameButton.isEmpty()) {
        tapPath(gameButton);
        lobbyStep_ = 1;
        return;
    }
    // Step 0 is accepted along with 1 for the case where the stakes are already open. A stake of 2
    // looks for "level 2".
    if (lobbyStep_ <= 1 && !stake.isEmpty()) {
        tapPath(stake);
        lobbyStep_ = 2;
        return;
    }
    // A level played for the first time is explained first: play it.
    if (lobbyStep_ == 2) {
        const QString done = shown(QStringLiteral("btnDone"));
        if (!done.isEmpty())
            tapPath(done);
    }
}

// Works by priority: popups, the draw question, playing again, then the board. Each exit arms the
// timer again except when the match screen is gone; there the loop ends, and onFrame() restarts it
// on the next match screen.
void Autoplay::playMatch()
{
    if (!host_ || !window_ || host_->activeSceneName() != QLatin1String("PlayChessScene"))
        return;
    // The floor of 50 ms keeps a think time of 0 from rebuilding the element tree without pause.
    const auto again = [this] { think_.start(std::max(options_.thinkMs, 50)); };
    if (tapping_)
        return again();
    const ElementTree tree(window_, host_->activeScene());
    auto shownNode = [&tree](const QString &path) {
        const Node *node = tree.find(path);
        return node && tree.isShown(*node);
    };

    // Questions first: a draw offer is answered no; any other question yes, a notice ok.
    for (const Node &node : tree.nodes()) {
        if (node.name != QLatin1String("DialogPopup") || !tree.isShown(node))
            continue;
        // The offer is known only by its wording. The Vietnamese word is written with the accent
        // on either vowel, and these are different strings, so both are looked for.
        const QString text = tree.describe(node).value(QStringLiteral("text")).toString();
        const bool drawOffer = text.contains(QStringLiteral("hòa"), Qt::CaseInsensitive) ||
                               text.contains(QStringLiteral("hoà"), Qt::CaseInsensitive);
        const QStringList order = drawOffer ? QStringList{QStringLiteral("cancelBtn")}
                                            : QStringList{QStringLiteral("yesBtn"), QStringLiteral("okBtn")};
        for (const QString &button : order) {
            if (shownNode(node.path + u'/' + button)) {
                tapPath(node.path + u'/' + button);
                return again();
            }
        }
    }
    // The match screen's own draw question is answered no as well.
    for (const Node &node : tree.nodes()) {
        if (node.name == QLatin1String("btnRefuseDraw") && tree.isShown(node)) {
            tapPath(node.path);
            return again();
        }
    }
    // After a match: play again.
    for (const Node &node : tree.nodes()) {
        if ((node.name == QLatin1String("btnPlayAgain") || node.name == QLatin1String("btnChoiLai")) &&
            tree.isShown(node)) {
            tapPath(node.path);
            return again();
        }
    }

    const auto &game = net::GameStateManager::Instance();
    if (!game.IsYourTurn || game.IsWatcher)
        return again();
    // A counted move changes the position, so pieces that had no destination before may have one
    // now. When the count goes from 11 to 12, the tried list starts empty.
    if (triedAtMove_ != movesThisMatch_) {
        tried_.clear();
        triedAtMove_ = movesThisMatch_;
        selectedFrom_.clear();
    }
    // The cells: "grid/X - Y", each with its piece ("chessItem") and the legal-destination mark
    // ("cursor").
    QStringList destinations;
    QStringList captures;
    QStringList ownPieces;
    const QString ownSuffix = game.IsRedPlayer ? QStringLiteral("Red") : QStringLiteral("Black");
    const QString ownFaceDown = game.IsRedPlayer ? QStringLiteral("do-") : QStringLiteral("xanh-");
    for (const Node &node : tree.nodes()) {
        if (!node.path.contains(QLatin1String("/grid/")) || node.name.count(QLatin1String(" - ")) != 1)
            continue;
        // The second part from the end is the direct parent: "a/grid/3 - 4" gives "grid" and
        // stays, "a/grid/b/3 - 4" gives "b" and is skipped.
        if (node.path.section(u'/', -2, -2) != QLatin1String("grid"))
            continue;
        const bool hasPiece = shownNode(node.path + QStringLiteral("/chessItem"));
        // A marked cell is a target for the selected piece, and the continue keeps it out of
        // ownPieces.
        if (shownNode(node.path + QStringLiteral("/cursor"))) {
            destinations.append(node.path);
            if (hasPiece)
                captures.append(node.path);
            continue;
        }
        if (!hasPiece)
            continue;
        const Node *piece = tree.find(node.path + QStringLiteral("/chessItem"));
        const QString picture =
            piece ? tree.describe(*piece).value(QStringLiteral("picture")).toString() : QString();
        // A piece is known as the player's own by its picture's name: the colour at the end, or
        // the face-down prefix at the start.
        if (picture.endsWith(ownSuffix) || picture.startsWith(ownFaceDown))
            ownPieces.append(node.path);
    }
    // Marks on the board mean an earlier run selected a piece, so this tap completes the move.
    // Captures are preferred, and bounded() excludes its upper limit, so the index stays inside
    // the list.
    if (!destinations.isEmpty()) {
        const QStringList &choice = captures.isEmpty() ? destinations : captures;
        tapPath(choice.at(int(random_.bounded(qsizetype(choice.size())))));
        selectedFrom_.clear();
        return again();
    }
    // The piece tapped last showed no destination: try another.
    if (!selectedFrom_.isEmpty() && !tried_.contains(selectedFrom_))
        tried_.append(selectedFrom_);
    QStringList untried;
    for (const QString &path : ownPieces)
        if (!tried_.contains(path))
            untried.append(path);
    // Every own piece has been tried, so the round starts over instead of standing still.
    if (untried.isEmpty()) {
        tried_.clear();
        untried = ownPieces;
    }
    if (!untried.isEmpty()) {
        // The first half of a move: the path is remembered so that the next run, if it finds no
        // marks, can put this piece on the tried list.
        selectedFrom_ = untried.at(int(random_.bounded(qsizetype(untried.size()))));
        tapPath(selectedFrom_);
    }
    again();
}

} // namespace pavonex::app::automation
