// How opening the "LỊCH SỬ" list grows with the history: the same list opened over a history of
// 10 matches and of 500 (each of 80 moves), median of many openings. The list reads one page, so
// the long history should open about as fast as the short one (goal: within 1.5x).
//
//   cmake --build build --target bench_history && build/bench/bench_history

#include "history/HistoryList.h"
#include "history/HistoryStore.h"
#include "tests/history/history_Support.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pavonex;

namespace {

double medianOpenMs(int matches)
{
    QTemporaryDir dir;
    history::HistoryStore store(history::HistoryStore::Options{dir.path()});
    history::HistoryStore::setInstance(&store);
    history::GameRecord r = testsupport::sampleRecord(80);
    for (int i = 0; i < matches; ++i)
        store.add(r);
    history::HistoryList list;
    std::vector<double> samples;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer timer;
        timer.start();
        list.Open(r.viewerId);
        samples.push_back(timer.nsecsElapsed() / 1e6);
        list.Close();
    }
    history::HistoryStore::setInstance(nullptr);
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double small = medianOpenMs(10);
    const double large = medianOpenMs(500);
    std::printf("open the history list, 10 matches:  %.3f ms (median)\n", small);
    std::printf("open the history list, 500 matches: %.3f ms (median)\n", large);
    std::printf("ratio 500/10: %.2fx (goal: at most 1.5x)\n", large / small);
    return 0;
}
