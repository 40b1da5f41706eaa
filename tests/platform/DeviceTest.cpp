/*
 * Checks Device, which stands for the machine and the running program, and InstallAttribution,
 * which reads its campaign and channel from a PreferenceStore. A Device keeps its identifier in a
 * file in the directory it is given, so two objects on one directory agree and a second directory
 * yields another identifier. Platform, version and clock come in through Device::Options, which
 * lets a test pose as a phone.
 */
#include "platform/device/Device.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/clock/FrameClock.h"
#include "platform/log/LogSink.h"
#include "platform/prefs/PreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace pavonex::platform;

namespace {

TEST(Device, IdentifierIsMadeOnceAndKeptAcrossRuns)
{
    QTemporaryDir dir;
    QString first;
    {
        // This object is gone before the next one is made, so the second can know the identifier
        // only from the directory.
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
    // The hex escape ends before the "g", which is not a hex digit, so the file starts with one
    // control byte followed by plain text.
    file.write("\x01garbage");
    file.close();
    const auto mark = LogSink::sequence();
    Device device(Device::Options{dir.path()});
    const QString id = device.uniqueIdentifier();
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_TRUE(LogSink::containsSince(mark, "damaged"));
    // A second object must read back the same value, which proves that the replacement was written
    // to disk and not just held in memory.
    Device again(Device::Options{dir.path()});
    EXPECT_EQ(again.uniqueIdentifier(), id);
}

TEST(Device, PlatformVersionTimeScaleAndQuitHook)
{
    QTemporaryDir dir;
    FrameClock clock;
    Device device(Device::Options{dir.path(), PlatformKind::Android, "2.3.4", &clock});
    EXPECT_EQ(device.platform(), PlatformKind::Android);
    EXPECT_TRUE(device.isMobile());
    EXPECT_EQ(device.applicationVersion(), "2.3.4");
    // The static function reports the real host and is not affected by the Android setting given
    // to the object above.
    EXPECT_EQ(Device::nativePlatform(), PlatformKind::Other);

    // The scale is kept by the clock passed in the options, so both objects must report the same
    // value.
    device.setTimeScale(0.5);
    EXPECT_DOUBLE_EQ(clock.timeScale(), 0.5);
    EXPECT_DOUBLE_EQ(device.timeScale(), 0.5);

    device.setKeepDisplayAwake(true);
    EXPECT_TRUE(device.keepDisplayAwake());

    int quits = 0;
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

    // Taken before configure(), so the check that the key is missing from the log covers
    // configure() and start() alike.
    const auto mark = LogSink::sequence();
    const QString devKey = "AbCdEfGhIjKlMnOpQrStUv";
    attribution.configure(devKey, "com.plx.pavonex", "SignalRController");
    attribution.start();
    EXPECT_TRUE(attribution.isConfigured());
    EXPECT_TRUE(attribution.isStarted());
    EXPECT_EQ(attribution.appId(), "com.plx.pavonex");
    EXPECT_EQ(attribution.callbackReceiver(), "SignalRController");
    EXPECT_TRUE(LogSink::containsSince(mark, "Install attribution started"));
    EXPECT_FALSE(LogSink::containsSince(mark, devKey));

    // Stored after the object was built and started, yet seen below: campaign() and channel() read
    // the store when called and keep no early copy.
    store.SetString(InstallAttribution::kCampaignKey, "tet2025");
    store.SetString(InstallAttribution::kChannelKey, "tiktok");
    EXPECT_EQ(attribution.campaign(), "tet2025");
    EXPECT_EQ(attribution.channel(), "tiktok");
}

} // namespace
