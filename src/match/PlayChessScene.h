#pragma once

// The match screen "PlayChessScene": finds, resumes, joins (challenge) or watches a match, fills
// the two player panels, draws the board and the moves, sends the player's requests, reacts to
// the server's answers and notifications, shows the end of the game and goes back to the lobby.
// All rules, clocks and results belong to the server; the screen only draws.

#include "lobby/FindGame.h"
#include "match/MatchMode.h"
#include "match/board/Grid.h"
#include "match/effects/EffectController.h"
#include "match/input/BoardCursor.h"
#include "match/input/MoveAssist.h"
#include "match/notation/MoveInfo.h"
#include "match/notation/MoveNotation.h"
#include "match/panels/CapturedItems.h"
#include "match/panels/PlayerInfo.h"
#include "match/rematch/RematchOffer.h"
#include "net/link/ServerMessageEvent.h"
#include "net/records/Records.h"
#include "platform/scenes/IScene.h"
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"
#include "services/sound/SoundsManager.h"
#include "social/chat/ChatController.h"

#include <optional>
#include <vector>

namespace pavonex::platform {
// A forward declaration is enough here, because a function may be declared with an incomplete
// return type. A source that defines or calls one of the Routine members needs the full type.
class Routine;
} // namespace pavonex::platform

namespace pavonex::match {

Q_DECLARE_LOGGING_CATEGORY(lcMatch)

// A panel with a question and its answer buttons.
class QuestionPanel : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *title MEMBER title CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnFirst MEMBER btnFirst CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnSecond MEMBER btnSecond CONSTANT)
public:
    // second empty: a panel with one button (btnSecond null).
    QuestionPanel(ui::UiElement *parent, const QString &name, const QString &first, const QString &second);
    ui::TextElement *const title;
    ui::ButtonElement *const btnFirst;  // answer index 0
    ui::ButtonElement *const btnSecond; // answer index 1
};

// The end of a match as its viewer reads it: the outcome (title), how it came about, and what it
// changed for this player (empty for a watcher, or until the server tells).
class ResultPanel : public QuestionPanel
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *reason MEMBER reason CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *goldChange MEMBER goldChange CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *eloChange MEMBER eloChange CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnReplay MEMBER btnReplay CONSTANT)
public:
    ResultPanel(ui::UiElement *parent, const QString &name, const QString &first, const QString &second);
    ui::TextElement *const reason;
    ui::TextElement *const goldChange;
    ui::TextElement *const eloChange;
    ui::ButtonElement *const btnReplay; // opens the match just ended in the replay screen
};

class PlayChessScene : public scenes::IScene
{
    Q_OBJECT
    Q_PROPERTY(pavonex::match::Grid *grid MEMBER grid CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *board MEMBER board CONSTANT)
    Q_PROPERTY(pavonex::match::PlayerInfo *playerTop MEMBER playerTop CONSTANT)
    Q_PROPERTY(pavonex::match::PlayerInfo *playerBottom MEMBER playerBottom CONSTANT)
    Q_PROPERTY(pavonex::match::CapturedItems *topCapturedChesses MEMBER topCapturedChesses CONSTANT)
    Q_PROPERTY(pavonex::match::CapturedItems *bottomCapturedChesses MEMBER bottomCapturedChesses CONSTANT)
    Q_PROPERTY(QObject *effects READ effectsObject CONSTANT)
    Q_PROPERTY(pavonex::social::ChatController *chat MEMBER chat CONSTANT)
    Q_PROPERTY(pavonex::match::QuestionPanel *popupAskForDraw MEMBER popupAskForDraw CONSTANT)
    Q_PROPERTY(pavonex::match::QuestionPanel *popupSurrender MEMBER popupSurrender CONSTANT)
    Q_PROPERTY(pavonex::match::QuestionPanel *popupQuitGame MEMBER popupQuitGame CONSTANT)
    Q_PROPERTY(pavonex::match::ResultPanel *gameOverPopup MEMBER gameOverPopup CONSTANT)
    Q_PROPERTY(pavonex::match::ResultPanel *endGameNotifyPopup MEMBER endGameNotifyPopup CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *endGameText MEMBER endGameText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnWatcherOut MEMBER btnWatcherOut CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *loading MEMBER loading CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCancelSearch MEMBER btnCancelSearch CONSTANT)
    Q_PROPERTY(pavonex::lobby::FindGame *findGameAnimation MEMBER findGameAnimation CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *reconnecting MEMBER reconnecting CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnBack MEMBER btnBack CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnSurrender MEMBER btnSurrender CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnDraw MEMBER btnDraw CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnSetting MEMBER btnSetting CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnChat MEMBER btnChat CONSTANT)
    Q_PROPERTY(pavonex::ui::ToggleElement *btnMoveList MEMBER btnMoveList CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *moveList MEMBER moveList CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *gameTitle MEMBER gameTitle CONSTANT)
    Q_PROPERTY(pavonex::match::RematchOffer *rematch MEMBER rematch CONSTANT)
    Q_PROPERTY(qreal boardRatio READ boardRatio NOTIFY layoutChanged)
    Q_PROPERTY(qreal topPanelOffset READ topPanelOffset NOTIFY layoutChanged)
    Q_PROPERTY(bool isWatching READ isWatching NOTIFY phaseChanged)
    Q_PROPERTY(QObject *vibration READ vibrationObject CONSTANT)
    Q_PROPERTY(pavonex::match::BoardCursor *boardCursor MEMBER boardCursor CONSTANT)
    Q_PROPERTY(pavonex::match::MoveAssist *moveAssist MEMBER moveAssist CONSTANT)
    // The way of playing other than a match from the lobby (an endgame level), or null.
    Q_PROPERTY(QObject *mode READ modeObject CONSTANT)
public:
    static constexpr double moveSpeed = 0.3;
    static constexpr int kBoardCount = 9;

