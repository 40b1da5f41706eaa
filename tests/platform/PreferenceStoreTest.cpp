/*
 * Exercises the preference store through real files: typed entries, sealed credentials, damaged
 * files, changed keys and writers killed in the middle of their work. Most checks close one store
 * and open a second on the same folder, so what they read has passed through the disk. Failures
 * inside the store show up as log lines, which the tests look for after a mark. Some tests edit
 * the file or its key directly and so depend on the layout: a 12-byte header, the payload, then a
 * 32-byte checksum.
 */
#include "platform/prefs/PreferenceStore.h"
#include "platform/log/LogSink.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

#include <csignal>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace pavonex::platform;

namespace {

// Gives a test its own temporary folder, removed with the fixture, so no store or key file carries
// over. Stores opened within one test share that folder, which is how a restart is imitated.
class PreferenceStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogSink::install();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // folder.
        ASSERT_TRUE(dir.isValid());
        logMark = LogSink::sequence();
    }

    PreferenceStore::Options options() const { return {dir.path(), false}; }
    QString storePath() const { return QDir(dir.path()).filePath("preferences.dat"); }
    QString keyPath() const { return QDir(dir.path()).filePath("preferences.dat.key"); }

    // An unreadable or absent file gives an empty array, the same as a file of zero bytes.
    QByteArray fileBytes() const
    {
        QFile file(storePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole content. The bytes reach the disk when the local QFile closes on return,
    // so a store may be opened right after the call. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    void writeFile(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    bool errorLogged(const QString &text) const
    {
        return LogSink::containsSince(logMark, text, LogLevel::Error);
    }

    QTemporaryDir dir;
    // errorLogged() ignores lines before this mark. Tests that loop over cases move it forward, or
    // an error from an earlier case would satisfy a later one.
    std::uint64_t logMark = 0;
};

TEST_F(PreferenceStoreTest, EntriesSurviveASavedRestart)
{
    {
        PreferenceStore store(options());
        store.SetString("ventra_utm_campaign", "spring sale");
        // An empty text is a real entry: after the restart the key exists and the default is not
        // used.
        store.SetString("MessageRead", "");
        store.SetInt("KEY_SOUND", 1);
        // The smallest int, written as a subtraction because 2147483648 does not fit an int
        // literal.
        store.SetInt("negative", -2147483647 - 1);
        store.SetString("HubToken", "tok-ệ-123");
        store.SetInt("UserHash", 7); // a credential key holding an integer
        store.SetString("gone", "x");
        store.DeleteKey("gone");
        ASSERT_TRUE(store.Save());
    }
    PreferenceStore store(options());
    EXPECT_EQ(store.GetString("ventra_utm_campaign"), "spring sale");
    EXPECT_TRUE(store.HasKey("MessageRead"));
    EXPECT_EQ(store.GetString("MessageRead", "default"), "");
    EXPECT_EQ(store.GetInt("KEY_SOUND"), 1);
    EXPECT_EQ(store.GetInt("negative"), -2147483647 - 1);
    EXPECT_EQ(store.GetString("HubToken"), QString::fromUtf8("tok-ệ-123"));
    EXPECT_EQ(store.GetInt("UserHash"), 7);
    EXPECT_FALSE(store.HasKey("gone"));
}

// Types are not converted: the text "5" read as an int gives the default 9, and the number 5 read
// as a text gives "fallback".
TEST_F(PreferenceStoreTest, AbsentOrOtherTypedEntriesGiveTheDefault)
{
    PreferenceStore store(options());
    store.SetInt("number", 5);
    store.SetString("text", "5");
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetInt("missing", 9), 9);
    EXPECT_EQ(store.GetString("number", "fallback"), "fallback");
    EXPECT_EQ(store.GetInt("text", 9), 9);
}

// Save() is not called here; the destructor at the end of the inner block has to write the entry.
TEST_F(PreferenceStoreTest, UnsavedWritesAreSavedAtAnOrderlyEnd)
{
    {
        PreferenceStore store(options());
        store.SetInt("first_run_tracking", 1);
    }
    PreferenceStore store(options());
    EXPECT_EQ(store.GetInt("first_run_tracking"), 1);
}

