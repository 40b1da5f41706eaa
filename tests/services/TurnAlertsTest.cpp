// Turn alerts: a window behind others is called back (taskbar mark, desktop notification, sound)
// when the turn comes, unless the player turned the alerts off; a window in front is left alone.
// The notification goes over a private bus to a small stand-in of the desktop's notification
// service.

#include "services/alerts/TurnAlerts.h"

#include "platform/clock/FrameClock.h"
#include "platform/log/LogSink.h"
#include "platform/notify/DesktopNotifier.h"
#include "platform/prefs/PreferenceStore.h"
#include "services/sound/SoundsManager.h"
#include "support/FakeAudioOutput.h"
#include "support/PrivateBus.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pavonex;

namespace {

#ifdef PAVONEX_HAVE_DBUS
// The desktop's notification service as a desktop offers it: each message gets an id, a message
// that replaces one keeps the id it replaces.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        QString app, summary, body;
        uint replaces;
    };
    QList<Shown> shown;

public slots:
    uint Notify(const QString &app, uint replaces, const QString &, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &, int)
    {
        shown.append({app, summary, body, replaces});
        return replaces ? replaces : ++lastId;
    }

private:
    uint lastId = 6;
};

struct AlertCase
{
    const char *name;
    bool windowInFront;
    int storedSetting; // -1: never stored
    bool alerted;
};

class TurnAlertsTest : public ::testing::TestWithParam<AlertCase>
{};

TEST_P(TurnAlertsTest, AWindowBehindOthersIsCalledBackUnlessTheAlertsAreOff)
{
    const AlertCase &c = GetParam();
    testsupport::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon on this machine (scripts/setup.sh installs it)";
    QDBusConnection serviceBus = bus.serviceBus();
    NotificationService service;
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));

    QTemporaryDir dir;
    platform::PreferenceStore store(dir.path());
    if (c.storedSetting >= 0)
        store.SetInt(alerts::TurnAlerts::KEY_TURN_ALERTS, c.storedSetting);
    test::FakeAudioOutput audio;
    platform::FrameClock clock;
    sound::SoundsManager sounds(store, audio, clock);
    // The game's window, and another one that the player works in when the game is behind.
    QWindow window, other;
    window.show();
    QWindow &inFront = c.windowInFront ? window : other;
    inFront.show();
    inFront.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inFront));
    platform::FreedesktopNotifier notifier(bus.address);
    alerts::TurnAlerts turnAlerts({&store, &notifier, &sounds, [&window] { return &window; }});

    QSignalSpy answered(&notifier, &platform::FreedesktopNotifier::answered);
    turnAlerts.turn(QStringLiteral("P2-5"));
    EXPECT_EQ(turnAlerts.alerted(), c.alerted);
    if (c.alerted) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.shown.size() == 1; }, 30000));
        EXPECT_EQ(service.shown[0].app, "Pavonex");
        EXPECT_EQ(service.shown[0].summary, "Đến lượt bạn");
        EXPECT_EQ(service.shown[0].body, "Đối thủ đi P2-5");
        ASSERT_EQ(audio.playedClips().size(), 1);
        EXPECT_EQ(QFileInfo(audio.playedClips()[0].path()).baseName(), "BatDau");

        // The next alert replaces the message still shown rather than piling up another.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 1; }, 30000));
        turnAlerts.matchFound(QStringLiteral("Bot"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.shown.size() == 2; }, 30000));
        EXPECT_EQ(service.shown[1].replaces, 7u);
        EXPECT_EQ(service.shown[1].summary, "Đã tìm thấy đối thủ");
    } else {
        QTest::qWait(0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(service.shown.isEmpty());
        EXPECT_TRUE(audio.playedClips().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TurnAlertsTest,
                         ::testing::Values(AlertCase{"behindSettingNeverStored", false, -1, true},
                                           AlertCase{"behindSettingOn", false, 1, true},
                                           AlertCase{"behindSettingOff", false, 0, false},
                                           AlertCase{"inFrontSettingOn", true, 1, false},
                                           AlertCase{"inFrontSettingNeverStored", true, -1, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// No one answers for notifications on the bus: one line in the log, the other alerts still go.
TEST(TurnAlerts, WithoutANotificationServiceTheOtherAlertsStillGo)
{
    platform::LogSink::install();
    testsupport::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon on this machine (scripts/setup.sh installs it)";
    QTemporaryDir dir;
    platform::PreferenceStore store(dir.path());
    test::FakeAudioOutput audio;
    platform::FrameClock clock;
    sound::SoundsManager sounds(store, audio, clock);
    QWindow window;
    platform::FreedesktopNotifier notifier(bus.address);
    QSignalSpy answered(&notifier, &platform::FreedesktopNotifier::answered);
    alerts::TurnAlerts turnAlerts({&store, &notifier, &sounds, [&window] { return &window; }});
    const std::uint64_t mark = platform::LogSink::sequence();
    turnAlerts.invitation(QStringLiteral("Lan"));
    EXPECT_TRUE(turnAlerts.alerted());
    ASSERT_TRUE(answered.wait(30000));
    EXPECT_EQ(answered.at(0).at(0).toUInt(), 0u);
    EXPECT_EQ(platform::LogSink::linesSince(mark).filter("No desktop notification").size(), 1);
    EXPECT_EQ(audio.playedClips().size(), 1);
}
#endif

} // namespace

#include "TurnAlertsTest.moc"
