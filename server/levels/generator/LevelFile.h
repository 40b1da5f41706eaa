#pragma once

// The committed ladder of endgame levels (server/levels/levels.json), as the generator writes it and
// its checks read it back:
//   {"version":1,"levels":[{"number":1,"title":"Chiếu bí 1 nước","kind":"mate","moves":1,
//     "fen":"<Xiangqi FEN, Red to move>","solution":"h2h9"}, ...]}
// `moves` is how many Red moves the win may take; `solution` is a first winning move in UCI form.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavonex::levels {

enum class LevelKind { Mate, Ending };

struct Level
{
    int number = 0;
    std::string title;
    LevelKind kind = LevelKind::Mate;
    int moves = 0;
    std::string fen;
    std::string solution;
    bool operator==(const Level &) const = default;
};

constexpr int kLevelFileVersion = 1;

// The file's text: one level a line, fields in the order above, so a regenerated file diffs well.
std::string writeLevels(const std::vector<Level> &levels);
// The levels of a file's text; no value, with the reason in error, when it does not read (not JSON,
// another version, a level without its fields or with a kind other than "mate" and "ending").
std::optional<std::vector<Level>> readLevels(std::string_view text, std::string *error = nullptr);

} // namespace pavonex::levels
