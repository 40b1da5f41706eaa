#pragma once

// The persistent key-value preference store: texts and 32-bit integers under text keys, kept in
// one file in the app data folder.
//
// Durability: writes change memory; Save() writes the whole store to a temporary file and renames
// it over the old one (QSaveFile), so a process killed at any moment leaves either the previous
// or the new complete file, and the next start never waits on a lock. Unsaved writes are saved
// when the store is destroyed (the orderly end of the program).
//
// Integrity: the file carries a checksum; a damaged or truncated file is set aside as
// "<name>.damaged" and the store starts empty, with an error log line.
//
// Credentials ("HubToken", "PlxHash", "UserHash") are encrypted at rest with XChaCha20-Poly1305,
// the key name as associated data. The key lives in the system keychain when one answers, else in
// a key file readable by the user only (0600) next to the store. An entry that does not decrypt
// is dropped with an error log line. In every other respect they behave like any other entry.

#include <QHash>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace pavonex::platform {

class PreferenceStore
{
public:
    struct Options
    {
        QString folder;                // the app data folder; created when missing
        bool useSystemKeychain = true; // false: always the key file (tests, helper processes)
        QString keychainService = QStringLiteral("com.plx.pavonex");
        QString fileName = QStringLiteral("preferences.dat");
    };

    enum class KeySource { Keychain, KeyFile };

    explicit PreferenceStore(Options options);
    explicit PreferenceStore(const QString &folder);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore &) = delete;
    PreferenceStore &operator=(const PreferenceStore &) = delete;

    // The store the program uses: the installed one, else one in the app data folder.
    static PreferenceStore &instance();
    static void setInstance(PreferenceStore *store);

    bool HasKey(const QString &key) const;
    // A text entry, or the default when the key is absent or holds an integer.
    QString GetString(const QString &key, const QString &defaultValue = QString()) const;
    // An integer entry, or the default when the key is absent or holds a text.
    qint32 GetInt(const QString &key, qint32 defaultValue = 0) const;
    void SetString(const QString &key, const QString &value);
    void SetInt(const QString &key, qint32 value);
    void DeleteKey(const QString &key);
    void DeleteAll();
    // Writes the store to disk now. False (with an error log line) when the file cannot be written.
    bool Save();

    static bool isCredentialKey(const QString &key);

    QString filePath() const { return filePath_; }
    KeySource keySource() const { return keySource_; }

private:
    using Key = std::array<unsigned char, 32>;

    void load();
    void loadKey();
    std::optional<Key> readKeyFile() const;
    bool writeKeyFile(const Key &key) const;
    QByteArray serialize() const;
    QByteArray seal(const QString &key, const QVariant &value) const;
    std::optional<QVariant> open(const QString &key, const QByteArray &sealed) const;
    void removeStaleTemporaries() const;

    Options options_;
    QString filePath_;
    QString keyFilePath_;
    QHash<QString, QVariant> entries_; // QString or qint32
    bool dirty_ = false;
    KeySource keySource_ = KeySource::KeyFile;
    Key key_{};
    std::optional<Key> previousKey_; // the key file's key while moving it into the keychain
};

} // namespace pavonex::platform
