// The sound manager against a recording audio output, a real preference store in a temporary
// folder and a clock ticked by hand; the clips are the real ones from the resources.

#include "services/sound/SoundsManager.h"
#include "platform/audio/AudioOutput.h"
#include "platform/clock/FrameClock.h"
#include "platform/clock/FrameDriver.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Elements.h"
#include "support/FakeAudioOutput.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace pavonex;
using platform::PreferenceStore;
using sound::SoundsManager;
using Clip = SoundsManager::Clip;

namespace {

// Runs a real SoundsManager on a fake audio output, so each fixture test checks what was recorded
// instead of listening. A test usually puts switches in the store, calls start(), plays clips or
// presses buttons, then ticks the clock by hand and reads the output's voices and music switches.
// The store, output and clock are shared by every manager a test builds, so tests that build
// several clear them in between. The last test needs no manager and feeds hand-built bytes to the
// WAV length reader.
class SoundsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { openStore(); }

    void openStore()
    {
        // The old store is destroyed before the new one opens the same folder; assignment alone
        // would build the new one while the old still lived.
        store.reset();
        store = std::make_unique<PreferenceStore>(
            PreferenceStore::Options{.folder = folder.path(), .useSystemKeychain = false});
    }
    // A test that restarts must call manager.reset() first: make_unique builds the new manager
    // before the assignment destroys the old one, and a second manager beside a live one is inert.
    SoundsManager &start()
    {
        manager = std::make_unique<SoundsManager>(*store, output, clock);
        return *manager;
    }
    void frames(int count, double dt = 0.02)
    {
        for (int i = 0; i < count; ++i)
            clock.tick(dt);
    }

    QTemporaryDir folder;
    std::unique_ptr<PreferenceStore> store;
    test::FakeAudioOutput output;
    platform::FrameClock clock;
    // Declared last, so it is destroyed first, while the store, output and clock it was built on
    // still exist.
    std::unique_ptr<SoundsManager> manager;
};

QUrl sound(const char *name)
{
    return QUrl(QStringLiteral("qrc:/assets/sounds/%1.wav").arg(QLatin1String(name)));
}

// The temporary folder starts empty, so neither key exists until the manager's constructor writes
// it.
TEST_F(SoundsManagerTest, FreshInstallStoresBothSwitchesOnAndStartsTheMusic)
{
    start();
    EXPECT_EQ(store->GetInt("KEY_BG_MUSIC"), 1);
    EXPECT_EQ(store->GetInt("KEY_SOUND"), 1);
    EXPECT_TRUE(manager->isMusicOn());
    EXPECT_TRUE(output.musicOn);
    EXPECT_EQ(output.musicClip, sound("Music"));
    // The URL check above compares names only; this one proves the resource is really there. QFile
    // wants the ":/" form of the "qrc:/" path.
    EXPECT_TRUE(QFile::exists(":/assets/sounds/Music.wav"));
    EXPECT_EQ(manager->effectsVolume(), 1.0);
}

TEST_F(SoundsManagerTest, StoredSwitchesAreObeyedFromTheStartAndKept)
{
    struct Case
    {
        // An empty optional leaves the key out of the store altogether, which differs from storing
        // 0.
        std::optional<int> music, sound;
        bool musicOn;
        double volume;
    };
    const Case cases[] = {
        {1, 1, true, 1.0},
        {0, 1, false, 1.0},
        {1, 0, true, 0.0},
        {0, 0, false, 0.0},
        {2, -1, false, 0.0}, // only 1 means on
        {std::nullopt, 0, true, 0.0},
        {0, std::nullopt, false, 1.0}, // a missing one becomes 1
    };
    for (const Case &c : cases) {
        store->DeleteAll();
        if (c.music)
            store->SetInt("KEY_BG_MUSIC", *c.music);
        if (c.sound)
            store->SetInt("KEY_SOUND", *c.sound);
        // The old manager goes before the output is cleared, because its end switches the music
        // off and that would be recorded as the new manager's first switch.
        manager.reset();
        output = {};
        start();
        SCOPED_TRACE(testing::Message() << c.music.value_or(99) << "/" << c.sound.value_or(99));
        EXPECT_EQ(manager->isMusicOn(), c.musicOn);
        ASSERT_FALSE(output.musicSwitches.isEmpty());
        EXPECT_EQ(output.musicSwitches.constFirst(), c.musicOn); // never on for a moment
        EXPECT_EQ(manager->effectsVolume(), c.volume);
        // The stored numbers stay as they were: the row 2/-1 counts as off for both but is still 2
        // and -1 afterwards.
        EXPECT_EQ(store->GetInt("KEY_BG_MUSIC"), c.music.value_or(1));
        EXPECT_EQ(store->GetInt("KEY_SOUND"), c.sound.value_or(1));
        // The switch is looked at again on a frame, which must agree with the state chosen at the
        // start.
        frames(1);
        EXPECT_EQ(output.musicOn, c.musicOn);
    }
}

