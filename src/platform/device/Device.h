#pragma once

// Device facts: the platform kind, a unique identifier of this installation, the application's
// version, keeping the display awake, the global time scale and ending the program.
//
// The identifier is made once (a random UUID) and kept in the file "device-id" in the app data
// folder. The time scale is the frame clock's. Ending the program goes through a hook the app
// sets (tests set their own); without one it asks the Qt application to quit.

#include <QString>

#include <functional>
#include <memory>

namespace pavonex::platform {

class FrameClock;
class ScreenSaverInhibitor;

enum class PlatformKind { Android, IOS, Other };

class Device
{
public:
    struct Options
    {
        QString dataFolder;                       // where "device-id" is kept
        PlatformKind platform = nativePlatform(); // tests pass another kind
        QString applicationVersion;               // empty: the Qt application's version
        FrameClock *clock = nullptr;              // nullptr: FrameClock::main()
        QString screenSaverBus;                   // desktop: the bus of the screen saver; empty: session bus
    };

    explicit Device(Options options);
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;
    ~Device();

    // The device the program uses: the installed one, else one on the app data folder.
    static Device &instance();
    static void setInstance(Device *device);

    static PlatformKind nativePlatform();

    PlatformKind platform() const { return options_.platform; }
    bool isMobile() const { return platform() != PlatformKind::Other; }
    // Generated and stored at the first call; the same text for every later run.
    QString uniqueIdentifier();
    QString applicationVersion() const;

    // Asks the display to stay on. On a desktop the screen saver is held off through the desktop's
    // standard service while asked; without one only a line is logged.
    void setKeepDisplayAwake(bool awake);
    // The desktop's screen saver hold (null until the display is first asked to stay on).
    ScreenSaverInhibitor *screenSaver() const { return screenSaver_.get(); }
    bool keepDisplayAwake() const { return keepAwake_; }

    double timeScale() const;
    void setTimeScale(double scale);

    void setQuitHook(std::function<void()> hook);
    void quit();

private:
    Options options_;
    QString identifier_;
    bool keepAwake_ = false;
    std::unique_ptr<ScreenSaverInhibitor> screenSaver_;
    std::function<void()> quitHook_;
};

} // namespace pavonex::platform
