#include "platform/ThreadStart.h"

#include <atomic>
#include <system_error>

namespace pellowrin {

namespace {
std::atomic<bool> g_failStarts{false};
}

bool TryStartThread(std::thread& thread, std::function<void()> work) {
    if (g_failStarts.load(std::memory_order_relaxed))
        return false;
    try {
        thread = std::thread(std::move(work));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool FailThreadStartsForTesting(bool fail) {
    return g_failStarts.exchange(fail);
}

}  // namespace pellowrin
