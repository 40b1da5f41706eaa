// The one argument of a "ClientRequest" call, through the game server's request routing to the
// handler of its operation code, as a logged-in player's connection delivers it. No socket carries
// it: the input goes to the dispatcher in process, and the answers go nowhere (the connection id
// has no hub connection behind it).
//
// The server and its database live across inputs, like a server that has been up a while: what one
// request stored (a new name, a friend request, a match search) is there for the next. Match time is
// a hand-driven clock with a fixed seed, so a run is the same every time.
//
// The first byte chooses what happens around the request: bit 6 seats the player in a match
// against another user first when it plays none (bit 7: the face-down game), bits 0-5 move the
// match clock on afterwards by that many half seconds (bots join, bots move, clocks run out).
//
// Property: every request is answered or refused without a crash, whatever its envelope and payload.

#include "FuzzSupport.h"

#include "server/game/GameServer.h"
#include "server/match/MatchService.h"
#include "server/missions/MissionsModule.h"
#include "server/rematch/RematchService.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace pavonex;
using namespace pavonex::server;

namespace {

const QString kConnection = QStringLiteral("fuzz-connection");

struct FuzzServer
{
    GameServer *server = nullptr;
    MatchService *matches = nullptr;
    ManualMatchClock *clock = nullptr;
    std::int64_t player = 0;
    std::int64_t opponent = 0;
};

QDateTime fixedNow()
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
}

FuzzServer &fuzzServer()
{
    static int argc = 1;
    static char name[] = "fuzz_client_request";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/pavonex-fuzz-server-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/pavonex-fuzz-server-XXXXXX"));
    // Before the server, so it is destroyed after the match service that holds timers on it.
    static ManualMatchClock clock;
    static GameServer server([] {
        GameServerOptions options;
        options.dataDir = dir.path();
        options.port = 0;
        options.clock = fixedNow;
        return options;
    }());
    static FuzzServer made = [] {
        FUZZ_CHECK(dir.isValid());
        MatchServiceOptions matchOptions;
        matchOptions.clock = &clock;
        matchOptions.botJoinAfter = std::chrono::seconds(2);
        matchOptions.seed = 1;
        auto module = std::make_unique<MatchModule>(matchOptions);
        MatchModule *matchModule = module.get();
        server.addModule(std::move(module));
        // Match ends and emoji count for the player's daily missions, which a claim may then name.
        server.addModule(std::make_unique<MissionsModule>(MissionsOptions{true}));
        server.addModule(std::make_unique<RematchModule>());
        FUZZ_CHECK(server.start());
        FuzzServer world{&server, matchModule->service(), &clock};
        // The player, and a few others for friends, profiles and challenges to name.
        world.player = server.users().createGuest(fixedNow());
        world.opponent = server.users().createGuest(fixedNow());
        for (int i = 0; i < 2; ++i)
            server.users().createGuest(fixedNow());
        server.sessions().attach(world.player, kConnection, net::PlayerStatus::Waiting, fixedNow());
        return world;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    FuzzServer &world = fuzzServer();
    fuzz::Input input(data, size);
    const std::uint8_t choice = input.takeByte();
    if ((choice & 0x40) && !world.matches->matchOf(world.player))
        world.matches->startMatch(world.player, world.opponent,
                                  (choice & 0x80) ? match::EGameKind::CoUp : match::EGameKind::CoTuong, 0,
                                  true);

    const std::string_view rest = input.rest();
    world.server->dispatcher().dispatch(kConnection, std::string(rest), HubServer::Completion());
    world.clock->advance(std::chrono::milliseconds(500) * (choice & 0x3f));
    // What the server left for "once the current work is done" (queued calls, deferred deletes), as
    // its event loop would run it; no timer of real time runs here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FUZZ_CHECK(world.server->sessions().userOf(kConnection).has_value());
    return 0;
}
