/*
 * Turns a list of levels into JSON text and back. Writing builds the text by hand, which fixes the
 * field order and line breaks, while reading goes through Qt's parser and accepts keys in any
 * order. readLevels stops at the first problem and checks only the structure and field types;
 * whether the position and solution make sense is left to checkLevel.
 */
#include "server/levels/generator/LevelFile.h"

#include "platform/hub/HubProtocol.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pavonex::levels {
namespace {

std::string jsonString(std::string_view text)
{
    std::string out;
    hub::appendJsonString(out, text);
    return out;
}

const char *kindName(LevelKind kind)
{
    return kind == LevelKind::Mate ? "mate" : "ending";
}

} // namespace

std::string writeLevels(const std::vector<Level> &levels)
{
    std::string out = "{\"version\":" + std::to_string(kLevelFileVersion) + ",\"levels\":[\n";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Level &l = levels[i];
        out += "{\"number\":" + std::to_string(l.number) + ",\"title\":" + jsonString(l.title) +
               ",\"kind\":" + jsonString(kindName(l.kind)) + ",\"moves\":" + std::to_string(l.moves) +
               ",\"fen\":" + jsonString(l.fen) + ",\"solution\":" + jsonString(l.solution) + "}";
        // JSON allows no comma after the last element, so that line gets only its newline.
        out += i + 1 < levels.size() ? ",\n" : "\n";
    }
    out += "]}\n";
    return out;
}

std::optional<std::vector<Level>> readLevels(std::string_view text, std::string *error)
{
    const auto fail = [&](std::string why) -> std::optional<std::vector<Level>> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size())), &parseError);
    if (!doc.isObject())
        return fail("not a JSON object: " + parseError.errorString().toStdString());
    const QJsonObject root = doc.object();
    // A missing or non-numeric version becomes -1 and is refused like a wrong one.
    if (root.value("version").toInt(-1) != kLevelFileVersion)
        return fail("version is not " + std::to_string(kLevelFileVersion));
    if (!root.value("levels").isArray())
        return fail("no list of levels");
    std::vector<Level> levels;
    for (const QJsonValue &value : root.value("levels").toArray()) {
        // Names the place in the list, not the level's own number field: after two levels have
        // been read, the next error says "level 3".
        const std::string at = "level " + std::to_string(levels.size() + 1) + ": ";
        // An element that is not an object turns into an empty one, so it fails at the "number"
        // check below.
        const QJsonObject o = value.toObject();
        for (const char *key : {"number", "moves"}) {
            if (!o.value(key).isDouble())
                return fail(at + "no number in \"" + key + "\"");
        }
        for (const char *key : {"title", "kind", "fen", "solution"}) {
            if (!o.value(key).isString())
                return fail(at + "no text in \"" + key + "\"");
        }
        Level l;
        l.number = o.value("number").toInt();
        l.title = o.value("title").toString().toStdString();
        const QString kind = o.value("kind").toString();
        if (kind == "mate")
            l.kind = LevelKind::Mate;
        else if (kind == "ending")
            l.kind = LevelKind::Ending;
        else
            return fail(at + "unknown kind \"" + kind.toStdString() + "\"");
        // Qt's toInt gives 0 for a number with a fraction, so 1.5 moves reads as 0, which
        // checkLevel later refuses.
        l.moves = o.value("moves").toInt();
        l.fen = o.value("fen").toString().toStdString();
        l.solution = o.value("solution").toString().toStdString();
        levels.push_back(std::move(l));
    }
    return levels;
}

} // namespace pavonex::levels
