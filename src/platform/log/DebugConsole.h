#pragma once

// The debug console: once started (by the hidden tap gesture), an overlay shows the recent log
// lines. This is its platform side; the overlay view binds to lines and running.

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

namespace pavonex::platform {

class DebugConsole : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)

public:
    explicit DebugConsole(QObject *parent = nullptr);
    ~DebugConsole() override;

    static DebugConsole &instance();

    // Starts the console; starting it again changes nothing.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    bool isRunning() const { return running_; }

    // The log lines kept by the sink, oldest first.
    QStringList lines() const;

signals:
    void runningChanged();
    // Raised on this object's thread after new lines arrived while running.
    void linesChanged();

private:
    bool running_ = false;
    int listener_ = 0;
    std::shared_ptr<std::atomic<bool>> pending_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace pavonex::platform
