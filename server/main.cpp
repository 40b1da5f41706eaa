// pavonex-server: the local game server. One port carries the hub (SignalR over WebSockets) and
// the plain HTTP routes. SIGTERM and SIGINT stop it gracefully: every client is told to come back
// (Close with allowReconnect), the running matches are kept, the write-ahead log is emptied, and it
// exits 0.

#include "server/economy/EconomyModule.h"
#include "server/game/GameControl.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"
#include "server/hub/ControlSurface.h"
#include "server/hub/HopTimes.h"
#include "server/match/MatchControl.h"
#include "server/rules/PerftCommand.h"
#include "server/social/SocialControl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimeZone>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Filled by parseSettings and read once by main, which copies each value into the server's
// options. The initialisers of port, botWait and rematchWait repeat the defaults of the command
// line; parsing overwrites them, so a changed default belongs in the option's definition too. For
// perAddress, newGuestsPerAddress and ioThreads, 0 means the option was not given, which is why
// parseSettings refuses an explicit 0.
struct ServerSettings
{
    // The parsed address is what the server listens on; hostText keeps the words as typed for the
    // messages and the printed URL.
    QHostAddress host;
    QString hostText;
    quint16 port = 50001;
    QString dataDir;
    bool control = false;
    bool manualClock = false;
    std::chrono::milliseconds botWait{10000};
    std::chrono::milliseconds rematchWait{20000};
    QString partnerKey;
    QString storePublicKey; // empty: the dev store's development key
    bool production = false;
    int perAddress = 0;          // 0: the defaults
    int newGuestsPerAddress = 0; // 0: from perAddress or the default
    qlonglong startingGold = pavonex::server::kNewUserGold;
    QString levelsFile;      // empty: the server's own ladder
    QString missionTimeZone; // empty: no daily missions
    int ioThreads = 0;       // 0: one per core
    bool hopTimes = false;
};

// How long a graceful stop waits for the clients to answer their Close.
constexpr std::chrono::milliseconds kStopGrace{1000};

