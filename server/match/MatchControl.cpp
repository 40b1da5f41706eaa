/*
 * Turns HTTP requests under one path prefix into calls on the match service, so a script can list,
 * start, play, end and time matches from outside. The handler checks the path, then the caller,
 * then the method, and picks a function by the rest of the path. Each function reads its query
 * parameters first and answers 400, 404 or 409 before it changes anything. No state is kept here:
 * matches are looked up by id in the service on each request.
 */
#include "server/match/MatchControl.h"

#include "net/records/RecordJson.h"
#include "server/game/ServerLog.h"
#include "server/hub/ControlSurface.h"
#include "server/match/MatchService.h"

namespace pavonex::server {

namespace {

// A missing parameter and one that is not a whole number both give no value, so a caller that uses
// value_or applies its default in either case.
std::optional<std::int64_t> integerOf(const HttpRequest &request, QStringView key)
{
    const auto text = request.queryValue(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text->toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// "X,Y" as a cell.
std::optional<std::pair<int, int>> cellOf(const HttpRequest &request, QStringView key)
{
    const auto text = request.queryValue(key);
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(','));
    // Exactly two parts: "4,9" gives (4, 9), while "4" and "4,9,1" give no value. The range is not
    // checked here, so "-1,0" passes and it is Match::move that refuses a cell off the board.
    if (parts.size() != 2)
        return std::nullopt;
    bool okX = false;
    bool okY = false;
    const int x = parts[0].toInt(&okX);
    const int y = parts[1].toInt(&okY);
    if (!okX || !okY)
        return std::nullopt;
    return std::make_pair(x, y);
}

HttpReply ok()
{
    return HttpReply::json("{\"ok\":true}");
}

HttpReply listMatches(MatchService &service)
{
    net::GetImportantGamesData all;
    all.Games = service.runningSummaries();
    return HttpReply::json(QByteArray::fromStdString(net::writeRecord(all)));
}

// Only the two players are required. Without fen, start stays empty and the match begins from the
// game's usual position; a fen that does not parse is answered with the parser's own message.
HttpReply startMatch(MatchService &service, const HttpRequest &request)
{
    const auto player1 = integerOf(request, u"player1");
    const auto player2 = integerOf(request, u"player2");
    const std::int64_t game = integerOf(request, u"game").value_or(net::GameTypes::CO_TUONG);
    const std::int64_t stake = integerOf(request, u"stake").value_or(net::TimeType::TAN_BINH);
    const std::int64_t red = integerOf(request, u"red").value_or(1);
    if (!player1 || !player2 || (game != net::GameTypes::CO_UP && game != net::GameTypes::CO_TUONG) ||
        (red != 1 && red != 2))
        return jsonError(QStringLiteral("wants player1, player2, game 0 or 1, red 1 or 2"), 400);
    std::optional<rules::Position> start;
    if (const auto fen = request.queryValue(u"fen")) {
        std::string error;
        start = rules::Position::fromFen(fen->toStdString(), &error);
        if (!start)
            return jsonError(QStringLiteral("fen: %1").arg(QString::fromStdString(error)), 400);
    }
    // red == 1 seats player1 as Red, red == 2 seats player2.
    Match *match = service.startMatch(*player1, *player2, EGameKind(game), std::int32_t(stake), red == 1,
                                      std::move(start));
    if (!match)
        return jsonError(QStringLiteral("no match: unknown user, a user already playing, or no such stake"),
                         400);
    return HttpReply::json(QByteArrayLiteral("{\"MatchId\":") + QByteArray::number(qlonglong(match->id())) +
                           "}");
}

// A missing or unreadable id counts as an unknown match, so it is answered with 404 before the
// cells are looked at.
HttpReply moveInMatch(MatchService &service, const HttpRequest &request)
{
    const auto id = integerOf(request, u"id");
    const auto from = cellOf(request, u"from");
    const auto to = cellOf(request, u"to");
    Match *match = id ? service.findMatch(*id) : nullptr;
    if (!match || match->isOver())
        return jsonError(QStringLiteral("no such running match"), 404);
    if (!from || !to)
        return jsonError(QStringLiteral("wants from=X,Y and to=X,Y"), 400);
    const net::ChessMoveRequestData move(from->first, from->second, to->first, to->second);
    // The side is taken from the match itself, so one script can play both colours in turn and is
    // never refused for moving out of turn.
    if (!match->move(match->sideToMove(), move))
        return jsonError(QStringLiteral("not a legal move for the side to move"), 400);
    return ok();
}

HttpReply finishMatch(MatchService &service, const HttpRequest &request)
{
    const auto id = integerOf(request, u"id");
    const auto type = integerOf(request, u"type");
    Match *match = id ? service.findMatch(*id) : nullptr;
    if (!match || match->isOver())
        return jsonError(QStringLiteral("no such running match"), 404);
    // The range is checked on the plain integer, before the cast to EEndType below.
    if (!type || *type < int(EEndType::Normal) || *type > int(EEndType::Failure))
        return jsonError(QStringLiteral("wants type 0 to 6"), 400);
    PieceColor winner = PieceColor::None;
    if (const auto winnerId = integerOf(request, u"winner")) {
        winner = match->colorOf(*winnerId);
        // None also means a draw in MatchOutcome, so without this check a user who does not play
        // here would turn a win into a draw. Leaving winner out is how a draw is asked for.
        if (winner == PieceColor::None)
            return jsonError(QStringLiteral("the winner does not play in this match"), 400);
    }
    match->finish(MatchOutcome{EEndType(*type), winner});
    return ok();
}

HttpReply advanceClock(MatchService &service, const HttpRequest &request)
{
    // Only the manual clock can be moved by hand; with any other clock the cast gives null and the
    // answer is 409.
    auto *clock = dynamic_cast<ManualMatchClock *>(&service.clock());
    if (!clock)
        return jsonError(QStringLiteral("the match clock runs in real time"), 409);
    const auto step = integerOf(request, u"advance");
    if (!step || *step < 0)
        return jsonError(QStringLiteral("wants advance=MS, 0 or more"), 400);
    // Timers that fall due run inside this call, so a turn deadline passed on the way has taken
    // effect before the reply. A step of 0 runs just what is due now.
    clock->advance(MatchClock::Milliseconds(*step));
    return ok();
}

} // namespace

// The handler holds service by reference, so the service must outlive it. No value means the path
// is not under the prefix.
HubServer::HttpHandler matchControlRoutes(MatchService &service)
{
    return [&service](const HttpRequest &request) -> std::optional<HttpReply> {
        static const QString prefix = QStringLiteral("/control-match/");
        if (!request.path.startsWith(prefix))
            return std::nullopt;
        const QString action = request.path.mid(prefix.size());
        const bool list = action == u"list";
        // Comes before every action, the list included, so a refused caller reaches no match.
        if (auto refused = refuseRemoteControl(request))
            return refused;
        if (list)
            return listMatches(service);
        // The list is answered above and takes any method. An unknown action gets 405 without POST
        // and 404 with it.
        if (request.method != "POST")
            return jsonError(QStringLiteral("use POST"), 405);
        try {
            if (action == u"start")
                return startMatch(service, request);
            if (action == u"move")
                return moveInMatch(service, request);
            if (action == u"finish")
                return finishMatch(service, request);
            if (action == u"clock")
                return advanceClock(service, request);
        } catch (const DatabaseError &e) {
            // A database failure becomes a 500 reply here instead of leaving the handler as an
            // exception.
            return jsonError(QStringLiteral("database: %1").arg(QString::fromUtf8(e.what())), 500);
        }
        return jsonError(QStringLiteral("no such control route"), 404);
    };
}

// This text is written by hand, so a route or parameter changed above must be changed here too.
QString matchControlHelp()
{
    return QStringLiteral(
        "Match control routes (same conditions):\n"
        "  GET  /control-match/list                 every running match\n"
        "  POST /control-match/start?player1=N&player2=M[&game=1][&stake=0][&red=1|2][&fen=FEN]\n"
        "                                        seat two users in a match now (fen: the server's\n"
        "                                        position only; clients draw the usual start)\n"
        "  POST /control-match/move?id=ID&from=X,Y&to=X,Y\n"
        "                                        play a legal move for the side to move\n"
        "  POST /control-match/finish?id=ID&type=T[&winner=USERID]\n"
        "                                        end the match (type: an EEndType number)\n"
        "  POST /control-match/clock?advance=MS     move the match clock on (with --manual-clock only)\n");
}

} // namespace pavonex::server
