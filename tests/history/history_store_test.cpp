// The history store over a real SQLite file: what is written reads back whole, the newest 500
// stay, and a missing, damaged, later, foreign-shaped or locked file never costs the client its
// start or a match of the running session.

#include "history/HistoryStore.h"

#include "tests/history/history_Support.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pavonex;
using history::GameRecord;
using history::HistoryStore;

namespace {

// The id is left out on purpose: the store hands it out in add, so the written record still has
// its default, and callers that care compare it themselves. EXPECT rather than ASSERT lets one run
// name every field that was lost.
void expectSameMatch(const GameRecord &kept, const GameRecord &written)
{
    EXPECT_EQ(kept.matchId, written.matchId);
    EXPECT_EQ(kept.gameType, written.gameType);
    EXPECT_EQ(kept.timeType, written.timeType);
    EXPECT_EQ(kept.stake, written.stake);
    EXPECT_EQ(kept.redId, written.redId);
    EXPECT_EQ(kept.blackId, written.blackId);
    EXPECT_EQ(kept.redName, written.redName);
    EXPECT_EQ(kept.blackName, written.blackName);
    EXPECT_EQ(kept.viewerId, written.viewerId);
    EXPECT_EQ(kept.watched, written.watched);
    EXPECT_EQ(kept.started, written.started);
    EXPECT_EQ(kept.ended, written.ended);
    EXPECT_EQ(kept.endType, written.endType);
    EXPECT_EQ(kept.drawReason, written.drawReason);
    EXPECT_EQ(kept.winnerId, written.winnerId);
    EXPECT_EQ(kept.result, written.result);
    EXPECT_EQ(kept.goldChange, written.goldChange);
    EXPECT_EQ(kept.eloChange, written.eloChange);
    EXPECT_EQ(kept.startFen, written.startFen);
    EXPECT_EQ(kept.moves, written.moves);
    EXPECT_EQ(kept.review, written.review);
}

// A new temporary folder for each test, so no history file exists until the test makes one. Tests
// open several stores on that folder in turn, which stands for a client being restarted.
class HistoryStoreTest : public ::testing::Test
{
public: // the bad-file table makes its files through these
    // A busy timeout of zero makes SQLite report a lock held by another connection at once instead
    // of waiting for it, so the lock tests do not stall.
    HistoryStore::Options options(int keep = 500) const
    {
        HistoryStore::Options o;
        o.folder = dir.path();
        o.keep = keep;
        o.busyTimeoutMs = 0;
        return o;
    }
    // Must name the file the store itself opens inside the folder. The bad-file makers, the second
    // connections and the names of files set aside are all built on it.
    QString path() const { return QDir(dir.path()).filePath("history.sqlite"); }

    // Runs statements on the history file through a connection of its own.
    void onFile(const std::function<void(QSqlDatabase &)> &work)
    {
        {
            // The handle lives in an inner scope because Qt wants every QSqlDatabase copy of a
            // connection gone before removeDatabase; otherwise it warns that the connection is
            // still in use. The ASSERT also needs this function to return void.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "test-side");
            db.setDatabaseName(path());
            ASSERT_TRUE(db.open());
            work(db);
            db.close();
        }
        QSqlDatabase::removeDatabase("test-side");
    }

