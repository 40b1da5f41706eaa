// pavonex-levelgen: finds the endgame levels with the Xiangqi engine and writes the ladder file.
//
// Run it again (from the build folder, fairy-stockfish installed) to make the committed data:
//   build/server/pavonex-levelgen --seed 1 --out server/levels/levels.json
// The same seed with the same engine gives the same file. It plays games until it has the levels
// it wants (LevelGenerator.h says how they are found); progress goes to the error output.
// To run the level checks on an existing file (what the data's test does):
//   build/server/pavonex-levelgen --check server/levels/levels.json
// Options: --engine PROGRAM (default: fairy-stockfish on PATH, else /usr/games/fairy-stockfish),
// --max-games N.

#include "server/levels/generator/LevelChecks.h"
#include "server/levels/generator/LevelFile.h"
#include "server/levels/generator/LevelGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <string>

namespace {

using namespace pavonex::levels;

void say(const std::string &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

int checkFile(const QString &path, EngineOracle &engine, const CheckLimits &limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say("cannot read " + path.toStdString());
        return 1;
    }
    const QByteArray text = file.readAll();
    std::string error;
    const auto levels = readLevels(std::string_view(text.constData(), std::size_t(text.size())), &error);
    if (!levels) {
        say(path.toStdString() + ": " + error);
        return 1;
    }
    int failures = 0;
    for (const Level &level : *levels) {
        if (auto problem = checkLevel(level, engine, limits)) {
            ++failures;
            say("level " + std::to_string(level.number) + ": " + *problem);
        }
    }
    say(std::to_string(levels->size()) + " levels, " + std::to_string(failures) + " failing");
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Finds the endgame levels and writes the ladder file.");
    parser.addHelpOption();
    const QCommandLineOption out("out", "Where to write the levels.", "file");
    const QCommandLineOption check("check", "Check the levels of a file instead.", "file");
    const QCommandLineOption seed("seed", "Seed of the games played.", "number", "1");
    const QCommandLineOption maxGames("max-games", "Games to play at most.", "number");
    const QCommandLineOption engineProgram("engine", "The UCI Xiangqi engine.", "program");
    parser.addOptions({out, check, seed, maxGames, engineProgram});
    parser.process(app);

    pavonex::server::UciEngineOptions engineOptions;
    engineOptions.program = parser.value(engineProgram);
    engineOptions.hashMegabytes = 64;
    EngineOracle engine(engineOptions);
    if (!engine.available()) {
        say("no Xiangqi engine found (install fairy-stockfish or pass --engine)");
        return 2;
    }
    GeneratorOptions options;
    if (parser.isSet(check))
        return checkFile(parser.value(check), engine, kLevelCheckLimits);
    if (!parser.isSet(out)) {
        say("--out or --check is needed; see --help");
        return 2;
    }
    bool ok = true;
    options.seed = parser.value(seed).toULongLong(&ok);
    if (ok && parser.isSet(maxGames))
        options.maxGames = parser.value(maxGames).toInt(&ok);
    if (!ok) {
        say("--seed and --max-games take whole numbers");
        return 2;
    }
    const std::vector<Level> levels = generateLevels(options, engine, say);
    QSaveFile file(parser.value(out));
    const std::string text = writeLevels(levels);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
        say("cannot write " + parser.value(out).toStdString());
        return 1;
    }
    say("wrote " + std::to_string(levels.size()) + " levels to " + parser.value(out).toStdString());
    return 0;
}
