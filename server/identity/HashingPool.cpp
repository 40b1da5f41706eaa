#include "server/identity/HashingPool.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <sodium.h>

#include <algorithm>

namespace pavonex::server {

HashingPool::HashingPool(HashingPoolOptions options)
    : m_options(options), m_threads(std::make_unique<QThreadPool>()), m_home(std::make_unique<QObject>())
{
    m_workers = m_options.workers > 0 ? m_options.workers : std::clamp(QThread::idealThreadCount() / 4, 1, 4);
    m_options.queue = std::max(0, m_options.queue);
    m_options.perPeer = std::max(1, m_options.perPeer);
    m_options.keptForChecks = std::max(0, m_options.keptForChecks);
    m_threads->setMaxThreadCount(m_workers);
    // Workers that sit idle go: a quiet server holds no threads (nor Argon2's memory) for long.
    m_threads->setExpiryTimeout(30000);
}

HashingPool::~HashingPool()
{
    m_threads->clear();
    m_threads->waitForDone();
    // The results still queued to the home object go with it.
    m_home.reset();
}

bool HashingPool::submit(const QString &peer, Job job, Kind kind)
{
    const int places = m_workers + m_options.queue - (kind == Kind::NewHash ? m_options.keptForChecks : 0);
    int &ofPeer = m_jobsOfPeer[peer];
    if (m_jobs >= places || ofPeer >= m_options.perPeer) {
        if (ofPeer == 0)
            m_jobsOfPeer.remove(peer);
        return false;
    }
    ++ofPeer;
    ++m_jobs;
    QObject *home = m_home.get();
    m_threads->start(
        [this, home, peer, job = std::move(job)] {
            std::function<void()> then = job();
            // The pool waits for its workers before the home object goes, so it is there to queue to.
            QMetaObject::invokeMethod(
                home,
                [this, peer, then = std::move(then)] {
                    finished(peer);
                    if (then)
                        then();
                },
                Qt::QueuedConnection);
        },
        kind == Kind::Check ? 1 : 0);
    return true;
}

void HashingPool::finished(const QString &peer)
{
    --m_jobs;
    const auto it = m_jobsOfPeer.find(peer);
    if (it != m_jobsOfPeer.end() && --*it <= 0)
        m_jobsOfPeer.erase(it);
}

QByteArray unmatchableHash(unsigned long long opsLimit, std::size_t memLimit)
{
    // The form crypto_pwhash_str writes: the limits (memory in KiB), a salt and a hash, both random.
    unsigned char salt[crypto_pwhash_SALTBYTES];
    unsigned char hash[32];
    randombytes_buf(salt, sizeof salt);
    randombytes_buf(hash, sizeof hash);
    const auto base64 = [](const unsigned char *bytes, std::size_t size) {
        QByteArray text(qsizetype(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)),
                        '\0');
        sodium_bin2base64(text.data(), std::size_t(text.size()), bytes, size,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
        text.truncate(qsizetype(qstrlen(text.constData())));
        return text;
    };
    return "$argon2id$v=19$m=" + QByteArray::number(qulonglong(memLimit / 1024)) +
           ",t=" + QByteArray::number(opsLimit) + ",p=1$" + base64(salt, sizeof salt) + '$' +
           base64(hash, sizeof hash);
}

} // namespace pavonex::server
