#include "platform/audio/QtAudioOutput.h"

#include "platform/log/LogCategories.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

namespace pavonex::platform {

namespace {

class EffectVoice : public AudioVoice
{
public:
    EffectVoice(const QUrl &clip, double volume)
    {
        QObject::connect(&effect_, &QSoundEffect::statusChanged, &effect_, [this, clip] {
            if (effect_.status() == QSoundEffect::Error)
                qCWarning(lcPlatform) << "Cannot play the sound" << clip.toString();
        });
        effect_.setSource(clip);
        effect_.setVolume(float(volume));
        effect_.play(); // starts as soon as the clip has loaded
    }
    // A sound effect's own playing flag is no guide: without a device it never falls, and with a
    // PulseAudio device it falls once the samples are handed over, well before they are heard
    // (destroying the effect then cuts the clip short). Only a failed clip is over; its owner
    // ends the others by the clip's length.
    bool isPlaying() const override { return effect_.status() != QSoundEffect::Error; }

private:
    QSoundEffect effect_;
};

} // namespace

QtAudioOutput::QtAudioOutput() = default;
QtAudioOutput::~QtAudioOutput() = default;

bool QtAudioOutput::deviceAvailable()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

std::unique_ptr<AudioVoice> QtAudioOutput::play(const QUrl &clip, double volume)
{
    return std::make_unique<EffectVoice>(clip, volume);
}

void QtAudioOutput::setMusic(const QUrl &clip)
{
    music_ = std::make_unique<QSoundEffect>();
    music_->setSource(clip);
    music_->setLoopCount(QSoundEffect::Infinite);
    if (musicOn_)
        music_->play();
}

void QtAudioOutput::setMusicOn(bool on)
{
    musicOn_ = on;
    if (!music_)
        return;
    if (on && !music_->isPlaying())
        music_->play();
    else if (!on)
        music_->stop();
}

} // namespace pavonex::platform
