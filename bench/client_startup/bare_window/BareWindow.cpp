// A bare Qt Quick window: the QML file named on the command line (BareWindow.qml), run by the
// same Qt as the client, with nothing of the client in it. bench_client_startup starts it as the
// anchor of its start, memory and idle figures.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WINDOW.qml\n", argv[0]);
        return 2;
    }
    QQmlApplicationEngine engine;
    engine.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
