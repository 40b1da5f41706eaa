#include "server/game/Database.h"

#include "server/game/ServerLog.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace pavonex::server {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kBusyStepUs = 100;
// Log pages after which the log is copied into the file (SQLite's own automatic point).
constexpr int kCheckpointPages = 1000;

// Pages of log that take about this many bytes of its file (each page has a small frame header).
int walPages(std::int64_t bytes, int pageSize)
{
    return int(std::max<std::int64_t>(64, bytes / (std::max(pageSize, 512) + 24)));
}

// Waits up to kBusyTimeoutMs for a lock the other connection holds, trying again every
// kBusyStepUs (SQLite's own timeout sleeps a millisecond and more at a time).
void waitBrieflyWhenBusy(sqlite3 *db)
{
    sqlite3_busy_handler(
        db,
        [](void *, int tries) {
            if (tries >= kBusyTimeoutMs * 1000 / kBusyStepUs)
                return 0;
            std::this_thread::sleep_for(std::chrono::microseconds(kBusyStepUs));
            return 1;
        },
        nullptr);
}

// The store holds every account: its file is the owner's only. SQLite gives the log and shared-memory
// files it creates the mode of the database file; the ones an earlier run left are put right too.
void restrictToOwner(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
            qCWarning(lcServer) << "cannot make the database owner-only:" << std::strerror(errno);
        ::close(fd);
    }
    for (const char *suffix : {"-wal", "-shm"})
        if (::chmod((file + suffix).constData(), S_IRUSR | S_IWUSR) != 0 && errno != ENOENT)
            qCWarning(lcServer) << "cannot make" << suffix << "owner-only:" << std::strerror(errno);
}

} // namespace

// Copies the write-ahead log into the database file on its own thread and connection when asked.
// A PASSIVE checkpoint never waits for the server's writes nor holds them up; the server's commits
// (synchronous = NORMAL) then never fsync on its thread.
//
// Under a steady stream of commits a passive checkpoint never reaches the end of the log, so the
// log never starts over. Asked to empty the log, this thread first copies it with passive passes
// until only a few frames remain, then takes the writer's lock for a short TRUNCATE of the rest: the
// server's thread waits at most for that remainder, never for the whole log's copy and fsyncs.
class Database::Checkpointer
{
public:
    explicit Checkpointer(QString path) : m_path(std::move(path)), m_thread([this] { run(); }) {}

    ~Checkpointer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
        sqlite3_close(m_db);
    }

    // Asks for a passive checkpoint, or for the log to be emptied. Cheap while a request waits.
    void request(bool emptyLog)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_requested && (m_emptyRequested || !emptyLog))
                return;
            m_requested = true;
            m_emptyRequested = m_emptyRequested || emptyLog;
        }
        m_wake.notify_one();
    }

private:
    // Frames left uncopied below which the log is emptied under the writer's lock.
    static constexpr int kResidueFrames = 64;
    // Passive passes at most before that, so a log that grows faster than it is copied still empties.
    static constexpr int kCatchUpPasses = 8;

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_requested || m_stopping; });
            if (m_stopping)
                return; // closing the server's connection checkpoints what is left
            const bool emptyLog = m_emptyRequested;
            m_requested = false;
            m_emptyRequested = false;
            lock.unlock();
            checkpoint(emptyLog);
            lock.lock();
        }
    }

    bool open()
    {
        if (m_db)
            return true;
        const QByteArray file = m_path.toUtf8();
        if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            qCCritical(lcServer) << "cannot open the database for checkpoints:"
                                 << (m_db ? sqlite3_errmsg(m_db) : "out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            return false;
        }
        // It holds the writer's lock while it waits for the log's last readers: short steps again.
        waitBrieflyWhenBusy(m_db);
        // A connection finds the file in WAL mode (and opens the log) on its first read; before
        // that a checkpoint does nothing.
        if (sqlite3_exec(m_db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
            qCCritical(lcServer) << "cannot read the database for checkpoints:" << sqlite3_errmsg(m_db);
            sqlite3_close(m_db);
            m_db = nullptr;
            return false;
        }
        return true;
    }

    // One checkpoint of the given mode; false when it failed or found the log busy.
    bool pass(int mode, int *logFrames, int *copiedFrames)
    {
        const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, mode, logFrames, copiedFrames);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            qCWarning(lcServer) << "checkpoint failed:" << sqlite3_errmsg(m_db);
        return rc == SQLITE_OK;
    }

    void checkpoint(bool emptyLog)
    {
        if (!open())
            return;
        int logFrames = 0, copiedFrames = 0;
        if (!pass(SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames) || !emptyLog)
            return;
        for (int i = 0; i < kCatchUpPasses && logFrames - copiedFrames > kResidueFrames; ++i)
            if (!pass(SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames))
                return;
        // A log copied to its end starts over at the server's next commit by itself.
        if (logFrames > 0 && copiedFrames < logFrames &&
            !pass(SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames))
            qCDebug(lcServer) << "the write-ahead log was not emptied yet: the next commit asks again";
    }

    const QString m_path;
    sqlite3 *m_db = nullptr; // used on the thread only, and closed after it ended
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_emptyRequested = false;
    bool m_stopping = false;
    std::thread m_thread;
};