TEST_F(SoundsManagerTest, SwitchesSurviveARestartOfTheProgram)
{
    start();
    store->SetInt("KEY_BG_MUSIC", 0); // as the settings panel does
    store->SetInt("KEY_SOUND", 0);
    ASSERT_TRUE(store->Save());
    // The manager was built on the old store, so it must go before openStore() destroys that
    // store.
    manager.reset();
    openStore();
    output = {};
    start();
    // Exactly one entry: the new manager says off once and never says on.
    EXPECT_EQ(output.musicSwitches, QList<bool>{false});
    manager->DiQuan();
    EXPECT_TRUE(output.voices.empty());
}

TEST_F(SoundsManagerTest, EachOperationPlaysItsOwnClipOnANamedVoice)
{
    struct Case
    {
        std::function<void(SoundsManager &)> operation;
        const char *clip;
    };
    const Case cases[] = {
        {&SoundsManager::AnQuan, "AnQuan"},
        {&SoundsManager::BatDau, "BatDau"},
        {&SoundsManager::ChienThang, "ChienThang"},
        {&SoundsManager::ChieuTuong, "ChieuTuong"},
        {&SoundsManager::DiQuan, "DiQuan"},
        {&SoundsManager::Hoa, "Hoa"},
        {&SoundsManager::Thua, "Thua"},
        {&SoundsManager::ButtonClick, "ButtonClick"},
        {&SoundsManager::LowTimeTick, "LowTimeTick"},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        // This drops only the output's records. The manager's voices share ownership of their
        // state, so they live on.
        output.voices.clear();
        c.operation(*manager);
        ASSERT_EQ(output.playedClips(), QList<QUrl>{sound(c.clip)});
        EXPECT_EQ(output.voices.front()->volume, 1.0);
        EXPECT_TRUE(QFile::exists(":/assets/sounds/" + QString::fromLatin1(c.clip) + ".wav"));
        // No frame is ticked in this loop, so voices of earlier rows are still listed; hence
        // contains() and not equality.
        EXPECT_TRUE(manager->voiceNames().contains(QString::fromLatin1(c.clip) + "_AudioSource"));
    }
}

TEST_F(SoundsManagerTest, SoundSwitchOffPlaysNothingAndMakesNoVoice)
{
    store->SetInt("KEY_SOUND", 0);
    start();
    manager->DiQuan();
    manager->ChieuTuong();
    EXPECT_TRUE(output.voices.empty());
    EXPECT_TRUE(manager->voiceNames().isEmpty());
}

// No screen attaches the click to its buttons: a press of any button is heard while the manager
// is live and the switch is on, once per press.
TEST_F(SoundsManagerTest, EveryButtonPressPlaysTheClickBehindTheSoundSwitch)
{
    struct Case
    {
        const char *what;
        int soundSwitch;
        std::function<std::unique_ptr<ui::ButtonElement>()> make;
        int presses;
        QList<QUrl> heard;
    };
    auto plain = [] { return std::make_unique<ui::ButtonElement>(nullptr, "okBtn"); };
    const Case cases[] = {
        {"a button, sound on", 1, plain, 1, {sound("ButtonClick")}},
        {"two presses, two clicks", 1, plain, 2, {sound("ButtonClick"), sound("ButtonClick")}},
        {"a toggle is a button too",
         1,
         [] { return std::make_unique<ui::ToggleElement>(nullptr, "remember"); },
         1,
         {sound("ButtonClick")}},
        {"sound off", 0, plain, 1, {}},
        {"a button that cannot be pressed",
         1,
         [] {
             auto button = std::make_unique<ui::ButtonElement>(nullptr, "okBtn");
             button->setInteractable(false);
             return button;
         },
         1,
         {}},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // No frame is ticked between this and the press, so the switch has to be read at the
        // moment of the click.
        store->SetInt("KEY_SOUND", c.soundSwitch);
        output.voices.clear();
        std::unique_ptr<ui::ButtonElement> button = c.make();
        for (int i = 0; i < c.presses; ++i)
            button->click();
        EXPECT_EQ(output.playedClips(), c.heard);
    }

    // Turned on in the settings: the very next press is heard.
    store->SetInt("KEY_SOUND", 0);
    auto button = plain();
    button->click();
    store->SetInt("KEY_SOUND", 1);
    output.voices.clear();
    button->click();
    EXPECT_EQ(output.playedClips(), QList<QUrl>{sound("ButtonClick")});

    // Without a live manager a press is silent, and a later manager hears presses again.
    manager.reset();
    output.voices.clear();
    button->click();
    EXPECT_TRUE(output.voices.empty());
    start();
    // The button is older than this manager, so presses are heard whichever of the two was made
    // first.
    button->click();
    EXPECT_EQ(output.playedClips(), QList<QUrl>{sound("ButtonClick")});
}

