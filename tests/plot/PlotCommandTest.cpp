// pellowrin-convert --plot as a user runs it: the picture beside the NC file, the usage rules,
// and every real file that converts drawn.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/RealCorpus.h"
#include "tests/RunProgram.h"
#include "tests/TempFolder.h"

namespace pellowrin::test {
namespace {

using Arguments = std::vector<std::string>;

// The circle statement turns a quarter about (40, 10) with radius 10, from (40, 0) to (50, 10). It
// is the only arc in the path, which is why DrawsTheProgramItWrote looks for an arc count of 1.
constexpr const char* kProgram =
    "FROM/0.0000,0.0000,10.0000\nUSRSEQ/2,1,1000\nRAPID\nGOTO/10.0000,0.0000,10.0000\n"
    "FEDRAT/MMPM,300.0000\nGOTO/10.0000,0.0000,0.0000\nGOTO/40.0000,0.0000,0.0000\n"
    "CIRCLE/40.0000,10.0000,0.0000,0.0000,0.0000,-1.0000,10.0000\n"
    "GOTO/50.0000,10.0000,0.0000\nRAPID\nGOTO/50.0000,10.0000,10.0000\n";

class PlotCommandTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its folder
    // or its clsf.
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        ASSERT_TRUE(MakeFolder(folder / "_ncf"));
        WriteBytes(folder / "part.cls", kProgram);
    }
    // The program is given the temporary folder, so the tests pass bare names such as part.cls and
    // find the results under the same folder.
    ProgramResult Run(const Arguments& arguments) {
        return RunProgram(PELLOWRIN_CONVERT_EXE, arguments, folder.Path());
    }

    // gtest builds a new fixture for each test, so an NC file or picture left by one test can't
    // turn up in another.
    TempFolder folder;
};

// A PNG that cairo reads back at the sheet's size.
bool IsSheetPng(const std::string& path) {
    if (ReadBytes(path).substr(0, 8) != std::string("\x89PNG\r\n\x1a\n", 8))
        return false;
    // On failure cairo returns a surface in an error state, not null. The status is therefore
    // checked before the size, and the surface is destroyed either way.
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    const bool ok = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
                    cairo_image_surface_get_width(image) == 1800 &&
                    cairo_image_surface_get_height(image) == 1275;
    cairo_surface_destroy(image);
    return ok;
}

TEST_F(PlotCommandTest, DrawsTheProgramItWrote) {
    const ProgramResult result = Run({"--plot", "part.png", "part.cls"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "_ncf/part.ncf"));
    EXPECT_TRUE(IsSheetPng(folder / "part.png"));
    EXPECT_NE(result.err.find("図を作成しました: part.png"), std::string::npos) << result.err;
    // The result fields on standard output are those of a run without the picture.
    EXPECT_NE(result.out.find("円弧数： 1\n"), std::string::npos) << result.out;

    // Given as one argument, and in the other formats.
    for (const char* name : {"part.svg", "part.PDF"}) {
        // The run above left _ncf/part.ncf behind. Without --overwrite this one would be declined
        // with status 3 and draw nothing.
        const ProgramResult again = Run({"--overwrite", std::string("--plot=") + name, "part.cls"});
        EXPECT_EQ(again.exitStatus, 0) << again.err;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / name)) << name;
    }
}

TEST_F(PlotCommandTest, UsageErrorsDrawNothing) {
    WriteBytes(folder / "other.cls", kProgram);
    struct UsageCase {
        Arguments arguments;
        const char* says;
    };
    // The refusals cover an unsupported extension, a name without a dot, an empty value, two
    // inputs, and --plot with nothing after it. The same file given twice still counts as two
    // inputs.
    const UsageCase cases[] = {
        {{"--plot", "part.jpg", "part.cls"}, ".svg, .png, .pdf"},
        {{"--plot", "png", "part.cls"}, ".svg, .png, .pdf"},
        {{"--plot=", "part.cls"}, ".svg, .png, .pdf"},
        {{"--plot", "part.png", "part.cls", "other.cls"}, "一つだけ"},
        {{"--plot", "part.png", "-j2", "part.cls", "part.cls"}, "一つだけ"},
        {{"part.cls", "--plot"}, "FILE"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProgramResult result = Run(c.arguments);
        EXPECT_EQ(result.exitStatus, 64);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        // The listing after the loop doesn't look inside _ncf, so the NC file is checked here,
        // after each case.
        EXPECT_FALSE(std::filesystem::exists(folder / "_ncf/part.ncf"));
    }
    // Comparing the whole listing catches a stray picture under any name.
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"_ncf", "other.cls", "part.cls"}));
}

