// The preference store's file as the next start finds it, whatever a crash, a full disk or another
// program left there.
//
// The first byte chooses the form: even, the rest is the entries part and is framed with a valid
// header and checksum (so the entry reader is reached); odd, the rest is the whole file. The key
// file is a fixed one, so seeds may hold sealed credential entries.
//
// Properties: a file that is not accepted is set aside and the store starts empty; a file that is
// accepted is saved again in a form the next start accepts, with the same entries.

#include "FuzzSupport.h"

#include "platform/prefs/PreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>

using namespace pavonex;
using platform::PreferenceStore;

namespace {

const QString kFileName = QStringLiteral("preferences.dat");
// Every key a seed or the program uses, looked up after a load to compare two loads.
const char *const kKnownKeys[] = {"HubToken", "PlxHash",      "UserHash",    "SoundOn", "MusicOn",
                                  "Language", "LastGameType", "MessageRead", "a",       ""};

QTemporaryDir &folder()
{
    // In memory when the machine has such a place: each input writes and renames files.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/pavonex-fuzz-prefs-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/pavonex-fuzz-prefs-XXXXXX"));
    return dir;
}

PreferenceStore::Options options()
{
    PreferenceStore::Options options;
    options.folder = folder().path();
    options.useSystemKeychain = false;
    options.fileName = kFileName;
    return options;
}

QByteArray framed(const QByteArray &payload)
{
    QByteArray file("PVXPREF1", 8);
    const quint32 length = quint32(payload.size());
    for (int i = 0; i < 4; ++i)
        file.append(char((length >> (8 * i)) & 0xff));
    file.append(payload);
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(payload.constData()),
                       payload.size(), nullptr, 0);
    file.append(reinterpret_cast<const char *>(hash), sizeof hash);
    return file;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

// What a store holds under the known keys, as text.
QStringList contents(const PreferenceStore &store)
{
    QStringList out;
    for (const char *key : kKnownKeys) {
        const QString name = QString::fromLatin1(key);
        out << name + QLatin1Char('=') +
                   (store.HasKey(name) ? store.GetString(name, QStringLiteral("<int>")) + QLatin1Char('/') +
                                             QString::number(store.GetInt(name, -7))
                                       : QStringLiteral("<absent>"));
    }
    return out;
}

bool prepareFolder()
{
    FUZZ_CHECK(sodium_init() >= 0);
    FUZZ_CHECK(folder().isValid());
    // The fixed key: 32 bytes 0x01..0x20, the key file the seeds were sealed with.
    QByteArray key;
    for (int i = 1; i <= 32; ++i)
        key.append(char(i));
    writeFile(QDir(folder().path()).filePath(kFileName + QStringLiteral(".key")), key);
    QFile::setPermissions(QDir(folder().path()).filePath(kFileName + QStringLiteral(".key")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    static const bool prepared = prepareFolder();
    (void)prepared;
    fuzz::Input input(data, size);
    const bool whole = input.takeByte() & 1;
    const std::string_view rest = input.rest();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));

    const QDir dir(folder().path());
    const QString path = dir.filePath(kFileName);
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    writeFile(path, whole ? bytes : framed(bytes));

    QStringList first;
    {
        PreferenceStore store(options());
        if (QFile::exists(aside)) {
            // Set aside: the store starts empty and the file is gone from its place.
            FUZZ_CHECK(!QFile::exists(path));
            for (const char *key : kKnownKeys)
                FUZZ_CHECK(!store.HasKey(QString::fromLatin1(key)));
            return 0;
        }
        first = contents(store);
        FUZZ_CHECK(store.Save());
    }
    PreferenceStore reloaded(options());
    FUZZ_CHECK(!QFile::exists(aside));
    FUZZ_CHECK(contents(reloaded) == first);
    return 0;
}
