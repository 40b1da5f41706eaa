#pragma once

// The autoplay modes: a player without a hand on the window, for demos, soak tests and
// benchmarks. Everything it does is a tap through Finger, the same path a person's finger takes;
// it only reads the link's notifications to know when a match ended and to count its moves.
//
//   --autoplay      taps play-now on the entry screen
//   --play G --stake K
//                   after login: opens the game's stake choice in the lobby and taps the stake
//   --auto-moves    on its turn taps one of its own pieces, waits for the marked destinations and
//                   taps one (a capture when there is one) after the think time; answers draw
//                   offers no; taps play-again after each match
//   --matches N     after N matches quits with 0, having printed one line per match; quits with 1
//                   and a line saying why when the screen makes no progress for 2 minutes
// Whatever the mode, a search the server refuses for good (a stake the player cannot pay, a
// closed level) quits with 1 and a line saying why, rather than trying the same stake forever.

#include "app/ClientOptions.h"
#include "net/link/ServerMessageEvent.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <functional>

class QQuickWindow;

namespace pavonex::scenes {
class SceneHost;
class IScene;
} // namespace pavonex::scenes

namespace pavonex::app::automation {

class ElementTree;

class Autoplay : public QObject
{
    Q_OBJECT
public:
    static constexpr int kStuckMs = 120000;
    // Ten taps each within 0.3 s of the last open the debug console; autoplay stays slower.
    static constexpr qint64 kMinTapGapMs = 350;

    Autoplay(QQuickWindow *window, scenes::SceneHost *host, const ClientOptions &options,
             QObject *parent = nullptr);

    // Begins watching the screens; call once the first screen is loaded.
    void start();

private:
    bool enabled() const;
    void onScene();
    void onFrame();
    void subscribe();
    void onNotify(const net::ServerMessage &message);
    void onResponse(const net::ServerMessage &message);
    void progress();
    void fail(const QString &why);
    // Taps the first shown element whose name is one of names, on the live screen; true if one was.
    bool tapNamed(const QStringList &names);
    void tapPath(const QString &path);

    void playLobby();
    void playMatch();

    QPointer<QQuickWindow> window_;
    QPointer<scenes::SceneHost> host_;
    ClientOptions options_;
    QObject *linkSeen_ = nullptr;
    net::ServerMessageEvent::Subscription notifySubscription_;
    net::ServerMessageEvent::Subscription responseSubscription_;
    QTimer stuck_;
    QTimer think_;
    QRandomGenerator random_;
    bool tapping_ = false; // a tap is on the glass
    QElapsedTimer lastTap_;
    bool playNowTapped_ = false;
    int lobbyStep_ = 0; // 0 nothing yet, 1 game opened, 2 stake tapped
    int matchesEnded_ = 0;
    int movesThisMatch_ = 0;
    qint64 matchId_ = 0;
    QString selectedFrom_; // the piece tapped, waiting for its destinations
    QStringList tried_;    // pieces of this turn that showed no destination
    int triedAtMove_ = -1; // the move count when tried_ was begun
};

} // namespace pavonex::app::automation
