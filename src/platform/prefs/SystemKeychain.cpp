/*
 * Reads and writes binary keys in the system keychain as Base64 text, turning QtKeychain's
 * asynchronous jobs into blocking calls. Both calls go through runJob(), which spins a local event
 * loop until the job reports or the timeout ends the wait. Without PAVONEX_HAVE_KEYCHAIN, stubs
 * with the same signatures report that no keychain is available.
 */
#include "platform/prefs/SystemKeychain.h"

#include "platform/log/LogCategories.h"

#ifdef PAVONEX_HAVE_KEYCHAIN
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>
#endif

namespace pavonex::platform {

#ifdef PAVONEX_HAVE_KEYCHAIN

namespace {

constexpr int kKeychainPatienceMs = 3000;

// Runs a keychain job to its end. False when it did not finish in time or there is no event loop.
bool runJob(QKeychain::Job &job)
{
    if (!QCoreApplication::instance())
        return false;
    // The callers keep the job on the stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    // Other events are still handled while this loop waits, so program code can run in the middle
    // of a keychain call.
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kKeychainPatienceMs, &loop, &QEventLoop::quit);
    job.start();
    // Had the job finished inside start(), quit() would have come before the loop ran and had no
    // effect, and exec() would wait out the whole timeout.
    if (!finished)
        loop.exec();
    return finished;
}

} // namespace

KeychainRead readKeychain(const QString &service, const QString &name)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(name);
    if (!runJob(job))
        return {KeychainRead::Unavailable, {}};
    if (job.error() == QKeychain::EntryNotFound)
        return {KeychainRead::NotFound, {}};
    if (job.error() != QKeychain::NoError) {
        qCDebug(lcPlatform) << "System keychain unavailable:" << job.errorString();
        return {KeychainRead::Unavailable, {}};
    }
    return {KeychainRead::Found, QByteArray::fromBase64(job.textData().toLatin1())};
}

bool writeKeychain(const QString &service, const QString &name, const QByteArray &data)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(name);
    // Base64 carries arbitrary bytes through a text entry; readKeychain() decodes it again.
    job.setTextData(QString::fromLatin1(data.toBase64()));
    if (!runJob(job))
        return false;
    if (job.error() != QKeychain::NoError) {
        qCDebug(lcPlatform) << "System keychain refused the key:" << job.errorString();
        return false;
    }
    return true;
}

#else

KeychainRead readKeychain(const QString &, const QString &)
{
    return {KeychainRead::Unavailable, {}};
}

bool writeKeychain(const QString &, const QString &, const QByteArray &)
{
    return false;
}

#endif

} // namespace pavonex::platform
