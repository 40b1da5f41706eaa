// The phone client as a desktop window: the root window with the scene host, driven by the frame
// clock, which sleeps while nothing is due.
//
// Besides the settings' own options (see AppSettings):
//   --scene NAME           the first screen (default "LoginScene")
//   --screenshot PATH      save the window as a PNG after the first frame (or after the delay)
//                          and quit; with QT_QPA_PLATFORM=offscreen it needs no display
//   --screenshot-delay S   real seconds to wait before the screenshot
//   --autoplay             press play-now on the entry screen at start (a guest login without a
//                          hand on the window, for benchmarks and demos)

#include "account/login/ClientScenes.h"
#include "app/WindowClock.h"
#include "net/link/SignalRController.h"
#include "platform/clock/FrameClock.h"
#include "platform/log/DebugConsole.h"
#include "platform/log/LogSink.h"
#include "platform/scenes/SceneHost.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/ViewEngine.h"
#include "services/popups/Extension.h"
#include "social/profile/ProfilePopup.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <optional>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

namespace {

// The value after `name` on the command line, or after `name=`.
std::optional<QString> option(const QStringList &arguments, const QString &name)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == name && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(name + u'='))
            return arguments[i].mid(name.size() + 1);
    }
    return std::nullopt;
}

// Every named screen and interface resource of the client.
void registerResources()
{
    pavonex::popups::Extension::RegisterResources();
    pavonex::account::registerClientScenes();
    pavonex::social::registerProfileResources();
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

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Every log line goes to stderr and stays in memory for the in-app debug console.
    pavonex::platform::LogSink::install();
    QGuiApplication::setApplicationName(QStringLiteral("pavonex"));
    QGuiApplication::setOrganizationName(QStringLiteral("Pavonex"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PAVONEX_VERSION));
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

    using namespace pavonex;
    platform::AppSettings::setInstance(platform::AppSettings::loadForThisProgram());
    const QStringList arguments = QCoreApplication::arguments();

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

    const auto driver = app::driveClockFromWindow(window, platform::FrameClock::main());

    const QString firstScene =
        option(arguments, QStringLiteral("--scene")).value_or(QStringLiteral("LoginScene"));
    if (ui::UiResources::contains(firstScene))
        sceneHost.load(firstScene);
    if (arguments.contains(QStringLiteral("--autoplay")) && sceneHost.activeScene())
        QMetaObject::invokeMethod(sceneHost.activeScene(), "OnBtnPlaynowClicked");

    if (const auto path = option(arguments, QStringLiteral("--screenshot"))) {
        const double delay = option(arguments, QStringLiteral("--screenshot-delay")).value_or("0").toDouble();
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [window, path = *path, delay] {
                QTimer::singleShot(int(delay * 1000), window,
                                   [window, path] { screenshotAndQuit(window, path); });
            },
            Qt::SingleShotConnection);
    }
    const int exitCode = QGuiApplication::exec();
    // The link and its connection go while the event loop's machinery still exists: the
    // connection's close handshake starts timers, which cannot run once the application is gone.
    net::SignalRController::Discard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return exitCode;
}
