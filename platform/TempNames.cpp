#include "platform/TempNames.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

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
#else
using PathChar = char;
#endif

// The handler allocates nothing and takes no lock: it walks blocks of places that are only ever
// added, never taken away. A place is free (0), being written (1) or holds a name to remove
// (2); its text is written only by the thread that holds it in state 1.
struct Slot {
    std::atomic<int> state{0};
    std::atomic<PathChar*> path{nullptr};
    std::size_t capacity = 0;
};

constexpr int kSlotsPerBlock = 32;

struct Block {
    Slot slots[kSlotsPerBlock];
    std::atomic<Block*> next{nullptr};
};

Block g_first;

void RemoveName(const PathChar* path) {
#if defined(_WIN32)
    DeleteFileW(path);
#else
    ::unlink(path);
#endif
}

void RemoveTempNamesAndEnd(int signal) {
    RemoveTempNames();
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

// Takes a free place, adding a block when every one is taken; the index of the place.
int TakeSlot(Slot*& taken) {
    int index = 0;
    for (Block* block = &g_first;; index += kSlotsPerBlock) {
        for (int i = 0; i < kSlotsPerBlock; ++i) {
            int expected = 0;
            if (block->slots[i].state.compare_exchange_strong(expected, 1)) {
                taken = &block->slots[i];
                return index + i;
            }
        }
        Block* next = block->next.load();
        if (next == nullptr) {
            Block* added = new Block;
            if (block->next.compare_exchange_strong(next, added)) {
                next = added;
            } else {
                delete added;  // another thread added one first; nobody has seen this one
            }
        }
        block = next;
    }
}

Slot* SlotAt(int handle) {
    if (handle < 0)
        return nullptr;
    Block* block = &g_first;
    for (int i = handle / kSlotsPerBlock; i > 0 && block != nullptr; --i)
        block = block->next.load();
    return block == nullptr ? nullptr : &block->slots[handle % kSlotsPerBlock];
}

}  // namespace

int RegisterTempName(const std::string& path) {
    InstallHandlers();
    try {
#if defined(_WIN32)
        const std::wstring name = win32::Widen(path);
#else
        const std::string& name = path;
#endif
        if (name.empty())
            return -1;
        Slot* slot = nullptr;
        const int handle = TakeSlot(slot);
        if (slot->capacity < name.size() + 1) {
            const std::size_t capacity = std::max<std::size_t>(name.size() + 1, 512);
            PathChar* grown = nullptr;
            try {
                grown = new PathChar[capacity];
            } catch (const std::bad_alloc&) {
                slot->state.store(0);
                return -1;
            }
            if (PathChar* old = slot->path.exchange(grown)) {
                // Kept, not freed: the handler may be reading it.
                static std::mutex mutex;
                static std::vector<std::unique_ptr<PathChar[]>> retired;
                const std::lock_guard lock(mutex);
                try {
                    retired.emplace_back(old);
                } catch (const std::bad_alloc&) {
                }
            }
            slot->capacity = capacity;
        }
        std::memcpy(slot->path.load(), name.c_str(), (name.size() + 1) * sizeof(PathChar));
        slot->state.store(2);
        return handle;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void RemoveTempNames() {
    for (Block* block = &g_first; block != nullptr; block = block->next.load()) {
        for (Slot& slot : block->slots) {
            if (slot.state.load() == 2)
                RemoveName(slot.path.load());
        }
    }
}

void UnregisterTempName(int handle) {
    if (Slot* slot = SlotAt(handle))
        slot->state.store(0);
}

}  // namespace pellowrin
