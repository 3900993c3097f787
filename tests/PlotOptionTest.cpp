// --plot on the command line, in a build with the picture and in one without (Windows).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Options.h"

namespace pellowrin::cli {
namespace {

// The words go in without a program name in front and without a closing null pointer, so
// ParseArguments has to stop by the count.
Parsed Parse(std::vector<const char*> arguments, ConvertOptions& options, std::string& error) {
    return ParseArguments(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

#ifdef PELLOWRIN_PLOT
TEST(PlotOptionTest, NamesThePictureOfOneClsf) {
    ConvertOptions options;
    std::string error;
    EXPECT_EQ(Parse({"--plot", "part.svg", "part.cls"}, options, error), Parsed::Run) << error;
    EXPECT_EQ(options.plot, "part.svg");
    // The whole help text is searched: the notice on any other option would fail the last check
    // too.
    EXPECT_NE(HelpText().find("--plot FILE"), std::string::npos);
    EXPECT_EQ(HelpText().find("使えません"), std::string::npos);
}
#else
TEST(PlotOptionTest, BuildWithoutThePictureSaysSo) {
    ConvertOptions options;
    std::string error;
    // The words that give Run in the other build end in Usage here.
    EXPECT_EQ(Parse({"--plot", "part.svg", "part.cls"}, options, error), Parsed::Usage);
    EXPECT_NE(error.find("このビルドには --plot が有りません"), std::string::npos) << error;
    EXPECT_NE(HelpText().find("このビルドでは使えません"), std::string::npos);
}
#endif

}  // namespace
}  // namespace pellowrin::cli
