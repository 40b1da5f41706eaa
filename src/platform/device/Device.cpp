/*
 * Answers questions about the device and the installation, and passes requests on: the time scale
 * to the clock, the display hold to a screen saver inhibitor, quitting to a hook or to Qt.
 * instance() gives callers the installed device or a fallback. The fallback, the identifier and
 * the inhibitor are each made only when first needed.
 */
#include "platform/device/Device.h"

#include "platform/clock/FrameClock.h"
#include "platform/device/ScreenSaverInhibitor.h"
#include "platform/log/LogCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <memory>

namespace pavonex::platform {

namespace {

// Not owned: whoever installs a device keeps it alive, and its destructor clears this pointer.
Device *installedDevice = nullptr;

bool isIdentifier(const QString &text)
{
    return !QUuid::fromString(text).isNull();
}

} // namespace

Device::Device(Options options) : options_(std::move(options))
{
    // Replaces a null clock once, because timeScale() and setTimeScale() use the pointer without a
    // check.
    if (!options_.clock)
        options_.clock = &FrameClock::main();
}

Device::~Device()
{
    if (installedDevice == this)
        installedDevice = nullptr;
}

Device &Device::instance()
{
    if (installedDevice)
        return *installedDevice;
    // Built at the first call that finds nothing installed, then kept; a device installed later
    // still takes precedence.
    static const std::unique_ptr<Device> fallback = [] {
        Options options;
        options.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return std::make_unique<Device>(options);
    }();
    return *fallback;
}

void Device::setInstance(Device *device)
{
    installedDevice = device;
}

PlatformKind Device::nativePlatform()
{
#if defined(Q_OS_ANDROID)
    return PlatformKind::Android;
#elif defined(Q_OS_IOS)
    return PlatformKind::IOS;
#else
    return PlatformKind::Other;
#endif
}

QString Device::uniqueIdentifier()
{
    if (!identifier_.isEmpty())
        return identifier_;
    const QString path = QDir(options_.dataFolder).filePath(QStringLiteral("device-id"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString stored = QString::fromLatin1(file.readAll()).trimmed();
        // Text that does not parse as a UUID, such as a truncated one, is replaced below instead
        // of being handed out.
        if (isIdentifier(stored)) {
            identifier_ = stored;
            return identifier_;
        }
        qCCritical(lcPlatform).noquote()
            << "Device identifier file" << path << "is damaged; making a new one";
    }
    identifier_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(options_.dataFolder);
    // QSaveFile replaces the target only at commit(), so a failed write leaves no partial file.
    // The new identifier is then still returned, but lasts only as long as this object.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(identifier_.toLatin1()) < 0 || !out.commit())
        qCCritical(lcPlatform).noquote()
            << "Cannot store the device identifier in" << path << ":" << out.errorString();
    return identifier_;
}

QString Device::applicationVersion() const
{
    if (!options_.applicationVersion.isEmpty())
        return options_.applicationVersion;
    return QCoreApplication::applicationVersion();
}

void Device::setKeepDisplayAwake(bool awake)
{
    if (awake != keepAwake_)
        qCDebug(lcPlatform) << "Keep display awake:" << awake;
    keepAwake_ = awake;
    // Phones keep the display on by their own switch; a desktop holds off its screen saver.
    if (platform() != PlatformKind::Other)
        return;
    // A request to let the display sleep creates nothing when no hold was asked for before.
    if (!screenSaver_ && awake)
        screenSaver_ = std::make_unique<ScreenSaverInhibitor>(options_.screenSaverBus);
    if (screenSaver_)
        screenSaver_->setInhibited(awake);
}

double Device::timeScale() const
{
    return options_.clock->timeScale();
}

void Device::setTimeScale(double scale)
{
    options_.clock->setTimeScale(scale);
}

void Device::setQuitHook(std::function<void()> hook)
{
    quitHook_ = std::move(hook);
}

void Device::quit()
{
    qCDebug(lcPlatform) << "Ending the program";
    if (quitHook_)
        quitHook_();
    else if (QCoreApplication::instance())
        QCoreApplication::quit();
}

} // namespace pavonex::platform
