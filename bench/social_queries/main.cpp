// How the answer times of "GET_LEADERBOARD" and "SEARCH_USER" grow with the number of users: the same
// requests against a server with 100 users and with 100 000, each as a hub round trip over loopback
// and as the bare database query inside the server. Rankings walk an index and the search is a range
// scan of folded names, so the large database should answer about as fast as the small one. Every
// answer must be "SUCCESS": the benchmark stops at the first that is not.
//
//   cmake --build build --target bench_social_queries && build/bench/bench_social_queries [USERS]

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "platform/hub/HubConnection.h"
#include "server/game/GameServer.h"
#include "server/social/FriendStore.h"
#include "server/social/SocialService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace pavonex;

namespace {

// The three arrays hold 12, 8 and 20 entries, and fillUsers draws its indexes with those same
// numbers written out, so an array that changes length needs its bound changed too.
const char *kFamily[] = {"Nguyễn", "Trần", "Lê", "Phạm", "Hoàng", "Vũ",
                         "Đặng",   "Bùi",  "Đỗ", "Hồ",   "Ngô",   "Dương"};
const char *kMiddle[] = {"Văn", "Thị", "Minh", "Đức", "Thu", "Quốc", "Hữu", "Ngọc"};
const char *kGiven[] = {"An",  "Bình",   "Châu", "Dũng", "Giang", "Hà", "Hùng", "Khoa", "Lan",  "Mai",
                        "Nam", "Phương", "Quân", "Sơn",  "Thảo",  "Tú", "Uyên", "Việt", "Xuân", "Yến"};

// Both values are in microseconds, the unit that roundTrip and timed return.
struct Figures
{
    double median = 0;
    double p95 = 0;
};

// Takes the samples by value so that sorting leaves the caller's order alone. With 400 samples it
// reads places 200 and 380, with 20 it reads 10 and 19, the latter being the slowest. The list
// must not be empty, since place 0 is read even then.
Figures figures(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 95 / 100]};
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    // This call returns as soon as no event is pending instead of sleeping, so the loop keeps one
    // core busy but notices an answer with little delay.
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // Asks once more, so a condition met by the last batch of events counts even if the time ran
    // out meanwhile.
    return done();
}

void fillUsers(server::Database &db, int count)
{
    // A fixed seed makes both databases start with the same users: the first 100 rows of the large
    // one repeat the small one, and runs can be compared.
    QRandomGenerator random(20261224);
    // One transaction spans all the inserts, which spares a separate commit for each of up to 100
    // 000 rows.
    db.transaction([&] {
        for (int i = 0; i < count; ++i) {
            // The first arg call fills three places in one pass and leaves %4 for the running
            // number, giving for example "Nguyễn Văn An 5". The number keeps the names distinct.
            const QString name = QStringLiteral("%1 %2 %3 %4")
                                     .arg(QString::fromUtf8(kFamily[random.bounded(12)]),
                                          QString::fromUtf8(kMiddle[random.bounded(8)]),
                                          QString::fromUtf8(kGiven[random.bounded(20)]))
                                     .arg(i);
            // The bounds are exclusive: avatars run from 0 to 15, gold from 0 to 4999999 and elo
            // from 600 to 2999.
            db.query(
                  "INSERT INTO users (display_name, avatar_id, gold, gem, elo, status, is_guest, created_at)"
                  " VALUES (?1, ?2, ?3, 0, ?4, -1, 1, '2026-01-01T00:00:00.000Z')")
                .bindAll(name, int(random.bounded(16)), std::int64_t(random.bounded(5000000)),
                         std::int64_t(600 + random.bounded(2400)))
                .run();
        }
    });
}

