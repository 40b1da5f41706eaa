#pragma once

// The background music and the short sounds of the match and of button presses, obeying the two
// switches of the settings panel, stored as "KEY_BG_MUSIC" and "KEY_SOUND" (1 on, anything else
// off).
//
// One live instance for the whole run (instance(), made on first use with the program's
// preference store, audio output and clock). A manager made while another is live stays inert:
// it plays nothing and keeps nothing.
//
// At start a missing switch is stored as 1. On every frame of the clock the music voice follows
// "KEY_BG_MUSIC" and the effects volume follows "KEY_SOUND", so a change in the settings panel
// takes effect on the next frame; nothing is cached. Play() reads "KEY_SOUND" and, when it is 1,
// starts the clip on a voice of its own, a child object named "<clip>_AudioSource"; the voice is
// destroyed at the end of the frame in which it has stopped playing or its clip's length has
// passed. Voices overlap freely. While live, every button press of the program plays ButtonClick
// (ButtonSoundPlayer).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace pavonex::platform {
class AudioOutput;
class ClockScope;
class FrameClock;
class PreferenceStore;
class Routine;
} // namespace pavonex::platform

namespace pavonex::sound {

class SoundsManager : public QObject
{
    Q_OBJECT
public:
    // The clips; the first eight in the order of the game sounds.
    enum class Clip { AnQuan, BatDau, ChienThang, ChieuTuong, DiQuan, Hoa, Thua, ButtonClick, LowTimeTick };
    Q_ENUM(Clip)

    static inline const QString KEY_BG_MUSIC = QStringLiteral("KEY_BG_MUSIC");
    static inline const QString KEY_SOUND = QStringLiteral("KEY_SOUND");

    SoundsManager(platform::PreferenceStore &preferences, platform::AudioOutput &output,
                  platform::FrameClock &clock, QObject *parent = nullptr);
    // On the main clock.
    SoundsManager(platform::PreferenceStore &preferences, platform::AudioOutput &output);
    ~SoundsManager() override;

    // The live manager; made on first use with PreferenceStore::instance(),
    // AudioOutput::instance() and the main clock.
    static SoundsManager &instance();
    // The live manager if one exists, without making one.
    static SoundsManager *live();
    bool isLive() const { return live_; }

    void AnQuan() { Play(Clip::AnQuan); }         // a piece is captured
    void BatDau() { Play(Clip::BatDau); }         // a match starts
    void ChienThang() { Play(Clip::ChienThang); } // the user wins
    void ChieuTuong() { Play(Clip::ChieuTuong); } // a check or a checkmate
    void DiQuan() { Play(Clip::DiQuan); }         // any move
    void Hoa() { Play(Clip::Hoa); }               // a draw
    void Thua() { Play(Clip::Thua); }             // the user loses
    void ButtonClick() { Play(Clip::ButtonClick); }
    void LowTimeTick() { Play(Clip::LowTimeTick); } // one beat of the last seconds of a clock

    // Starts the clip on a new voice when "KEY_SOUND" reads 1.
    void Play(Clip clip);

    // Applies the two switches now, as every frame does.
    void update();

    bool isMusicOn() const { return musicOn_; }
    double effectsVolume() const { return effectsVolume_; }
    // The names of the voices alive, in the order they started.
    QStringList voiceNames() const;

    static QString clipName(Clip clip);
    static QUrl clipUrl(Clip clip);
    static QUrl musicUrl();

private:
    platform::Routine runVoice(QObject *voice, double length);

    platform::PreferenceStore &preferences_;
    platform::AudioOutput &output_;
    std::unique_ptr<platform::ClockScope> scope_;
    bool live_ = false;
    bool musicOn_ = false;
    double effectsVolume_ = 1.0;
};

} // namespace pavonex::sound
