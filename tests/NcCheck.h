#pragma once

// The interpreter check of tools/nc-check: an NC file run through LinuxCNC's rs274. The tests
// that use it run wherever rs274 is installed; elsewhere they are skipped, or fail when
// PELLOWRIN_REQUIRE_NC_CHECK=1 (CI) says that the interpreter must be there.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/RunProgram.h"

namespace pellowrin::test {

// PELLOWRIN_NC_CHECK names another check with the same interface; by default the project's.
inline std::filesystem::path NcCheckTool() {
    if (const char* env = std::getenv("PELLOWRIN_NC_CHECK"); env != nullptr && *env != '\0')
        return env;
    return std::filesystem::path(PELLOWRIN_SOURCE_DIR) / "tools" / "nc-check";
}

inline bool NcCheckRequired() {
    const char* env = std::getenv("PELLOWRIN_REQUIRE_NC_CHECK");
    return env != nullptr && std::string_view(env) == "1";
}

struct NcCheckRun {
    bool ran = false;       // false: the interpreter is not here, and why is in skipReason
    bool required = false;  // a check that did not run fails the test
    std::string skipReason;
    int exitStatus = -1;  // 0 accepted, 1 rejected
    std::string out;      // "ok: <moves> moves, <arcs> arcs, end X Y Z", or the first error
};

// Runs the check with the given options before the NC file.
inline NcCheckRun RunNcCheck(std::vector<std::string> arguments, const std::string& ncPath) {
    NcCheckRun run;
#if defined(_WIN32)
    run.skipReason = "the G-code interpreter (LinuxCNC's rs274) runs on Linux only";
    (void)arguments;
    (void)ncPath;
    return run;
#else
    run.required = NcCheckRequired();
    const std::filesystem::path tool = NcCheckTool();
    if (!std::filesystem::exists(tool)) {
        run.skipReason = "no interpreter check at " + tool.string() + "; set PELLOWRIN_NC_CHECK";
        return run;
    }
    arguments.push_back(ncPath);
    const ProgramResult result = RunProgram(tool.string(), arguments, "", /*mergeErr=*/true);
    // No rs274, or no Python to run the check (127 from env, -1: it did not start).
    const bool noInterpreter =
        result.exitStatus == 2 && result.out.find("rs274 not found") != std::string::npos;
    if (noInterpreter || result.exitStatus == 127 || result.exitStatus == -1) {
        run.skipReason =
            "the G-code interpreter could not run (install linuxcnc-uspace and "
            "python3): " +
            result.out;
        return run;
    }
    run.ran = true;
    run.exitStatus = result.exitStatus;
    run.out = result.out;
    return run;
#endif
}

}  // namespace pellowrin::test

// Skips the test, or fails it where the interpreter is required, when the check did not run.
#define PELLOWRIN_SKIP_UNLESS_RAN(check)        \
    do {                                        \
        if (!(check).ran) {                     \
            if ((check).required)               \
                FAIL() << (check).skipReason;   \
            GTEST_SKIP() << (check).skipReason; \
        }                                       \
    } while (false)
