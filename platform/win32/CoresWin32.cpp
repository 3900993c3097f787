/*
 * Counts the cores that the process's affinity mask lets it run on, falling back to the hardware
 * thread count, never below one.
 */
#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "platform/Cores.h"

namespace pellowrin {

int UsableCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0)
        return std::popcount(static_cast<unsigned long long>(process));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace pellowrin
