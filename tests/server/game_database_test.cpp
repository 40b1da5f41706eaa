// The SQLite store on a real file: write-ahead logging, versioned schema steps per module, the
// transaction helper and statements reused while in use.

#include "server/game/Database.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

using namespace pavonex::server;

namespace {

struct DatabaseFile
{
    QTemporaryDir dir;
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("test.sqlite")); }
};

std::int64_t count(Database &db, Sql sql)
{
    auto q = db.query(sql);
    return q.next() ? q.integer(0) : -1;
}

bool tableExists(Database &db, const char *name)
{
    auto q = db.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    q.bind(1, name);
    return q.next();
}

mode_t modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

} // namespace

// The store holds every account: the file, its write-ahead log and its shared memory are the owner's
// only, whatever the process's umask, and a file an older server made readable is put right.
TEST(GameDatabase, FilesAreTheOwnersOnly)
{
    const mode_t previous = ::umask(022);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a file made readable before" : "a new file");
        DatabaseFile file;
        if (existing) {
            QFile old(file.path());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.close();
            ASSERT_EQ(::chmod(QFile::encodeName(file.path()).constData(), 0644), 0);
        }
        Database db(file.path());
        db.migrate("modes", {"CREATE TABLE a (x INTEGER)"});
        db.query("INSERT INTO a (x) VALUES (1)").run();
        for (const char *suffix : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            EXPECT_EQ(modeOf(file.path() + QLatin1String(suffix)), mode_t(0600));
        }
    }
    ::umask(previous);
}

TEST(GameDatabase, UsesWriteAheadLogging)
{
    DatabaseFile file;
    Database db(file.path());
    auto q = db.query("PRAGMA journal_mode");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), u"wal");
}

TEST(GameDatabase, MigrationsRunEachStepOnceAcrossOpens)
{
    DatabaseFile file;
    {
        Database db(file.path());
        db.migrate("shop", {"CREATE TABLE a (x INTEGER)"});
        EXPECT_EQ(db.schemaVersion("shop"), 1);
        db.query("INSERT INTO a (x) VALUES (1)").run();
    }
    Database db(file.path());
    // Version 1 is not run again (it would fail: the table exists); only the new step runs.
    db.migrate("shop", {"CREATE TABLE a (x INTEGER)", "ALTER TABLE a ADD COLUMN y INTEGER DEFAULT 5"});
    EXPECT_EQ(db.schemaVersion("shop"), 2);
    EXPECT_EQ(count(db, "SELECT y FROM a WHERE x = 1"), 5);
    EXPECT_EQ(db.schemaVersion("friends"), 0) << "modules keep their own versions";
}

TEST(GameDatabase, AFailedStepKeepsTheLastCompleteVersion)
{
    DatabaseFile file;
    Database db(file.path());
    EXPECT_THROW(db.migrate("wheel", {"CREATE TABLE spins (x INTEGER)",
                                      "CREATE TABLE half (x INTEGER); CREATE TABLE broken (x NOTATYPE("}),
                 DatabaseError);
    EXPECT_EQ(db.schemaVersion("wheel"), 1);
    EXPECT_TRUE(tableExists(db, "spins"));
    EXPECT_FALSE(tableExists(db, "half")) << "the failed step is rolled back whole";
    // A newer schema than the program knows is refused.
    EXPECT_THROW(db.migrate("wheel", {}), DatabaseError);
}

TEST(GameDatabase, TransactionsCommitRollBackAndNest)
{
    DatabaseFile file;
    Database db(file.path());
    db.execute("CREATE TABLE t (x INTEGER)");
    const int three = db.transaction([&] {
        db.query("INSERT INTO t (x) VALUES (1)").run();
        db.transaction([&] { db.query("INSERT INTO t (x) VALUES (2)").run(); });
        return 3;
    });
    EXPECT_EQ(three, 3);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t"), 2);

    EXPECT_THROW(db.transaction([&] {
        db.query("INSERT INTO t (x) VALUES (3)").run();
        // An inner failure undoes the outer work too.
        db.transaction([&] {
            db.query("INSERT INTO t (x) VALUES (4)").run();
            throw DatabaseError("stop");
        });
    }),
                 DatabaseError);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t"), 2);
    // A failing statement inside a transaction rolls it back and the store stays usable.
    EXPECT_THROW(db.transaction([&] {
        db.query("INSERT INTO t (x) VALUES (5)").run();
        db.query("INSERT INTO missing (x) VALUES (1)").run();
    }),
                 DatabaseError);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t"), 2);
    db.query("INSERT INTO t (x) VALUES (6)").run();
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t"), 3);
}

