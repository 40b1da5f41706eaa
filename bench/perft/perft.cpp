// Perft speed of the server's move generator on the Xiangqi start position, against the reference
// engine in the same run when it is installed (single thread). Prints both times and the ratio.
#include "server/rules/Perft.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr const char *kEngine = "/usr/games/fairy-stockfish";

struct Timed
{
    std::uint64_t nodes = 0;
    double seconds = 0;
};

Timed timeOurs(int depth)
{
    pavonex::rules::Position pos = pavonex::rules::Position::xiangqiStart();
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t nodes = pavonex::rules::perft(pos, depth);
    const auto end = std::chrono::steady_clock::now();
    return {nodes, std::chrono::duration<double>(end - start).count()};
}

// Reads engine output until a line starts with the prefix; returns that line.
std::optional<std::string> waitForLine(QProcess &engine, const std::string &prefix)
{
    while (true) {
        while (!engine.canReadLine()) {
            if (!engine.waitForReadyRead(600000)) {
                return std::nullopt;
            }
        }
        const std::string line = engine.readLine().trimmed().toStdString();
        if (line.rfind(prefix, 0) == 0) {
            return line;
        }
    }
}

std::optional<Timed> timeEngine(int depth)
{
    QProcess engine;
    engine.start(QString::fromLatin1(kEngine), {});
    if (!engine.waitForStarted()) {
        return std::nullopt;
    }
    engine.write("uci\n");
    if (!waitForLine(engine, "uciok")) {
        return std::nullopt;
    }
    engine.write("setoption name Threads value 1\nsetoption name UCI_Variant value xiangqi\nisready\n");
    if (!waitForLine(engine, "readyok")) {
        return std::nullopt;
    }
    engine.write("position startpos\n");
    const auto start = std::chrono::steady_clock::now();
    engine.write(("go perft " + std::to_string(depth) + "\n").c_str());
    const auto line = waitForLine(engine, "Nodes searched:");
    const auto end = std::chrono::steady_clock::now();
    engine.write("quit\n");
    engine.waitForFinished();
    if (!line) {
        return std::nullopt;
    }
    return Timed{std::strtoull(line->substr(std::string("Nodes searched:").size()).c_str(), nullptr, 10),
                 std::chrono::duration<double>(end - start).count()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int depth = argc > 1 ? std::atoi(argv[1]) : 5;
    const Timed ours = timeOurs(depth);
    std::printf("ours:   depth %d  %llu nodes  %.2f s  %.1f M nodes/s\n", depth,
                static_cast<unsigned long long>(ours.nodes), ours.seconds, ours.nodes / ours.seconds / 1e6);
    if (!QFileInfo::exists(QString::fromLatin1(kEngine))) {
        std::printf("engine: not installed, no ratio\n");
        return 0;
    }
    const auto engine = timeEngine(depth);
    if (!engine) {
        std::printf("engine: did not answer\n");
        return 1;
    }
    std::printf("engine: depth %d  %llu nodes  %.2f s  %.1f M nodes/s\n", depth,
                static_cast<unsigned long long>(engine->nodes), engine->seconds,
                engine->nodes / engine->seconds / 1e6);
    std::printf("ratio ours/engine: %.2f (goal: at most 2)%s\n", ours.seconds / engine->seconds,
                ours.nodes == engine->nodes ? "" : "  NODE COUNTS DIFFER");
    return ours.nodes == engine->nodes ? 0 : 1;
}