    // Deletes the folder when the fixture goes. Stores are locals of the test bodies, so they have
    // closed their file before that.
    QTemporaryDir dir;
};

TEST_F(HistoryStoreTest, EveryKindOfMatchReadsBackWholeAfterARestart)
{
    GameRecord played = testsupport::sampleRecord();
    GameRecord watched = testsupport::sampleRecord(9);
    watched.matchId = 9002;
    watched.viewerId = 33;
    watched.watched = true;
    watched.goldChange = watched.eloChange = 0;
    // The explicit length carries the zero bytes: two leading bytes, six letters, \xff and the
    // literal's own terminating zero make 10. Without it QByteArray would stop at the first zero
    // and the field would be empty.
    watched.review = QByteArray("\x00\x01review\xff", 10);
    GameRecord imported; // a pasted game: no ids, no times, its own start
    // Double quotes and Vietnamese letters in a name have to come back unchanged.
    imported.redName = QStringLiteral("Hứa \"Ngân\" Xuyên");
    imported.blackName = QStringLiteral("Liễu Đại Hoa");
    imported.result = QStringLiteral("*");
    imported.startFen = QStringLiteral("4k4/9/9/9/9/9/9/9/4A4/4K4 b - - 0 1");
    GameRecord coUp = testsupport::sampleRecord(0);
    coUp.gameType = 0;
    // Written by hand, since sampleRecord plays only from the xiangqi start position; the store
    // must return move texts exactly as given.
    coUp.moves = {"R0906RNFFFF", "B0103CSTFFF"};
    coUp.endType = 5;
    coUp.drawReason = 2;
    coUp.result = QStringLiteral("1/2-1/2");
    const std::vector<GameRecord> written{played, watched, imported, coUp};

    std::vector<std::int64_t> ids;
    {
        // The scope closes the first store before the second opens the same file, so what is
        // compared below has been through the disk.
        HistoryStore store(options());
        ASSERT_EQ(store.backing(), HistoryStore::Backing::File);
        for (const GameRecord &r : written)
            ids.push_back(store.add(r));
    }
    HistoryStore store(options());
    ASSERT_EQ(store.backing(), HistoryStore::Backing::File);
    ASSERT_EQ(store.count(), 4);
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(ids[i], 0);
        const std::optional<GameRecord> kept = store.find(ids[i]);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->id, ids[i]);
        expectSameMatch(*kept, written[i]);
    }
    // The list: newest first, one viewer's own, a page at a time, without the moves.
    const std::vector<GameRecord> mine = store.newest(11, 0, 10);
    // Viewer 11 owns the first and the last record; the watched one belongs to 33 and the imported
    // one has no viewer set.
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].id, ids[3]);
    EXPECT_EQ(mine[1].id, ids[0]);
    EXPECT_TRUE(mine[1].moves.empty());
    const std::vector<GameRecord> everyone = store.newest(0, 1, 2);
    // Viewer 0 lists everybody's matches. In newest-first order they are ids 3, 2, 1, 0; skipping
    // one and taking two leaves ids[2] and ids[1].
    ASSERT_EQ(everyone.size(), 2u);
    EXPECT_EQ(everyone[0].id, ids[2]);
    EXPECT_EQ(everyone[1].id, ids[1]);
}

TEST_F(HistoryStoreTest, TheNewestFiveHundredStay)
{
    HistoryStore store(options());
    std::vector<std::int64_t> ids;
    // Match ids run from 100 to 602. Three more than the limit are added, so 100, 101 and 102 drop
    // out: ids[2] is gone and ids[3], match 103, is now the oldest.
    for (int i = 0; i < 503; ++i) {
        GameRecord r = testsupport::sampleRecord(0);
        r.matchId = 100 + i;
        ids.push_back(store.add(r));
    }
    EXPECT_EQ(store.count(), 500);
    EXPECT_FALSE(store.find(ids[2]));
    ASSERT_TRUE(store.find(ids[3]));
    EXPECT_EQ(store.find(ids[3])->matchId, 103);
    const std::vector<GameRecord> newest = store.newest(0, 0, 1);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].matchId, 602);
    // Offset 499 is the last of 500 rows, so asking for five returns just one.
    const std::vector<GameRecord> oldest = store.newest(0, 499, 5);
    ASSERT_EQ(oldest.size(), 1u);
    EXPECT_EQ(oldest[0].matchId, 103);
}

