#pragma once

// A short message in the desktop's notification area (the phone's would be a local
// notification). The freedesktop form talks to org.freedesktop.Notifications on the session bus,
// asynchronously, so the interface thread never waits on the bus; a machine without a bus or
// without the service gets one log line and no message, nothing fails.

#include <QObject>
#include <QString>

namespace pavonex::platform {

class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    virtual void notify(const QString &summary, const QString &body) = 0;
};

class FreedesktopNotifier : public QObject, public DesktopNotifier
{
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kAppName = "Pavonex";
    // How long the desktop shows one message, in milliseconds.
    static constexpr int kShownFor = 8000;

    // busAddress: the bus to use; empty for the session bus.
    explicit FreedesktopNotifier(QString busAddress = {}, QObject *parent = nullptr);
    ~FreedesktopNotifier() override;

    // A new message replaces the one still shown, so a run of turns leaves one message.
    void notify(const QString &summary, const QString &body) override;

signals:
    // The service took the message (its id), or refused it (0).
    void answered(uint id);

private:
    QString busAddress_;
    uint shownId_ = 0;
    bool reportedNoBus_ = false;
};

} // namespace pavonex::platform
