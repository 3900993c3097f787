// Linked into a test build of pellowrin-convert only: before main, every conversion of the
// process is put in the thread setting of the environment (tests/ThreadSetting.h), so that
// tools/compare-outputs.sh can compare the program's output in each setting. The shipped
// program reads no such variable.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/ThreadSetting.h"

namespace {

[[maybe_unused]] const bool g_applied = [] {
    std::string error;
    if (!pellowrin::test::ApplyThreadSettingFromEnvironment(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    return true;
}();

}  // namespace