TEST_F(HistoryStoreTest, TheReviewAndTheBookedChangeAreKeptWithTheirMatch)
{
    HistoryStore store(options());
    // keepReview takes no store, so it can reach this one only through the installed keeper and
    // the shared instance.
    HistoryStore::setInstance(&store);
    HistoryStore::installReviewKeeper();
    const std::int64_t id = store.add(testsupport::sampleRecord());

    EXPECT_TRUE(history::GameRecordHooks::keepReview(id, QByteArray("review v1")));
    // No stored match has id 0, so the call has to report that nothing was kept.
    EXPECT_FALSE(history::GameRecordHooks::keepReview(0, QByteArray("nothing to keep it with")));
    // std::nullopt means "leave this value as it is". The two calls set one half each, and the
    // later one must not wipe the 4600 booked by the first.
    EXPECT_TRUE(store.setChange(id, 4600, std::nullopt));
    EXPECT_TRUE(store.setChange(id, std::nullopt, -3));
    // No match has the next id yet, so there is no row to change and the answer is false.
    EXPECT_FALSE(store.setChange(id + 1, 1, 1));

    const std::optional<GameRecord> kept = store.find(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->review, QByteArray("review v1"));
    EXPECT_EQ(kept->goldChange, 4600);
    EXPECT_EQ(kept->eloChange, -3);
    // The store is a local while the instance and the keeper outlive the test, so both are cleared
    // before it is destroyed.
    HistoryStore::setInstance(nullptr);
    history::GameRecordHooks::setReviewKeeper({});
}

// Each bad file: how it is made, and the name it is set aside under ("" when it stays in place).
struct BadFile
{
    // Becomes part of the test's name, so it must be unique and use only letters and digits.
    const char *name;
    // Runs before the tested store opens. It gets the fixture so that it can call options() and
    // onFile().
    std::function<void(HistoryStoreTest &, const QString &path)> make;
    const char *asideSuffix;
    // GoogleTest finds this by argument lookup and prints the name instead of the struct's raw
    // bytes.
    friend void PrintTo(const BadFile &file, std::ostream *out) { *out << file.name; }
};

class BadHistoryFile : public HistoryStoreTest, public ::testing::WithParamInterface<BadFile>
{};

