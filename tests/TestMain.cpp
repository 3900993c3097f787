// GoogleTest main of the core tests: the conversions run in the thread setting of the
// environment (tests/ThreadSetting.h), which ctest sets for each registration of the tests.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "tests/ThreadSetting.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string error;
    if (!pellowrin::test::ApplyThreadSettingFromEnvironment(error)) {
        std::cerr << error << "\n";
        return 2;
    }
    return RUN_ALL_TESTS();
}
