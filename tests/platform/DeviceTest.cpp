#include "platform/device/Device.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/clock/FrameClock.h"
#include "platform/device/ScreenSaverInhibitor.h"
#include "platform/log/LogSink.h"
#include "platform/prefs/PreferenceStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include "support/PrivateBus.h"

#ifdef PAVONEX_HAVE_DBUS
#include <QDBusConnection>
#endif

#include <functional>

using namespace pavonex::platform;
using namespace pavonex;

namespace {

#ifdef PAVONEX_HAVE_DBUS
// The desktop's screen saver service as a desktop offers it, on a private bus: it hands out a
// cookie per hold and takes it back.
class ScreenSaverService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // A history that just grows, while held lists the cookies not yet given back.
    QStringList calls;
    QList<uint> held;

public slots:
    // Raises the counter before using it, so the first hold gets cookie 41 and the next one 42.
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls << QStringLiteral("Inhibit %1: %2").arg(application, reason);
        held << ++lastCookie;
        return lastCookie;
    }
    void UnInhibit(uint cookie)
    {
        calls << QStringLiteral("UnInhibit %1").arg(cookie);
        held.removeAll(cookie);
    }

private:
    uint lastCookie = 40;
};

using testsupport::PrivateBus;

// The bus answers arrive as events; waits for them as the other loopback tests do.
bool processUntil(const std::function<bool()> &done)
{
    // Runs the event loop while waiting, which both sides need because the service and the device
    // live in this one process. Gives up with false after 30 seconds.
    return QTest::qWaitFor(done, 30000);
}

TEST(Device, OnTheDesktopTheScreenSaverIsHeldOffWhileTheDisplayIsToStayOn)
{
    PrivateBus bus;
    // A missing daemon skips the test and does not fail it, as the machine is at fault and not the
    // code.
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon on this machine (scripts/setup.sh installs it)";
    QDBusConnection serviceBus = bus.serviceBus();
    ASSERT_TRUE(serviceBus.isConnected());
    ScreenSaverService service;
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    // Without exporting the slots, calls to Inhibit and UnInhibit would find no method on this
    // object.
    ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                                          QDBusConnection::ExportAllSlots));

    QTemporaryDir dir;
    Device::Options options{dir.path(), PlatformKind::Other};
    // Set before the Device is built from these options, so its requests go to the private bus and
    // not to the real desktop.
    options.screenSaverBus = bus.address;
    {
        Device device(options);
        device.setKeepDisplayAwake(true);
        // The hold counts once the service has answered, so this waits. The pointer is tested
        // first because the screen saver object may not exist yet.
        ASSERT_TRUE(processUntil([&] { return device.screenSaver() && device.screenSaver()->holding(); }));
        EXPECT_EQ(service.calls, QStringList{"Inhibit Pavonex: Một trận đấu đang diễn ra"});
        device.setKeepDisplayAwake(true); // asked again: still one hold
        device.setKeepDisplayAwake(false);
        // Waits on the service's own list, because the release arrives there as a message after
        // the call has returned.
        ASSERT_TRUE(processUntil([&] { return service.held.isEmpty(); }));
        EXPECT_EQ(service.calls.last(), "UnInhibit 41");

        // Held again, then the device goes (the program ends): the hold is given back.
        device.setKeepDisplayAwake(true);
        ASSERT_TRUE(processUntil([&] { return device.screenSaver()->holding(); }));
    }
    // The device was destroyed at the end of the block, so an empty list means its destruction
    // sent the release.
    ASSERT_TRUE(processUntil([&] { return service.held.isEmpty(); }));
    // Inhibit and UnInhibit for cookie 41, then the same pair for 42. The repeated request above
    // added no call.
    EXPECT_EQ(service.calls.size(), 4);
}

// A headless machine: no bus to reach. The wish is kept and a line logged; nothing fails.
TEST(Device, WithoutABusKeepingTheDisplayOnOnlyLogsALine)
{
    LogSink::install();
    const std::uint64_t mark = LogSink::sequence();
    QTemporaryDir dir;
    Device::Options options{dir.path(), PlatformKind::Other};
    // A socket path inside the empty temporary directory, so connecting is bound to fail.
    options.screenSaverBus = QStringLiteral("unix:path=") + dir.filePath("no-bus");
    Device device(options);
    device.setKeepDisplayAwake(true);
    device.setKeepDisplayAwake(false);
    device.setKeepDisplayAwake(true);
    EXPECT_TRUE(device.keepDisplayAwake());
    EXPECT_FALSE(device.screenSaver()->holding());
    // Asking twice for the display to stay on logs one line, so repeated matches do not fill the
    // log.
    EXPECT_EQ(LogSink::linesSince(mark).filter("the screen saver is not held off").size(), 1);
}
#endif

