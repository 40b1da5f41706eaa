#include <QGuiApplication>
#include <gtest/gtest.h>

#ifdef PAVONEX_TEST_ASAN_OPTIONS
// The sanitizer build's run options (tests/CMakeLists.txt), read by its sanitizer runtimes before
// main; ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS in the environment still override them.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return PAVONEX_TEST_ASAN_OPTIONS;
}
extern "C" __attribute__((visibility("default"), used)) const char *__ubsan_default_options()
{
    return PAVONEX_TEST_UBSAN_OPTIONS;
}
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_options()
{
    return PAVONEX_TEST_LSAN_OPTIONS;
}
#endif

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
