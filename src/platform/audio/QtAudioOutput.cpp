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
    bool isPlaying() const override
    {
        return effect_.status() != QSoundEffect::Error && (effect_.isPlaying() || !effect_.isLoaded());
    }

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
