#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("pavonex"));
    QGuiApplication::setOrganizationName(QStringLiteral("Pavonex"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PAVONEX_VERSION));

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Pavonex/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
