// pavonex-bot: headless players on the client's network layer, for demos, soak and load tests.
// Each logs in as a guest, finds games and plays them to the end (or watches highlighted matches),
// then the program prints one summary line and exits non-zero when anything went wrong.

#include "server/bot/BotClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pavonex::bot::BotClient;
using pavonex::bot::BotClientOptions;
using pavonex::bot::BotClientStats;

// The parsed command line. client is a template that main() copies for each bot, changing only the
// seed; seconds = 0 means no time limit.
struct RunSettings
{
    BotClientOptions client;
    int clients = 1;
    int seconds = 0;
    bool statsJson = false;
};

// The type is used as an index: 5 gives "Draw", while -1 or 7 gives "Other". The bound 7 must stay
// equal to the number of names.
const char *endTypeName(std::int32_t type)
{
    static const char *const names[] = {"Normal",         "OutOfTime", "Surrender", "Foul",
                                        "LockCheckmated", "Draw",      "Failure"};
    return type >= 0 && type < 7 ? names[type] : "Other";
}

// Reads one whole-number option with both limits included. Text that isn't a number, or doesn't
// fit an int, fails like a value out of range: --depth 5 prints that it wants a number from 1 to
// 4.
std::optional<int> intValue(const QCommandLineParser &parser, const QCommandLineOption &option, int least,
                            int most, std::ostream &err)
{
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < least || value > most) {
        err << "pavonex-bot: --" << option.names().front().toStdString() << " wants a number from " << least
            << " to " << most << "\n";
        return std::nullopt;
    }
    return value;
}