// The stop signals reach the event loop through a socket pair (a signal handler may only write).
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where write is among the few calls POSIX allows. The value of the byte
// carries nothing: its arrival wakes the notifier that main sets on the other end.
void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Gives false when the socket pair or either handler cannot be set up, and main then refuses to
// start.
bool watchStopSignals()
{
    // The pair has to exist before the handlers are installed, or an early signal would write to
    // descriptor -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    // The word struct is needed because a function has the same name.
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls that a stop signal interrupts are resumed where the system
    // supports it, instead of failing with EINTR in code that does not expect it.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// Commands that run once and exit instead of serving.
// `--perft FEN DEPTH` checks the move generator: the FEN may also come unquoted, as several words.
std::optional<int> runOneShotCommand(const QCommandLineParser &parser)
{
    // No value means that no such command was asked for and the server should go on to serve.
    if (!parser.isSet(QStringLiteral("perft")))
        return std::nullopt;
    // The last word is the depth and the words before it are joined again with spaces. For the
    // seven words "BOARD w - - 0 1 3" the depth is 3 and the FEN is "BOARD w - - 0 1".
    QStringList args = parser.positionalArguments();
    bool ok = false;
    const int depth = args.isEmpty() ? 0 : args.takeLast().toInt(&ok);
    // With no arguments ok is still false from its initialiser; with a single one takeLast has
    // emptied the list. Both end here, as does a last word that is not a number.
    if (!ok || args.isEmpty()) {
        std::cerr << "pavonex-server: --perft wants a FEN and a depth\n";
        return 2;
    }
    return pavonex::rules::runPerftCommand(args.join(QLatin1Char(' ')).toStdString(), depth, std::cout);
}

// Defines the options, parses the command line and checks the values in turn. The first bad value
// writes one line to err and gives no value, which main turns into exit code 2. The parser is the
// caller's because runOneShotCommand reads it afterwards.
std::optional<ServerSettings> parseSettings(QCommandLineParser &parser, const QCoreApplication &app,
                                            QTextStream &err)
{
    parser.setApplicationDescription(
        QStringLiteral(
            "Pavonex local game server: the hub at http://HOST:PORT/main and its HTTP routes.\n\n") +
        pavonex::server::controlSurfaceHelp() + pavonex::server::gameControlHelp() +
        pavonex::server::matchControlHelp() + pavonex::server::socialControlHelp());
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port for HTTP and WebSocket (0 picks a free one)."),
                                        QStringLiteral("N"), QStringLiteral("50001"));
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("Address to listen on (an IP address or localhost)."),
                                        QStringLiteral("HOST"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("Folder of the database and served files (created when missing)."),
        QStringLiteral("DIR"), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const QCommandLineOption controlOption(
        QStringLiteral("control"),
        QStringLiteral("Enable the test control surface under /control/ (loopback only)."));
    const QCommandLineOption botWaitOption(
        QStringLiteral("bot-wait"),
        QStringLiteral(
            "Milliseconds a player waits in matchmaking before a bot takes the other seat (0: never)."),
        QStringLiteral("MS"), QStringLiteral("10000"));
    const QCommandLineOption rematchWaitOption(
        QStringLiteral("rematch-wait"),
        QStringLiteral("Milliseconds an offer of a rematch waits for the opponent's answer."),
        QStringLiteral("MS"), QStringLiteral("20000"));
    const QCommandLineOption perftOption(
        QStringLiteral("perft"),
        QStringLiteral("Print the legal move counts of a Xiangqi position (arguments: FEN DEPTH) and exit."));
    const QCommandLineOption manualClockOption(
        QStringLiteral("manual-clock"),
        QStringLiteral("Match clocks move only by POST /control-match/clock (tests; with --control)."));
    const QCommandLineOption partnerKeyOption(
        QStringLiteral("partner-key"),
        QStringLiteral("The identity API's partner key, 12 printable ASCII characters (default: the local "
                       "key the client also defaults to; or PAVONEX_PARTNER_KEY)."),
        QStringLiteral("KEY"));
    const QCommandLineOption storeKeyOption(
        QStringLiteral("store-key"),
        QStringLiteral("The store's public key that receipts are checked with, 64 hexadecimal digits "
                       "(default: the dev store's development key, for local play only; or "
                       "PAVONEX_STORE_PUBLIC_KEY)."),
        QStringLiteral("HEX"));
    const QCommandLineOption productionOption(
        QStringLiteral("production"),
        QStringLiteral("Refuse to start with development secrets such as the dev store's key (or "
                       "PAVONEX_PRODUCTION=1)."));
    const QCommandLineOption perAddressOption(
        QStringLiteral("per-address"),
        QStringLiteral("Open connections, and new guests in a row, one address may have (default 64 and 200; "
                       "load tests from one machine want more)."),
        QStringLiteral("N"));
    const QCommandLineOption newGuestsOption(
        QStringLiteral("new-guests-per-address"),
        QStringLiteral("New guest accounts one address may make in a row, refilled at 2 a second (default "
                       "200, or --per-address when larger; a load test from one machine stands for many "
                       "players' addresses)."),
        QStringLiteral("N"));
    const QCommandLineOption startingGoldOption(
        QStringLiteral("starting-gold"), QStringLiteral("Gold a new account starts with."),
        QStringLiteral("GOLD"), QString::number(pavonex::server::kNewUserGold));
    const QCommandLineOption levelsOption(
        QStringLiteral("levels"),
        QStringLiteral("The endgame levels' ladder file (JSON; default: the one the server ships with)."),
        QStringLiteral("FILE"));
    const QCommandLineOption missionZoneOption(
        QStringLiteral("mission-timezone"),
        QStringLiteral("Time zone whose midnight starts a new day of daily missions (an IANA id)."),
        QStringLiteral("ZONE"), QStringLiteral("Asia/Ho_Chi_Minh"));
    const QCommandLineOption noMissionsOption(QStringLiteral("no-missions"),
                                              QStringLiteral("Offer no daily missions."));
    const QCommandLineOption ioThreadsOption(
        QStringLiteral("io-threads"),
        QStringLiteral("Threads for the connections' reading and writing (default: one per core)."),
        QStringLiteral("N"));
    const QCommandLineOption hopTimesOption(
        QStringLiteral("hop-times"),
        QStringLiteral("At the stop, print where the requests' time went inside the server (load runs)."));
    // An option left out of this list is unknown to the parser, so using it on the command line
    // would be an error.
    parser.addOptions({portOption, hostOption, dataOption, controlOption, botWaitOption, perftOption,
                       manualClockOption, partnerKeyOption, storeKeyOption, productionOption,
                       perAddressOption, startingGoldOption, levelsOption, missionZoneOption,
                       noMissionsOption, rematchWaitOption, ioThreadsOption, newGuestsOption,
                       hopTimesOption});
    // Prints and exits the process by itself for --help and for unknown options, so the code below
    // runs only with a command line that parsed.
    parser.process(app);

    ServerSettings settings;
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // The range is checked before the cast to 16 bits: 65536 would otherwise wrap to 0, which asks
    // for a free port.
    if (!ok || port > 65535) {
        err << "pavonex-server: --port wants a number from 0 to 65535\n";
        return std::nullopt;
    }
    settings.port = quint16(port);
    settings.hostText = parser.value(hostOption);
    // setAddress reads only literal IP addresses and looks up no names, so localhost is mapped by
    // hand, to the IPv4 loopback address.
    if (settings.hostText == u"localhost") {
        settings.host = QHostAddress::LocalHost;
    } else if (!settings.host.setAddress(settings.hostText)) {
        err << "pavonex-server: --host wants an IP address\n";
        return std::nullopt;
    }
    settings.dataDir = parser.value(dataOption);
    settings.control = parser.isSet(controlOption);
    settings.hopTimes = parser.isSet(hopTimesOption);
    settings.manualClock = parser.isSet(manualClockOption);
    // 0 is allowed here, as it turns the bots off, while the rematch wait below has to be at least
    // 1.
    const qlonglong botWait = parser.value(botWaitOption).toLongLong(&ok);
    if (!ok || botWait < 0) {
        err << "pavonex-server: --bot-wait wants a number of milliseconds, 0 or more\n";
        return std::nullopt;
    }
    settings.botWait = std::chrono::milliseconds(botWait);
    const qlonglong rematchWait = parser.value(rematchWaitOption).toLongLong(&ok);
    if (!ok || rematchWait < 1) {
        err << "pavonex-server: --rematch-wait wants a number of milliseconds, 1 or more\n";
        return std::nullopt;
    }
    settings.rematchWait = std::chrono::milliseconds(rematchWait);
    // Checked only when given, so that the 0 standing for the default stays in place otherwise.
    // The same holds for the next two options.
    if (parser.isSet(perAddressOption)) {
        settings.perAddress = parser.value(perAddressOption).toInt(&ok);
        if (!ok || settings.perAddress < 1) {
            err << "pavonex-server: --per-address wants a number, 1 or more\n";
            return std::nullopt;
        }
    }
    if (parser.isSet(newGuestsOption)) {
        settings.newGuestsPerAddress = parser.value(newGuestsOption).toInt(&ok);
        if (!ok || settings.newGuestsPerAddress < 1) {
            err << "pavonex-server: --new-guests-per-address wants a number, 1 or more\n";
            return std::nullopt;
        }
    }
    if (parser.isSet(ioThreadsOption)) {
        settings.ioThreads = parser.value(ioThreadsOption).toInt(&ok);
        if (!ok || settings.ioThreads < 1 || settings.ioThreads > 256) {
            err << "pavonex-server: --io-threads wants a number from 1 to 256\n";
            return std::nullopt;
        }
    }
    settings.startingGold = parser.value(startingGoldOption).toLongLong(&ok);
    // The upper bound is 2^48, itself accepted. The 1 is widened first because shifting a 32-bit
    // int by 48 is undefined.
    if (!ok || settings.startingGold < 0 || settings.startingGold > (qlonglong(1) << 48)) {
        err << "pavonex-server: --starting-gold wants a whole number from 0\n";
        return std::nullopt;
    }
    // The zone is checked before --no-missions clears it, so a bad zone is refused even when no
    // missions are wanted.
    settings.missionTimeZone = parser.value(missionZoneOption);
    if (!QTimeZone(settings.missionTimeZone.toLatin1()).isValid()) {
        err << "pavonex-server: --mission-timezone wants a time zone such as Asia/Ho_Chi_Minh\n";
        return std::nullopt;
    }
    if (parser.isSet(noMissionsOption))
        settings.missionTimeZone.clear();
    // An option on the command line wins over the environment variable, even with an empty value.
    // An empty key passes the check below and leaves the server's own default in force.
    settings.partnerKey = parser.isSet(partnerKeyOption) ? parser.value(partnerKeyOption)
                                                         : qEnvironmentVariable("PAVONEX_PARTNER_KEY");
    if (!settings.partnerKey.isEmpty()) {
        // The class begins at 0x21, so a space (0x20) is refused along with control characters and
        // anything beyond ASCII.
        static const QRegularExpression printable(QStringLiteral("^[\\x21-\\x7e]{12}$"));
        if (!printable.match(settings.partnerKey).hasMatch()) {
            err << "pavonex-server: the partner key wants 12 printable ASCII characters\n";
            return std::nullopt;
        }
    }
    settings.levelsFile = parser.value(levelsOption);
    settings.storePublicKey = parser.isSet(storeKeyOption) ? parser.value(storeKeyOption)
                                                           : qEnvironmentVariable("PAVONEX_STORE_PUBLIC_KEY");
    // Only the exact value "1" in the environment counts; "true" or "yes" does not switch
    // production on.
    settings.production =
        parser.isSet(productionOption) || qEnvironmentVariable("PAVONEX_PRODUCTION") == QLatin1String("1");
    // A returned text is the reason for refusing the pair of key and mode. The production setting
    // must be known by now, so it is read first.
    if (const auto refusal = pavonex::server::storeKeyRefusal(settings.storePublicKey, settings.production)) {
        err << "pavonex-server: " << *refusal << " (--store-key or PAVONEX_STORE_PUBLIC_KEY)\n";
        return std::nullopt;
    }
    return settings;
}

} // namespace