TEST_F(PreferenceStoreTest, DeleteAllEmptiesTheStoreOnDisk)
{
    {
        PreferenceStore store(options());
        store.SetInt("a", 1);
        store.SetString("PlxHash", "h");
        // Puts both entries on disk first, so the second Save() has to replace a file that holds
        // them.
        store.Save();
        store.DeleteAll();
        store.Save();
    }
    PreferenceStore store(options());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("PlxHash"));
}

TEST_F(PreferenceStoreTest, CredentialsAreNotInClearTextAndTheKeyFileIsPrivate)
{
    const QString secrets[] = {"hub-token-7f3a9c", "plx-hash-51be0d", "user-hash-a0c4e2"};
    {
        PreferenceStore store(options());
        store.SetString("HubToken", secrets[0]);
        store.SetString("PlxHash", secrets[1]);
        store.SetString("UserHash", secrets[2]);
        store.SetString("ventra_partner", "visible-partner");
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(store.keySource(), PreferenceStore::KeySource::KeyFile);
    }
    const QByteArray bytes = fileBytes();
    // Looks for a text both as UTF-8 and as the UTF-16 that QDataStream writes. The stream puts a
    // 4-byte length before the characters; mid(4) drops it so that the characters alone are
    // compared.
    const auto inFile = [&bytes](const QString &text) {
        QByteArray utf16;
        QDataStream stream(&utf16, QIODevice::WriteOnly);
        stream << text; // how the store writes texts
        return bytes.contains(text.toUtf8()) || bytes.contains(utf16.mid(4));
    };
    EXPECT_TRUE(inFile("visible-partner")) << "the search would find a clear text";
    for (const QString &secret : secrets)
        EXPECT_FALSE(inFile(secret)) << secret.toStdString();
    // Masks out the owner's read and write bits, which Qt also reports as the user's, and expects
    // nothing to remain. A group, other or execute bit would fail the test.
    EXPECT_EQ(QFile(keyPath()).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
}

TEST_F(PreferenceStoreTest, WithTheSystemKeychainAskedItStillKeepsCredentials)
{
    // Headless, the keychain does not answer and the key file serves; with a keychain it serves.
    {
        PreferenceStore store(PreferenceStore::Options{dir.path(), true, "com.plx.pavonex.test"});
        store.SetString("HubToken", "abc");
        ASSERT_TRUE(store.Save());
    }
    PreferenceStore store(PreferenceStore::Options{dir.path(), true, "com.plx.pavonex.test"});
    EXPECT_EQ(store.GetString("HubToken"), "abc");
}

// A damaged file starts an empty store, is set aside, and the store works on.
TEST_F(PreferenceStoreTest, DamagedFilesStartEmpty)
{
    {
        PreferenceStore store(options());
        store.SetString("ventra_utm_source", "facebook");
        store.SetString("HubToken", "secret");
        store.SetInt("KEY_BG_MUSIC", 1);
        ASSERT_TRUE(store.Save());
    }
    const QByteArray good = fileBytes();
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Changes one bit in the middle and leaves the length as it was, so the sizes still agree and
    // only a check of the content can notice.
    QByteArray flipped = good;
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x40);
    QByteArray overlong = good + "tail";
    // The cuts fall at different parts of the layout: 12 bytes leave the header with no payload,
    // half the file ends inside the payload, and one byte less shortens the checksum.
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("not a preference store at all, just some text")},
        {"header only", good.left(12)},
        {"cut in the payload", good.left(good.size() / 2)},
        {"last byte missing", good.left(good.size() - 1)},
        {"flipped payload bit", flipped},
        {"trailing bytes", overlong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(storePath(), c.bytes);
        logMark = LogSink::sequence();
        PreferenceStore store(options());
        EXPECT_FALSE(store.HasKey("ventra_utm_source"));
        EXPECT_FALSE(store.HasKey("HubToken"));
        // Expected for the zero-byte file too: it counts as damaged, not as a new store.
        EXPECT_TRUE(errorLogged("is damaged"));
        EXPECT_TRUE(QFile::exists(storePath() + ".damaged"));
        store.SetInt("after", 2);
        EXPECT_TRUE(store.Save());
        PreferenceStore reopened(options());
        EXPECT_EQ(reopened.GetInt("after"), 2);
        QFile::remove(storePath());
    }
}

