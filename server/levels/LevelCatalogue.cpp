/*
 * Turns the JSON ladder into a vector of levels and tests each one before it can be played.
 * `fromFile` loads the bytes and hands them to `fromJson`, which fills a Level per array entry and
 * passes it to `check`. Refused entries are stored too, so level n is found at index n - 1.
 */
#include "server/levels/LevelCatalogue.h"

#include "server/bots/UciNotation.h"
#include "server/game/ServerLog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pavonex::server::levels {

namespace {

// The most Red moves a level may allow: a generous clock must still fit them.
constexpr int kMostMoves = 50;

// Leaves either `start` set or `problem` filled: each failed test writes its reason and returns,
// and `start` is set after the last one. The position must be read first, because the solution's
// legality is tested on it.
void check(Level &level)
{
    std::string error;
    auto position = rules::Position::fromFen(level.fen, &error);
    if (!position) {
        level.problem = QStringLiteral("position does not read: %1").arg(QString::fromStdString(error));
        return;
    }
    if (position->sideToMove() != match::PieceColor::Red) {
        level.problem = QStringLiteral("Black to move; a level starts with Red");
        return;
    }
    if (level.kind != u"mate" && level.kind != u"ending") {
        level.problem = QStringLiteral("unknown kind \"%1\"").arg(level.kind);
        return;
    }
    // A missing or non-numeric `moves` reads as 0 and is refused here. With 3 moves, a par of 1 to
    // 3 passes and 4 does not.
    if (level.moves < 1 || level.moves > kMostMoves || level.par < 1 || level.par > level.moves) {
        level.problem = QStringLiteral("moves %1 / par %2 out of range").arg(level.moves).arg(level.par);
        return;
    }
    const auto solution = fromUciMove(level.solution);
    if (!solution || !position->isLegal(*solution)) {
        level.problem =
            QStringLiteral("solution %1 is not a legal move").arg(QString::fromStdString(level.solution));
        return;
    }
    level.start = std::move(position);
}

} // namespace

LevelCatalogue LevelCatalogue::fromJson(const QByteArray &json, const QString &source)
{
    LevelCatalogue catalogue;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonObject root = document.object();
    // A missing version reads as 0, so it is refused like a wrong one.
    if (error.error != QJsonParseError::NoError || !root.value(u"levels").isArray() ||
        root.value(u"version").toInt() != 1) {
        qCCritical(lcServer) << "levels file" << source << "does not read:"
                             << (error.error != QJsonParseError::NoError ? error.errorString()
                                                                         : QStringLiteral("not version 1"));
        return catalogue;
    }
    const QJsonArray levels = root.value(u"levels").toArray();
    for (qsizetype i = 0; i < levels.size(); ++i) {
        // An entry that is not an object becomes an empty one; `check` refuses it, but it keeps
        // its place, so later levels are not renumbered.
        const QJsonObject entry = levels.at(i).toObject();
        Level level;
        // The number comes from the position in the array; the entry's own "number" is not read.
        level.number = std::int32_t(i + 1);
        level.title = entry.value(u"title").toString();
        level.kind = entry.value(u"kind").toString();
        level.moves = entry.value(u"moves").toInt();
        level.par = entry.value(u"par").toInt(level.moves);
        level.fen = entry.value(u"fen").toString().toStdString();
        level.solution = entry.value(u"solution").toString().toStdString();
        if (level.title.isEmpty())
            level.title = QStringLiteral("Ải %1").arg(level.number);
        check(level);
        if (!level.start)
            qCCritical(lcServer) << "level" << level.number << "of" << source
                                 << "is refused:" << level.problem;
        catalogue.m_levels.push_back(std::move(level));
    }
    qCInfo(lcServer) << "levels:" << catalogue.size() << "from" << source;
    return catalogue;
}

LevelCatalogue LevelCatalogue::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcServer) << "levels file" << path << "cannot be opened:" << file.errorString();
        return {};
    }
    return fromJson(file.readAll(), path);
}

const Level *LevelCatalogue::level(std::int64_t number) const
{
    // The range is tested on the 64-bit value, before the cast, so 0 and negative numbers give
    // null instead of wrapping to a huge index.
    if (number < 1 || number > std::int64_t(m_levels.size()))
        return nullptr;
    // The pointer goes into the vector, so it is valid as long as the catalogue lives and is not
    // changed.
    return &m_levels[std::size_t(number - 1)];
}

QString defaultLevelsPath()
{
    return QStringLiteral(PAVONEX_LEVELS_FILE);
}

} // namespace pavonex::server::levels