TEST_F(SoundsManagerTest, ASwitchChangedInTheSettingsTakesEffectOnTheNextFrame)
{
    start();
    store->SetInt("KEY_BG_MUSIC", 0);
    EXPECT_TRUE(output.musicOn);
    frames(1);
    EXPECT_FALSE(output.musicOn);
    frames(3);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(output.musicSwitches, (QList<bool>{true, false})); // not switched off again and again

    store->SetInt("KEY_BG_MUSIC", 1);
    store->SetInt("KEY_SOUND", 0);
    frames(1);
    EXPECT_TRUE(output.musicOn);
    EXPECT_EQ(manager->effectsVolume(), 0.0);
}

TEST_F(SoundsManagerTest, VoicesOverlapAndEachGoesAtTheEndOfTheFrameItStopped)
{
    start();
    manager->AnQuan();
    manager->ChieuTuong(); // a capture with check: both at once
    ASSERT_EQ(output.aliveVoices(), 2);
    EXPECT_EQ(manager->voiceNames(), (QStringList{"AnQuan_AudioSource", "ChieuTuong_AudioSource"}));

    frames(1);
    EXPECT_EQ(output.aliveVoices(), 2);
    // Ends AnQuan only, the first clip started; the next frame must remove it and leave the other.
    output.voices[0]->playing = false;
    frames(1);
    EXPECT_TRUE(output.voices[0]->destroyed);
    EXPECT_FALSE(output.voices[1]->destroyed);
    EXPECT_EQ(manager->voiceNames(), QStringList{"ChieuTuong_AudioSource"});
}

TEST_F(SoundsManagerTest, AVoiceThatNeverReportsItsEndGoesOnceItsClipHasPlayed)
{
    // A sound effect without a device keeps saying it plays: the clip's length ends the voice.
    const auto length = platform::clipDuration(sound("DiQuan"));
    ASSERT_TRUE(length);
    start();
    manager->DiQuan();
    const double step = 0.01;
    // For a clip of 0.505 s this is 50 - 1 = 49 ticks, or 0.49 s, so the voice still lives; three
    // more reach 0.52 s, past its end.
    frames(int(*length / step) - 1, step);
    EXPECT_EQ(output.aliveVoices(), 1);
    frames(3, step);
    EXPECT_EQ(output.aliveVoices(), 0);
    EXPECT_TRUE(manager->voiceNames().isEmpty());
}

TEST_F(SoundsManagerTest, AClipStartedAfterAnIdleSpellPlaysItsWholeLength)
{
    // The clock driven as the window drives it, after a spell in which nothing was due: the voice
    // counts its clip's length from the moment it starts.
    const struct
    {
        Clip clip;
        double idle;
    } cases[] = {{Clip::DiQuan, 0.5}, {Clip::BatDau, 2}, {Clip::ChienThang, 30}};
    for (const auto &c : cases) {
        const QString name = SoundsManager::clipName(c.clip);
        SCOPED_TRACE(name.toStdString());
        const auto length = platform::clipDuration(sound(qPrintable(name)));
        ASSERT_TRUE(length);
        double now = 0;
        platform::FrameDriver driver(
            clock, [] {}, [&now] { return now; });
        start();
        // Time moves on but driver.frame() is not called. If the first frame charged this spell to
        // the voice, a 30 s idle would end the clip at once.
        now += c.idle;
        manager->Play(c.clip);
        ASSERT_EQ(output.aliveVoices(), 1);
        const double startedAt = now;
        // The extra second bounds the loop, so a voice that never ends fails the test instead of
        // hanging it.
        while (output.aliveVoices() > 0 && now < startedAt + *length + 1) {
            now += 1.0 / 60;
            driver.frame();
        }
        // The small tolerance absorbs rounding from adding 1/60 many times; the upper limit below
        // allows two frames of lateness.
        EXPECT_GE(now - startedAt, *length - 1e-9) << "the voice went before its clip had played";
        EXPECT_LT(now - startedAt, *length + 2.0 / 60);
        manager.reset();
        output.voices.clear();
    }
}

