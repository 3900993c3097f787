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

// The warnings of what the run noticed come after the others, in the order the run met them,
// each with its line and figure.
TEST(FindWarningsTest, NoticesBecomeWarningsInTheirOrder) {
    const RunNotices notices = {{NoticeKind::Chords, 48, 104328.0},
                                {NoticeKind::RadiusMismatch, 7, 0.0104},
                                {NoticeKind::RadiusMismatch, 12, 2000000.0}};
    const std::vector<cli::Warning> warnings = cli::FindWarnings("", {}, true, notices);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const cli::Warning& warning : warnings)
        seen.emplace_back(warning.code, warning.text);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"no_end_of_path",
         "clsf の最後の行が END-OF-PATH ではありません。clsf が途中で切れているか、"
         "まだ書き込み中かもしれません。"},
        {"radius_mismatch",
         "7 行目の円弧の点は中心からの距離が半径と 0.0104 違います。円弧が円に合っていません。"},
        {"radius_mismatch",
         "12 行目の円弧の点は中心からの距離が半径と 2000000.0000 "
         "違います。円弧が円に合っていません。"},
        {"chords",
         "円弧を分割した直線が 104328 ブロック有ります（48 行目で 100000 "
         "を超えました）。半径が正しいか確かめてください。"},
    };
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace pellowrin
