/*
 * Feeds short clsf programs, mostly of straight moves, through the converter and compares the NC
 * text, the single blocks and the result fields with literal expected values. The tests start with
 * one complete file, byte for byte, go on to the headers alone and then to the motion blocks
 * alone, and end with the statistics and extents. They share no state: each conversion gets a
 * whole program, so position, feed and compensation start afresh. The expected increments are
 * differences between points rounded to 0.001, which is why many inputs differ only in the fourth
 * decimal.
 */
#include <gtest/gtest.h>

#include "resources/Resource.h"
#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

using Blocks = std::vector<std::string>;

// The one test here that pins the whole file, from the opening % to the closing one, with its CRLF
// line ends. FROM/ sets the position that the first increments count from: Z starts at 100, so the
// rapid move to Z 100 gives Z0. and the feed move to Z 5 gives Z-95.
TEST(LinearMoveTest, ShortProgramGolden) {
    const std::string clsf =
        "FROM/0.0000,0.0000,100.0000\n"
        "USRSEQ/2,101,800\n"
        "RAPID\n"
        "GOTO/10.0000,20.0000,100.0000\n"
        "FEDRAT/MMPM,300.0000\n"
        "GOTO/10.0000,20.0000,5.0000\n"
        "CUTCOM/LEFT,1\n"
        "GOTO/30.0000,20.0000,5.0000\n"
        "GOTO/30.0000,40.0000,5.0000\n"
        "CUTCOM/OFF\n"
        "GOTO/10.0000,40.0000,5.0000\n"
        "RAPID\n"
        "GOTO/10.0000,40.0000,100.0000\n";
    const Conversion run = Convert(clsf);
    ASSERT_EQ(run.outcome, RunOutcome::Written);
    EXPECT_EQ(run.ncFile,
              "%\r\nO101\r\nN101\r\nM03S800\r\nG00G91X10.Y20.Z0.\r\nG01Z-95.F300\r\n"
              "G17G41X20.D1\r\nY20.\r\nG40X-20.\r\nG00Z95.\r\nM05\r\nM09\r\nM30\r\n%\r\n");
}