// One server with its users, its client and a direct hold on its tables.
class Setup
{
public:
    explicit Setup(int users)
    {
        server::GameServerOptions options;
        options.dataDir = m_dir.path();
        options.port = 0;
        m_server = std::make_unique<server::GameServer>(options);
        if (!m_server->start()) {
            std::fprintf(stderr, "server did not start: %s\n", qPrintable(m_server->errorString()));
            std::exit(1);
        }
        QElapsedTimer fill;
        fill.start();
        fillUsers(m_server->database(), users);
        store = std::make_unique<server::FriendStore>(m_server->database());
        store->refreshSearchIndex(); // the marks of the new users, folded once
        std::printf("  %d users written and indexed in %.1f s\n", users, fill.elapsed() / 1000.0);
        // A prefix that finds one user in either database: the full name of the sixth one written.
        auto q = m_server->database().query("SELECT display_name FROM users WHERE display_name LIKE '% 5'");
        oneName = q.next() ? q.text(0) : QString();

        connect();
    }
    ~Setup() { m_client->stop(); }

    // Microseconds from the request to its answer.
    double roundTrip(std::string_view code, const std::string &payload)
    {
        // A connection may send a burst of 1 000 requests and 100 a second after: a fresh one before
        // the burst is spent keeps every round trip a query's, never a refusal's.
        if (++m_sent > kRequestsPerConnection) {
            m_client->stop();
            connect();
            m_sent = 1;
        }
        net::ClientRequest envelope = net::makeRequest(code);
        envelope.Data = payload;
        const int before = m_answers;
        QElapsedTimer timer;
        timer.start();
        m_client->invoke("ClientRequest", {net::writeRecord(envelope)}, {});
        spinUntil([&] { return m_answers > before; });
        return timer.nsecsElapsed() / 1000.0;
    }

    // Reads the same database as the server but is called directly, so the "query only" rows leave
    // out the hub and the JSON.
    std::unique_ptr<server::FriendStore> store;
    QString oneName;
    server::Database &database() { return m_server->database(); }

private:
    static constexpr int kRequestsPerConnection = 900;

