// The match screen's handlers of the server's pushes and answers, on a running game: whatever
// the server sends (a move that does not parse, cells off the board, clocks, ends of other
// matches, unreadable payloads), the screen drops it or draws it, the board keeps its 90
// cells, each filed under its own coordinate, and both player panels show a clock as "m:ss" from
// 0:00 to the longest one they count. (The server's moves are drawn as they come, so moves from empty
// cells may put more pieces on the board than a game has.)
//
// The input is one "NOTIFY" or "RESPONSE" argument; its first byte chooses which handler gets
// it. The frame clock runs a little after each input so slides, clocks and bubbles go on.

#include "FuzzSupport.h"

#include "match/PlayChessScene.h"
#include "match/panels/PlayerInfo.h"
#include "net/records/RecordJson.h"
#include "net/state/GameStateManager.h"
#include "platform/clock/FrameClock.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdlib>
#include <memory>

using namespace pavonex;

namespace {

std::unique_ptr<match::PlayChessScene> scene;
int inputs = 0;

void startGame()
{
    net::GameStateManager &state = net::GameStateManager::Instance();
    state.GameType = std::uint8_t(inputs % 2);
    state.IsWatcher = false;
    scene = std::make_unique<match::PlayChessScene>();
    // The screen goes before the device it holds awake: both last to the end of the run, and the
    // device, made by the first screen, would otherwise be destroyed first.
    static const bool releasedAtExit = (std::atexit([] { scene.reset(); }), true);
    (void)releasedAtExit;
    net::DomainMatch match;
    match.Id = 77;
    match.Player1Id = 0; // the signed-in user of a client without a link has id 0
    match.Player2Id = 5;
    match.RedPlayerId = 0;
    match.TotalRedTime = match.TotalBlackTime = 600000;
    scene->StartGame(match);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    static int argc = 1;
    static char name[] = "fuzz_match_notify";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size == 0)
        return 0;
    // A fresh game now and then, so popups and trays do not pile up without end.
    if (!scene || ++inputs % 64 == 0)
        startGame();
    const std::string_view argument(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::optional<net::ServerMessage> message = net::readServerMessage(argument);
    if (!message)
        return 0;
    if (data[0] & 1)
        scene->OnServerResponse(*message);
    else
        scene->OnServerNotify(*message);
    for (int i = 0; i < 4; ++i)
        platform::FrameClock::main().tick(0.1);

    // Whole minutes, at most five digits (the longest clock is a week, 10080:00), and seconds.
    static const QRegularExpression clockText(QStringLiteral("^\\d{1,5}:[0-5]\\d$"));
    for (const match::PlayerInfo *panel : {scene->playerTop, scene->playerBottom})
        FUZZ_CHECK(clockText.match(panel->totalTime->text()).hasMatch());

    const match::Grid &grid = *scene->grid;
    if (grid.isActive()) {
        FUZZ_CHECK(grid.gridPieces.size() == 90);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 9; ++x) {
                const match::GridPiece *cell = grid.GetGridPiece(x, y);
                FUZZ_CHECK(cell && cell->boardPosition.X == x && cell->boardPosition.Y == y);
            }
        }
    }
    return 0;
}