// Returns nullopt after printing the reason to the error stream, so the caller only has to exit.
std::optional<RunSettings> parseSettings(QCommandLineParser &parser, const QCoreApplication &app)
{
    parser.setApplicationDescription(QStringLiteral(
        "Headless Pavonex players: log in as guests, find games and play them to the end through the\n"
        "same requests a player's taps send, then print a summary (matches, moves, ends by type,\n"
        "errors). Exits with 1 when any error happened."));
    parser.addHelpOption();
    const QCommandLineOption hub(QStringLiteral("hub"), QStringLiteral("Hub address."), QStringLiteral("URL"),
                                 QStringLiteral("http://127.0.0.1:50001/main"));
    const QCommandLineOption matches(QStringLiteral("matches"),
                                     QStringLiteral("Matches each player plays (or watches)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption game(QStringLiteral("game"), QStringLiteral("cotuong or coup."),
                                  QStringLiteral("GAME"), QStringLiteral("cotuong"));
    const QCommandLineOption stake(QStringLiteral("stake"), QStringLiteral("Stake level 0 to 4."),
                                   QStringLiteral("K"), QStringLiteral("0"));
    const QCommandLineOption watch(
        QStringLiteral("watch"),
        QStringLiteral("Watch highlighted matches to their end instead of playing."));
    const QCommandLineOption think(QStringLiteral("think-ms"), QStringLiteral("Pause before each move."),
                                   QStringLiteral("MS"), QStringLiteral("300"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the move choices."),
                                  QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption depth(QStringLiteral("depth"),
                                   QStringLiteral("Plies the move search looks ahead (1 to 4)."),
                                   QStringLiteral("D"), QStringLiteral("2"));
    const QCommandLineOption direct(QStringLiteral("no-valid-moves"),
                                    QStringLiteral("Send each move without asking GET_VALID_MOVES first."));
    const QCommandLineOption seconds(
        QStringLiteral("seconds"),
        QStringLiteral("Stop after this many seconds (0: when the matches are played)."), QStringLiteral("S"),
        QStringLiteral("0"));
    const QCommandLineOption clients(QStringLiteral("clients"), QStringLiteral("Players in this process."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption statsJson(
        QStringLiteral("stats-json"),
        QStringLiteral("Also print the figures as one JSON line, move times included."));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Log every move and end."));
    parser.addOptions(
        {hub, matches, game, stake, watch, think, seed, depth, direct, seconds, clients, statsJson, verbose});
    // process() ends the program itself for --help and for unknown options, so the code below sees
    // only known ones.
    parser.process(app);

    RunSettings settings;
    BotClientOptions &c = settings.client;
    c.hubUrl = parser.value(hub);
    const QString gameName = parser.value(game).toLower();
    if (gameName == QLatin1String("cotuong"))
        c.gameType = pavonex::net::GameTypes::CO_TUONG;
    else if (gameName == QLatin1String("coup"))
        c.gameType = pavonex::net::GameTypes::CO_UP;
    else {
        std::cerr << "pavonex-bot: --game wants cotuong or coup\n";
        return std::nullopt;
    }
    // All six are read before any is tested, so one run reports every number out of range instead
    // of just the first.
    const auto n = intValue(parser, matches, 0, 1000000, std::cerr);
    const auto k = intValue(parser, stake, 0, 4, std::cerr);
    const auto t = intValue(parser, think, 0, 600000, std::cerr);
    const auto d = intValue(parser, depth, 1, 4, std::cerr);
    const auto s = intValue(parser, seconds, 0, 86400, std::cerr);
    const auto m = intValue(parser, clients, 1, 1000, std::cerr);
    bool seedOk = false;
    // Read apart from the others because a seed may use the full unsigned 64-bit range, which
    // intValue() can't return.
    const qulonglong seedValue = parser.value(seed).toULongLong(&seedOk);
    if (!seedOk) {
        std::cerr << "pavonex-bot: --seed wants a number\n";
        return std::nullopt;
    }
    if (!n || !k || !t || !d || !s || !m)
        return std::nullopt;
    c.matches = *n;
    // The stake level is passed on unchanged as the time type.
    c.timeType = *k;
    c.thinkTime = std::chrono::milliseconds(*t);
    c.searchDepth = *d;
    c.watch = parser.isSet(watch);
    // The option switches the question off, so its presence is inverted here.
    c.askValidMoves = !parser.isSet(direct);
    c.verbose = parser.isSet(verbose);
    c.seed = seedValue;
    settings.seconds = *s;
    settings.clients = *m;
    settings.statsJson = parser.isSet(statsJson);
    return settings;
}

// Adds up the bots' figures. The time samples are joined bot by bot, so their order is not the
// order in which they happened.
BotClientStats merged(const std::vector<std::unique_ptr<BotClient>> &bots)
{
    BotClientStats all;
    for (const auto &bot : bots) {
        const BotClientStats &s = bot->stats();
        all.matches += s.matches;
        all.watched += s.watched;
        all.moves += s.moves;
        all.movesSeen += s.movesSeen;
        all.wins += s.wins;
        all.losses += s.losses;
        all.draws += s.draws;
        for (const auto &[type, count] : s.endsByType)
            all.endsByType[type] += count;
        all.errors += s.errors;
        // The limit is for all bots together: if the first one kept ten texts, none of the later
        // ones is shown. errors still holds the full count.
        for (const std::string &text : s.errorTexts)
            if (all.errorTexts.size() < 10)
                all.errorTexts.push_back(text);
        all.lost += s.lost;
        all.duplicated += s.duplicated;
        all.logins += s.logins;
        all.reconnects += s.reconnects;
        all.resumed += s.resumed;
        all.moveLatencyUs.insert(all.moveLatencyUs.end(), s.moveLatencyUs.begin(), s.moveLatencyUs.end());
        all.searchUs.insert(all.searchUs.end(), s.searchUs.begin(), s.searchUs.end());
        all.thinkLateUs.insert(all.thinkLateUs.end(), s.thinkLateUs.begin(), s.thinkLateUs.end());
    }
    return all;
}

// Builds the line for people. A watcher has no wins or moves of its own, so that mode leaves out
// the results and shows the moves seen.
std::string summaryLine(const BotClientStats &s, bool watching)
{
    std::ostringstream out;
    out << "pavonex-bot: " << (watching ? "watched " : "matches ") << (watching ? s.watched : s.matches);
    if (!watching)
        out << " (won " << s.wins << ", lost " << s.losses << ", drawn " << s.draws << ")";
    out << ", moves " << (watching ? s.movesSeen : s.moves) << ", ends";
    if (s.endsByType.empty())
        out << " none";
    for (const auto &[type, count] : s.endsByType)
        out << " " << endTypeName(type) << " " << count;
    out << ", lost " << s.lost << ", duplicated " << s.duplicated << ", reconnects " << s.reconnects
        << " (matches resumed " << s.resumed << "), errors " << s.errors;
    return out.str();
}

// Quotes a text for JSON: quotes and backslashes get a backslash, and control characters are
// dropped rather than escaped, so a line break in an error can't split the output line.
std::string jsonText(const std::string &text)
{
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\')
            out += '\\';
        // The cast matters where char is signed: bytes of UTF-8 letters would be negative there
        // and be dropped as control characters.
        if (static_cast<unsigned char>(ch) < 0x20)
            continue;
        out += ch;
    }
    return out + "\"";
}

// Writes the JSON by hand in one pass, so the pieces depend on their order: each array is left
// open for the next step to close.
std::string statsJsonLine(const BotClientStats &s, int clients)
{
    std::ostringstream out;
    out << "{\"clients\":" << clients << ",\"matches\":" << s.matches << ",\"watched\":" << s.watched
        << ",\"moves\":" << s.moves << ",\"moves_seen\":" << s.movesSeen << ",\"wins\":" << s.wins
        << ",\"losses\":" << s.losses << ",\"draws\":" << s.draws << ",\"ends\":{";
    bool first = true;
    for (const auto &[type, count] : s.endsByType) {
        out << (first ? "" : ",") << "\"" << endTypeName(type) << "\":" << count;
        first = false;
    }
    out << "},\"errors\":" << s.errors << ",\"lost\":" << s.lost << ",\"duplicated\":" << s.duplicated
        << ",\"logins\":" << s.logins << ",\"reconnects\":" << s.reconnects << ",\"resumed\":" << s.resumed
        << ",\"error_texts\":[";
    for (std::size_t i = 0; i < s.errorTexts.size(); ++i)
        out << (i ? "," : "") << jsonText(s.errorTexts[i]);
    // Each call first closes the array before it, then opens its own. The first call therefore
    // ends error_texts, and the closing text after the last call ends think_late_us and the
    // object.
    const auto list = [&](const char *key, const std::vector<std::int64_t> &values) {
        out << "],\"" << key << "\":[";
        for (std::size_t i = 0; i < values.size(); ++i)
            out << (i ? "," : "") << values[i];
    };
    list("latency_us", s.moveLatencyUs);
    list("search_us", s.searchUs);
    list("think_late_us", s.thinkLateUs);
    out << "]}";
    return out.str();
}

} // namespace

// Runs all bots on one event loop and thread. Exits with 2 for bad options, 1 when the run had
// problems or fell short, and 0 otherwise.
int main(int argc, char *argv[])
{
    // Must exist before the bots, whose timers need it, and outlives them because it is declared
    // first.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pavonex-bot"));
    QCommandLineParser parser;
    const auto settings = parseSettings(parser, app);
    if (!settings)
        return 2;
    // Set before any bot exists. Only debug lines are silenced; warnings, which include every bot
    // error, still appear.
    if (!settings->client.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    std::vector<std::unique_ptr<BotClient>> bots;
    // Bots still to finish. Each emits finished() at most once, so the count can't drop twice for
    // one bot, even when the time limit stops those already done.
    int running = settings->clients;
    bool timedOut = false;
    for (int i = 0; i < settings->clients; ++i) {
        BotClientOptions options = settings->client;
        // Spreads the seeds so that bots don't all make the same choices: with seed 1 the first
        // three get 1, 7920 and 15839.
        options.seed = settings->client.seed + std::uint64_t(i) * 7919;
        bots.push_back(std::make_unique<BotClient>(options));
        // Connected before start(), which can emit finished() at once. The quit is posted to the
        // event loop rather than called directly, so it isn't lost if the last bot finishes before
        // the loop runs.
        QObject::connect(bots.back().get(), &BotClient::finished, &app, [&running] {
            if (--running == 0)
                QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        });
    }
    if (settings->seconds > 0) {
        // Stopping the last running bot brings the count to 0 and so ends the loop as well.
        QTimer::singleShot(std::chrono::seconds(settings->seconds), &app, [&] {
            timedOut = true;
            for (auto &bot : bots)
                bot->stop();
        });
    }
    for (auto &bot : bots)
        bot->start();
    // With --matches 0 every bot has finished inside start(), and there is nothing to wait for.
    if (running > 0)
        app.exec();

    const BotClientStats all = merged(bots);
    std::cout << summaryLine(all, settings->client.watch) << "\n";
    for (const std::string &text : all.errorTexts)
        std::cout << "pavonex-bot: error: " << text << "\n";
    if (settings->statsJson)
        std::cout << statsJsonLine(all, settings->clients) << "\n";
    std::cout.flush();
    // The total over all bots: 5 matches with 20 clients makes 100. The option limits keep it at
    // 1000000000 at most, which fits a 32-bit int.
    const int wanted = settings->client.matches * settings->clients;
    const int done = settings->client.watch ? all.watched : all.matches;
    // A run cut off by --seconds isn't expected to reach the total. One that ends by itself must,
    // so a bot that gave up early shows here too.
    const bool complete = timedOut || done >= wanted;
    // The conditional applies to the whole chain of conditions, so one lost or duplicated move is
    // enough for exit code 1, even after a time limit.
    return all.errors == 0 && all.lost == 0 && all.duplicated == 0 && complete ? 0 : 1;
}
