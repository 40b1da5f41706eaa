#pragma once

// Where the program's sound goes: short clips, each on a voice of its own, and one looping music
// voice. The program uses AudioOutput::instance(): a Qt Multimedia output when the machine has an
// audio device, else a silent output (a log line says so), so a headless machine runs the same
// code without a device. Tests install a recording fake.

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <optional>

namespace pavonex::platform {

// One playing clip. Destroying it stops it.
class AudioVoice
{
public:
    virtual ~AudioVoice() = default;
    // False once the output knows that the clip has ended or cannot play. Outputs may not know
    // when a clip ends (Qt's sound effect cannot tell it reliably), so callers also end a voice
    // once its clip's length has passed.
    virtual bool isPlaying() const = 0;
};

class AudioOutput
{
public:
    virtual ~AudioOutput() = default;

    // Starts a clip on a new voice at the given volume (0 to 1); null when it cannot play.
    virtual std::unique_ptr<AudioVoice> play(const QUrl &clip, double volume) = 0;
    // The music voice loops its clip for as long as it is on.
    virtual void setMusic(const QUrl &clip) = 0;
    virtual void setMusicOn(bool on) = 0;

    // The installed output, else the one made for this machine on first use (see above).
    // PAVONEX_SILENT_AUDIO=1 in the environment always gives the silent output.
    static AudioOutput &instance();
    static void setInstance(AudioOutput *output);
};

// Plays nothing; its voices say they play until their owner ends them by the clip's length.
class SilentAudioOutput : public AudioOutput
{
public:
    std::unique_ptr<AudioVoice> play(const QUrl &clip, double volume) override;
    void setMusic(const QUrl &) override {}
    void setMusicOn(bool) override {}
};

// The length in seconds of a PCM WAV clip, read from its header; nothing when the bytes are not
// a PCM WAV with a data chunk.
std::optional<double> wavDuration(const QByteArray &bytes);
// The same for a clip by URL (qrc:/, file: or a plain path); nothing when it cannot be read.
std::optional<double> clipDuration(const QUrl &clip);

} // namespace pavonex::platform
