#pragma once

namespace pellowrin {

// The cores this process may run on: those of its affinity mask (taskset, a job object, a
// container's cpuset), not all of the machine's, so that a conversion pinned to two cores
// plans for two. At least 1.
int UsableCores();

}  // namespace pellowrin
