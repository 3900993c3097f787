#pragma once

#include <functional>
#include <thread>

namespace pellowrin {

// Starts work on a thread of its own. When the system cannot make a thread (a process limit,
// no memory for its stack), nothing is started, the thread stays unjoinable and the result is
// false: the caller then does the work in its own thread, so a busy machine converts more
// slowly instead of aborting.
bool TryStartThread(std::thread& thread, std::function<void()> work);

// For tests: while set, every TryStartThread fails as the system would. Returns the previous
// setting.
bool FailThreadStartsForTesting(bool fail);

// For tests: the most threads started here that were working at once since the last call (or
// the program's start); counting starts afresh from those working now.
int MostLiveThreadsForTesting();

}  // namespace pellowrin