    explicit PlayChessScene(ui::UiElement *parent = nullptr);
    ~PlayChessScene() override;

    static PlayChessScene *Instance();

    void Start() override;

    void StartGame(const net::DomainMatch &match);
    void OnServerResponse(const net::ServerMessage &message);
    void OnServerNotify(const net::ServerMessage &message);

    // Move input.
    void RequestValidMoves(const net::BoardPosition &position);
    void WaitingForSendMoveChess(const net::ChessMoveRequestData &request);
    void MoveChessWhenSendMoveToServer(const MoveInfo &move);

    // The screen's controls.
    void OnBtnBackClicked();
    // index is the answer index of a QuestionPanel: 0 for btnFirst, 1 for btnSecond.
    void OnBtnQuitGameClicked(int index);
    void OnBtnSurrenderClicked();
    // Shares its name with the overload that takes no argument, so a connect by member pointer has
    // to pick one with qOverload or go through a lambda.
    void OnBtnSurrenderClicked(int index);
    void OnBtnDrawClicked();
    void OnBtnAnswerDrawClicked(int index);
    void OnBtnContinueClicked();
    void OnBtnCancelClicked();
    void OnWatcherConfirmOut();
    void OnShowProfile(bool isBottom);
    void OnBtnSettingClicked();
    void OnBtnChatClicked();
    void ClearGrid();
    void ShowUserInfo();
    void HideUserInfo();

    // Effect triggers.
    void BatDau();
    void ChieuTuong();
    void AnQuan();
    void Hoa();
    void Thang();
    void Thua();

    // Whether the player's own move is drawn but not yet confirmed or refused by the server.
    bool movePending() const { return pendingMove_.has_value(); }
    // Whether the player's draw offer waits for the opponent's answer.
    bool drawOffered() const { return drawOffered_; }
    // The words for how a match ended, from the viewer's side: won, lost, or neither (a draw, a
    // watcher). drawReason: the server's EDrawReason, 0 when it names none.
    enum class Side { Won, Lost, Neither };
    static QString EndReasonText(EEndType type, int drawReason, Side side);

    // One move of the move list, in both of its forms.
    struct NotatedMove
    {
        PieceColor color = PieceColor::Red;
        QString vietnamese;  // "P2-5"
        QString coordinates; // "Pháo h7-e7"
    };
    // The move list's rows, one per full move: "1. P2-5 M8.7" (Red's move, then Black's answer).
    static QStringList MoveListRows(const std::vector<NotatedMove> &moves, bool coordinates);

    qreal boardRatio() const { return boardRatio_; }
    qreal topPanelOffset() const { return topPanelOffset_; }
    bool isWatching() const;
    // The handset's vibration, whose buzzes the desktop view shows as a shake.
    QObject *vibrationObject() const;
    QObject *effectsObject() const { return effects; }
    const std::optional<net::DomainMatch> &matchInfo() const { return m_matchInfo; }
    // The position as the move list follows it (the notation of the next move is read on it).
    const NotationBoard &notationBoard() const { return notationBoard_; }
    // Whether the screen was opened to resume a running match.
    bool resumed() const { return resumed_; }
    MatchMode *mode() const { return mode_; }
    QObject *modeObject() const { return mode_; }
    // The game began from this position rather than the game's usual start: the board and the
    // move list's own board show it.
    void SetStartPosition(const NotationBoard &position);
    // The ended (or dropped) game leaves the screen: result panel, board, panels, trays and move
    // list, until the next game's StartGame.
    void ClearForNextGame();

