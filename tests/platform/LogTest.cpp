/*
 * Checks what the log sink keeps of Qt's categorised messages and how the debug console announces
 * them. The sink belongs to the process and outlives a test, so the tests take sequence() as a
 * mark and read back what came after it. The console gathers new lines and signals them later from
 * the event loop, which the test runs by hand with processEvents().
 */
#include "platform/log/DebugConsole.h"
#include "platform/log/LogCategories.h"
#include "platform/log/LogSink.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace pavonex::platform;

namespace {

TEST(LogSink, KeepsEachLineWithItsLevelAndCategory)
{
    LogSink::install();
    const auto mark = LogSink::sequence();
    // Four Qt levels become two letters: debug and info are kept as D, warning and critical as E.
    qCDebug(lcNet).noquote() << "Anon login";
    qCCritical(lcNet).noquote() << "SignalRCore Error: boom";
    qCWarning(lcMatch).noquote() << "warned";
    qCInfo(lcApp).noquote() << "informed";
    EXPECT_EQ(LogSink::linesSince(mark),
              (QStringList{"D pavonex.net: Anon login", "E pavonex.net: SignalRCore Error: boom",
                           "E pavonex.match: warned", "D pavonex.app: informed"}));
    EXPECT_TRUE(LogSink::containsSince(mark, "boom"));
    EXPECT_FALSE(LogSink::containsSince(LogSink::sequence(), "boom"));
}

TEST(LogSink, KeepsOnlyTheNewestLinesWithinItsCapacity)
{
    LogSink::install(3);
    const auto mark = LogSink::sequence();
    for (int i = 0; i < 5; ++i)
        qCDebug(lcServices).noquote() << "line" << i;
    EXPECT_EQ(LogSink::lines(), (QStringList{"D pavonex.services: line 2", "D pavonex.services: line 3",
                                             "D pavonex.services: line 4"}));
    EXPECT_EQ(LogSink::linesSince(mark).size(), 3); // the older ones are gone, not invented
    // The sequence counts lines logged, not lines held: it rises by 5 here while 3 lines remain.
    EXPECT_EQ(LogSink::sequence(), mark + 5);
    // Other tests share the sink and would lose lines at a capacity of 3.
    LogSink::install(LogSink::kDefaultCapacity);
}

TEST(LogSink, TakesLinesFromOtherThreads)
{
    LogSink::install();
    const auto mark = LogSink::sequence();
    std::unique_ptr<QThread> thread(QThread::create([] {
        for (int i = 0; i < 100; ++i)
            qCDebug(lcHub) << "worker" << i;
    }));
    thread->start();
    for (int i = 0; i < 100; ++i)
        qCDebug(lcHub) << "main" << i;
    // Without this wait the worker could still be logging when the 200 lines are counted.
    thread->wait();
    EXPECT_EQ(LogSink::linesSince(mark).size(), 200);
}

TEST(DebugConsole, StartsOnceAndReportsNewLinesOnItsThread)
{
    DebugConsole console;
    QSignalSpy running(&console, &DebugConsole::runningChanged);
    QSignalSpy changed(&console, &DebugConsole::linesChanged);
    EXPECT_FALSE(console.isRunning());
    console.start();
    console.start();
    EXPECT_TRUE(console.isRunning());
    EXPECT_EQ(running.count(), 1);
    // Drops signals that start() may have caused, so the counts below belong to the two new lines.
    changed.clear();

    qCCritical(lcNet).noquote() << "console line one";
    qCCritical(lcNet).noquote() << "console line two";
    EXPECT_EQ(changed.count(), 0) << "reported from the event loop, not inside the log call";
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1) << "several lines, one report";
    EXPECT_TRUE(console.lines().contains("E pavonex.net: console line two"));

    console.stop();
    changed.clear();
    qCDebug(lcNet) << "after stop";
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
