#pragma once

// The few worker threads that hash and check passwords, so that the server's thread never waits for
// Argon2 (tens of milliseconds and tens of megabytes each) and every other user is answered while
// accounts are made or checked.
//
// Admission is bounded, so a flood of logins or registrations costs a bounded amount of memory and
// waiting: at most `workers + queue` jobs are taken at a time, and at most `perPeer` of one peer
// address. A job over either bound is not taken at all; the caller answers "try again" at once.
// Checks (logins, a player waiting to play) go before the new hashes (registrations) that wait, and
// new hashes leave `keptForChecks` places free, so a flood of registrations does not keep owners out.
//
// A job is work for a worker that returns what to do afterwards; that part runs on the thread that
// made the pool, from its event loop. The thread that made the pool does all the bookkeeping, so
// submit() and the results need no locks. When the pool is destroyed, queued jobs are dropped,
// running ones are waited for, and no result runs any more.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

class QObject;
class QThreadPool;

namespace pavonex::server {

struct HashingPoolOptions
{
    int workers = 0; // 0: a quarter of the cores, 1 to 4
    int queue = 16;  // jobs that may wait for a worker
    int perPeer = 2; // jobs of one peer address at a time
    int keptForChecks = 4;
};

class HashingPool
{
public:
    // Runs on a worker; what it returns runs on the pool's thread afterwards.
    using Job = std::function<std::function<void()>()>;
    enum class Kind { Check, NewHash };

    explicit HashingPool(HashingPoolOptions options = HashingPoolOptions());
    ~HashingPool();
    HashingPool(const HashingPool &) = delete;
    HashingPool &operator=(const HashingPool &) = delete;

    // False, and nothing runs, when the pool or the peer's share of it is full.
    bool submit(const QString &peer, Job job, Kind kind = Kind::Check);

    int workers() const { return m_workers; }
    int jobs() const { return m_jobs; } // taken and not yet finished on the pool's thread

private:
    void finished(const QString &peer);

    HashingPoolOptions m_options;
    int m_workers = 1;
    int m_jobs = 0;
    QHash<QString, int> m_jobsOfPeer;
    std::unique_ptr<QThreadPool> m_threads;
    std::unique_ptr<QObject> m_home; // the results are queued to it
};

// A stored password hash for a name that has none: checking a password against it costs what a real
// check costs (same Argon2id limits) and never succeeds, so the answer's time does not tell whether
// the name exists.
QByteArray unmatchableHash(unsigned long long opsLimit, std::size_t memLimit);

} // namespace pavonex::server