    Grid *const grid;
    ui::ImageElement *const board;
    PlayerInfo *const playerTop;
    PlayerInfo *const playerBottom;
    CapturedItems *const topCapturedChesses;
    CapturedItems *const bottomCapturedChesses;
    EffectController *const effects;
    social::ChatController *const chat;
    QuestionPanel *const popupAskForDraw;
    QuestionPanel *const popupSurrender;
    QuestionPanel *const popupQuitGame;
    ResultPanel *const gameOverPopup;
    ResultPanel *const endGameNotifyPopup;
    ui::TextElement *const endGameText;
    ui::ButtonElement *const btnWatcherOut;
    ui::UiElement *const loading;
    ui::ButtonElement *const btnCancelSearch; // on the waiting panel: asks like the leave button
    lobby::FindGame *const findGameAnimation; // the waiting panel's pieces chasing round
    ui::UiElement *const reconnecting;
    ui::ButtonElement *const btnBack;
    ui::ButtonElement *const btnSurrender;
    ui::ButtonElement *const btnDraw;
    ui::ButtonElement *const btnSetting;
    ui::ButtonElement *const btnChat;
    ui::ToggleElement *const btnMoveList;
    ui::ListElement *const moveList;
    ui::TextElement *const gameTitle;
    BoardCursor *const boardCursor; // the keyboard's cursor and the screen reader's names
    MoveAssist *const moveAssist;   // typed moves, premoves, the second tap before a move
    RematchOffer *const rematch;    // on gameOverPopup

    int watchBoardId = 0;
    std::int64_t competitorUserId = 0;
    std::int64_t competitorBottomUserId = 0;
    std::vector<net::NotifyEmojiData> listMessageData;

signals:
    void phaseChanged();
    void layoutChanged();

private:
    void layOut();
    void showBoardTheme(int theme);
    void findGame();
    void drawMove(const MoveInfo &move, bool animated);
    void finishMove(GridPiece *from, GridPiece *to, const MoveInfo &move);
    void clearMoveList();
    void appendMoveList(const MoveInfo &move);
    void showMoveList();
    void onChessMove(const net::ServerMessage &message);
    void onUpdateClock(const net::ServerMessage &message);
    void onMatchEnd(const net::ServerMessage &message);
    void onWatchAnswer(const net::ServerMessage &message);
    void findGameFailed(const QString &text);
    void goldShort(const QString &text);
    void showResult(const QString &outcome, const QString &reason);
    void showResultChange(ui::TextElement *const ResultPanel::*line, const QString &text);
    void setDrawOffered(bool offered);
    void toast(const QString &text);
    void playSound(sound::SoundsManager::Clip clip);
    void loadScene(const QString &name);
    void watchConnection();
    platform::Routine ShowGameOverPopup();
    platform::Routine SurrenderToHome();
    platform::Routine SurrenderToResult();
    platform::Routine SendMoveAfterDelay(net::ChessMoveRequestData request);

    // What the player's own move changed on the board, so a refusal can put it back.
    struct PendingMove
    {
        // Squares are kept as coordinates, not as cell pointers, so they still name the right
        // squares after the grid has rebuilt its cells. Grid::GetGridPiece turns them back into
        // cells and can return null.
        ChessCoordinate from, to;
        QString fromPicture, toPicture;
        // Tells a capture from a plain move. If the cannon on (1,7) takes the knight on (1,0),
        // this is true and toPicture is needed to bring the knight back. If it goes to the empty
        // square (4,7), this is false and undoing must leave that square empty.
        bool toHadPiece = false;
    };
    void undoPendingMove();

    std::optional<PendingMove> pendingMove_;
    // The move list follows the game on a board of its own: the grid may be mid-animation, or
    // show the player's move before the server has confirmed it.
    NotationBoard notationBoard_;
    std::vector<NotatedMove> notatedMoves_;
    bool coordinateMoves_ = false;
    std::optional<net::DomainMatch> m_matchInfo;
    net::ServerMessageEvent::Subscription notifySubscription_;
    net::ServerMessageEvent::Subscription responseSubscription_;
    qreal boardRatio_ = 0.84;
    qreal topPanelOffset_ = 0;
    bool resumed_ = false;
    // The match on screen has ended (its notice came, or the player's own surrender was taken).
    bool matchOver_ = false;
    bool drawOffered_ = false;
    // The leave question was asked while a game was being searched for: its yes stops the search.
    bool quitAskedWhileSearching_ = false;
    // Every move of the match on screen in the server's move text, and the match's row in the
    // history once it has ended (0 before).
    std::vector<std::string> moveTexts_;
    std::int64_t keptMatchId_ = 0;
    MatchMode *mode_ = nullptr;
};

} // namespace pavonex::match