TEST_F(PreferenceStoreTest, AnotherKeyDropsOnlyTheCredentials)
{
    {
        PreferenceStore store(options());
        store.SetString("HubToken", "secret");
        store.SetString("ventra_utm_source", "zalo");
        ASSERT_TRUE(store.Save());
    }
    struct Case
    {
        const char *name;
        QByteArray key;
    };
    QByteArray other(32, '\0');
    randombytes_buf(other.data(), other.size());
    // The first key has the right length but other bytes, the second the wrong length. Both must
    // lose the credential alone; the plain entry needs no key to be read.
    for (const Case &c : {Case{"another key", other}, Case{"key file cut short", QByteArray("short")}}) {
        SCOPED_TRACE(c.name);
        writeFile(keyPath(), c.key);
        logMark = LogSink::sequence();
        PreferenceStore store(options());
        EXPECT_FALSE(store.HasKey("HubToken"));
        EXPECT_EQ(store.GetString("ventra_utm_source"), "zalo");
        // The log has to name the entry that was lost, not just report a failure.
        EXPECT_TRUE(errorLogged("HubToken"));
        EXPECT_TRUE(errorLogged("could not be decrypted"));
        store.SetString("HubToken", "secret"); // and put it back for the next case
        store.Save();
    }
}

// The key name is bound to its value: a sealed value moved under another credential key fails.
TEST_F(PreferenceStoreTest, SealedValueMovedToAnotherKeyDoesNotDecrypt)
{
    {
        PreferenceStore store(options());
        store.SetString("HubToken", "token");
        store.SetString("PlxHash", "hash");
        ASSERT_TRUE(store.Save());
    }
    // Rewrite the file with the two sealed values swapped, with a valid checksum.
    const QByteArray bytes = fileBytes();
    // Skips the 12-byte header and leaves out the 32-byte checksum at the end.
    const QByteArray payload = bytes.mid(12, bytes.size() - 12 - 32);
    QDataStream in(payload);
    // Fixes the encoding of strings and byte arrays, which QDataStream may change between
    // versions.
    in.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    in >> count;
    // The loop below reads each value as a byte array, which fits because both entries are sealed
    // credentials.
    ASSERT_EQ(count, 2u);
    QString keys[2];
    quint8 tags[2];
    QByteArray sealed[2];
    for (int i = 0; i < 2; ++i)
        in >> keys[i] >> tags[i] >> sealed[i];
    QByteArray swapped;
    QDataStream out(&swapped, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // Keys and tags keep their places and only the sealed values change sides, so the payload
    // keeps its length and its structure.
    out << count << keys[0] << tags[0] << sealed[1] << keys[1] << tags[1] << sealed[0];
    QByteArray hash(32, '\0');
    // An unkeyed hash over the new payload. With a stale checksum the store would reject the whole
    // file as damaged, and the binding of value to key would never be tested.
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), 32,
                       reinterpret_cast<const unsigned char *>(swapped.constData()), swapped.size(), nullptr,
                       0);
    // Keeps the first 8 header bytes and writes the payload length as 4 bytes, lowest first: a
    // length of 300 would become 2C 01 00 00.
    QByteArray file = bytes.left(8);
    for (int i = 0; i < 4; ++i)
        file.append(char((swapped.size() >> (8 * i)) & 0xff));
    writeFile(storePath(), file + swapped + hash);

    PreferenceStore store(options());
    EXPECT_FALSE(store.HasKey("HubToken"));
    EXPECT_FALSE(store.HasKey("PlxHash"));
    EXPECT_TRUE(errorLogged("could not be decrypted"));
}

