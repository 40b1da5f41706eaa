#include <QGuiApplication>
#include <gtest/gtest.h>

// Every test runs inside a Qt application (offscreen, software rendering), so sockets, timers
// and views work the way they do in the app; the event loop is spun by the tests themselves.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
