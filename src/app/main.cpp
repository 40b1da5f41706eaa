// The phone client as a desktop window: the root window with the scene host, driven by the frame
// clock, which sleeps while nothing is due. The options are listed in app/ClientOptions.h and by
// --help.

#include "account/AccountOptions.h"
#include "account/login/ClientScenes.h"
#include "app/ClientOptions.h"
#include "app/MemoryTrim.h"
#include "app/WindowClock.h"
#include "app/automation/AutomationServer.h"
#include "app/automation/Autoplay.h"
#include "economy/EconomyResources.h"
#include "history/HistoryStore.h"
#include "missions/MissionResources.h"
#include "net/link/SignalRController.h"
#include "platform/clock/FrameClock.h"
#include "platform/log/DebugConsole.h"
#include "platform/log/LogSink.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/ViewEngine.h"
#include "platform/ui/WindowPlacement.h"
#include "review/ReplayPanel.h"
#include "services/popups/Extension.h"
#include "services/sound/SoundsManager.h"
#include "social/SocialResources.h"
#include "social/profile/ProfilePopup.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

namespace {

// Every named screen and interface resource of the client.
void registerResources()
{
    pavonex::popups::Extension::RegisterResources();
    pavonex::account::registerClientScenes();
    pavonex::social::registerSocialResources();
    pavonex::economy::registerEconomyResources();
    pavonex::missions::registerMissionResources();
    pavonex::social::registerProfileResources();
    // A finished review is kept with its match in the history.
    pavonex::history::HistoryStore::installReviewKeeper();
    pavonex::review::registerReviewResources();
}

void screenshotAndQuit(QQuickWindow *window, const QString &path)
{
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path, "PNG")) {
        std::fprintf(stderr, "could not save the screenshot to %s\n", qPrintable(path));
        QCoreApplication::exit(1);
        return;
    }
    QCoreApplication::quit();
}

QStringList rawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace pavonex;
    // Read before the application exists: --help and mistakes need no display.
    const app::ClientOptions options = app::ClientOptions::parse(rawArguments(argc, argv));
    if (options.outcome == app::ClientOptions::Outcome::Help) {
        std::fputs(qPrintable(options.message), stdout);
        return 0;
    }
    if (options.outcome == app::ClientOptions::Outcome::Error) {
        std::fprintf(stderr, "pavonex: %s (see --help)\n", qPrintable(options.message));
        return 2;
    }

    QGuiApplication application(argc, argv);
    // Every log line goes to stderr and stays in memory for the in-app debug console.
    platform::LogSink::install();
    QGuiApplication::setApplicationName(QStringLiteral("pavonex"));
    QGuiApplication::setOrganizationName(QStringLiteral("Pavonex"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PAVONEX_VERSION));
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

    platform::AppSettings::setInstance(platform::AppSettings::loadForThisProgram());

    // ---- Account services and options (--facebook-test-user, --device-platform, a pavonex://
    // link as positional argument): see account/AccountOptions.h.
    if (account::startAccountServices({options.links, options.facebookTestUser, options.devicePlatform})
            .handedOver)
        return 0;
    // ---- end of the account block

    registerResources();
    scenes::SceneHost sceneHost;

    QQmlApplicationEngine engine;
    ui::prepareViewEngine(engine);
    engine.setInitialProperties({{QStringLiteral("sceneHost"), QVariant::fromValue<QObject *>(&sceneHost)},
                                 {QStringLiteral("debugConsole"),
                                  QVariant::fromValue<QObject *>(&platform::DebugConsole::instance())}});
    engine.load(QUrl(QStringLiteral("qrc:/Pavonex/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    // Where the window was last time, at the size --size asks for when given; kept again at exit.
    platform::WindowPlacement::restore(window, platform::PreferenceStore::instance(), options.windowSize);
    QObject::connect(&application, &QGuiApplication::aboutToQuit, window, [window] {
        platform::WindowPlacement::remember(window, platform::PreferenceStore::instance());
    });
    const auto driver = app::driveClockFromWindow(window, platform::FrameClock::main());
    app::returnMemoryAfterScreenChanges(sceneHost, window, engine);
    // The one sound manager: the music starts with the program and plays across screen changes.
    sound::SoundsManager::instance();

    std::unique_ptr<app::automation::AutomationServer> automation;
    if (options.automationPort) {
        automation = std::make_unique<app::automation::AutomationServer>(window, &sceneHost);
        if (!automation->listen(quint16(*options.automationPort))) {
            std::fprintf(stderr, "pavonex: the automation surface could not listen on port %d\n",
                         *options.automationPort);
            return 2;
        }
        std::printf("pavonex automation on http://127.0.0.1:%u\n", unsigned(automation->port()));
        std::fflush(stdout);
    }
    // The autoplay modes tap the window through the same path as the automation surface.
    app::automation::Autoplay autoplay(window, &sceneHost, options);

    if (ui::UiResources::contains(options.scene))
        sceneHost.load(options.scene);
    else
        std::fprintf(stderr, "pavonex: no screen named %s\n", qPrintable(options.scene));
    autoplay.start();

    if (options.screenshotPath) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [window, path = *options.screenshotPath, delay = options.screenshotDelay] {
                QTimer::singleShot(int(delay * 1000), window,
                                   [window, path] { screenshotAndQuit(window, path); });
            },
            Qt::SingleShotConnection);
    }
    const int exitCode = QGuiApplication::exec();
    // The link and its connection go while the event loop's machinery still exists: the
    // connection's close handshake starts timers, which cannot run once the application is gone.
    automation.reset();
    net::SignalRController::Discard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return exitCode;
}