TEST(LinearMoveTest, HeaderTemplates) {
    // The first field picks the template and the second fills both O and N. The third is the
    // spindle speed in templates 1 to 3, but the number of a two-digit M word in template 4, so 3
    // gives M03 and 0 gives M00. Fractions are cut off, not rounded: 2.9 picks template 2, 9999.9
    // stays O9999 and -0.5 becomes S0 without a sign. Fields after the third are ignored, even
    // when they are not numbers.
    const struct {
        const char* usrseq;
        const char* header;
    } cases[] = {
        {"USRSEQ/1,123,800",
         "O123\nN123\nG00G40G80\nG91G28Z0\nG00G90X0Y0\nG00G90Z0\nG90G10P50R0.03\nM03S800\nM08\n"},
        {"USRSEQ/2,123,800", "O123\nN123\nM03S800\n"},
        {"USRSEQ/3,123,800", "O123\nN123\nM03S800\nM08\n"},
        {"USRSEQ/4,123,3", "O123\nN123\nM03\n"},
        {"USRSEQ/4,7,9", "O7\nN7\nM09\n"},
        {"USRSEQ/4,9999,0", "O9999\nN9999\nM00\n"},
        {"USRSEQ/2.9,123.5,800", "O123\nN123\nM03S800\n"},
        {"USRSEQ/2,1,-0.5", "O1\nN1\nM03S0\n"},
        {"USRSEQ/2,9999.9,0", "O9999\nN9999\nM03S0\n"},
        {"USRSEQ/3,1,2,junk,4", "O1\nN1\nM03S2\nM08\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usrseq);
        const Conversion run = Convert(std::string("FROM/1.0,2.0,3.0,4.0\n") + c.usrseq + "\n");
        ASSERT_EQ(run.outcome, RunOutcome::Written);
        // With no GOTO/ in the program the closing M05, M09 and M30 follow the header at once, so
        // a stray motion block would show up here.
        EXPECT_EQ(run.ncText, std::string("%\n") + c.header + "M05\nM09\nM30\n%\n");
    }
}

TEST(LinearMoveTest, BlocksFollowTheModalRules) {
    // A block carries only what changed: G00 or G01 on a change of motion, F on a new feed, G17
    // once, with the first arc or compensation word. Zero axis words appear only in a first rapid
    // move that really moves. A move that rounds to nothing writes no block, and its codes wait
    // for the next one that does. In the drift case X rounds to 0, 0.001, 0.001 and 0.002, so four
    // moves leave two blocks of X0.001.
    const struct {
        const char* name;
        std::string body;  // after FROM/ at the origin and USRSEQ/
        Blocks blocks;
    } cases[] = {
        {"first rapid move keeps zero words", "RAPID\nGOTO/10.0,20.0,0.0\n", {"G00G91X10.Y20.Z0."}},
        {"a zero word of the first rapid move has no sign",
         "RAPID\nGOTO/-0.0004,20.0,-0.0001\n",
         {"G00G91X0.Y20.Z0."}},
        {"rapid after rapid",
         "RAPID\nGOTO/10.0,20.0,0.0\nRAPID\nGOTO/10.0,20.0,-50.0\n",
         {"G00G91X10.Y20.Z0.", "Z-50."}},
        {"cutting then rapid",
         "RAPID\nGOTO/0.0,0.0,100.0\nFEDRAT/MMPM,300.\nGOTO/0.0,0.0,5.0\nRAPID\nGOTO/0.0,0.0,100.0\n",
         {"G00G91X0.Y0.Z100.", "G01Z-95.F300", "G00Z95."}},
        {"feed unchanged, then changed",
         "RAPID\nGOTO/1.0,1.0,1.0\nFEDRAT/MMPM,300.\nGOTO/13.5,-6.25,1.0\nFEDRAT/MMPM,300\n"
         "GOTO/14.5,-6.25,1.0\nFEDRAT/MMPM,150.\nGOTO/19.5,-6.25,1.0\n",
         {"G00G91X1.Y1.Z1.", "G01X12.5Y-7.25F300", "X1.", "X5.F150"}},
        {"feed truncated",
         "RAPID\nGOTO/1.0,0.0,0.0\nFEDRAT/MMPM,10.9\nGOTO/2.0,0.0,0.0\n",
         {"G00G91X1.Y0.Z0.", "G01X1.F10"}},
        {"compensation left with G17 first",
         "RAPID\nGOTO/0.0,0.0,0.0001\nFEDRAT/MMPM,300\nGOTO/1.0,0.0,0.0\nCUTCOM/LEFT,1\n"
         "GOTO/21.0,0.0,0.0\nCUTCOM/OFF\nGOTO/1.0,0.0,0.0\n",
         {"G01G91X1.F300", "G17G41X20.D1", "G40X-20."}},
        {"compensation right after a rapid move, plane already written",
         "RAPID\nGOTO/10.0,0.0,0.0\nFEDRAT/MMPM,250\nGOTO/20.0,0.0,0.0\n"
         "CIRCLE/10.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/0.0,0.0,0.0\nRAPID\nGOTO/0.0,0.0,10.0\n"
         "FEDRAT/MMPM,300.\nCUTCOM/RIGHT,2\nGOTO/0.0,30.0,10.0\nCUTCOM/OFF\nGOTO/0.0,0.0,10.0\n",
         {"G00G91X10.Y0.Z0.", "G01X10.F250", "G02G17X-20.I-10.J0.", "G00Z10.", "G01G42Y30.F300D2",
          "G40Y-30."}},
        {"D numbers truncate, surplus fields are ignored",
         "RAPID\nGOTO/0.0,0.0,0.0001\nFEDRAT/MMPM,300\nCUTCOM/LEFT,1.5\nGOTO/1.0,0.0,0.0\n"
         "CUTCOM/OFF\nGOTO/2.0,0.0,0.0\nCUTCOM/LEFT,-0.5\nGOTO/3.0,0.0,0.0\nCUTCOM/OFF\n"
         "GOTO/4.0,0.0,0.0\nCUTCOM/RIGHT,7,XYPLAN\nGOTO/5.0,0.0,0.0\nCUTCOM/OFF\nGOTO/6.0,0.0,0.0\n",
         {"G01G91G17G41X1.F300D1", "G40X1.", "G41X1.D0", "G40X1.", "G42X1.D7", "G40X1."}},
        {"zero-length move leaves the compensation word pending",
         "RAPID\nGOTO/0.0,0.0,1.0\nFEDRAT/MMPM,300\nCUTCOM/LEFT,4\nGOTO/0.0,0.0,1.0004\n"
         "GOTO/5.0,0.0,1.0\nCUTCOM/OFF\nGOTO/5.0004,0.0,1.0\nGOTO/0.0,0.0,1.0\n",
         {"G00G91X0.Y0.Z1.", "G01G17G41X5.F300D4", "G40X-5."}},
        {"CUTCOM/OFF while off writes G40",
         "RAPID\nGOTO/1.0,0.0,0.0\nFEDRAT/MMPM,300\nCUTCOM/OFF\nGOTO/2.0,0.0,0.0\nRAPID\n"
         "GOTO/3.0,0.0,0.0\n",
         {"G00G91X1.Y0.Z0.", "G01G17G40X1.F300", "G00X1."}},
        {"increments do not drift",
         "RAPID\nGOTO/0.0,0.0,1.0\nFEDRAT/MMPM,300\nGOTO/0.0004,0.0,1.0\nGOTO/0.0008,0.0,1.0\n"
         "GOTO/0.0012,0.0,1.0\nGOTO/0.0016,0.0,1.0\n",
         {"G00G91X0.Y0.Z1.", "G01X0.001F300", "X0.001"}},
        {"tool-axis fields after the point are ignored",
         "RAPID\nGOTO/1.0,2.0,3.0,0.0,0.0,1.0\n",
         {"G00G91X1.Y2.Z3."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion run = Convert(Program(c.body));
        // A failed conversion shows its first message; the list may be empty, and indexing it then
        // would be undefined.
        ASSERT_EQ(run.outcome, RunOutcome::Written)
            << (run.messages.empty() ? "" : run.messages[0]);
        EXPECT_EQ(run.Blocks(), c.blocks);
    }
}

// The header leaves the control in absolute mode; a program whose first rapid move does not
// move must still switch to incremental mode before its first real move.
TEST(LinearMoveTest, FirstMotionBlockAlwaysCarriesG91) {
    const Conversion run = Convert(Program(
        "RAPID\nGOTO/0.0,0.0,0.0\nFEDRAT/MMPM,300\nGOTO/5.0,0.0,0.0\nRAPID\nGOTO/5.0,0.0,9.0\n"));
    ASSERT_EQ(run.outcome, RunOutcome::Written);
    // G91 moves into the feed block, but the zero words of a first rapid move do not: Y and Z are
    // left out.
    EXPECT_EQ(run.Blocks(), (Blocks{"G01G91X5.F300", "G00Z9."}));
}

TEST(LinearMoveTest, StatisticsOfStraightMoves) {
    const Conversion run =
        Convert(Program("RAPID\nGOTO/30.0,0.0,0.0\nFEDRAT/MMPM,100\nGOTO/30.0,50.0,0.0\n"));
    ASSERT_EQ(run.outcome, RunOutcome::Written);
    // The whole map is compared, so a missing or additional field fails as well. The time comes
    // from the cutting move: 50 mm at 100 mm/min is 0.5 min, and the 30 mm of rapid travel do not
    // show in it.
    const std::map<int, std::string> expected{
        {res::kMinX, "0.000"},
        {res::kMinY, "0.000"},
        {res::kMinZ, "0.000"},
        {res::kMaxX, "30.000"},
        {res::kMaxY, "50.000"},
        {res::kMaxZ, "0.000"},
        {res::kTime, "0.5"},
        {res::kRapidDistance, "30.000"},
        {res::kCuttingDistance, "50.000"},
        {res::kArcCount, "0"},
        {res::kOffPlaneCount, "0"},
        {res::kLineConversionCount, "0"},
        {res::kMaxRDifference, "0.000"},
        {res::kMaxOffPlane, "0.000"},
        {res::kMaxCenterMove, "0.000"},
    };
    EXPECT_EQ(run.fields, expected);
}

TEST(LinearMoveTest, ExtentsFollowTheClsfPointsOfMovesOnly) {
    // The extents start at FROM/, not at the origin; they take the unrounded points of moves,
    // and a point that rounds to the current position does not count.
    const Conversion run = Convert(Program(
        "RAPID\nGOTO/5.0,5.0,5.0\nFEDRAT/MMPM,100\nGOTO/6.0,5.0,4.9996\nGOTO/6.0004,5.0004,9.0004\n",
        "FROM/5.0,5.0,5.0"));
    ASSERT_EQ(run.outcome, RunOutcome::Written);
    EXPECT_EQ(run.Field(res::kMinX), "5.000");
    EXPECT_EQ(run.Field(res::kMaxX), "6.000");
    EXPECT_EQ(run.Field(res::kMinZ), "5.000");  // 4.9996
    EXPECT_EQ(run.Field(res::kMaxY), "5.000");
    EXPECT_EQ(run.Field(res::kMaxZ), "9.000");  // 9.0004 with X and Y unchanged
    // Z4. is 9.000 less 5.000, both rounded first; the raw points would give 4.0008 and so Z4.001.
    EXPECT_EQ(run.Blocks(), (Blocks{"G01G91X1.F100", "Z4."}));

    const Conversion below = Convert(Program("RAPID\nGOTO/1.0,0.0,-0.0004\n"));
    // The result field keeps the minus of -0.0004, whereas a zero word in an NC block has no sign.
    EXPECT_EQ(below.Field(res::kMinZ), "-0.000");
}

}  // namespace
}  // namespace pellowrin::test
