#include "platform/ThreadStart.h"

#include <atomic>
#include <system_error>

namespace pellowrin {

namespace {
std::atomic<bool> g_failStarts{false};
// Threads started here that have not finished their work, and the most of them at once.
std::atomic<int> g_live{0};
std::atomic<int> g_mostLive{0};

void CountStart() {
    const int live = g_live.fetch_add(1) + 1;
    int most = g_mostLive.load();
    while (live > most && !g_mostLive.compare_exchange_weak(most, live)) {
    }
}
}  // namespace

bool TryStartThread(std::thread& thread, std::function<void()> work) {
    if (g_failStarts.load(std::memory_order_relaxed))
        return false;
    // Counted before it exists, so that no moment shows fewer threads than are running.
    CountStart();
    try {
        thread = std::thread([work = std::move(work)] {
            work();
            g_live.fetch_sub(1);
        });
        return true;
    } catch (const std::system_error&) {
        g_live.fetch_sub(1);
        return false;
    }
}

bool FailThreadStartsForTesting(bool fail) {
    return g_failStarts.exchange(fail);
}

int MostLiveThreadsForTesting() {
    return g_mostLive.exchange(g_live.load());
}

}  // namespace pellowrin
