#pragma once

// The audio output of a machine with a sound device, on Qt Multimedia. Every voice is a
// QSoundEffect of its own, and so is the music (looping for ever): QSoundEffect plays WAV clips
// from the resources, loads them off the UI thread and never crashes for want of a device, which
// a media player does here.

#include "platform/audio/AudioOutput.h"

class QSoundEffect;

namespace pavonex::platform {

class QtAudioOutput : public AudioOutput
{
public:
    QtAudioOutput();
    ~QtAudioOutput() override;

    // True when the system names a default audio output device.
    static bool deviceAvailable();

    std::unique_ptr<AudioVoice> play(const QUrl &clip, double volume) override;
    void setMusic(const QUrl &clip) override;
    void setMusicOn(bool on) override;

private:
    std::unique_ptr<QSoundEffect> music_;
    bool musicOn_ = false;
};

} // namespace pavonex::platform
