// A bare Qt Quick window: the QML file named on the command line (BareWindow.qml), run by the
// same Qt as the client, with nothing of the client in it. bench_client_startup starts it as the
// anchor of its start, memory and idle figures.
//
//   bench_client_startup_bare_window WINDOW.qml [--screenshot PATH]
//
// With --screenshot it does what the client's own --screenshot does: after the first frame it
// saves the window as a PNG and quits, so that both starts are timed over the same work.

#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: %s WINDOW.qml [--screenshot PATH]\n", argv[0]);
        return 2;
    }
    QQmlApplicationEngine engine;
    engine.load(QUrl::fromLocalFile(arguments[1]));
    auto *window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    const qsizetype screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
    if (screenshot > 0 && screenshot + 1 < arguments.size()) {
        const QString path = arguments[screenshot + 1];
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [window, path] {
                QTimer::singleShot(0, window, [window, path] {
                    const bool saved = window->grabWindow().save(path, "PNG");
                    QCoreApplication::exit(saved ? 0 : 1);
                });
            },
            Qt::SingleShotConnection);
    }
    return QGuiApplication::exec();
}
