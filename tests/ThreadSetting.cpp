#include "tests/ThreadSetting.h"

#include <cstdlib>
#include <string_view>

namespace pellowrin::test {

namespace {
// Constant: a test program may set it before main, in the order of its static objects.
const char* g_settingName = "default";
}  // namespace

RunTuning OneThreadTuning() {
    RunTuning tuning;
    tuning.parallelism = Parallelism(1);
    tuning.scanThreads = 0;
    tuning.blocksBehind = 0;
    return tuning;
}

RunTuning ForcedThreadsTuning() {
    RunTuning tuning;
    // Room for the NC file's writing thread beside every run at once.
    tuning.parallelism = Parallelism(16);
    tuning.scanThreads = 3;
    // Most pieces hold a single line, and every block is a batch of its own. The NC text keeps
    // its own pieces: where a failing write is met depends on them, in every setting alike.
    tuning.scanPieceBytes = 3;
    tuning.blocksBehind = 1;
    tuning.blockBatch = 1;
    return tuning;
}

bool ApplyThreadSettingFromEnvironment(std::string& error) {
    const char* const value = std::getenv(kThreadSettingVariable);
    const std::string_view setting = value != nullptr ? value : "";
    if (setting.empty())
        return true;
    if (setting == "one") {
        SetRunTuningForTesting(OneThreadTuning());
    } else if (setting == "forced") {
        SetRunTuningForTesting(ForcedThreadsTuning());
    } else {
        error = std::string(kThreadSettingVariable) + "=" + std::string(setting) +
                ": expected \"one\" or \"forced\"";
        return false;
    }
    g_settingName = setting == "one" ? "one" : "forced";
    return true;
}

const char* ThreadSettingName() {
    return g_settingName;
}

}  // namespace pellowrin::test
