#pragma once

// Calls the player back to a window that is not in front: when the turn comes, when a friend's
// challenge arrives and when a match is found. The taskbar marks the window (QWindow::alert), the
// desktop shows a notification and the alert sound plays. Nothing happens while the window is in
// front (the player sees the board), or when the player turned the alerts off in the settings.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>

namespace pavonex::platform {
class DesktopNotifier;
class PreferenceStore;
} // namespace pavonex::platform

namespace pavonex::sound {
class SoundsManager;
}

namespace pavonex::alerts {

class TurnAlerts : public QObject
{
    Q_OBJECT
public:
    // Integer 0: the alerts are off; missing or 1: on.
    static inline const QString KEY_TURN_ALERTS = QStringLiteral("KEY_TURN_ALERTS");

    static inline const QString kTurnTitle = QStringLiteral("Đến lượt bạn");
    static inline const QString kInvitationTitle = QStringLiteral("Lời mời thách đấu");
    static inline const QString kMatchFoundTitle = QStringLiteral("Đã tìm thấy đối thủ");

    struct Parts
    {
        platform::PreferenceStore *preferences = nullptr;
        platform::DesktopNotifier *notifier = nullptr;
        sound::SoundsManager *sounds = nullptr; // null: the live manager, if any
        // The window to call back; null: the application's first visible window.
        std::function<QWindow *()> window;
    };
    explicit TurnAlerts(Parts parts, QObject *parent = nullptr);
    ~TurnAlerts() override;

    // The live alerts of the program: made on first use with the stored preferences and the
    // session bus's notifications.
    static TurnAlerts &instance();

    static bool enabled(const platform::PreferenceStore &preferences);

    // opponentMove: the opponent's move in the player's notation ("P2-5").
    void turn(const QString &opponentMove);
    void invitation(const QString &friendName);
    void matchFound(const QString &opponentName);

    // Whether the last call alerted (the window was behind and the alerts on).
    bool alerted() const { return alerted_; }

private:
    void alert(const QString &title, const QString &body);
    QWindow *window() const;

    Parts parts_;
    bool alerted_ = false;
};

} // namespace pavonex::alerts
