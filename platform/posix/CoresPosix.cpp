/*
 * Counts the processors the calling thread may run on, else takes the standard library's figure.
 */
#include <sched.h>

#include <algorithm>
#include <thread>

#include "platform/Cores.h"

namespace pellowrin {

int UsableCores() {
#if defined(CPU_COUNT)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    // hardware_concurrency gives 0 when it cannot tell, which becomes 1 here.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace pellowrin
