#include "services/sound/SoundsManager.h"

#include "platform/audio/AudioOutput.h"
#include "platform/clock/FrameClock.h"
#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"
#include "services/sound/ButtonSoundPlayer.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaEnum>
#include <QPointer>

#include <memory>

namespace pavonex::sound {

using platform::lcServices;

namespace {

SoundsManager *liveManager = nullptr;

// A voice of a clip could not learn its clip's length: it is ended after this many seconds.
constexpr double UnknownClipLength = 5.0;

// A playing clip as a child of the manager, named after the clip.
class VoiceObject : public QObject
{
public:
    VoiceObject(std::unique_ptr<platform::AudioVoice> voice, const QString &name, QObject *parent)
        : QObject(parent), voice_(std::move(voice))
    {
        setObjectName(name);
    }
    bool isPlaying() const { return voice_->isPlaying(); }

private:
    std::unique_ptr<platform::AudioVoice> voice_;
};

} // namespace

SoundsManager::SoundsManager(platform::PreferenceStore &preferences, platform::AudioOutput &output,
                             platform::FrameClock &clock, QObject *parent)
    : QObject(parent), preferences_(preferences), output_(output),
      scope_(std::make_unique<platform::ClockScope>(clock))
{
    if (liveManager) {
        qCWarning(lcServices) << "A second sound manager stays inert: one is already live";
        return;
    }
    live_ = true;
    liveManager = this;

    if (preferences_.HasKey(KEY_BG_MUSIC)) {
        musicOn_ = preferences_.GetInt(KEY_BG_MUSIC) == 1;
    } else {
        preferences_.SetInt(KEY_BG_MUSIC, 1);
        musicOn_ = true;
    }
    if (preferences_.HasKey(KEY_SOUND))
        effectsVolume_ = preferences_.GetInt(KEY_SOUND) == 1 ? 1.0 : 0.0;
    else
        preferences_.SetInt(KEY_SOUND, 1);

    output_.setMusic(musicUrl());
    output_.setMusicOn(musicOn_);
    new ButtonSoundPlayer(*this); // every button's click, for as long as this manager is live
    // Frames that happen anyway are enough: a switch only changes from a panel that draws.
    scope_->addFrameCallback([this](double) { update(); }, false);
}

SoundsManager::SoundsManager(platform::PreferenceStore &preferences, platform::AudioOutput &output)
    : SoundsManager(preferences, output, platform::FrameClock::main())
{}

SoundsManager::~SoundsManager()
{
    // An inert manager must leave the music and liveManager alone, since both belong to the live
    // one.
    if (!live_)
        return;
    // Stops the frame callback and the voice routines while the members they use still exist;
    // voices still alive are deleted later, as children, by the QObject base.
    scope_->stopAll();
    output_.setMusicOn(false);
    liveManager = nullptr;
}

SoundsManager &SoundsManager::instance()
{
    // The constructor called below sets liveManager, which is what makes the dereference at the
    // end valid on first use.
    if (!liveManager) {
        // Gone with the application object, while its event machinery still exists.
        static SoundsManager *own = nullptr;
        own = new SoundsManager(platform::PreferenceStore::instance(), platform::AudioOutput::instance());
        qAddPostRoutine([] {
            delete own;
            own = nullptr;
        });
    }
    return *liveManager;
}

SoundsManager *SoundsManager::live()
{
    return liveManager;
}

void SoundsManager::update()
{
    if (!live_)
        return;
    const bool musicOn = preferences_.GetInt(KEY_BG_MUSIC) == 1;
    if (musicOn != musicOn_) {
        musicOn_ = musicOn;
        output_.setMusicOn(musicOn_);
    }
    effectsVolume_ = preferences_.GetInt(KEY_SOUND) == 1 ? 1.0 : 0.0;
}

void SoundsManager::Play(Clip clip)
{
    if (!live_ || preferences_.GetInt(KEY_SOUND) != 1)
        return;
    effectsVolume_ = 1.0; // the switch reads on now, whatever the last frame saw
    const QUrl url = clipUrl(clip);
    auto voice = output_.play(url, effectsVolume_);
    if (!voice) {
        qCWarning(lcServices) << "Sound" << clipName(clip) << "did not start";
        return;
    }
    // Shared by all managers, so a clip's length is read once per run. A failed read is stored
    // too, as 5.0, so its warning appears once per clip and the read is not tried again.
    static QHash<Clip, double> lengths;
    auto known = lengths.find(clip);
    if (known == lengths.end()) {
        const auto length = platform::clipDuration(url);
        if (!length)
            qCWarning(lcServices) << "Cannot read the length of" << url.toString();
        known = lengths.insert(clip, length.value_or(UnknownClipLength));
    }
    auto *object = new VoiceObject(std::move(voice), clipName(clip) + QStringLiteral("_AudioSource"), this);
    scope_->start(runVoice(object, *known));
}

platform::Routine SoundsManager::runVoice(QObject *voice, double length)
{
    QPointer<QObject> guard(voice);
    platform::FrameClock &clock = scope_->clock();
    const double end = clock.timeNow() + length;
    for (;;) {
        co_await clock.nextFrame();
        if (!guard)
            co_return;
        if (!static_cast<VoiceObject *>(voice)->isPlaying() || clock.time() >= end) {
            // the end of the frame in which the clip stopped or its length passed
            delete voice;
            co_return;
        }
    }
}

QStringList SoundsManager::voiceNames() const
{
    QStringList names;
    // VoiceObject has no Q_OBJECT macro, so dynamic_cast is used to tell voices from other
    // children.
    for (const QObject *child : children())
        if (dynamic_cast<const VoiceObject *>(child))
            names << child->objectName();
    return names;
}

QString SoundsManager::clipName(Clip clip)
{
    return QString::fromLatin1(QMetaEnum::fromType<Clip>().valueToKey(int(clip)));
}

// The enumerator's spelling is the file name: Clip::Hoa gives qrc:/assets/sounds/Hoa.wav. Renaming
// an enumerator therefore means renaming its sound file as well.
QUrl SoundsManager::clipUrl(Clip clip)
{
    return QUrl(QStringLiteral("qrc:/assets/sounds/%1.wav").arg(clipName(clip)));
}

QUrl SoundsManager::musicUrl()
{
    return QUrl(QStringLiteral("qrc:/assets/sounds/Music.wav"));
}

} // namespace pavonex::sound
