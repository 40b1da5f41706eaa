// Identity logins and registrations under load and attack, over loopback with several peer
// addresses: a guesser slows down itself and not the owner, the failures kept stay bounded, and the
// password work runs off the server's thread with bounded admission.

#include "identity_Support.h"
#include "server/identity/HashingPool.h"
#include "server/identity/IdentityModule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTimeZone>

#include <sodium.h>

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;

namespace {

constexpr int kSuccess = 0;
constexpr int kWrongLogin = 8;
constexpr int kSlowDown = 9;
constexpr int kTryAgain = 12;

const QString kOwner = QStringLiteral("127.0.0.1");
const QString kGuesser = QStringLiteral("127.0.0.2");
const QString kThirdPeer = QStringLiteral("127.0.0.3");

// A server with the identity module alone, the cheapest Argon2 limits and a clock the test moves.
class IdentityServer
{
public:
    explicit IdentityServer(IdentityModuleOptions options = {})
        : m_server([this](GameServerOptions &o) {
              o.featureModules = false;
              o.clock = [this] { return now; };
          })
    {
        options.opsLimit = crypto_pwhash_OPSLIMIT_MIN;
        options.memLimit = crypto_pwhash_MEMLIMIT_MIN;
        auto module = std::make_unique<IdentityModule>(std::move(options));
        identity = module.get();
        m_server->addModule(std::move(module));
    }

