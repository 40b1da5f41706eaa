/*
 * Turns the argument list into a ClientOptions value: the accepted options are registered with the
 * parser first, one parse runs, and then the client's own options that were given are checked and
 * copied into their fields. The first mistake ends the work with Outcome::Error and a message, and
 * a request for help ends it with Outcome::Help, so a caller has to look at outcome before it uses
 * the other fields. Options that are not given keep the defaults of the struct. Nothing here
 * prints, exits or needs an application object.
 */
#include "app/ClientOptions.h"

#include "platform/settings/AppSettings.h"

#include <QCommandLineParser>

namespace pavonex::app {

namespace {

// Qt's own application options: accepted, hidden from the help, and left for Qt to apply.
struct QtOption
{
    // Written without dashes, as the parser wants it.
    const char *name;
    bool takesValue;
};
// The parser accepts just what is registered with it, so a Qt option absent from this table ends
// the parse as an unknown option.
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"display", true},
    {"geometry", true},        {"title", true},
    {"reverse", false},        {"session", true},
    {"qmljsdebugger", true},   {"nograb", false},
    {"dograb", false},         {"sync", false},
};

// Reads a decimal whole number; gives nothing when the text is no number, does not fit an int or
// lies outside low..high, both ends included. With 0..65535, "65535" is taken, while "65536" and
// "80a" give nothing.
std::optional<int> wholeNumber(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

ClientOptions ClientOptions::parse(const QStringList &arguments)
{
    ClientOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Pavonex: the CỜ TƯỚNG and CỜ ÚP client, as a phone-shaped window."));
    // By default a single dash introduces a cluster of one-letter options, so -platform would be
    // read as -p, -l, -a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    parser.addOption(help);
    // The values of these options are not read in this function; registering them keeps the parse
    // from rejecting them and lists them in the help.
    for (const auto &setting : platform::AppSettings::commandLineOptions())
        parser.addOption({setting.name, setting.help, QStringLiteral("VALUE")});

    const QCommandLineOption scene(QStringLiteral("scene"),
                                   QStringLiteral("First screen (default LoginScene)."),
                                   QStringLiteral("NAME"));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save the window as PNG after the first frame, then quit."), QStringLiteral("PATH"));
    const QCommandLineOption screenshotDelay(QStringLiteral("screenshot-delay"),
                                             QStringLiteral("Seconds to wait before the screenshot."),
                                             QStringLiteral("S"));
    const QCommandLineOption automation(
        QStringLiteral("automation"),
        QStringLiteral("Open the loopback automation surface on PORT (0: a free port, printed)."),
        QStringLiteral("PORT"));
    const QCommandLineOption autoplay(QStringLiteral("autoplay"),
                                      QStringLiteral("Press play-now on the entry screen at start."));
    const QCommandLineOption play(QStringLiteral("play"),
                                  QStringLiteral("After login, choose this game (cotuong or coup)."),
                                  QStringLiteral("GAME"));
    const QCommandLineOption stake(QStringLiteral("stake"),
                                   QStringLiteral("Stake level 0..4 for --play (default 0)."),
                                   QStringLiteral("K"));
    const QCommandLineOption autoMoves(QStringLiteral("auto-moves"),
                                       QStringLiteral("Play own moves by tapping the board; answer draw "
                                                      "offers no; play again after each match."));
    const QCommandLineOption thinkMs(QStringLiteral("think-ms"),
                                     QStringLiteral("Think time before each automatic move (default 300)."),
                                     QStringLiteral("MS"));
    const QCommandLineOption matches(QStringLiteral("matches"),
                                     QStringLiteral("Quit with status 0 after N matches, one line each."),
                                     QStringLiteral("N"));
    const QCommandLineOption size(
        QStringLiteral("size"),
        QStringLiteral("Window size in pixels (default: the size of the last run, else 405x720)."),
        QStringLiteral("WxH"));
    // An option must be in this list as well as declared above: one that is not registered is an
    // error when given, and isSet reports it as not set.
    for (const auto *option : {&scene, &screenshot, &screenshotDelay, &automation, &autoplay, &play, &stake,
                               &autoMoves, &thinkMs, &matches, &size})
        parser.addOption(*option);
    // ---- Account options.
    const QCommandLineOption facebookTestUser(
        QStringLiteral("facebook-test-user"),
        QStringLiteral("Sign in at the local Facebook test provider as NAME, without the browser."),
        QStringLiteral("NAME"));
    const QCommandLineOption devicePlatform(
        QStringLiteral("device-platform"),
        QStringLiteral("The platform the device reports: android, ios or other (default: this machine's)."),
        QStringLiteral("KIND"));
    parser.addOption(facebookTestUser);
    parser.addOption(devicePlatform);
    // ---- end of the account options
    for (const QtOption &qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString());
        if (qt.takesValue)
            option.setValueName(QStringLiteral("VALUE"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("pavonex:// links to open."),
                                 QStringLiteral("[link...]"));

    // Returns a copy of options as filled so far, so after an error the fields checked earlier may
    // already hold the given values.
    auto fail = [&options](const QString &message) {
        options.outcome = Outcome::Error;
        options.message = message;
        return options;
    };
    // parse only reports a mistake, where process would print it and end the program itself.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help is answered before the values are checked, so "--help --stake 9" still shows the help.
    // An unknown option has already failed above, even next to --help.
    if (parser.isSet(help)) {
        options.outcome = Outcome::Help;
        // Without an application object the parser cannot know the program's name.
        options.message =
            parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("pavonex"));
        return options;
    }

    if (parser.isSet(scene))
        options.scene = parser.value(scene);
    if (parser.isSet(screenshot))
        options.screenshotPath = parser.value(screenshot);
    if (parser.isSet(screenshotDelay)) {
        bool ok = false;
        options.screenshotDelay = parser.value(screenshotDelay).toDouble(&ok);
        if (!ok || options.screenshotDelay < 0 || options.screenshotDelay > 3600)
            return fail(QStringLiteral("--screenshot-delay needs seconds from 0 to 3600"));
    }
    if (parser.isSet(automation)) {
        options.automationPort = wholeNumber(parser.value(automation), 0, 65535);
        // Tests for an absent value, not for zero: port 0 is a valid request and passes.
        if (!options.automationPort)
            return fail(QStringLiteral("--automation needs a port from 0 to 65535"));
    }
    options.autoplay = parser.isSet(autoplay);
    if (parser.isSet(play)) {
        const QString game = parser.value(play).toLower();
        // The text is lower case by now, so "CoUp" is accepted and stored as "coup".
        if (game != QLatin1String("cotuong") && game != QLatin1String("coup"))
            return fail(QStringLiteral("--play needs cotuong or coup"));
        options.playGame = game;
    }
    if (parser.isSet(stake)) {
        const auto level = wholeNumber(parser.value(stake), 0, 4);
        if (!level)
            return fail(QStringLiteral("--stake needs a level from 0 to 4"));
        // playGame must already be filled here, so the --play block has to stay above this one.
        // The order on the command line does not matter.
        if (!options.playGame)
            return fail(QStringLiteral("--stake goes with --play"));
        options.stake = *level;
    }
    options.autoMoves = parser.isSet(autoMoves);
    if (parser.isSet(thinkMs)) {
        const auto ms = wholeNumber(parser.value(thinkMs), 0, 600000);
        if (!ms)
            return fail(QStringLiteral("--think-ms needs milliseconds from 0 to 600000"));
        options.thinkMs = *ms;
    }
    if (parser.isSet(matches)) {
        options.matches = wholeNumber(parser.value(matches), 1, 1000000);
        if (!options.matches)
            return fail(QStringLiteral("--matches needs a count from 1"));
    }
    if (parser.isSet(size)) {
        // "405X720" is lower-cased and split into 405 and 720. For a side that is not there
        // value() gives an empty string, so "405" alone fails the number check instead of reading
        // past the list. The count check below turns away "405x720x2", whose first two numbers
        // would pass.
        const QStringList sides = parser.value(size).toLower().split(u'x');
        const auto width = wholeNumber(sides.value(0), 200, 8192);
        const auto height = wholeNumber(sides.value(1), 200, 8192);
        if (sides.size() != 2 || !width || !height)
            return fail(QStringLiteral("--size needs WIDTHxHEIGHT in pixels, each from 200 to 8192"));
        options.windowSize = QSize(*width, *height);
    }
    // ---- Account options.
    if (parser.isSet(facebookTestUser))
        options.facebookTestUser = parser.value(facebookTestUser);
    if (parser.isSet(devicePlatform)) {
        options.devicePlatform = parser.value(devicePlatform).toLower();
        if (options.devicePlatform != u"android" && options.devicePlatform != u"ios" &&
            options.devicePlatform != u"other")
            return fail(QStringLiteral("--device-platform needs android, ios or other"));
    }
    // ---- end of the account options
    for (const QString &link : parser.positionalArguments()) {
        // The scheme may be written in any case, and the link is kept as typed. A stray word, such
        // as a value after an option that takes none, also arrives here and stops the start; the
        // message quotes at most its first 80 characters.
        if (!link.startsWith(QLatin1String("pavonex://"), Qt::CaseInsensitive))
            return fail(
                QStringLiteral("unexpected argument %1 (only pavonex:// links may follow the options)")
                    .arg(link.left(80)));
        options.links.append(link);
    }
    return options;
}

} // namespace pavonex::app
