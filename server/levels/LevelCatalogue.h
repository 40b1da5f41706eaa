#pragma once

// The ladder of endgame levels, read once at the server's start from a JSON file:
//   {"version":1,"levels":[{"number":1,"title":"…","kind":"mate","moves":1,"fen":"<Xiangqi FEN>",
//                           "solution":"h2h9"}, …]}
// `moves` is the number of Red moves allowed; `kind` "mate" or "ending"; `solution` the first winning
// move in UCI form; an optional `par` (at most `moves`, default `moves`) is the shortest forced win,
// which earns three stars. Levels are numbered 1, 2, … in the file's order.
//
// A level whose position does not read (not a FEN the rules accept, Black to move, a solution that is
// not a legal move there, a count out of range) stays on the ladder with its title but is marked
// broken, with a log line: starting it is refused. A file that does not read at all gives an empty
// ladder (logged).

#include "server/rules/Position.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pavonex::server::levels {

struct Level
{
    std::int32_t number = 0;
    QString title;
    QString kind; // "mate" or "ending"
    std::int32_t moves = 0;
    std::int32_t par = 0;
    std::string fen;
    std::string solution;
    std::optional<rules::Position> start; // nothing: the level is broken
    QString problem;                      // why it is broken
};

class LevelCatalogue
{
public:
    LevelCatalogue() = default;
    // Reads a ladder from JSON text; `source` names it in log lines.
    static LevelCatalogue fromJson(const QByteArray &json, const QString &source);
    static LevelCatalogue fromFile(const QString &path);

    const std::vector<Level> &levels() const { return m_levels; }
    // The level of a number, or null when out of range.
    const Level *level(std::int64_t number) const;
    int size() const { return int(m_levels.size()); }

private:
    std::vector<Level> m_levels;
};

// The ladder file of the source tree, the server's default.
QString defaultLevelsPath();

} // namespace pavonex::server::levels