    quint16 port() { return m_server->port(); }
    int call(const QString &from, const char *route, const Signed &request)
    {
        return identityCall(from, port(), route, request);
    }
    QString path(const char *route, const Signed &request) const
    {
        return QStringLiteral("/api/api_game/") + QLatin1String(route) + QLatin1Char('?') + request.query();
    }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    IdentityModule *identity = nullptr;

private:
    ServerFixture m_server;
};

TEST(IdentityLogin, FailuresSlowDownTheFailingPeerForThatNameAndNotTheOwner)
{
    IdentityServer server;
    ASSERT_EQ(
        server.call(kOwner, "register", signedRegistration(QStringLiteral("Lan"), QStringLiteral("right"))),
        kSuccess);
    ASSERT_EQ(
        server.call(kOwner, "register", signedRegistration(QStringLiteral("Minh"), QStringLiteral("right"))),
        kSuccess);

    struct Step
    {
        const char *what;
        int afterSeconds; // the clock moves first
        QString from;
        QString name;
        QString password;
        int code;
        QString waitText; // the seconds named by a slow-down refusal
    };
    const QString lan = QStringLiteral("lan");
    const QString right = QStringLiteral("right");
    const QString wrong = QStringLiteral("guess");
    const Step steps[] = {
        {"the guesser's first free failure", 0, kGuesser, lan, wrong, kWrongLogin, {}},
        {"its second", 0, kGuesser, lan, wrong, kWrongLogin, {}},
        {"its third", 0, kGuesser, lan, wrong, kWrongLogin, {}},
        {"then it must wait a second", 0, kGuesser, lan, wrong, kSlowDown, QStringLiteral("1")},
        {"even with the right password", 0, kGuesser, lan, right, kSlowDown, QStringLiteral("1")},
        {"the owner from its own address logs in", 0, kOwner, QStringLiteral("Lan"), right, kSuccess, {}},
        {"so does a third peer", 0, kThirdPeer, lan, right, kSuccess, {}},
        {"the guesser may try another name", 0, kGuesser, QStringLiteral("minh"), wrong, kWrongLogin, {}},
        {"after its wait it may guess once more", 1, kGuesser, lan, wrong, kWrongLogin, {}},
        {"and then waits twice as long", 0, kGuesser, lan, wrong, kSlowDown, QStringLiteral("2")},
        {"of which one second is left later", 1, kGuesser, lan, wrong, kSlowDown, QStringLiteral("1")},
        {"the owner's own failures count for the owner only", 0, kOwner, lan, wrong, kWrongLogin, {}},
        {"and the owner still logs in", 0, kOwner, lan, right, kSuccess, {}},
        {"while the guesser waits on", 0, kGuesser, lan, right, kSlowDown, QStringLiteral("1")},
        {"a right password after the wait clears the guesser's count", 1, kGuesser, lan, right, kSuccess, {}},
        {"so its next failure is free again", 0, kGuesser, lan, wrong, kWrongLogin, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        server.now = server.now.addSecs(step.afterSeconds);
        PeerRequest call(step.from, server.port(),
                         server.path("login", signedLogin(step.name, step.password)));
        ASSERT_TRUE(call.wait());
        const QJsonObject answer = QJsonDocument::fromJson(call.body()).object();
        EXPECT_EQ(answer.value(QStringLiteral("error_code")).toInt(-1), step.code);
        if (step.code == kSlowDown) {
            EXPECT_EQ(
                answer.value(QStringLiteral("message")).toString(),
                QStringLiteral("Bạn đã nhập sai nhiều lần, vui lòng thử lại sau %1 giây").arg(step.waitText));
        }
        if (step.code == kSuccess) {
            EXPECT_EQ(answer.value(QStringLiteral("user_hash")).toString().size(), 64);
        }
    }
}

TEST(IdentityLogin, TheFailuresKeptStayBoundedAndAreForgottenInTime)
{
    IdentityModuleOptions options;
    options.throttle.maxEntries = 5;
    options.throttle.forgetAfterSeconds = 600;
    IdentityServer server(options);

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(server.call(kGuesser, "login",
                              signedLogin(QStringLiteral("nobody%1").arg(i), QStringLiteral("x"))),
                  kWrongLogin);
    EXPECT_EQ(server.identity->throttledPairs(), 5u) << "at most the cap, the oldest failures gone";

    // A pair pushed out by newer ones starts again with free failures; a kept one is still slowed.
    const Signed earliest = signedLogin(QStringLiteral("nobody0"), QStringLiteral("x"));
    const Signed latest = signedLogin(QStringLiteral("nobody11"), QStringLiteral("x"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(server.call(kGuesser, "login", latest), kWrongLogin);
    EXPECT_EQ(server.call(kGuesser, "login", latest), kSlowDown);

    server.now = server.now.addSecs(599);
    EXPECT_EQ(server.call(kOwner, "login", earliest), kWrongLogin);
    EXPECT_EQ(server.identity->throttledPairs(), 5u);
    server.now = server.now.addSecs(1);
    EXPECT_EQ(server.call(kGuesser, "login", latest), kWrongLogin) << "its failures are forgotten";
    EXPECT_EQ(server.identity->throttledPairs(), 2u) << "only the owner's failure and this one are kept";
}

// Holds workers of a shared pool busy until released, as a slow hash would.
class BusyWorkers
{
public:
    explicit BusyWorkers(HashingPool &pool) : m_pool(pool) {}
    ~BusyWorkers() { release(); }
    bool hold(const QString &peer)
    {
        const bool taken = m_pool.submit(peer, [this] {
            m_gate.acquire();
            return std::function<void()>();
        });
        m_held += taken ? 1 : 0;
        return taken;
    }
    void release()
    {
        m_gate.release(m_held);
        m_held = 0;
    }

private:
    HashingPool &m_pool;
    QSemaphore m_gate;
    int m_held = 0;
};

TEST(IdentityHashing, PasswordWorkWaitsOffTheServerThreadWithinBoundsAndItsAnswersFollow)
{
    HashingPoolOptions bounds;
    bounds.workers = 1;
    bounds.queue = 3;
    bounds.perPeer = 1;
    bounds.keptForChecks = 1;
    auto pool = std::make_shared<HashingPool>(bounds);
    IdentityModuleOptions options;
    options.hashingPool = pool;
    IdentityServer server(options);
    ASSERT_EQ(
        server.call(kOwner, "register", signedRegistration(QStringLiteral("Lan"), QStringLiteral("right"))),
        kSuccess);

    BusyWorkers busy(*pool);
    ASSERT_TRUE(busy.hold(QStringLiteral("busy")));
    PeerRequest registration(
        kOwner, server.port(),
        server.path("register", signedRegistration(QStringLiteral("Mai"), QStringLiteral("pw"))));
    PeerRequest leaving(
        kThirdPeer, server.port(),
        server.path("register", signedRegistration(QStringLiteral("Hoa"), QStringLiteral("pw"))));
    ASSERT_TRUE(waitUntil([&] { return pool->jobs() == 3; })) << "both registrations wait for the worker";

    // The server's thread is free meanwhile, and what does not fit is refused at once.
    EXPECT_EQ(httpRequest("GET", QStringLiteral("http://127.0.0.1:%1/support").arg(server.port())).status,
              200);
    EXPECT_EQ(server.call(kOwner, "login", signedLogin(QStringLiteral("lan"), QStringLiteral("right"))),
              kTryAgain)
        << "a peer's second request while its first waits";
    EXPECT_EQ(
        server.call(kGuesser, "register", signedRegistration(QStringLiteral("Tuan"), QStringLiteral("pw"))),
        kTryAgain)
        << "a registration leaves the last place to a login";
    PeerRequest owner(QStringLiteral("127.0.0.4"), server.port(),
                      server.path("login", signedLogin(QStringLiteral("lan"), QStringLiteral("right"))));
    ASSERT_TRUE(waitUntil([&] { return pool->jobs() == 4; })) << "which takes it";
    EXPECT_EQ(server.call(kGuesser, "login", signedLogin(QStringLiteral("lan"), QStringLiteral("right"))),
              kTryAgain)
        << "a full pool, for a name that exists";
    EXPECT_EQ(server.call(kGuesser, "login", signedLogin(QStringLiteral("nobody"), QStringLiteral("x"))),
              kTryAgain)
        << "the same for a name that does not";
    EXPECT_FALSE(registration.finished());
    leaving.abort();

    busy.release();
    ASSERT_TRUE(registration.wait());
    EXPECT_EQ(answerCode(registration.body()), kSuccess);
    ASSERT_TRUE(owner.wait());
    EXPECT_EQ(answerCode(owner.body()), kSuccess);
    ASSERT_TRUE(waitUntil([&] { return pool->jobs() == 0; })) << "the abandoned registration ends too";
    EXPECT_EQ(server.call(kGuesser, "login", signedLogin(QStringLiteral("MAI"), QStringLiteral("pw"))),
              kSuccess);
    EXPECT_EQ(
        server.call(kGuesser, "register", signedRegistration(QStringLiteral("Mai"), QStringLiteral("pw"))), 4)
        << "the name is taken";
}

TEST(IdentityHashing, AResultForAServerThatStoppedIsDropped)
{
    HashingPoolOptions bounds;
    bounds.workers = 1;
    auto pool = std::make_shared<HashingPool>(bounds);
    BusyWorkers busy(*pool);
    {
        IdentityModuleOptions options;
        options.hashingPool = pool;
        IdentityServer server(options);
        ASSERT_TRUE(busy.hold(QStringLiteral("busy")));
        PeerRequest login(kOwner, server.port(),
                          server.path("login", signedLogin(QStringLiteral("lan"), QStringLiteral("x"))));
        ASSERT_TRUE(waitUntil([&] { return pool->jobs() == 2; }));
    }
    busy.release();
    EXPECT_TRUE(waitUntil([&] { return pool->jobs() == 0; }));
}

TEST(IdentityHashing, ANameWithoutAccountIsCheckedAtTheCostOfARealOne)
{
    struct Limits
    {
        unsigned long long ops;
        std::size_t mem;
    };
    const Limits cases[] = {{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN},
                            {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE},
                            {3, 12 * 1024 * 1024}};
    for (const Limits &limits : cases) {
        SCOPED_TRACE(limits.mem);
        const QByteArray unmatchable = unmatchableHash(limits.ops, limits.mem);
        // Well formed and of exactly these limits: a check against it does the whole Argon2 work.
        EXPECT_EQ(crypto_pwhash_str_needs_rehash(unmatchable.constData(), limits.ops, limits.mem), 0)
            << unmatchable.constData();
        EXPECT_TRUE(unmatchable.startsWith("$argon2id$"));
        EXPECT_NE(unmatchable, unmatchableHash(limits.ops, limits.mem)) << "a salt of its own";
    }
    const QByteArray unmatchable = unmatchableHash(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    EXPECT_NE(crypto_pwhash_str_verify(unmatchable.constData(), "", 0), 0);
    EXPECT_NE(crypto_pwhash_str_verify(unmatchable.constData(), "d41d8cd98f00b204e9800998ecf8427e", 32), 0);
}

} // namespace