// Exits with 2 for a bad command line, 1 when the server cannot start, the command's own code for
// --perft, and otherwise with the event loop's code.
int main(int argc, char *argv[])
{
    // Every file and folder the server makes (the database, its logs, keys, pictures) is the owner's.
    ::umask(077);
    QCoreApplication app(argc, argv);
    // Set before parseSettings, because the default of --data comes from AppDataLocation, whose
    // path contains the application name.
    QCoreApplication::setApplicationName(QStringLiteral("pavonex-server"));
    pavonex::server::installServerLog();
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    const auto settings = parseSettings(parser, app, err);
    if (!settings)
        return 2;
    // Comes after parseSettings, which has processed the parser by then. The settings are
    // therefore checked for --perft as well, but no data folder is made and no port opened.
    if (const auto exitCode = runOneShotCommand(parser))
        return *exitCode;

    // Succeeds when the folder is already there; missing parents are created too.
    if (!QDir().mkpath(settings->dataDir)) {
        err << "pavonex-server: cannot create the data folder " << settings->dataDir << "\n";
        return 1;
    }

    pavonex::server::GameServerOptions options;
    options.dataDir = settings->dataDir;
    options.host = settings->host;
    options.port = settings->port;
    options.control = settings->control;
    options.botWait = settings->botWait;
    options.rematchLifetime = settings->rematchWait;
    options.manualMatchClock = settings->manualClock;
    // The connection limit is set exactly, while the burst of new guests is only ever raised. With
    // a default burst of 200, a value of 100 gives 100 connections and leaves 200 guests; 1000
    // gives 1000 of both.
    if (settings->perAddress > 0) {
        options.hub.maxConnectionsPerAddress = std::size_t(settings->perAddress);
        options.storageWritesPerAddress.burst =
            std::max(options.storageWritesPerAddress.burst, settings->perAddress);
    }
    // Must follow the block above, since this more specific option replaces the burst outright and
    // may also lower it.
    if (settings->newGuestsPerAddress > 0)
        options.storageWritesPerAddress.burst = settings->newGuestsPerAddress;
    options.hub.ioThreads = settings->ioThreads;
    // Made only on request. The pointer in options is kept so that the report can be printed after
    // the event loop ends.
    if (settings->hopTimes)
        options.hub.hopTimes = std::make_shared<pavonex::server::HopTimes>();
    options.newUserGold = settings->startingGold;
    options.levelsFile = settings->levelsFile;
    options.missionTimeZone = settings->missionTimeZone;
    // Done before the server starts, so that a signal during the start is not fatal: its byte
    // waits in the socket until the notifier below reads it.
    if (!watchStopSignals()) {
        err << "pavonex-server: cannot watch the stop signals\n";
        return 1;
    }
    if (!settings->partnerKey.isEmpty())
        options.partnerKey = settings->partnerKey;
    options.storePublicKeyHex = settings->storePublicKey;
    if (settings->storePublicKey.isEmpty())
        qCWarning(pavonex::server::lcServer)
            << "store receipts are checked with the dev store's development key: local play only";
    pavonex::server::GameServer game(options);
    if (!game.start()) {
        err << "pavonex-server: cannot serve on " << settings->hostText << ":" << settings->port << ": "
            << game.errorString() << "\n";
        return 1;
    }
    const pavonex::server::HubServer &hub = game.hub();
    // An IPv6 address needs brackets in a URL to set its colons apart from the one before the
    // port: ::1 is shown as [::1].
    QString hostText = settings->hostText;
    if (settings->host.protocol() == QAbstractSocket::IPv6Protocol)
        hostText = '[' + hostText + ']';
    // The port comes from the hub and not from the settings, as with --port 0 the real one is
    // known only after the start.
    out << "pavonex-server listening on http://" << hostText << ":" << hub.port() << hub.options().hubPath
        << "\n";
    // Both buffers are emptied, first the stream's and then stdio's. Into a pipe stdout is usually
    // fully buffered, and a program waiting for this line to learn the port would not see it.
    out.flush();
    std::fflush(stdout);

    // From here on the stop runs in the event loop: the first signal starts it, and a timer
    // finishes it. The lambdas refer to locals of main, which outlive app.exec().
    QSocketNotifier stopSignals(g_signalPipe[0], QSocketNotifier::Read);
    QTimer stopWait;
    QDeadlineTimer stopDeadline;
    QObject::connect(&stopSignals, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        // One byte is taken per call; while more are waiting the notifier fires again.
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        // The running timer doubles as the mark of a stop in progress, so a second signal neither
        // restarts the stop nor extends the deadline.
        if (stopWait.isActive())
            return; // stopping already
        game.beginStop();
        stopDeadline = QDeadlineTimer(kStopGrace);
        // Looks every 10 ms whether the clients have gone. With none connected the stop ends at
        // the first tick; a client that never answers holds it for about the 1000 ms of
        // kStopGrace.
        stopWait.start(10);
    });
    QObject::connect(&stopWait, &QTimer::timeout, &app, [&] {
        if (game.hasConnections() && !stopDeadline.hasExpired())
            return;
        // The timer is stopped first so that it cannot fire again, and the server is stopped
        // before the loop is told to quit. quit() makes exec() return 0.
        stopWait.stop();
        game.stop();
        QCoreApplication::quit();
    });
    const int code = app.exec();
    // Printed only after the loop has ended, so the report covers the whole run.
    if (options.hub.hopTimes)
        std::cout << options.hub.hopTimes->report() << std::flush;
    std::cerr << "pavonex-server stopped\n";
    return code;
}
