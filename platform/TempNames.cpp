#include "platform/TempNames.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>

#include "platform/win32/Wide.h"
#else
#include <unistd.h>
#endif

namespace pellowrin {

namespace {

#if defined(_WIN32)
using PathChar = wchar_t;
constexpr std::size_t kPathChars = 1024;
#else
using PathChar = char;
constexpr std::size_t kPathChars = 4096;
#endif

// Fixed storage, so that the handler needs no allocation and no lock: a place is free (0),
// being written (1) or holds a name to remove (2).
struct Slot {
    std::atomic<int> state{0};
    PathChar path[kPathChars];
};
constexpr int kSlots = 32;
Slot g_slots[kSlots];

void RemoveTempNamesAndEnd(int signal) {
    for (Slot& slot : g_slots) {
        if (slot.state.load() == 2) {
#if defined(_WIN32)
            DeleteFileW(slot.path);
#else
            ::unlink(slot.path);
#endif
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGINT, SIGTERM}) {
#if defined(_WIN32)
            const auto previous = std::signal(signal, RemoveTempNamesAndEnd);
            if (previous != SIG_DFL)
                std::signal(signal, previous);
#else
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue;
            struct sigaction action {};
            action.sa_handler = RemoveTempNamesAndEnd;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
#endif
        }
    });
}

}  // namespace

int RegisterTempName(const std::string& path) {
    InstallHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_slots[i].state.compare_exchange_strong(expected, 1))
            continue;
#if defined(_WIN32)
        const std::wstring wide = win32::Widen(path);
        if (wide.empty() || wide.size() >= kPathChars) {
            g_slots[i].state.store(0);
            return -1;
        }
        std::memcpy(g_slots[i].path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
#else
        if (path.size() >= kPathChars) {
            g_slots[i].state.store(0);
            return -1;
        }
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
#endif
        g_slots[i].state.store(2);
        return i;
    }
    return -1;
}

void UnregisterTempName(int handle) {
    if (handle >= 0 && handle < kSlots)
        g_slots[handle].state.store(0);
}

}  // namespace pellowrin