TEST_F(SoundsManagerTest, OnlyTheFirstManagerIsLive)
{
    start();
    EXPECT_EQ(SoundsManager::live(), manager.get());
    EXPECT_EQ(&SoundsManager::instance(), manager.get());

    store->DeleteAll();
    test::FakeAudioOutput otherOutput;
    SoundsManager second(*store, otherOutput, clock);
    EXPECT_FALSE(second.isLive());
    EXPECT_FALSE(store->HasKey("KEY_SOUND")); // the inert one stores nothing
    // With the switch on, the silence that follows can only come from the second manager being
    // inert.
    store->SetInt("KEY_SOUND", 1);
    second.DiQuan();
    EXPECT_TRUE(otherOutput.voices.empty());
    EXPECT_TRUE(otherOutput.musicSwitches.isEmpty());
    EXPECT_EQ(SoundsManager::live(), manager.get());

    manager.reset();
    // The second manager still exists here, yet it is not promoted when the live one goes.
    EXPECT_EQ(SoundsManager::live(), nullptr);
    EXPECT_FALSE(output.musicOn); // the music stops with the live manager
}

TEST(WavDuration, ReadsTheLengthFromTheHeaderAndRefusesWhatIsNotAPcmWav)
{
    QFile clip(":/assets/sounds/DiQuan.wav");
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QByteArray real = clip.readAll();
    const auto realLength = platform::wavDuration(real);
    ASSERT_TRUE(realLength);
    // 44 bytes of header, then 16000 samples a second of 2 bytes each: a file of 32044 bytes would
    // last 1 s.
    EXPECT_NEAR(*realLength, (real.size() - 44) / 32000.0, 1e-9); // 16 kHz mono 16-bit

    // Lowest byte first, as WAV stores numbers: 8000 is 0x1F40 and becomes 40 1F 00 00.
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    };
    // Builds a mono 16-bit file at 8000 Hz, so 16000 bytes last one second. The length the data
    // chunk declares and the bytes it holds are set apart, to imitate a cut file. The RIFF size
    // stays 0, so the reader must manage without it.
    auto wav = [&](quint16 format, const QByteArray &extraChunk, quint32 dataLength, int dataHeld) {
        QByteArray fmt =
            QByteArray("\x01\x00\x01\x00", 4) + le32(8000) + le32(16000) + QByteArray("\x02\x00\x10\x00", 4);
        fmt[0] = char(format & 0xff);
        return QByteArray("RIFF") + le32(0) + "WAVE" + "fmt " + le32(16) + fmt + extraChunk + "data" +
               le32(dataLength) + QByteArray(dataHeld, 0);
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
        std::optional<double> length;
    };
    // The cut file declares 16000 bytes but holds 4000, giving 4000 / 16000 = 0.25 s. The 3-byte
    // LIST chunk takes 4 bytes with its pad; without skipping the pad the reader would miss "data"
    // by one byte. left(36) keeps 12 + 8 + 16 bytes, ending just before the data chunk. 0xFFFFFF00
    // would wrap an offset kept in 32 bits.
    const Case cases[] = {
        {"one second", wav(1, {}, 16000, 16000), 1.0},
        {"an odd chunk before the data is padded", wav(1, "LIST" + le32(3) + "abc" + '\0', 8000, 8000), 0.5},
        {"a cut file plays what it holds", wav(1, {}, 16000, 4000), 0.25},
        {"not PCM", wav(3, {}, 16000, 16000), std::nullopt},
        {"no data chunk", wav(1, {}, 0, 0).left(36), std::nullopt},
        {"a chunk longer than the file", wav(1, "junk" + le32(0xFFFFFF00u), 0, 0), std::nullopt},
        {"not a wave", QByteArray("RIFF\0\0\0\0AVI LIST", 16), std::nullopt},
        {"too short", QByteArray("RIFF"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto length = platform::wavDuration(c.bytes);
        // Stops the row on a mismatch, so both optionals hold a value when they are compared
        // below.
        ASSERT_EQ(length.has_value(), c.length.has_value());
        if (length) {
            EXPECT_NEAR(*length, *c.length, 1e-9);
        }
    }
    EXPECT_FALSE(platform::clipDuration(QUrl("qrc:/assets/sounds/NoSuchClip.wav")));
}

} // namespace