// A batch is one commit of its transactions, in their order: another connection sees none of them
// before it and all after; a failed transaction in it undoes only itself, and a failure that
// SQLite answers by rolling back the whole transaction leaves nothing of the batch and says so.
TEST(GameDatabase, ABatchCommitsItsTransactionsAtOnce)
{
    DatabaseFile file;
    Database db(file.path());
    db.execute("CREATE TABLE t (x INTEGER); CREATE TABLE u (k INTEGER PRIMARY KEY)");
    Database other(file.path());
    auto values = [](Database &from) {
        std::vector<std::int64_t> list;
        auto q = from.query("SELECT x FROM t ORDER BY rowid");
        while (q.next())
            list.push_back(q.integer(0));
        return list;
    };

    EXPECT_TRUE(db.commitBatch()) << "an empty batch";
    db.beginBatch();
    EXPECT_TRUE(db.inBatch());
    db.transaction([&] { db.query("INSERT INTO t (x) VALUES (1)").run(); });
    EXPECT_THROW(db.transaction([&] {
        db.query("INSERT INTO t (x) VALUES (2)").run();
        throw DatabaseError("stop");
    }),
                 DatabaseError);
    db.transaction([&] {
        db.query("INSERT INTO t (x) VALUES (3)").run();
        db.transaction([&] { db.query("INSERT INTO t (x) VALUES (4)").run(); });
    });
    EXPECT_EQ(values(db), (std::vector<std::int64_t>{1, 3, 4}));
    EXPECT_TRUE(values(other).empty()) << "seen before the batch's commit";
    EXPECT_TRUE(db.commitBatch());
    EXPECT_FALSE(db.inBatch());
    EXPECT_EQ(values(other), (std::vector<std::int64_t>{1, 3, 4}));

    db.query("INSERT INTO u (k) VALUES (1)").run();
    db.beginBatch();
    db.transaction([&] { db.query("INSERT INTO t (x) VALUES (5)").run(); });
    EXPECT_THROW(db.transaction([&] { db.query("INSERT OR ROLLBACK INTO u (k) VALUES (1)").run(); }),
                 DatabaseError);
    EXPECT_FALSE(db.commitBatch());
    EXPECT_EQ(values(other), (std::vector<std::int64_t>{1, 3, 4}));
    EXPECT_EQ(values(db), (std::vector<std::int64_t>{1, 3, 4}));
    // The store goes on after it.
    db.transaction([&] { db.query("INSERT INTO t (x) VALUES (6)").run(); });
    EXPECT_EQ(values(other), (std::vector<std::int64_t>{1, 3, 4, 6}));
}

TEST(GameDatabase, AStatementCanRunInsideItsOwnLoop)
{
    DatabaseFile file;
    Database db(file.path());
    db.execute("CREATE TABLE n (x INTEGER); INSERT INTO n VALUES (1), (2), (3)");
    std::int64_t sum = 0;
    auto outer = db.query("SELECT x FROM n WHERE x >= ?1 ORDER BY x");
    outer.bind(1, 2);
    while (outer.next()) {
        auto inner = db.query("SELECT x FROM n WHERE x >= ?1 ORDER BY x");
        inner.bind(1, outer.integer(0));
        while (inner.next())
            sum += outer.integer(0) * inner.integer(0);
    }
    EXPECT_EQ(sum, 2 * 2 + 2 * 3 + 3 * 3);
    // Values with quotes travel as values, never as SQL.
    db.query("INSERT INTO n (x) VALUES (?1)").bind(1, "1); DROP TABLE n; --").run();
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM n"), 4);
}

// The write-ahead log is copied back into the database by a thread of its own, off the server's
// event loop. Were that checkpoint never to run (a connection that does not know the file is in
// WAL mode does nothing), the log would grow without end while the database file stayed empty
// until the server closed it.
TEST(GameDatabase, TheLogIsCheckpointedIntoTheFileWhileWritesGoOn)
{
    DatabaseFile file;
    Database db(file.path());
    db.execute("CREATE TABLE blobs (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
    const std::string body(4000, 'x'); // about one page a row
    // Well past the 1000 pages after which a checkpoint is due, in many small commits.
    for (int batch = 0; batch < 60; ++batch) {
        db.transaction([&] {
            for (int row = 0; row < 100; ++row)
                db.query("INSERT INTO blobs (body) VALUES (?1)").bind(1, std::string_view(body)).run();
        });
    }
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM blobs"), 6000);

    // The checkpoint runs in the background: wait for it, within a generous bound.
    const qint64 written = qint64(6000) * 4000;
    const QDeadlineTimer deadline(20000);
    while (QFileInfo(file.path()).size() < written && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_GE(QFileInfo(file.path()).size(), written) << "the log was never copied into the database file";
}
