/*
 * Keeps typed entries in memory and moves them to and from one checksummed file. Construction
 * fixes the order: the paths are set, the encryption key is found, and only then is the file
 * loaded, because sealed entries need the key. Setters only change entries_ and raise dirty_; Save
 * serializes everything, and the destructor saves what is still pending. Credential entries pass
 * through seal on the way out and open on the way in, and a key file left from a run without the
 * keychain is retired by the next successful Save.
 */
#include "platform/prefs/PreferenceStore.h"

#include "platform/log/LogCategories.h"
#include "platform/prefs/SystemKeychain.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pavonex::platform {

namespace {

// File layout: magic, payload length (32-bit little endian), payload, BLAKE2b-256 of the payload.
constexpr char kMagic[] = "PVXPREF1";
// Leaves out the terminating zero of kMagic, which is not written to the file.
constexpr int kMagicSize = 8;
constexpr int kLengthSize = 4;
constexpr int kHashSize = 32;
constexpr int kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// These tags are stored in the file and inside sealed values, so changing one makes existing
// stores unreadable.
constexpr quint8 kText = 's';
constexpr quint8 kInteger = 'i';
constexpr quint8 kSealed = 'x';
const QString kKeychainEntry = QStringLiteral("preferences-key");

// Not owned. The destructor of the installed store clears it, so instance() does not return a
// destroyed store.
PreferenceStore *installedStore = nullptr;

QByteArray payloadHash(const QByteArray &payload)
{
    QByteArray hash(kHashSize, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), kHashSize,
                       reinterpret_cast<const unsigned char *>(payload.constData()), payload.size(), nullptr,
                       0);
    return hash;
}

// Reads four bytes, lowest first: 2C 01 00 00 gives 0x2C + 0x01 * 256 = 300. The caller must make
// sure that four bytes exist at the position.
quint32 readLength(const QByteArray &bytes, int at)
{
    quint32 value = 0;
    for (int i = 0; i < kLengthSize; ++i)
        value |= quint32(quint8(bytes[at + i])) << (8 * i);
    return value;
}

