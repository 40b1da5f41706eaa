#include "platform/audio/AudioOutput.h"

#include "platform/audio/QtAudioOutput.h"
#include "platform/log/LogCategories.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace pavonex::platform {

namespace {

AudioOutput *installed = nullptr;

class SilentVoice : public AudioVoice
{
public:
    bool isPlaying() const override { return true; }
};

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(p));
}
quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(p));
}

} // namespace

std::unique_ptr<AudioVoice> SilentAudioOutput::play(const QUrl &, double)
{
    return std::make_unique<SilentVoice>();
}

AudioOutput &AudioOutput::instance()
{
    if (!installed) {
        // Made once; gone with the application object, before Qt Multimedia is torn down.
        static AudioOutput *own = nullptr;
        if (!own) {
            // The variable is tested before the device, so it silences a machine that has one too.
            if (qEnvironmentVariableIntValue("PAVONEX_SILENT_AUDIO") == 1) {
                qCInfo(lcPlatform) << "Sound is silent: PAVONEX_SILENT_AUDIO is set";
                own = new SilentAudioOutput;
            } else if (!QtAudioOutput::deviceAvailable()) {
                qCWarning(lcPlatform) << "No audio output device: sound is silent";
                own = new SilentAudioOutput;
            } else {
                own = new QtAudioOutput;
            }
            // own is static, so the captureless lambda can reach it; clearing it keeps a later
            // call from returning a deleted output.
            qAddPostRoutine([] {
                delete own;
                own = nullptr;
            });
        }
        return *own;
    }
    return *installed;
}

// Not owned: the output must stay alive while it is installed. Null goes back to the machine's own
// output.
void AudioOutput::setInstance(AudioOutput *output)
{
    installed = output;
}

std::optional<double> wavDuration(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::nullopt;
    quint32 byteRate = 0;
    for (qsizetype at = 12; at + 8 <= size;) {
        const quint32 length = le32(data + at + 4);
        const qsizetype body = at + 8;
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            if (length < 16 || body + 16 > size || le16(data + body) != 1) // PCM only
                return std::nullopt;
            // The byte rate sits 8 bytes into the fmt body. At 44100 bytes per second, 88200 bytes
            // of data last 2.0 s.
            byteRate = le32(data + body + 8);
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            // Still 0 when data comes before fmt; dividing by it would give no usable length.
            if (byteRate == 0)
                return std::nullopt;
            // a truncated file plays what it holds
            const qsizetype held = std::min<qsizetype>(length, size - body);
            return double(held) / byteRate;
        }
        at = body + length + (length & 1); // chunks are padded to an even length
        if (length > quint32(size))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> clipDuration(const QUrl &clip)
{
    QString path = clip.toString();
    if (clip.scheme() == QLatin1String("qrc"))
        path = u':' + clip.path();
    else if (clip.isLocalFile())
        path = clip.toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // clips are small; a longer file is read up to 4 MiB, which can only shorten its length. The
    // read asks for no more than the file holds: a read of the cap would reserve all of it.
    return wavDuration(file.read(std::min<qint64>(file.size(), 4 << 20)));
}

} // namespace pavonex::platform