TEST_F(PlotCommandTest, NoPictureOfAProgramNotWrittenNow) {
    // The NC file exists and overwriting is not asked for: it may be another program's.
    WriteBytes(folder / "_ncf/part.ncf", "%\r\nG00G91X999.\r\n%\r\n");
    // Drawing the NC file that is already there would show its X999 move, which part.cls doesn't
    // contain.
    const ProgramResult declined = Run({"--plot", "part.png", "part.cls"});
    EXPECT_EQ(declined.exitStatus, 3);
    EXPECT_NE(declined.err.find("図は描きません"), std::string::npos) << declined.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "part.png"));

    WriteBytes(folder / "bad.cls", "FROM/0.0,0.0,0.0\nUSRSEQ/9,1,1\n");
    // No bad.ncf exists beforehand, so status 1 comes from the clsf itself and not from a declined
    // overwrite.
    const ProgramResult error = Run({"--plot", "bad.png", "bad.cls"});
    EXPECT_EQ(error.exitStatus, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.png"));
}

TEST_F(PlotCommandTest, PictureThatCannotBeWrittenLeavesTheNcFile) {
    const ProgramResult result = Run({"--plot", "none/part.png", "part.cls"});
    EXPECT_EQ(result.exitStatus, 5);
    // The comparison runs to the end of standard error, so nothing may follow the message. If the
    // text is absent, substr throws on npos and the test fails.
    EXPECT_EQ(result.err.substr(result.err.find("図を")),
              "図を作成できません: 「none/part.png」を書き込めません。"
              "ファイルまたはフォルダーが見つかりません。\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "_ncf/part.ncf"));
}

// Every real file that converts with the workshop's start statements is drawn.
TEST(PlotCommandCorpusTest, DrawsEveryRealFileThatConverts) {
    const auto corpusFolder = corpus::CorpusFolder();
    if (!corpusFolder)
        GTEST_SKIP() << "no corpus of real clsf files; set PELLOWRIN_CORPUS to its folder";
    TempFolder folder;
    ASSERT_TRUE(MakeFolder(folder / "_ncf"));
    int drawn = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*corpusFolder)) {
        const std::string name = entry.path().filename().string();
        if (!(name.ends_with(".cls") || name.ends_with(".clsf")))
            continue;
        SCOPED_TRACE(name);
        WriteBytes(folder / name, corpus::Prepare(corpus::ReadFile(entry.path())).text);
        // The clsf's extension stays in the picture's name, so a.cls and a.clsf get separate
        // pictures.
        const std::string picture = name + ".png";
        const ProgramResult result = RunProgram(
            PELLOWRIN_CONVERT_EXE, {"--overwrite", "--plot", picture, name}, folder.Path());
        // Only status 1 is accepted as a file that doesn't convert. Another nonzero status, such
        // as 5 for a picture that can't be written, fails the assertion below.
        if (result.exitStatus == 1) {
            EXPECT_FALSE(std::filesystem::exists(folder / picture));
            continue;  // stops at an error in the clsf: no program, no picture
        }
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_TRUE(IsSheetPng(folder / picture));
        ++drawn;
    }
    // Without a minimum, a folder with no matching files, or one where every file stops at an
    // error, would pass with nothing drawn.
    EXPECT_GE(drawn, 10);
}

}  // namespace
}  // namespace pellowrin::test
