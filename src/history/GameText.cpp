/*
 * Turns a record into game text and back, with the rules code as judge of what is read. Writing
 * converts every stored move before it lays out tags and wrapped moves, so one unreadable move
 * yields only an error. Reading has two stages: the text is first split into tags and move tokens,
 * then the start position is set up and the tokens are played on it in order. Both directions
 * return either a result or a line for the player.
 */
#include "history/GameText.h"

#include "match/notation/MoveInfo.h"
#include "server/rules/PlayedMove.h"
#include "server/rules/Position.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimeZone>

namespace pavonex::history {

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

namespace {

constexpr int kLineWidth = 79;

// Backslashes are doubled before quotes are escaped; the other order would double the backslash
// just put before a quote. The name a"b comes out as "a\"b".
QString quoted(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString tag(const char *name, const QString &value)
{
    // Both values go in with one arg call, so a %2 inside a player's name stays as text and is not
    // filled in.
    return QStringLiteral("[%1 %2]\n").arg(QLatin1String(name), quoted(value));
}

bool isResultToken(const QString &token)
{
    return token == QLatin1String("1-0") || token == QLatin1String("0-1") ||
           token == QLatin1String("1/2-1/2") || token == QLatin1String("*");
}

// An ICCS move ("h2e2", "H2-E2") as the two cells of the board.
std::optional<std::pair<net::ChessCoordinate, net::ChessCoordinate>> cellsOf(const QString &token)
{
    static const QRegularExpression iccs(QStringLiteral("^([a-iA-I])([0-9])-?([a-iA-I])([0-9])$"));
    const QRegularExpressionMatch m = iccs.match(token);
    if (!m.hasMatch())
        return std::nullopt;
    // The rank is the group after its file, and rows count the other way from ranks: h2e2 gives
    // files 7 and 4 and, by 9 - 2, row 7 for both cells.
    auto cell = [&](int fileGroup) {
        const int file = m.captured(fileGroup).toLower().at(0).unicode() - 'a';
        const int rank = m.captured(fileGroup + 1).toInt();
        return net::ChessCoordinate(std::int8_t(file), std::int8_t(9 - rank));
    };
    return std::make_pair(cell(1), cell(3));
}

// A game text split into its tags and its move tokens; comments, variations and annotation
// glyphs are passed over.
struct Parsed
{
    QHash<QString, QString> tags;
    QStringList moves;
    QString endToken;
};

// Walks the text once, gathering plain characters into token; spaces and marks flush it first.
// Damaged text is no error here: an unclosed comment swallows the rest, and a wrong token is left
// for readGameText to refuse.
Parsed parse(const QString &text)
{
    Parsed out;
    static const QRegularExpression tagPattern(
        QStringLiteral(R"re(^\[\s*([A-Za-z0-9_]+)\s+"((?:[^"\\]|\\.)*)"\s*\]$)re"));
    static const QRegularExpression moveNumber(QStringLiteral(R"(^[0-9]+\.+)"));
    static const QRegularExpression annotation(QStringLiteral(R"([!?+#]+$)"));
    const qsizetype n = text.size();
    int depth = 0; // inside a variation
    qsizetype i = 0;
    QString token;
    auto flush = [&] {
        QString t = token;
        token.clear();
        if (t.isEmpty() || depth > 0 || !out.endToken.isEmpty())
            return;
        if (isResultToken(t)) {
            out.endToken = t;
            return;
        }
        // 1.h2e2!? becomes h2e2, and a lone 1... becomes empty and adds no move.
        t.remove(moveNumber);
        t.remove(annotation);
        if (!t.isEmpty())
            out.moves.append(t);
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            flush();
            ++i;
        } else if (c == QLatin1Char('{')) {
            flush();
            const qsizetype end = text.indexOf(QLatin1Char('}'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char(';') ||
                   (c == QLatin1Char('%') && (i == 0 || text.at(i - 1) == QLatin1Char('\n')))) {
            flush();
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('(')) {
            // Flushing before the depth changes counts a move that touches the opening bracket as
            // part of the line outside; at the closing bracket the same order still drops the
            // variation's last move.
            flush();
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            flush();
            // A stray closing bracket stops at 0; at -1 the next variation would count as depth 0
            // and its moves would join the game.
            depth = std::max(0, depth - 1);
            ++i;
        } else if (c == QLatin1Char('$')) {
            flush();
            ++i;
            while (i < n && text.at(i).isDigit())
                ++i;
        } else if (c == QLatin1Char('[') && depth == 0) {
            flush();
            // Looks for the closing bracket outside quotes, so a value such as "Cup [final]" stays
            // whole; an escaped quote does not end the value.
            qsizetype end = i + 1;
            bool escaped = false, inQuote = false;
            for (; end < n; ++end) {
                const QChar d = text.at(end);
                if (escaped)
                    escaped = false;
                else if (d == QLatin1Char('\\'))
                    escaped = true;
                else if (d == QLatin1Char('"'))
                    inQuote = !inQuote;
                else if (d == QLatin1Char(']') && !inQuote)
                    break;
            }
            const QRegularExpressionMatch m = tagPattern.match(text.mid(i, end + 1 - i));
            if (m.hasMatch()) {
                QString value = m.captured(2);
                value.replace(QLatin1String("\\\""), QLatin1String("\""))
                    .replace(QLatin1String("\\\\"), QLatin1String("\\"));
                out.tags.insert(m.captured(1).toLower(), value);
            } else {
                token = text.mid(i, end + 1 - i); // read as a token, refused as a move
                flush();
            }
            // With no closing bracket end is n, so i passes n and the walk stops.
            i = end + 1;
        } else {
            token.append(c);
            ++i;
        }
    }
    flush();
    return out;
}

QDateTime dateOf(const QHash<QString, QString> &tags)
{
    const QDate utcDate =
        QDate::fromString(tags.value(QStringLiteral("utcdate")), QStringLiteral("yyyy.MM.dd"));
    const QTime utcTime =
        QTime::fromString(tags.value(QStringLiteral("utctime")), QStringLiteral("HH:mm:ss"));
    if (utcDate.isValid())
        return QDateTime(utcDate, utcTime.isValid() ? utcTime : QTime(0, 0), QTimeZone::utc());
    const QDate date = QDate::fromString(tags.value(QStringLiteral("date")), QStringLiteral("yyyy.MM.dd"));
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

} // namespace

QString xiangqiStartFen()
{
    return QString::fromStdString(rules::Position::xiangqiStart().fen());
}

// The reverse of cellsOf: cell (7, 9) is h0. A cell off the 9 by 10 board gives the empty text,
// which writeGameText reports as an unreadable move.
QString iccsOf(const std::string &moveText)
{
    const std::optional<match::MoveInfo> move = match::MoveInfo::Parse(moveText);
    if (!move)
        return QString();
    auto cell = [](const net::ChessCoordinate &c) {
        if (c.X < 0 || c.X > 8 || c.Y < 0 || c.Y > 9)
            return QString();
        return QString(QChar('a' + c.X)) + QString::number(9 - c.Y);
    };
    const QString from = cell(move->FromCoord), to = cell(move->ToCoord);
    return from.isEmpty() || to.isEmpty() ? QString() : from + to;
}

GameTextResult writeGameText(const GameRecord &record)
{
    if (record.gameType != std::int32_t(match::EGameKind::CoTuong))
        return {{}, QStringLiteral("Ván CỜ ÚP không có dạng văn bản cờ chuẩn để xuất.")};
    QStringList moves;
    for (std::size_t i = 0; i < record.moves.size(); ++i) {
        const QString move = iccsOf(record.moves[i]);
        if (move.isEmpty())
            return {{}, QStringLiteral("Nước đi thứ %1 của ván không đọc được.").arg(i + 1)};
        moves.append(move);
    }
    const QString fen = record.startFen.isEmpty() ? xiangqiStartFen() : record.startFen;
    // The second field of a FEN is the side to move; it decides the numbering below.
    const bool blackFirst = fen.section(QLatin1Char(' '), 1, 1) == QLatin1String("b");
    const QString result = isResultToken(record.result) ? record.result : QStringLiteral("*");
    const QDateTime when = record.started.isValid() ? record.started : record.ended;

    QString text;
    text += tag("Event", record.matchId ? QStringLiteral("Pavonex #%1").arg(record.matchId)
                                        : QStringLiteral("Pavonex"));
    text += tag("Site", QStringLiteral("Pavonex"));
    text += tag("Date", when.isValid() ? when.toLocalTime().toString(QStringLiteral("yyyy.MM.dd"))
                                       : QStringLiteral("????.??.??"));
    text += tag("Round", QStringLiteral("-"));
    // PGN's first player is the side that starts the usual game: Red.
    text += tag("White", record.redName);
    text += tag("Black", record.blackName);
    text += tag("Result", result);
    text += tag("Variant", QStringLiteral("xiangqi"));
    text += tag("FEN", fen);
    text += tag("SetUp", QStringLiteral("1"));
    if (when.isValid()) {
        // dateOf prefers these two, so reading the text back gives the same moment to the second
        // in whatever time zone.
        text += tag("UTCDate", when.toUTC().toString(QStringLiteral("yyyy.MM.dd")));
        text += tag("UTCTime", when.toUTC().toString(QStringLiteral("HH:mm:ss")));
    }
    text += tag("PlyCount", QString::number(moves.size()));
    text += QLatin1Char('\n');

    QString line;
    // Breaks before a word that would pass kLineWidth: a line of 74 takes a 4-letter move (79),
    // one of 75 does not (80). A number and its move are one word and stay together.
    auto put = [&](const QString &word) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > kLineWidth) {
            text += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    };
    for (int ply = 0; ply < moves.size(); ++ply) {
        // With Black first, ply 0 shifts to 1 and is written "1...", and ply 1 shifts to 2 and
        // opens number 2. With Red first, plies 0 and 1 share number 1.
        const int shifted = ply + (blackFirst ? 1 : 0);
        if (shifted % 2 == 0)
            put(QStringLiteral("%1. %2").arg(shifted / 2 + 1).arg(moves[ply]));
        else if (ply == 0)
            put(QStringLiteral("1... %1").arg(moves[ply]));
        else
            put(moves[ply]);
    }
    put(result);
    text += line + QLatin1Char('\n');
    return {text, {}};
}

ImportResult readGameText(const QByteArray &utf8)
{
    // Counted in bytes before decoding; a text of exactly 262144 bytes still passes.
    if (utf8.size() > kMaxGameTextBytes)
        return {std::nullopt, QStringLiteral("Văn bản quá dài (hơn 256 KB), không phải một ván cờ.")};
    const Parsed parsed = parse(QString::fromUtf8(utf8));
    const QString notAGame = QStringLiteral("Đây không phải một ván cờ tướng.");
    if (parsed.tags.isEmpty() && parsed.moves.isEmpty())
        return {std::nullopt, notAGame};
    // A text without a Variant tag is taken as Xiangqi and left to its moves to prove it.
    const QString variant = parsed.tags.value(QStringLiteral("variant")).toLower();
    if (!variant.isEmpty() && variant != QLatin1String("xiangqi") &&
        variant != QLatin1String("chinese chess"))
        return {std::nullopt, QStringLiteral("Ván cờ này không phải cờ tướng (%1).").arg(variant)};

    std::optional<rules::Position> position;
    const QString fen = parsed.tags.value(QStringLiteral("fen"));
    if (!fen.isEmpty()) {
        std::string problem;
        position = rules::Position::fromFen(fen.toStdString(), &problem);
        if (!position)
            return {std::nullopt,
                    QStringLiteral("Thế cờ ban đầu không hợp lệ: %1").arg(QString::fromStdString(problem))};
    } else {
        position = rules::Position::xiangqiStart();
    }
    GameRecord record;
    record.gameType = std::int32_t(match::EGameKind::CoTuong);
    // Written anew by fen(), so the comparison is between two texts of the same form; the usual
    // start is stored as empty.
    const QString startFen = QString::fromStdString(position->fen());
    record.startFen = startFen == xiangqiStartFen() ? QString() : startFen;

    // The tokens share one position, so their order matters, and the first refusal ends the
    // reading with no record.
    for (int i = 0; i < parsed.moves.size(); ++i) {
        const QString &token = parsed.moves[i];
        const auto cells = cellsOf(token);
        if (!cells) {
            // Pasted prose fails on its first word and has no tags, so it is called no game at
            // all, not a game with a bad move.
            if (i == 0 && parsed.tags.isEmpty())
                return {std::nullopt, notAGame};
            return {std::nullopt,
                    QStringLiteral("Nước đi thứ %1 không đọc được: %2").arg(i + 1).arg(token.left(40))};
        }
        const std::optional<rules::Move> move = rules::moveBetween(cells->first, cells->second);
        const std::optional<rules::PlayedMove> played =
            move ? rules::playMove(*position, *move) : std::nullopt;
        if (!played)
            return {std::nullopt, QStringLiteral("Nước đi thứ %1 không hợp lệ: %2").arg(i + 1).arg(token)};
        record.moves.push_back(played->infoFor(rules::Viewer::Watcher).ToString());
    }
    // A Red tag goes before White, the tag writeGameText uses for the Red player.
    record.redName = parsed.tags.value(QStringLiteral("red"), parsed.tags.value(QStringLiteral("white")));
    record.blackName = parsed.tags.value(QStringLiteral("black"));
    const QString result = parsed.tags.value(QStringLiteral("result"), parsed.endToken);
    record.result = isResultToken(result) ? result : QStringLiteral("*");
    record.started = dateOf(parsed.tags);
    // The tags give one date for both ends. id and matchId keep their 0: the game is not in the
    // history and has no server match.
    record.ended = record.started;
    return {record, {}};
}

} // namespace pavonex::history
