#pragma once

// Holds off the desktop's screen saver while asked to, through the desktop's standard service
// (org.freedesktop.ScreenSaver on the session bus: Inhibit, then UnInhibit with its cookie). The
// calls are asynchronous, so the interface thread never waits on the bus. A machine without a
// session bus or without the service only gets a log line; nothing fails.

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace pavonex::platform {

class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.ScreenSaver";
    static constexpr const char *kPath = "/org/freedesktop/ScreenSaver";

    // busAddress: the bus to use; empty for the session bus.
    explicit ScreenSaverInhibitor(QString busAddress = {}, QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool inhibited);
    // Whether the service holds the screen saver off for us now.
    bool holding() const { return cookie_.has_value(); }

signals:
    void holdingChanged(bool holding);

private:
    void inhibit();
    void release();

    QString busAddress_;
    bool wanted_ = false;
    bool asking_ = false;
    bool reportedNoBus_ = false;
    std::optional<std::uint32_t> cookie_;
};

} // namespace pavonex::platform