TEST_P(BadHistoryFile, TheClientStartsEmptyAndKeepsItsNewMatches)
{
    const BadFile &bad = GetParam();
    bad.make(*this, path());
    QByteArray before;
    // Read after the file is spoiled and before the store touches it, for comparison with the copy
    // set aside. In the "Missing" case it stays empty and is not used.
    if (QFile file(path()); file.open(QIODevice::ReadOnly))
        before = file.readAll();

    {
        HistoryStore store(options());
        EXPECT_EQ(store.backing(), HistoryStore::Backing::File);
        // Holds for the truncated file too, although forty matches were written to it: nothing is
        // salvaged into the new file.
        EXPECT_EQ(store.count(), 0);
        const std::int64_t id = store.add(testsupport::sampleRecord());
        ASSERT_NE(id, 0);
        EXPECT_TRUE(store.find(id));
    }
    if (*bad.asideSuffix) {
        QFile aside(path() + bad.asideSuffix);
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "set aside beside it";
        EXPECT_EQ(aside.readAll(), before) << "the bad file is kept as it was";
    }
    // The new file holds the new match for the next start.
    HistoryStore again(options());
    // One, not zero: the match went into a proper file under the usual name, not just into memory.
    EXPECT_EQ(again.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadHistoryFile,
    ::testing::Values(BadFile{"Missing", [](HistoryStoreTest &, const QString &) {}, ""},
                      BadFile{"NotADatabase",
                              [](HistoryStoreTest &, const QString &path) {
                                  // SQLite recognises a database by its header, which these 6600
                                  // bytes of plain text lack. The QFile closes at the end of the
                                  // lambda, so the text is on disk before the store opens it.
                                  QFile file(path);
                                  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                  file.write(QByteArray("this is no database, only words. ").repeated(200));
                              },
                              ".damaged"},
                      BadFile{"Truncated",
                              [](HistoryStoreTest &test, const QString &path) {
                                  {
                                      // Forty long games make the file span many pages, so halving
                                      // it leaves a valid beginning with the rest missing. The
                                      // store must be closed before the file is cut.
                                      HistoryStore store(test.options());
                                      for (int i = 0; i < 40; ++i)
                                          store.add(testsupport::sampleRecord(60));
                                  }
                                  QFile file(path);
                                  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                                  ASSERT_TRUE(file.resize(file.size() / 2));
                              },
                              ".damaged"},
                      BadFile{"FromALaterVersion",
                              [](HistoryStoreTest &test, const QString &) {
                                  {
                                      // Opening and closing a store is enough to create a proper
                                      // file, so the version number set next is the only thing odd
                                      // about it.
                                      HistoryStore store(test.options());
                                  }
                                  test.onFile([](QSqlDatabase &db) {
                                      ASSERT_TRUE(QSqlQuery(db).exec("PRAGMA user_version = 7"));
                                  });
                              },
                              ".later"},
                      BadFile{"ATableOfAnotherShape",
                              [](HistoryStoreTest &test, const QString &) {
                                  test.onFile([](QSqlDatabase &db) {
                                      QSqlQuery q(db);
                                      // The table has the expected name but other columns. With
                                      // the version set to 1 the file is not taken for a later
                                      // one, so it is set aside as ".damaged".
                                      ASSERT_TRUE(
                                          q.exec("CREATE TABLE matches (id INTEGER PRIMARY KEY, what TEXT)"));
                                      ASSERT_TRUE(q.exec("PRAGMA user_version = 1"));
                                  });
                              },
                              ".damaged"}),
    [](const ::testing::TestParamInfo<BadFile> &info) { return std::string(info.param.name); });

TEST_F(HistoryStoreTest, AFileLockedByAnotherClientIsLeftAloneAndTheSessionKeepsItsMatchesInMemory)
{
    GameRecord earlier = testsupport::sampleRecord();
    {
        HistoryStore store(options());
        store.add(earlier);
    }
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-client");
    other.setDatabaseName(path());
    ASSERT_TRUE(other.open());
    // EXCLUSIVE takes the lock now instead of at the first write. The query object is temporary,
    // but the transaction belongs to the connection and lasts until the ROLLBACK.
    ASSERT_TRUE(QSqlQuery(other).exec("BEGIN EXCLUSIVE"));
    {
        HistoryStore store(options());
        EXPECT_EQ(store.backing(), HistoryStore::Backing::Memory);
        const std::int64_t id = store.add(testsupport::sampleRecord(4));
        ASSERT_NE(id, 0);
        EXPECT_EQ(store.find(id)->moves.size(), 4u);
    }
    // Locked is not damaged: moving the file aside would take it away from the client that is
    // using it.
    EXPECT_FALSE(QFile::exists(path() + ".damaged"));
    ASSERT_TRUE(QSqlQuery(other).exec("ROLLBACK"));
    other.close();
    // Drops the last handle to the connection, which removeDatabase needs.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other-client");

    HistoryStore store(options());
    EXPECT_EQ(store.backing(), HistoryStore::Backing::File);
    // Just the earlier match: the one added while the file was locked lived in memory and went
    // with its store.
    ASSERT_EQ(store.count(), 1) << "the other client's file is as it was";
    expectSameMatch(*store.find(store.newest(0, 0, 1)[0].id), earlier);
}

TEST_F(HistoryStoreTest, AFileThatStopsTakingWritesMidSessionLosesNoMatch)
{
    HistoryStore store(options());
    const std::int64_t first = store.add(testsupport::sampleRecord(2));
    ASSERT_NE(first, 0);
    // Another client starts writing: this one can still read but no longer write.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-writer");
    other.setDatabaseName(path());
    ASSERT_TRUE(other.open());
    // IMMEDIATE reserves writing but still lets others read, so the store can carry its earlier
    // match over into memory once its own write is refused.
    ASSERT_TRUE(QSqlQuery(other).exec("BEGIN IMMEDIATE"));

    GameRecord second = testsupport::sampleRecord(6);
    second.matchId = 9100;
    // The write that fails is this one, yet add must still return a usable id: the store changes
    // to memory and keeps the match there within the same call.
    const std::int64_t id = store.add(second);
    ASSERT_NE(id, 0);
    EXPECT_EQ(store.backing(), HistoryStore::Backing::Memory);
    EXPECT_EQ(store.count(), 2) << "the earlier match came along";
    expectSameMatch(*store.find(id), second);
    // 9001 is sampleRecord's own match id, so the match written before the switch is still listed
    // behind the new one.
    EXPECT_EQ(store.newest(0, 0, 2)[1].matchId, 9001);

    QSqlQuery(other).exec("ROLLBACK");
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other-writer");
}

} // namespace