// ---- crash safety -------------------------------------------------------------------------------

QString tokenFor(int value)
{
    return QStringLiteral("token-%1").arg(value);
}

// The writer child: from `first` on, stores a counter and a matching credential, saves, and
// reports each saved value on the pipe. Never returns.
[[noreturn]] void runWriter(const QString &folder, int first, int reportFd)
{
    PreferenceStore store(PreferenceStore::Options{folder, false});
    for (int value = first;; ++value) {
        store.SetInt("counter", value);
        store.SetString("HubToken", tokenFor(value));
        // The length runs from 200 to 249 characters, so successive files differ in size.
        store.SetString("padding", QString(200 + value % 50, QChar('p')));
        // _exit() skips exit handlers and the flushing of buffers copied from the parent. The
        // codes 3 and 4 tell a failed save from a failed report in the parent's message.
        if (!store.Save())
            _exit(3);
        // Reported only after Save() succeeded, so a value read from the pipe must be on disk.
        if (write(reportFd, &value, sizeof value) != sizeof value)
            _exit(4);
    }
}

TEST_F(PreferenceStoreTest, KilledWriterAlwaysLeavesTheLastSavedOrTheNextValue)
{
    LogSink::setEchoToStderr(false); // a forked child must not share stderr's buffer mid-line
    // A fixed seed repeats the same draws in every run; the exact point where the kill lands still
    // varies.
    std::mt19937 random(20240611);
    int expected = 0; // the value the store holds before the next writer starts
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            runWriter(dir.path(), expected + 1, fds[1]);
        }
        // The parent must give up its copy of the write end, or the draining loop after the kill
        // would wait forever instead of reaching the end of the pipe.
        close(fds[1]);

        // Let it save a random number of times, then kill it at a random moment of its loop.
        const int savesBeforeKill = std::uniform_int_distribution<int>(1, 4)(random);
        int lastReported = expected;
        for (int i = 0; i < savesBeforeKill; ++i) {
            pollfd wait{fds[0], POLLIN, 0};
            ASSERT_EQ(poll(&wait, 1, 10000), 1) << "the writer stalled";
            // If the writer has died, poll() still returns 1 for the hang-up, but read() then
            // gives 0 and the test stops here.
            ASSERT_EQ(read(fds[0], &lastReported, sizeof lastReported), ssize_t(sizeof lastReported));
        }
        // Spins for 0 to 400 microseconds, since a sleep could overshoot such short times.
        const int spinUs = std::uniform_int_distribution<int>(0, 400)(random);
        for (auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spinUs);
             std::chrono::steady_clock::now() < until;) {
        }
        // SIGKILL cannot be caught, so the writer runs no destructor and no cleanup. Waiting for
        // it ensures that it is gone before the folder is opened again.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself with " << WEXITSTATUS(status);
        // Anything still in the pipe was saved before the kill.
        int value;
        while (read(fds[0], &value, sizeof value) == ssize_t(sizeof value))
            lastReported = value;
        close(fds[0]);

        PreferenceStore store(options());
        const int stored = store.GetInt("counter");
        // With 7 as the last report, the store holds 7, or 8 if the kill came between the
        // replacing of the file and the report. It cannot hold 9, because 8 is reported before the
        // save of 9 starts.
        EXPECT_GE(stored, lastReported);
        EXPECT_LE(stored, lastReported + 1);
        EXPECT_EQ(store.GetString("HubToken"), tokenFor(stored)) << "entries of one save belong together";
        expected = stored;
    }
    // The pattern needs a dot after "dat", so the store file itself does not match, while a
    // temporary or a file set aside as damaged would.
    const QStringList leftovers = QDir(dir.path()).entryList({"preferences.dat.*"}, QDir::Files);
    EXPECT_EQ(leftovers, QStringList{"preferences.dat.key"}) << "temporaries of killed saves are cleared";
    EXPECT_FALSE(errorLogged("damaged"));
    LogSink::setEchoToStderr(true);
}

} // namespace
