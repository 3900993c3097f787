#include <gtest/gtest.h>

#include <string>

#include "cli/Warnings.h"

namespace pellowrin {
namespace {

// Which unused words are motion that the NC program does not make.
TEST(MotionWordTest, ReadsTheWordAsTheCamSystemMeantIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"NURBS", "NURBS"},
        {"GOHOME", "GOHOME"},
        {"  GOTO", "GOTO"},
        {"goto", "GOTO"},
        {"\tGoDlta ", "GODLTA"},
        {"CYCLE", "CYCLE"},
        {"  RAPID", "RAPID"},
        {"circle", "CIRCLE"},
        {"GO", "GO"},
        {"KNOT", ""},
        {"CNTRL", ""},
        {"GOTOX", ""},
        {"SPINDL", ""},
        {"LOAD", ""},
        {"", ""},
        {"G OTO", ""},
        {"\x82\x60GOTO", ""},
    };
    for (const auto& [word, motion] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(cli::MotionWordOf(word), motion);
    }
}

}  // namespace
}  // namespace pellowrin