Database::Database(const QString &path, std::int64_t walLimitBytes) : m_path(path)
{
    restrictToOwner(path);
    const QByteArray file = path.toUtf8();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError("cannot open " + file.toStdString() + ": " + message);
    }
    // The checkpoint thread holds the writer's lock for a moment when it empties the log: wait for
    // it in short steps, so the server's thread goes on as soon as it is free.
    waitBrieflyWhenBusy(m_db);
    sqlite3_extended_result_codes(m_db, 1);
    try {
        // WAL keeps readers and the writer apart and survives a crash at any point; NORMAL sync is
        // durable at every checkpoint and never corrupts.
        execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
        if (inWalMode()) {
            // Whatever an earlier run left in the log goes into the file, and the log starts empty.
            truncateLog();
            // A log file is cut back to this size whenever it starts over.
            const std::string sizeLimit = "PRAGMA journal_size_limit = " + std::to_string(walLimitBytes / 4);
            if (sqlite3_exec(m_db, sizeLimit.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                fail("cannot limit the write-ahead log");
            Query pageSize = query("PRAGMA page_size");
            const int pageBytes = pageSize.next() ? int(pageSize.integer(0)) : 4096;
            m_walLimitPages = walPages(walLimitBytes / 2, pageBytes);
            m_walHardLimitPages = walPages(walLimitBytes / 4 * 3, pageBytes);
            // In place of SQLite's automatic checkpoint, which runs inside the commit that fills
            // the log, on the server's thread.
            m_checkpointer = std::make_unique<Checkpointer>(m_path);
            sqlite3_wal_hook(
                m_db,
                [](void *self, sqlite3 *, const char *, int pages) {
                    auto *db = static_cast<Database *>(self);
                    // Past half its limit the log is emptied, off this thread too. Only when writes
                    // outrun that thread does this one wait for it, before the log reaches its limit.
                    if (pages >= db->m_walHardLimitPages)
                        db->truncateLog();
                    else if (pages >= kCheckpointPages)
                        db->m_checkpointer->request(pages >= db->m_walLimitPages);
                    return SQLITE_OK;
                },
                this);
        }
        execute("CREATE TABLE IF NOT EXISTS schema_versions ("
                " module TEXT PRIMARY KEY NOT NULL,"
                " version INTEGER NOT NULL)");
    } catch (...) {
        m_checkpointer.reset();
        for (auto &[sql, cached] : m_statements)
            sqlite3_finalize(cached.statement);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

Database::~Database()
{
    m_checkpointer.reset();
    if (m_db && m_transactionDepth == 0)
        truncateLog();
    for (auto &[sql, cached] : m_statements)
        sqlite3_finalize(cached.statement);
    sqlite3_close(m_db);
}

void Database::fail(std::string_view what) const
{
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(m_db));
}

Database::Query Database::query(Sql sql)
{
    CachedStatement &cached = m_statements[sql.text];
    if (cached.statement && !cached.inUse) {
        cached.inUse = true;
        return Query(this, cached.statement, &cached.inUse);
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.text.data(), int(sql.text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        if (!cached.statement)
            m_statements.erase(sql.text);
        fail("cannot prepare a statement");
    }
    if (!cached.statement) {
        cached.statement = statement;
        cached.inUse = true;
        return Query(this, statement, &cached.inUse);
    }
    // The kept one is busy (a query inside a loop over the same statement): a one-off copy.
    return Query(this, statement, nullptr);
}

void Database::execute(Sql sql)
{
    const std::string text(sql.text);
    char *message = nullptr;
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string why = message ? message : sqlite3_errmsg(m_db);
        sqlite3_free(message);
        throw DatabaseError("statement failed: " + why);
    }
}

bool Database::truncateLog()
{
    int logFrames = -1;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        // The background checkpoint is copying the log just now: the next commit tries again.
        qCDebug(lcServer) << "the write-ahead log was not emptied yet: a checkpoint runs";
        return false;
    }
    if (rc != SQLITE_OK) {
        qCWarning(lcServer) << "the write-ahead log was not emptied:" << sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool Database::inWalMode()
{
    Query mode = query("PRAGMA journal_mode");
    return mode.next() && mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

std::int64_t Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

void Database::begin()
{
    query("BEGIN IMMEDIATE").run();
}

void Database::commit()
{
    query("COMMIT").run();
}

void Database::savepoint()
{
    query("SAVEPOINT part").run();
}

void Database::releaseSavepoint()
{
    query("RELEASE part").run();
}

void Database::rollbackToSavepoint()
{
    if (sqlite3_get_autocommit(m_db))
        return; // SQLite already rolled the whole transaction back
    char *message = nullptr;
    if (sqlite3_exec(m_db, "ROLLBACK TO part; RELEASE part", nullptr, nullptr, &message) != SQLITE_OK)
        qCCritical(lcServer) << "rollback to a savepoint failed:"
                             << (message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
}

void Database::beginBatch()
{
    if (m_transactionDepth == 0)
        m_batching = true;
}

bool Database::commitBatch()
{
    m_batching = false;
    if (!std::exchange(m_batchOpen, false))
        return true;
    if (sqlite3_get_autocommit(m_db)) {
        qCCritical(lcServer) << "a batch of writes was rolled back by SQLite: none of it was kept";
        return false;
    }
    try {
        commit();
        return true;
    } catch (const DatabaseError &e) {
        qCCritical(lcServer) << "a batch of writes could not be committed:" << e.what();
        rollback();
        return false;
    }
}

void Database::rollback()
{
    if (sqlite3_get_autocommit(m_db))
        return; // SQLite already rolled back (e.g. after a full disk)
    char *message = nullptr;
    if (sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, &message) != SQLITE_OK)
        qCCritical(lcServer) << "rollback failed:" << (message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
}

int Database::schemaVersion(std::string_view module)
{
    Query q = query("SELECT version FROM schema_versions WHERE module = ?1");
    q.bind(1, module);
    return q.next() ? int(q.integer(0)) : 0;
}

void Database::migrate(std::string_view module, std::initializer_list<Sql> steps)
{
    const int latest = int(steps.size());
    const int current = schemaVersion(module);
    if (current > latest)
        throw DatabaseError("the tables of " + std::string(module) + " are at version " +
                            std::to_string(current) + ", newer than this server knows (" +
                            std::to_string(latest) + ")");
    for (int version = current; version < latest; ++version) {
        transaction([&] {
            execute(steps.begin()[version]);
            query("INSERT INTO schema_versions (module, version) VALUES (?1, ?2)"
                  " ON CONFLICT (module) DO UPDATE SET version = excluded.version")
                .bindAll(module, version + 1)
                .run();
        });
        qCDebug(lcServer).noquote() << "tables of" << QString::fromUtf8(module.data(), module.size())
                                    << "now at version" << version + 1;
    }
}

// ---------------------------------------------------------------------------------------------

Database::Query::Query(Database *db, sqlite3_stmt *statement, bool *inUse)
    : m_db(db), m_statement(statement), m_inUse(inUse)
{}

Database::Query::Query(Query &&other) noexcept
    : m_db(other.m_db), m_statement(other.m_statement), m_inUse(other.m_inUse)
{
    other.m_statement = nullptr;
}

Database::Query::~Query()
{
    if (!m_statement)
        return;
    if (!m_inUse) {
        sqlite3_finalize(m_statement);
        return;
    }
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    *m_inUse = false;
}

Database::Query &Database::Query::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
        m_db->fail("cannot bind a parameter");
    return *this;
}

Database::Query &Database::Query::bind(int index, double value)
{
    if (sqlite3_bind_double(m_statement, index, value) != SQLITE_OK)
        m_db->fail("cannot bind a parameter");
    return *this;
}

Database::Query &Database::Query::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    return bind(index, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

Database::Query &Database::Query::bind(int index, std::string_view value)
{
    if (sqlite3_bind_text64(m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        m_db->fail("cannot bind a parameter");
    return *this;
}

Database::Query &Database::Query::bind(int index, const std::optional<QString> &value)
{
    return value ? bind(index, *value) : bind(index, std::nullopt);
}

Database::Query &Database::Query::bind(int index, std::nullopt_t)
{
    if (sqlite3_bind_null(m_statement, index) != SQLITE_OK)
        m_db->fail("cannot bind a parameter");
    return *this;
}

bool Database::Query::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db->fail("statement failed");
}

void Database::Query::run()
{
    while (next()) {
    }
}

bool Database::Query::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t Database::Query::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double Database::Query::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString Database::Query::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column)) : QString();
}

std::optional<QString> Database::Query::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

} // namespace pavonex::server
