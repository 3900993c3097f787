#pragma once

#include <string>

namespace pellowrin {

// Names of temporary files that an interrupt (SIGINT) or a termination request (SIGTERM)
// removes before the program ends, so that a stopped conversion leaves nothing in the folder.
// A handler is installed with the first name, and only where the signal's action is the
// default one.

// Registers a name, however many are registered already; the handle is -1 only when there is
// no memory for it (the name is then not removed).
int RegisterTempName(const std::string& path);
void UnregisterTempName(int handle);

// Removes every registered name now, without allocating or locking: for a handler of the system
// that ends the program (a closed console window on Windows).
void RemoveTempNames();

}  // namespace pellowrin
