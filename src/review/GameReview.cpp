/*
 * Reviews a played game by having an engine score the start position and the position after each
 * move, then marking the moves that lost too much. GameReviewer asks for one position at a time,
 * and each answer triggers the next request; after the last one the result is classified and sent
 * out. Scores come from the view of the side to move, so a move's cost joins two neighbouring
 * positions, and a game of n moves needs n + 1 of them. The result can be written to JSON and read
 * back, with the marks worked out afresh, and helpers turn scores and moves into text.
 */
#include "review/GameReview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pavonex::review {

Q_LOGGING_CATEGORY(lcReview, "pavonex.review")

using match::MoveInfo;
using match::PieceColor;
using match::PieceRole;

// Puts mates and plain scores on one scale. A nearer mate ranks higher, so mate in 2 gives
// kMateValue - 2 and mate in 5 gives kMateValue - 5; being mated mirrors this. A mate value of 0
// takes the negative branch, so the side to move counts as already mated. Plain scores are cut at
// kDecided, so swings beyond it cost nothing.
int Centipawns(EngineScore score)
{
    if (score.mate)
        return score.value > 0 ? kMateValue - score.value : -(kMateValue - std::abs(score.value));
    return std::clamp(score.value, -kDecided, kDecided);
}

// With 50 before and -20 after, the mover went from 50 to 20, and the sum gives the cost of 30.
int MoveCost(EngineScore before, EngineScore after)
{
    // after is the opponent's view: the mover's is its negation.
    return Centipawns(before) + Centipawns(after);
}

MoveMark ClassifyMove(EngineScore before, EngineScore after, int tempo)
{
    // The tempo allowance is a centipawn correction, so it is left out when either side of the
    // move is a mate score.
    const int cost = MoveCost(before, after) - (before.mate || after.mate ? 0 : tempo);
    // Tested from the largest threshold down, since a blunder's cost passes the smaller ones too.
    if (cost >= kBlunder)
        return MoveMark::Blunder;
    if (cost >= kMistake)
        return MoveMark::Mistake;
    if (cost >= kInaccuracy)
        return MoveMark::Inaccuracy;
    return MoveMark::None;
}

QString MarkText(MoveMark mark)
{
    switch (mark) {
    case MoveMark::Inaccuracy:
        return QStringLiteral("?!");
    case MoveMark::Mistake:
        return QStringLiteral("?");
    case MoveMark::Blunder:
        return QStringLiteral("??");
    case MoveMark::None:
        break;
    }
    return {};
}

// Text from red's view, whoever is to move: 137 with red to move gives "+1.4", with black to move
// "-1.4". Mates read "M3" when red mates and "-M3" when black does.
QString FormatEvaluation(EngineScore score, bool redToMove)
{
    if (score.mate) {
        const bool redMates = (score.value > 0) == redToMove;
        return (redMates ? QStringLiteral("M") : QStringLiteral("-M")) +
               QString::number(std::abs(score.value));
    }
    const int red = redToMove ? score.value : -score.value;
    const double pawns = std::round(red / 10.0) / 10.0;
    // Small scores round to zero, possibly negative zero: -4 would otherwise print with a minus
    // sign.
    if (pawns == 0)
        return QStringLiteral("0.0");
    return (pawns > 0 ? QStringLiteral("+") : QString()) + QString::number(pawns, 'f', 1);
}

// Red's part of an evaluation bar, from 0 to 1. A logistic curve maps 0 to 0.5 and 400 centipawns
// for red to about 0.73, while a mate fills the bar for the side that mates.
double RedShare(EngineScore score, bool redToMove)
{
    if (score.mate)
        return ((score.value > 0) == redToMove) ? 1.0 : 0.0;
    const int red = redToMove ? score.value : -score.value;
    return 1.0 / (1.0 + std::exp(-red / 400.0));
}

QString UciMove(const MoveInfo &move)
{
    // Y counts down from rank 10, so X 4, Y 9 is "e1" and X 0, Y 0 is "a10". MoveFromUci reverses
    // this.
    auto cell = [](match::ChessCoordinate c) {
        return QString(QChar(u'a' + c.X)) + QString::number(10 - c.Y);
    };
    return cell(move.FromCoord) + cell(move.ToCoord);
}

