#pragma once

// The desktop that the window tests run on: programs for plain text, for clsf files and for
// HTML, registered as the defaults of their types in a data and configuration folder of the
// test's own. Each stand-in appends one line to the record file when it is started: its role
// and every argument in brackets.

#include <string>

namespace pellowrin::test {

// The environment variables that name the record and the stand-in browser.
inline constexpr const char* kOpenedRecordVariable = "PELLOWRIN_TEST_OPENED";
inline constexpr const char* kBrowserVariable = "PELLOWRIN_TEST_BROWSER";

// Makes the stand-ins in a fresh folder under the system's temporary folder and points the
// XDG variables at them; call before the toolkit starts. Returns the folder ("" on failure).
std::string SetUpDesktopStandIns();

}  // namespace pellowrin::test