    void connect()
    {
        m_loggedIn = false;
        m_client = std::make_unique<hub::HubConnection>(
            QUrl(m_server->hubUrl() + QStringLiteral("?anon=anon&code=&version=9")));
        m_client->on("RESPONSE", [this](const hub::HubMessage &message) {
            const auto read = net::readServerMessage(message.arguments.at(0));
            if (!read || read->ErrorCode != net::ResultCode::SUCCESS) {
                std::fprintf(stderr, "an answer that is not SUCCESS: %s\n",
                             read && read->ErrorCode ? read->ErrorCode->c_str() : "(unreadable)");
                std::exit(1);
            }
            ++m_answers;
        });
        m_client->on("NOTIFY", [this](const hub::HubMessage &message) {
            if (auto read = net::readServerMessage(message.arguments.at(0)))
                m_loggedIn = m_loggedIn || read->OperationCode == net::OperationCode::NOTIFY_RETURN_TOKEN;
        });
        m_client->start();
        if (!spinUntil([&] { return m_loggedIn; })) {
            std::fprintf(stderr, "no login\n");
            std::exit(1);
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<server::GameServer> m_server;
    std::unique_ptr<hub::HubConnection> m_client;
    int m_answers = 0;
    int m_sent = 0;
    bool m_loggedIn = false;
};

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int large = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = 400;
    std::printf("social queries: the two databases asked in turn, %d rounds each, microseconds\n", rounds);
    Setup small(100);
    Setup big(large);
    Setup *setups[] = {&small, &big};

    // Typed mostly without accents, and in one case with them, to go through the folding of names.
    // The list length, 7, is repeated in the lambdas that pick from it.
    const char *prefixes[] = {"nguyen v", "tran thi h", "le", "hồ ngọc", "duong quoc an 1", "zz", "pham duc"};
    const std::string elo = net::writeRecord(net::GetListMessageData(0, 0, 20));
    const std::string gold = net::writeRecord(net::GetListMessageData(1, 0, 20));
    // One row of the final table; samples[0] belongs to the small database and samples[1] to the
    // large one, in the order of setups.
    struct Measure
    {
        const char *what;
        std::function<double(Setup &, int)> run;
        std::vector<double> samples[2];
    };
    std::vector<Measure> measures = {
        {"GET_LEADERBOARD elo, round trip",
         [&](Setup &s, int) { return s.roundTrip(net::OperationCode::GET_LEADERBOARD, elo); }},
        {"GET_LEADERBOARD gold, round trip",
         [&](Setup &s, int) { return s.roundTrip(net::OperationCode::GET_LEADERBOARD, gold); }},
        {"SEARCH_USER one match, round trip",
         [&](Setup &s, int) {
             // The argument is written before roundTrip is entered, so its cost is not in the
             // sample.
             return s.roundTrip(net::OperationCode::SEARCH_USER,
                                net::writeRecord(net::StringMessageData(s.oneName.toStdString())));
         }},
        {"SEARCH_USER mixed prefixes, round trip",
         [&](Setup &s, int i) {
             // Adding 700, a multiple of 7, keeps the index from going negative in the warm-up: i
             // = -20 gives 680 % 7 = 1, where -20 % 7 would be -6.
             return s.roundTrip(net::OperationCode::SEARCH_USER,
                                net::writeRecord(net::StringMessageData(prefixes[(i + 700) % 7])));
         }},
        {"leaderboard elo, query only",
         [&](Setup &s, int) { return timed([&] { s.store->leaderboard(0, 0, 20); }); }},
        {"leaderboard gold, query only",
         [&](Setup &s, int) { return timed([&] { s.store->leaderboard(1, 0, 20); }); }},
        {"search one match, query only",
         [&](Setup &s, int) {
             return timed([&] { s.store->search(s.oneName, 1, server::kSearchResults); });
         }},
        {"search mixed prefixes, query only",
         [&](Setup &s, int i) {
             return timed([&] {
                 s.store->search(QString::fromUtf8(prefixes[(i + 700) % 7]), 1, server::kSearchResults);
             });
         }},
    };
    for (int i = -20; i < rounds; ++i) // the first rounds warm the caches and statements
        for (Measure &m : measures)
            for (int which = 0; which < 2; ++which) {
                // Both databases are asked within the same round, so a change in the machine's
                // load falls on both rather than tilting the ratio.
                const double us = m.run(*setups[which], i);
                if (i >= 0)
                    m.samples[which].push_back(us);
            }

    // The anchor, after the rest so its reads do not push their pages out of the cache: what one
    // search costs when it reads every name (no index).
    Measure scan{"anchor: a scan of every name", [&](Setup &s, int) {
                     return timed([&] {
                         auto q = s.database().query(
                             "SELECT COUNT(*) FROM users WHERE instr(lower(display_name), ?1) = 1");
                         q.bind(1, QStringLiteral("zz"));
                         // This step runs the query. No name begins with "zz", so the count is 0,
                         // but every row has to be looked at to find that out.
                         q.next();
                     });
                 }};
    for (int i = 0; i < 20; ++i)
        for (int which = 0; which < 2; ++which)
            scan.samples[which].push_back(scan.run(*setups[which], i));
    measures.push_back(std::move(scan));

    std::printf("\n%-40s %16s %16s %8s\n", "(median / p95)", "100 users",
                (std::to_string(large) + " users").c_str(), "ratio");
    for (Measure &m : measures) {
        // The ratio below divides the large median by the small one: 100 and 120 microseconds
        // print as 1.20x, and a value near 1 means the size hardly matters.
        const Figures s = figures(m.samples[0]);
        const Figures b = figures(m.samples[1]);
        std::printf("%-40s %7.1f / %6.1f %7.1f / %6.1f %7.2fx\n", m.what, s.median, s.p95, b.median, b.p95,
                    b.median / s.median);
    }
    std::printf("\nThe mixed prefixes find up to 20 players each; in the small database most find fewer, so\n"
                "that row also counts the larger answers. \"one match\" asks both for a single player.\n");
    return 0;
}