// Reads a move such as "a10a9" and fills in the pieces from the board, which must stand as it was
// before the move. Text left over, a cell off the board or an empty start cell gives nothing.
// Whether the piece may move that way is not checked.
std::optional<MoveInfo> MoveFromUci(const match::NotationBoard &board, const QString &uci)
{
    // a1..i10: the file letter, then one or two digits of rank.
    auto readCell = [&](qsizetype &at, match::ChessCoordinate &cell) {
        if (at >= uci.size() || uci[at] < u'a' || uci[at] > u'i')
            return false;
        const int x = uci[at].unicode() - u'a';
        ++at;
        int rank = 0;
        qsizetype digits = 0;
        while (at < uci.size() && uci[at].isDigit() && digits < 2) {
            rank = rank * 10 + uci[at].digitValue();
            ++at;
            ++digits;
        }
        if (digits == 0 || rank < 1 || rank > 10)
            return false;
        cell = match::ChessCoordinate(std::int8_t(x), std::int8_t(10 - rank));
        return true;
    };
    MoveInfo move;
    qsizetype at = 0;
    if (!readCell(at, move.FromCoord) || !readCell(at, move.ToCoord) || at != uci.size())
        return std::nullopt;
    const auto mover = board.at(move.FromCoord.X, move.FromCoord.Y);
    if (mover.empty())
        return std::nullopt;
    const auto taken = board.at(move.ToCoord.X, move.ToCoord.Y);
    move.Color = mover.color;
    move.MovedRole = mover.role;
    // A piece of the mover's own colour on the target cell is not recorded as a capture.
    if (!taken.empty() && taken.color != mover.color) {
        move.CapturedRole = taken.role;
        move.IsCapturedHidden = taken.faceDown;
    }
    return move;
}

// Works out tempo, marks and counts from positions and moves, replacing earlier values. It takes
// two passes, because the tempo must be known before a move can be judged.
void ReviewResult::classify()
{
    marks.assign(positions.empty() ? 0 : positions.size() - 1, MoveMark::None);
    counts = {};
    auto isBest = [&](std::size_t i) {
        // The bounds check lets moves be shorter than marks; a move without text counts as not the
        // best.
        return i < std::size_t(moves.size()) && moves[qsizetype(i)] == positions[i].bestMove;
    };
    std::vector<int> samples;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const EngineScore before = positions[i].score, after = positions[i + 1].score;
        // The engine's own choice should cost about nothing, so what it still costs shows the
        // usual swing between two neighbouring scores. Mates and decided positions are kept out,
        // as their scores would distort that.
        if (isBest(i) && !before.mate && !after.mate && std::abs(before.value) < kDecided &&
            std::abs(after.value) < kDecided)
            samples.push_back(MoveCost(before, after));
    }
    tempo = 0;
    if (!samples.empty()) {
        // The median, which one odd sample cannot shift far: costs of 30, 12 and 20 give 20. An
        // even number of samples takes the upper of the middle two. Clamping at 0 means the
        // allowance never makes a move look worse.
        std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(samples.size() / 2),
                         samples.end());
        tempo = std::clamp(samples[samples.size() / 2], 0, kMaxTempo);
    }
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (isBest(i))
            continue;
        marks[i] = ClassifyMove(positions[i].score, positions[i + 1].score, tempo);
        // The row is the mover's side, 0 for red and 1 for black; the column is the mark's value
        // less one, as None is not counted.
        if (marks[i] != MoveMark::None)
            ++counts[positions[i].redToMove ? 0 : 1][std::size_t(marks[i]) - 1];
    }
}