// The counterpart of readLength. seal also uses it for integers: -1 is stored as FF FF FF FF and
// becomes -1 again through the cast in open.
void appendLength(QByteArray &bytes, quint32 value)
{
    for (int i = 0; i < kLengthSize; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

bool ensureSodium()
{
    // The static runs sodium_init once and remembers the outcome; a positive result means the
    // library was already initialised, which counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

PreferenceStore::PreferenceStore(Options options) : options_(std::move(options))
{
    if (!ensureSodium())
        qCCritical(lcPlatform) << "libsodium failed to start; credential entries cannot be kept";
    if (!QDir().mkpath(options_.folder))
        qCCritical(lcPlatform) << "Cannot create the data folder" << options_.folder;
    filePath_ = QDir(options_.folder).filePath(options_.fileName);
    keyFilePath_ = QDir(options_.folder).filePath(options_.fileName + QStringLiteral(".key"));
    // Needs only the folder and file name, and runs before anything is written, so a temporary
    // file found here is not one of this store's own.
    removeStaleTemporaries();
    loadKey();
    load();
}

PreferenceStore::PreferenceStore(const QString &folder) : PreferenceStore(Options{folder}) {}

PreferenceStore::~PreferenceStore()
{
    // Saving has to come before the keys are wiped, because Save seals the credentials with key_.
    if (dirty_)
        Save();
    if (installedStore == this)
        installedStore = nullptr;
    sodium_memzero(key_.data(), key_.size());
    if (previousKey_)
        sodium_memzero(previousKey_->data(), previousKey_->size());
}

PreferenceStore &PreferenceStore::instance()
{
    if (installedStore)
        return *installedStore;
    // Built on the first call that finds no installed store, and kept until the program ends. Its
    // folder depends on the application's name, so that has to be set before this call.
    static PreferenceStore fallback(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return fallback;
}

void PreferenceStore::setInstance(PreferenceStore *store)
{
    installedStore = store;
}

bool PreferenceStore::isCredentialKey(const QString &key)
{
    return key == QLatin1String("HubToken") || key == QLatin1String("PlxHash") ||
           key == QLatin1String("UserHash");
}

bool PreferenceStore::HasKey(const QString &key) const
{
    return entries_.contains(key);
}

QString PreferenceStore::GetString(const QString &key, const QString &defaultValue) const
{
    auto it = entries_.constFind(key);
    // There is no conversion between types: an entry set as the integer 5 yields the default here,
    // not "5". GetInt is strict in the same way.
    if (it == entries_.constEnd() || it->typeId() != QMetaType::QString)
        return defaultValue;
    return it->toString();
}

qint32 PreferenceStore::GetInt(const QString &key, qint32 defaultValue) const
{
    auto it = entries_.constFind(key);
    if (it == entries_.constEnd() || it->typeId() != QMetaType::Int)
        return defaultValue;
    return it->toInt();
}

void PreferenceStore::SetString(const QString &key, const QString &value)
{
    entries_.insert(key, QVariant(value));
    // Set even when the value is unchanged. The disk is not touched until Save or the destructor
    // runs.
    dirty_ = true;
}

void PreferenceStore::SetInt(const QString &key, qint32 value)
{
    entries_.insert(key, QVariant(int(value)));
    dirty_ = true;
}

void PreferenceStore::DeleteKey(const QString &key)
{
    // Removing an absent key leaves the store as it was, so it does not cause a save.
    if (entries_.remove(key) > 0)
        dirty_ = true;
}

void PreferenceStore::DeleteAll()
{
    entries_.clear();
    dirty_ = true;
}

bool PreferenceStore::Save()
{
    const QByteArray payload = serialize();
    QByteArray bytes(kMagic, kMagicSize);
    appendLength(bytes, quint32(payload.size()));
    bytes.append(payload);
    bytes.append(payloadHash(payload));

    QSaveFile file(filePath_);
    // The old file is replaced only by commit. When a step fails, dirty_ keeps its value, so
    // unsaved changes are tried again by the next Save or by the destructor.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCCritical(lcPlatform) << "Cannot save the preference store" << filePath_ << ":"
                               << file.errorString();
        return false;
    }
    dirty_ = false;
    // Must follow the commit: until then the file on disk may hold entries that only the previous
    // key opens, and losing the key file would lose them.
    if (previousKey_) {
        // Every credential is now sealed with the keychain's key: the key file has served.
        QFile::remove(keyFilePath_);
        sodium_memzero(previousKey_->data(), previousKey_->size());
        previousKey_.reset();
    }
    return true;
}

QByteArray PreferenceStore::serialize() const
{
    QStringList keys = entries_.keys();
    // QHash has no stable order, so sorting gives the entries a fixed sequence in the file. Sealed
    // values still differ from save to save because of their random nonces.
    std::sort(keys.begin(), keys.end());
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // load must set the same version, or texts and byte arrays may be read differently from how
    // they were written.
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(keys.size());
    for (const QString &key : keys) {
        const QVariant &value = entries_[key];
        out << key;
        // Tested before the type, so an integer under a credential name is sealed too. Its real
        // type travels inside the encrypted bytes.
        if (isCredentialKey(key))
            out << kSealed << seal(key, value);
        else if (value.typeId() == QMetaType::Int)
            out << kInteger << qint32(value.toInt());
        else
            out << kText << value.toString();
    }
    return payload;
}

void PreferenceStore::load()
{
    QFile file(filePath_);
    // A missing file is the normal first start: the store stays empty and nothing is logged as
    // damaged.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcPlatform) << "Cannot read the preference store" << filePath_ << ":"
                               << file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QString damage;
    QByteArray payload;
    // The smallest file considered has 8 + 4 + 32 = 44 bytes. This check also makes the later
    // reads at fixed positions valid.
    if (bytes.size() < kMagicSize + kLengthSize + kHashSize ||
        !bytes.startsWith(QByteArray(kMagic, kMagicSize))) {
        damage = QStringLiteral("no valid header");
    } else {
        const quint32 length = readLength(bytes, kMagicSize);
        // The length must account for the whole file: one of 100 bytes needs a payload of exactly
        // 56. Comparing in 64 bits keeps a huge stored length from wrapping around.
        if (qint64(length) != qint64(bytes.size()) - kMagicSize - kLengthSize - kHashSize) {
            damage = QStringLiteral("truncated or overlong");
        } else {
            payload = bytes.mid(kMagicSize + kLengthSize, int(length));
            if (payloadHash(payload) != bytes.right(kHashSize))
                damage = QStringLiteral("checksum mismatch");
        }
    }

    // Filled apart from entries_, so that a file failing halfway leaves the store empty and not
    // partly loaded.
    QHash<QString, QVariant> entries;
    if (damage.isEmpty()) {
        QDataStream in(payload);
        in.setVersion(QDataStream::Qt_6_0);
        quint32 count = 0;
        in >> count;
        // The status check ends the loop at the first failed read, even if the stored count is far
        // too large.
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            QString key;
            quint8 tag = 0;
            in >> key >> tag;
            if (tag == kText) {
                QString text;
                in >> text;
                entries.insert(key, text);
            } else if (tag == kInteger) {
                qint32 value = 0;
                in >> value;
                entries.insert(key, int(value));
            } else if (tag == kSealed) {
                QByteArray sealed;
                in >> sealed;
                // A cut-off value is damage to the whole file. It must not reach open, which would
                // report it as a single entry that failed to decrypt.
                if (in.status() != QDataStream::Ok)
                    break;
                // An entry that cannot be opened is skipped without marking the file as damaged,
                // so the others survive. It stays in the file until the next successful Save
                // writes the store without it.
                if (auto value = open(key, sealed))
                    entries.insert(key, *value);
                else
                    qCCritical(lcPlatform) << "Preference entry" << key << "could not be decrypted; dropped";
            } else {
                // The size of a value with an unknown tag is not known, so the entries after it
                // cannot be found. Setting the status ends the loop and rejects the file.
                in.setStatus(QDataStream::ReadCorruptData);
            }
        }
        // Bytes left over after the last counted entry also count as damage.
        if (in.status() != QDataStream::Ok || !in.atEnd())
            damage = QStringLiteral("unreadable entries");
    }

    if (!damage.isEmpty()) {
        qCCritical(lcPlatform) << "Preference store" << filePath_ << "is damaged (" << damage
                               << "); starting with an empty store";
        const QString aside = filePath_ + QStringLiteral(".damaged");
        // QFile::rename does not overwrite, so an earlier damaged copy has to go first. Only the
        // latest one is kept.
        QFile::remove(aside);
        QFile::rename(filePath_, aside);
        return;
    }
    entries_ = std::move(entries);
}

// Produces nonce, ciphertext and tag in one array. The plain bytes begin with a type tag, so an
// integer takes 1 + 4 = 5 bytes and seals to 24 + 5 + 16 = 45.
QByteArray PreferenceStore::seal(const QString &key, const QVariant &value) const
{
    QByteArray plain;
    if (value.typeId() == QMetaType::Int) {
        plain.append(char(kInteger));
        appendLength(plain, quint32(value.toInt()));
    } else {
        plain.append(char(kText));
        plain.append(value.toString().toUtf8());
    }
    // The entry's name is authenticated along with the value, so sealed bytes moved under another
    // name no longer open.
    const QByteArray associated = key.toUtf8();
    QByteArray sealed(kNonceSize + plain.size() + kTagSize, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A fresh nonce for each call: with the same key, a nonce must not be used for two values.
    randombytes_buf(nonce, kNonceSize);
    unsigned long long sealedLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceSize, &sealedLength, reinterpret_cast<const unsigned char *>(plain.constData()),
        plain.size(), reinterpret_cast<const unsigned char *>(associated.constData()), associated.size(),
        nullptr, nonce, key_.data());
    sodium_memzero(plain.data(), plain.size());
    sealed.truncate(kNonceSize + int(sealedLength));
    return sealed;
}

std::optional<QVariant> PreferenceStore::open(const QString &key, const QByteArray &sealed) const
{
    // Even an empty text has its one tag byte, so anything below 24 + 16 + 1 = 41 bytes cannot
    // have come from seal. The check also guarantees that plain[0] exists below.
    if (sealed.size() < kNonceSize + kTagSize + 1)
        return std::nullopt;
    const QByteArray associated = key.toUtf8();
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray plain(sealed.size() - kNonceSize - kTagSize, '\0');
    const auto tryKey = [&](const Key &candidate) {
        unsigned long long plainLength = 0;
        return crypto_aead_xchacha20poly1305_ietf_decrypt(
                   reinterpret_cast<unsigned char *>(plain.data()), &plainLength, nullptr, nonce + kNonceSize,
                   sealed.size() - kNonceSize,
                   reinterpret_cast<const unsigned char *>(associated.constData()), associated.size(), nonce,
                   candidate.data()) == 0;
    };
    // The current key is tried first; the previous one matters only for entries sealed with the
    // key file before the keychain took over.
    if (!tryKey(key_) && !(previousKey_ && tryKey(*previousKey_)))
        return std::nullopt;
    std::optional<QVariant> value;
    // An unknown tag or an integer of the wrong size leaves the value empty, and load then drops
    // the entry as it does one that fails to decrypt.
    if (plain[0] == char(kText))
        value = QVariant(QString::fromUtf8(plain.mid(1)));
    else if (plain[0] == char(kInteger) && plain.size() == 1 + kLengthSize)
        value = QVariant(int(qint32(readLength(plain, 1))));
    sodium_memzero(plain.data(), plain.size());
    return value;
}

// Chooses the key in order: a well-formed one from the keychain, else the key file's or a random
// one stored in the keychain, else the key file alone. The key file is read in each case, since
// its key may be needed to open existing entries.
void PreferenceStore::loadKey()
{
    const std::optional<Key> fileKey = readKeyFile();
    if (options_.useSystemKeychain) {
        KeychainRead read = readKeychain(options_.keychainService, kKeychainEntry);
        if (read.result == KeychainRead::Found && read.data.size() == int(key_.size())) {
            std::memcpy(key_.data(), read.data.constData(), key_.size());
            sodium_memzero(read.data.data(), read.data.size());
            keySource_ = KeySource::Keychain;
            if (fileKey)
                previousKey_ = fileKey; // entries sealed while the keychain was away
            return;
        }
        if (read.result == KeychainRead::Found)
            qCCritical(lcPlatform) << "The keychain's preference key is malformed; replacing it";
        // Absent and malformed keys both lead here, but an unavailable keychain does not, so the
        // key file serves until the keychain answers.
        if (read.result != KeychainRead::Unavailable) {
            Key fresh{};
            // Moving the existing key into the keychain, instead of making a new one, keeps
            // entries already sealed with it readable.
            if (fileKey)
                fresh = *fileKey;
            else
                randombytes_buf(fresh.data(), fresh.size());
            const QByteArray raw(reinterpret_cast<const char *>(fresh.data()), int(fresh.size()));
            // key_ is set only after the keychain has accepted the key. If it refuses, the key
            // file path below takes over.
            if (writeKeychain(options_.keychainService, kKeychainEntry, raw)) {
                key_ = fresh;
                keySource_ = KeySource::Keychain;
                if (fileKey)
                    previousKey_ = fileKey;
                return;
            }
        }
    }
    keySource_ = KeySource::KeyFile;
    if (fileKey) {
        key_ = *fileKey;
        return;
    }
    randombytes_buf(key_.data(), key_.size());
    if (!writeKeyFile(key_))
        qCCritical(lcPlatform) << "Cannot write the preference key file" << keyFilePath_
                               << "; credentials will not survive this run";
}

std::optional<PreferenceStore::Key> PreferenceStore::readKeyFile() const
{
    QFile file(keyFilePath_);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcPlatform) << "Cannot read the preference key file" << keyFilePath_;
        return std::nullopt;
    }
    QByteArray raw = file.readAll();
    Key key{};
    // A key of the wrong length is treated as none, so loadKey goes on without it and entries
    // sealed with the lost key are dropped by load.
    if (raw.size() != int(key.size())) {
        qCCritical(lcPlatform) << "The preference key file" << keyFilePath_ << "is damaged; making a new key";
        return std::nullopt;
    }
    std::memcpy(key.data(), raw.constData(), key.size());
    sodium_memzero(raw.data(), raw.size());
    // Narrows a key file that group or others can read or write back to its owner.
    if ((file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                               QFileDevice::WriteOther)) != 0)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

bool PreferenceStore::writeKeyFile(const Key &key) const
{
    // Created 0600 from the first byte on, and renamed into place only when complete.
    const QByteArray temporary = QFile::encodeName(keyFilePath_ + QStringLiteral(".new"));
    const QByteArray target = QFile::encodeName(keyFilePath_);
    // The leading colons select the system call; without them the name would resolve to the member
    // open. The mode applies only to a newly created file, so fchmod also covers a leftover one.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    bool ok = ::write(fd, key.data(), key.size()) == ssize_t(key.size());
    // Flushing before the rename keeps the final name from pointing at a key not yet on disk. The
    // call stands left of && so that it runs even after a failed write, and so does close, which
    // frees the descriptor on every path.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

void PreferenceStore::removeStaleTemporaries() const
{
    // A save killed midway leaves its temporary file ("<name>.XXXXXX") behind.
    QDir folder(options_.folder);
    // Six question marks match exactly six characters, so the key file with its suffix "key" is
    // not listed.
    const QStringList stale = folder.entryList({options_.fileName + QStringLiteral(".??????")}, QDir::Files);
    for (const QString &name : stale) {
        if (name != options_.fileName + QStringLiteral(".damaged"))
            folder.remove(name);
    }
}

} // namespace pavonex::platform
