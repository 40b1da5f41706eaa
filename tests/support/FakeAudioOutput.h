#pragma once

// An audio output for tests: records every clip started, the music clip and every on/off of the
// music, and hands out voices that play until the test ends them (finish()) or forever, like a
// sound effect on a machine without a device.

#include "platform/audio/AudioOutput.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <vector>

namespace pavonex::test {

class FakeAudioOutput : public platform::AudioOutput
{
public:
    struct Voice
    {
        QUrl clip;
        double volume = 0;
        bool playing = true; // set false to end the clip
        bool destroyed = false;
    };

    std::unique_ptr<platform::AudioVoice> play(const QUrl &clip, double volume) override
    {
        auto state = std::make_shared<Voice>(Voice{clip, volume});
        voices.push_back(state);
        return std::make_unique<FakeVoice>(state);
    }
    void setMusic(const QUrl &clip) override { musicClip = clip; }
    void setMusicOn(bool on) override
    {
        musicOn = on;
        musicSwitches << on;
    }

    QList<QUrl> playedClips() const
    {
        QList<QUrl> clips;
        for (const auto &voice : voices)
            clips << voice->clip;
        return clips;
    }
    int aliveVoices() const
    {
        int alive = 0;
        for (const auto &voice : voices)
            alive += voice->destroyed ? 0 : 1;
        return alive;
    }

    std::vector<std::shared_ptr<Voice>> voices;
    QUrl musicClip;
    bool musicOn = false;
    QList<bool> musicSwitches;

private:
    class FakeVoice : public platform::AudioVoice
    {
    public:
        explicit FakeVoice(std::shared_ptr<Voice> state) : state_(std::move(state)) {}
        ~FakeVoice() override { state_->destroyed = true; }
        bool isPlaying() const override { return state_->playing; }

    private:
        std::shared_ptr<Voice> state_;
    };
};

} // namespace pavonex::test