// Marks, counts and tempo are not written, since fromJson() classifies again. The name of the
// score's key, "mate" or "cp", tells which kind it is.
QByteArray ReviewResult::toJson() const
{
    QJsonArray list;
    for (const PositionReview &position : positions) {
        QJsonObject entry{
            {QStringLiteral("red"), position.redToMove},
            {position.score.mate ? QStringLiteral("mate") : QStringLiteral("cp"), position.score.value}};
        if (!position.bestMove.isEmpty())
            entry.insert(QStringLiteral("best"), position.bestMove);
        if (!position.line.isEmpty())
            entry.insert(QStringLiteral("line"), QJsonArray::fromStringList(position.line));
        list.append(entry);
    }
    QJsonObject root{{QStringLiteral("version"), 1},
                     {QStringLiteral("engine"), engine},
                     {QStringLiteral("moves"), QJsonArray::fromStringList(moves)},
                     {QStringLiteral("positions"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Reads what toJson() wrote, for a game of moveCount moves. A wrong version, a count that does not
// match or a position without a numeric score rejects the whole text, so a partly filled result is
// not returned.
std::optional<ReviewResult> ReviewResult::fromJson(const QByteArray &json, std::size_t moveCount)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    const QJsonObject root = doc.object();
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        root.value(QStringLiteral("version")).toInt() != 1) {
        qCWarning(lcReview) << "stored review is not one:" << error.errorString();
        return std::nullopt;
    }
    const QJsonArray list = root.value(QStringLiteral("positions")).toArray();
    // One position before each move and one after the last, so 40 moves need 41.
    if (std::size_t(list.size()) != moveCount + 1) {
        qCWarning(lcReview) << "stored review has" << list.size() << "positions for" << moveCount << "moves";
        return std::nullopt;
    }
    ReviewResult result;
    result.engine = root.value(QStringLiteral("engine")).toString();
    for (const QJsonValue &move : root.value(QStringLiteral("moves")).toArray())
        result.moves.append(move.toString());
    if (std::size_t(result.moves.size()) != moveCount) {
        qCWarning(lcReview) << "stored review has" << result.moves.size() << "moves played for" << moveCount;
        return std::nullopt;
    }
    for (const QJsonValue &value : list) {
        const QJsonObject entry = value.toObject();
        PositionReview position;
        position.redToMove = entry.value(QStringLiteral("red")).toBool(true);
        const bool mate = entry.contains(QStringLiteral("mate"));
        const QJsonValue score = entry.value(mate ? QStringLiteral("mate") : QStringLiteral("cp"));
        if (!score.isDouble()) {
            qCWarning(lcReview) << "stored review has a position without a score";
            return std::nullopt;
        }
        position.score = {mate, score.toInt()};
        position.bestMove = entry.value(QStringLiteral("best")).toString();
        for (const QJsonValue &move : entry.value(QStringLiteral("line")).toArray())
            position.line.append(move.toString());
        result.positions.push_back(position);
    }
    result.classify();
    return result;
}

std::vector<MoveInfo> RecordMoves(const history::GameRecord &record)
{
    std::vector<MoveInfo> moves;
    moves.reserve(record.moves.size());
    for (const std::string &text : record.moves) {
        std::optional<MoveInfo> move = MoveInfo::Parse(text);
        if (!move) {
            qCWarning(lcReview) << "match" << record.matchId
                                << "has a move that cannot be read; replay stops at" << moves.size();
            // Later moves make sense only on the board that the earlier ones leave, so the
            // readable beginning is kept and nothing is skipped over.
            break;
        }
        moves.push_back(*move);
    }
    return moves;
}

GameReviewer::GameReviewer(engine::ReviewEngine *engine, QString startFen, std::vector<MoveInfo> moves,
                           QObject *parent)
    : QObject(parent), engine_(engine), startFen_(std::move(startFen)), moves_(std::move(moves))
{
    // Reads the member, as the parameter has been moved from. uci_ runs parallel to moves_, one
    // text for each move.
    for (const MoveInfo &move : moves_)
        uci_.append(UciMove(move));
}

void GameReviewer::start()
{
    if (running_ || !engine_)
        return;
    running_ = true;
    result_ = {};
    connect(engine_, &engine::ReviewEngine::analysed, this, &GameReviewer::onAnalysed);
    connect(engine_, &engine::ReviewEngine::failed, this,
            [this](engine::ReviewEngine::Failure, const QString &why) {
                if (!running_)
                    return;
                running_ = false;
                emit failed(why);
            });
    emit progress(0, total());
    next();
}

// Asks for the position after the first index moves; index 0 sends the start position with no
// moves.
void GameReviewer::next()
{
    const int index = done();
    engine_->analyse(startFen_, uci_.mid(0, index));
}

void GameReviewer::onAnalysed(const engine::PositionAnalysis &analysis)
{
    // An answer that arrives after a failure is ignored.
    if (!running_)
        return;
    const std::size_t index = result_.positions.size();
    PositionReview position;
    position.score = analysis.score;
    // The side to move is the colour of the move played next. The last position has none, so it
    // takes the opposite of the last mover; a game without moves falls back on the side field of
    // the FEN. After red and black have moved once each, the third position is red's.
    if (index < moves_.size())
        position.redToMove = moves_[index].Color == PieceColor::Red;
    else if (!moves_.empty())
        position.redToMove = moves_.back().Color != PieceColor::Red;
    else
        position.redToMove = !startFen_.contains(QStringLiteral(" b"));
    position.bestMove = analysis.bestMove;
    position.line = analysis.line;
    result_.positions.push_back(position);
    emit progress(done(), total());
    if (done() < total()) {
        next();
        return;
    }
    running_ = false;
    result_.engine = engine_->name();
    result_.moves = uci_;
    // Needs the moves and all positions in place, so it comes after both and before the result is
    // sent out.
    result_.classify();
    emit finished(result_);
}

} // namespace pavonex::review
