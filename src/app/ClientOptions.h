#pragma once

// The client's command line, read with QCommandLineParser before the application object exists,
// so --help and mistakes are answered on a machine without a display too.
//
// Besides the settings' own options (AppSettings::commandLineOptions):
//   --scene NAME           the first screen (default "LoginScene")
//   --screenshot PATH      save the window as a PNG after the first frame (or after the delay), quit
//   --screenshot-delay S   real seconds to wait before the screenshot
//   --automation PORT      the loopback automation surface (0: a free port, printed)
//   --autoplay             press play-now on the entry screen at start
//   --play GAME --stake K  after login, choose the game (cotuong|coup) and the stake 0..4
//   --auto-moves           play own moves by tapping the board; --think-ms MS before each
//   --matches N            quit with status 0 after N matches
//   --size WxH             the window's size in pixels (default 405x720, a phone held upright)
//   --facebook-test-user NAME, --device-platform KIND   see account/AccountOptions.h
// Qt's own options (-platform, ...) are accepted and left to Qt; links (pavonex://...) may follow
// as positional arguments.

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace pavonex::app {

struct ClientOptions
{
    QString scene = QStringLiteral("LoginScene");
    std::optional<QString> screenshotPath;
    double screenshotDelay = 0;
    std::optional<int> automationPort;
    bool autoplay = false;
    std::optional<QString> playGame; // "cotuong" or "coup"
    int stake = 0;
    bool autoMoves = false;
    int thinkMs = 300;
    std::optional<int> matches;
    std::optional<QSize> windowSize;
    QStringList links;
    // ---- Account options (see account/AccountOptions.h).
    QString facebookTestUser; // --facebook-test-user NAME
    QString devicePlatform;   // --device-platform android|ios|other
    // ---- end of the account options

    // What parsing decided: run, print help and stop with 0, or stop with 2 after the message.
    enum class Outcome { Run, Help, Error };
    Outcome outcome = Outcome::Run;
    QString message; // the help text, or the one-line error

    static ClientOptions parse(const QStringList &arguments);
};

} // namespace pavonex::app