TEST(Device, IdentifierIsMadeOnceAndKeptAcrossRuns)
{
    QTemporaryDir dir;
    QString first;
    {
        // The block ends this device before the next one starts, as between two runs; the
        // identifier can then come only from the directory.
        Device device(Device::Options{dir.path()});
        first = device.uniqueIdentifier();
        EXPECT_FALSE(QUuid::fromString(first).isNull());
        EXPECT_EQ(device.uniqueIdentifier(), first);
    }
    Device again(Device::Options{dir.path()});
    EXPECT_EQ(again.uniqueIdentifier(), first);

    QTemporaryDir otherInstall;
    Device other(Device::Options{otherInstall.path()});
    EXPECT_NE(other.uniqueIdentifier(), first);
}

TEST(Device, DamagedIdentifierFileIsReplaced)
{
    LogSink::install();
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath("device-id"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Not a UUID, so it cannot be taken over as the identifier.
    file.write("\x01garbage");
    file.close();
    const auto mark = LogSink::sequence();
    Device device(Device::Options{dir.path()});
    const QString id = device.uniqueIdentifier();
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_TRUE(LogSink::containsSince(mark, "damaged"));
    // A second device reading the same identifier shows that the replacement was stored and not
    // just kept in memory.
    Device again(Device::Options{dir.path()});
    EXPECT_EQ(again.uniqueIdentifier(), id);
}

TEST(Device, PlatformVersionTimeScaleAndQuitHook)
{
    QTemporaryDir dir;
    // Declared before the device, which receives its address, so the clock is destroyed after it.
    FrameClock clock;
    Device device(Device::Options{dir.path(), PlatformKind::Android, "2.3.4", &clock});
    EXPECT_EQ(device.platform(), PlatformKind::Android);
    EXPECT_TRUE(device.isMobile());
    EXPECT_EQ(device.applicationVersion(), "2.3.4");
    // The native platform does not follow the options: it stays Other although this device was
    // told to be Android.
    EXPECT_EQ(Device::nativePlatform(), PlatformKind::Other);

    // The device passes the scale on to the clock it was given, so both report 0.5.
    device.setTimeScale(0.5);
    EXPECT_DOUBLE_EQ(clock.timeScale(), 0.5);
    EXPECT_DOUBLE_EQ(device.timeScale(), 0.5);

    device.setKeepDisplayAwake(true);
    EXPECT_TRUE(device.keepDisplayAwake());

    int quits = 0;
    // The hook lets the test see the quit and carry on afterwards.
    device.setQuitHook([&] { ++quits; });
    device.quit();
    EXPECT_EQ(quits, 1);
}

TEST(InstallAttribution, RecordsItsSetUpAndReadsWhatTheStoreHolds)
{
    LogSink::install();
    QTemporaryDir dir;
    PreferenceStore store(PreferenceStore::Options{dir.path(), false});
    InstallAttribution attribution(store);
    EXPECT_EQ(attribution.campaign(), "");
    EXPECT_EQ(attribution.channel(), "");

    const auto mark = LogSink::sequence();
    // Kept in a variable so that the log can be searched for it below: starting is logged, the key
    // is not.
    const QString devKey = "AbCdEfGhIjKlMnOpQrStUv";
    attribution.configure(devKey, "com.plx.pavonex", "SignalRController");
    attribution.start();
    EXPECT_TRUE(attribution.isConfigured());
    EXPECT_TRUE(attribution.isStarted());
    EXPECT_EQ(attribution.appId(), "com.plx.pavonex");
    EXPECT_EQ(attribution.callbackReceiver(), "SignalRController");
    EXPECT_TRUE(LogSink::containsSince(mark, "Install attribution started"));
    EXPECT_FALSE(LogSink::containsSince(mark, devKey));

    // Stored after start, yet the getters return the new values, so they read the store when asked
    // and do not keep a copy from set-up.
    store.SetString(InstallAttribution::kCampaignKey, "tet2025");
    store.SetString(InstallAttribution::kChannelKey, "tiktok");
    EXPECT_EQ(attribution.campaign(), "tet2025");
    EXPECT_EQ(attribution.channel(), "tiktok");
}

} // namespace

#include "DeviceTest.moc"
