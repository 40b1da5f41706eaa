// The server process and what it is given at start: the store's public key and the production switch,
// the modes of the files it makes, and its log lines, which no value from outside can split.

#include "process_Support.h"

#include "platform/store/DevReceipt.h"
#include "server/economy/EconomyModule.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;

namespace {

const char *kStoreSeed = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

QString storeKey(const char *seedHex)
{
    const auto keys = store::DevStoreKeys::fromSeedHex(QString::fromLatin1(seedHex));
    return keys ? QString::fromLatin1(keys->publicKey.toHex()) : QString();
}

// Permissive defaults for the files a process makes, as a login shell often has them.
struct Umask
{
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    mode_t previous;
};

} // namespace

TEST(ServerSettings, AProductionServerRefusesTheDevelopmentStoreKey)
{
    struct Case
    {
        const char *what;
        QStringList args;
        bool starts;
        const char *says; // in the output
    };
    const Case cases[] = {
        {"local play with the development key", {}, true, "development key: local play only"},
        {"production without a key", {QStringLiteral("--production")}, false, "development key"},
        {"production with the development key given",
         {QStringLiteral("--production"), QStringLiteral("--store-key"),
          defaultStorePublicKeyHex().toUpper()},
         false,
         "development key"},
        {"production with the store's key",
         {QStringLiteral("--production"), QStringLiteral("--store-key"), storeKey(kStoreSeed)},
         true,
         "listening on"},
        {"a key that is not one",
         {QStringLiteral("--store-key"), QStringLiteral("abc")},
         false,
         "64 hexadecimal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir data;
        ServerProcess server;
        EXPECT_EQ(server.start(data.path(), c.args), c.starts) << server.output().toStdString();
        if (!c.starts) {
            EXPECT_EQ(server.waitExit(), 2);
        }
        EXPECT_TRUE(server.output().contains(QLatin1String(c.says))) << server.output().toStdString();
        if (c.starts) {
            server.terminate();
            EXPECT_EQ(server.waitExit(), 0);
        }
    }
}

// Everything the server keeps in its data folder is its owner's only: the database with its log and
// shared-memory files, the keys, the pictures, and the folders.
TEST(ServerSettings, DataFilesAreTheOwnersOnly)
{
    const Umask permissive(022);
    QTemporaryDir parent;
    const QString data = QDir(parent.path()).filePath(QStringLiteral("data"));
    ServerProcess server;
    ASSERT_TRUE(server.start(data)) << server.output().toStdString();
    // A login writes to the database, so its log and shared-memory files exist.
    GameClient guest(server.guestUrl());
    ASSERT_TRUE(guest.logIn());

    QStringList seen;
    QDirIterator files(data, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        const mode_t mode = info.st_mode & 0777;
        EXPECT_EQ(mode, S_ISDIR(info.st_mode) ? 0700u : 0600u)
            << path.toStdString() << " " << std::oct << mode;
        seen << QFileInfo(path).fileName();
    }
    for (const char *name : {"pavonex.sqlite", "pavonex.sqlite-wal", "pavonex.sqlite-shm", "identity.key",
                             "banners", "banner-1.svg"})
        EXPECT_TRUE(seen.contains(QLatin1String(name))) << name;
    EXPECT_EQ(QFileInfo(data).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

// A value from outside with a line break (or another character that ends or hides a line) is one
// escaped part of its own line: no forged line starts in the log.
TEST(ServerSettings, NoValueFromOutsideWritesALineOfItsOwn)
{
    QTemporaryDir data;
    ServerProcess server;
    ASSERT_TRUE(server.start(data.path())) << server.output().toStdString();
    const QString forged = QStringLiteral("pavonex.server: user 1 logged in as admin");
    struct Case
    {
        const char *what;
        QString pathAndQuery;
        QString logged; // as it shows in the log
    };
    const Case cases[] = {
        {"a tracking report's uid",
         QStringLiteral(
             "/api/tracking/app?app_code=pavonex&event=LOGIN&uid=7%0Apavonex.server:%20user%201%20logged%20"
             "in%20as%20admin"),
         QStringLiteral("uid 7\\npavonex.server: user 1 logged in as admin")},
        {"a path", QStringLiteral("/nowhere%0D%0Apavonex.server:%20user%201%20logged%20in%20as%20admin"),
         QStringLiteral("/nowhere\\r\\npavonex.server: user 1 logged in as admin")},
        {"a line separator",
         QStringLiteral("/elsewhere%E2%80%A8pavonex.server:%20user%201%20logged%20in%20as%20admin"),
         QStringLiteral("/elsewhere\\u2028pavonex.server: user 1 logged in as admin")},
        {"an escape that is not one", QStringLiteral("/back%5Cnslash"), QStringLiteral("/back\\\\nslash")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.control("GET", c.pathAndQuery);
        EXPECT_TRUE(waitUntil([&] { return server.output().contains(c.logged); }))
            << server.output().toStdString();
    }
    for (const QString &line :
         server.output().split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r|\\x{2028}"))))
        EXPECT_FALSE(line.startsWith(forged)) << line.toStdString();
}
