#pragma once

// The game server's SQLite store: one file in the data folder, write-ahead logging, prepared
// statements kept for reuse, one transaction helper, and versioned schema steps per feature module.
//
// SQL text can only come from the program itself: `Sql` is made at compile time from a literal, so
// every value from outside travels as a bound parameter. Failures throw DatabaseError; the request
// dispatcher and the login turn it into a "FAILED" answer after the transaction has been rolled back.
//
// The write-ahead log stays bounded under any load: past half its limit it is copied into the file
// and emptied, and it is emptied at open and close too.
//
// Not thread-safe: the server uses it from its one thread. The WAL checkpoints (copying the log into
// the file, with its fsyncs, and emptying it) run on a thread of their own, so that a slow disk does
// not hold up the server's event loop.

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace pavonex::server {

class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// SQL text fixed at compile time (a string literal).
struct Sql
{
    consteval Sql(const char *literal) : text(literal) {}
    std::string_view text;
};

class Database
{
public:
    static constexpr std::int64_t kDefaultWalLimit = 64 * 1024 * 1024;

    // Opens or creates the file. Throws DatabaseError when it cannot.
    explicit Database(const QString &path, std::int64_t walLimitBytes = kDefaultWalLimit);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // A prepared statement in use: bind parameters (1-based), step through rows, read columns
    // (0-based). Put back for reuse, reset and unbound, when it goes out of scope.
    class Query
    {
    public:
        Query(Query &&other) noexcept;
        Query &operator=(Query &&) = delete;
        ~Query();

        Query &bind(int index, std::int64_t value);
        Query &bind(int index, int value) { return bind(index, std::int64_t(value)); }
        Query &bind(int index, bool value) { return bind(index, std::int64_t(value ? 1 : 0)); }
        Query &bind(int index, double value);
        Query &bind(int index, const QString &value);
        Query &bind(int index, std::string_view value);
        Query &bind(int index, const char *value) { return bind(index, std::string_view(value)); }
        Query &bind(int index, const std::optional<QString> &value);
        Query &bind(int index, std::nullopt_t);
        // Binds the values to parameters 1, 2, ... in order.
        template <class... Values>
        Query &bindAll(const Values &...values)
        {
            int index = 0;
            (bind(++index, values), ...);
            return *this;
        }

        // Steps once: true with a row to read, false when the statement is done.
        bool next();
        // Steps to the end (for statements without rows).
        void run();

        bool isNull(int column) const;
        std::int64_t integer(int column) const;
        double real(int column) const;
        QString text(int column) const; // empty for NULL
        std::optional<QString> optionalText(int column) const;

    private:
        friend class Database;
        Query(Database *db, sqlite3_stmt *statement, bool *inUse);
        Database *m_db;
        sqlite3_stmt *m_statement;
        bool *m_inUse; // the reuse mark of a kept statement; nullptr for a one-off
    };

    Query query(Sql sql);
    // Statements without parameters, several separated by ';' (schema changes).
    void execute(Sql sql);
    std::int64_t lastInsertId() const;
    int changes() const; // rows changed by the last statement

    // Runs body in one transaction (BEGIN IMMEDIATE ... COMMIT) and returns what it returns. When body
    // throws, the transaction is rolled back and the exception goes on. A call inside another (or
    // inside a batch) is a savepoint of the outer transaction: when it throws, only its own changes
    // are undone, and the outer one decides about the rest.
    template <class Body>
    auto transaction(Body &&body) -> decltype(body())
    {
        if (m_batching && !m_batchOpen && m_transactionDepth == 0) {
            begin();
            m_batchOpen = true;
        }
        const bool inner = m_transactionDepth > 0 || m_batchOpen;
        if (inner)
            savepoint();
        else
            begin();
        try {
            const DepthGuard guard(m_transactionDepth);
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                inner ? releaseSavepoint() : commit();
            } else {
                auto result = body();
                inner ? releaseSavepoint() : commit();
                return result;
            }
        } catch (...) {
            inner ? rollbackToSavepoint() : rollback();
            throw;
        }
    }

    // Group commit: the transactions from here to commitBatch() share one, opened by the first of
    // them, so a burst of small writes costs one commit. False (after a rollback and a log line)
    // when that commit failed: none of the batch's changes were kept.
    void beginBatch();
    bool commitBatch();
    bool inBatch() const { return m_batching; }

    // Brings the tables of one module (a feature's name, e.g. "core", "friends") to its latest
    // version: step i takes the module from version i to i + 1. Each step runs in one transaction
    // with its version mark, so a failed step leaves the module at the last complete version.
    void migrate(std::string_view module, std::initializer_list<Sql> steps);
    int schemaVersion(std::string_view module);

    const QString &path() const { return m_path; }
    // Copies the whole write-ahead log into the file and empties it (waiting for the log's readers).
    // False, with a log line, when it could not.
    bool truncateLog();

private:
    struct DepthGuard
    {
        explicit DepthGuard(int &depth) : m_depth(depth) { ++m_depth; }
        ~DepthGuard() { --m_depth; }
        int &m_depth;
    };
    struct CachedStatement
    {
        sqlite3_stmt *statement = nullptr;
        bool inUse = false;
    };

    void begin();
    void commit();
    void rollback();
    void savepoint();
    void releaseSavepoint();
    void rollbackToSavepoint();
    [[noreturn]] void fail(std::string_view what) const;
    bool inWalMode();

    class Checkpointer;

    QString m_path;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Checkpointer> m_checkpointer; // set while the file is in WAL mode
    int m_transactionDepth = 0;
    bool m_batching = false;     // between beginBatch() and commitBatch()
    bool m_batchOpen = false;    // the batch's transaction has begun
    int m_walLimitPages = 0;     // a log this long is emptied by the checkpoint thread
    int m_walHardLimitPages = 0; // and one this long by the server's thread, when that one lags
    std::unordered_map<std::string_view, CachedStatement> m_statements; // by SQL literal
};

} // namespace pavonex::server
