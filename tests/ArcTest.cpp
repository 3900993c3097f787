#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

#include "convert/ArcPlanes.h"
#include "resources/Resource.h"
#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

using Blocks = std::vector<std::string>;
using Fields = std::map<int, std::string>;

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// Brings the tool to (x, y, z) with a cutting move at feed 500 (the last feed and motion word
// are then F500 and G01, no plane word yet); the arc statements follow.
std::string ArcProgram(double x, double y, double z, const std::string& arc) {
    const std::string above = Number(x) + "," + Number(y) + "," + Number(z + 5);
    const std::string at = Number(x) + "," + Number(y) + "," + Number(z);
    return Program("RAPID\nGOTO/" + above + "\nFEDRAT/MMPM,500\nGOTO/" + at + "\n" + arc);
}

// The blocks that the arc statements wrote, after the approach of ArcProgram.
Blocks ArcBlocks(const Conversion& run) {
    const Blocks all = run.Blocks();
    return all.size() < 2 ? Blocks{} : Blocks(all.begin() + 2, all.end());
}

struct ArcCase {
    const char* name;
    std::string clsf;
    Blocks blocks;
    Fields fields;
};

const std::string kCircleZ = "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\n";
const std::string kCircleMinusZ = "CIRCLE/0.0,0.0,0.0,0.0,0.0,-1.0,10.0\n";

const ArcCase kArcCases[] = {
    {"clockwise quarter",
     ArcProgram(10, 0, 0, kCircleZ + "GOTO/0.0,-10.0,0.0\n"),
     {"G02G17X-10.Y-10.I-10.J0."},
     {{res::kCuttingDistance, "20.708"},
      {res::kArcCount, "1"},
      {res::kMinX, "0.000"},
      {res::kMinY, "-10.000"},
      {res::kMaxY, "0.000"},
      {res::kMaxX, "10.000"}}},
    {"counter-clockwise three quarters",
     ArcProgram(10, 0, 0, kCircleMinusZ + "GOTO/0.0,-10.0,0.0\n"),
     {"G03G17X-10.Y-10.I-10.J0."},
     {{res::kCuttingDistance, "52.124"},
      {res::kMinX, "-10.000"},
      {res::kMaxY, "10.000"},
      {res::kMinY, "-10.000"},
      {res::kMaxX, "10.000"}}},
    {"end off the plane",
     ArcProgram(10, 0, 0, kCircleZ + "GOTO/0.0,-10.0,1.0\n"),
     {"G02G17X-10.Y-10.I-10.J0.", "G01Z1.F500"},
     {{res::kCuttingDistance, "21.708"},
      {res::kOffPlaneCount, "1"},
      {res::kMaxOffPlane, "1.000"},
      {res::kMaxZ, "5.000"}}},
    {"end on the start ray: a full turn",
     ArcProgram(10, 0, 0, kCircleZ + "GOTO/12.0,0.0,0.0\n"),
     {"G02G17X2.I-10.J0."},
     {{res::kCuttingDistance, "67.832"},
      {res::kMaxRDifference, "2.000"},
      {res::kMinX, "-10.000"},
      {res::kMinY, "-10.000"},
      {res::kMaxY, "10.000"},
      {res::kMaxX, "12.000"}}},
    {"end on the centre",
     ArcProgram(10, 0, 0, kCircleZ + "GOTO/0.0,0.0,0.0\n"),
     {"G01X-10.F500"},
     {{res::kCuttingDistance, "15.000"},
      {res::kArcCount, "1"},
      {res::kLineConversionCount, "1"},
      {res::kMaxCenterMove, "10.000"}}},
    {"start on the centre, off the plane",
     ArcProgram(10, 0, 0, "CIRCLE/10.0,0.0,5.0,0.0,0.0,1.0,10.0\nGOTO/20.0,0.0,3.0\n"),
     {"G01X10.Z3.F500"},
     {{res::kArcCount, "1"},
      {res::kLineConversionCount, "1"},
      {res::kMaxCenterMove, "10.440"},
      {res::kOffPlaneCount, "0"}}},
    {"start off the plane",
     ArcProgram(10, 0, 2, kCircleZ + "GOTO/0.0,-10.0,0.0\n"),
     {"G01Z-2.F500", "G02G17X-10.Y-10.I-10.J0."},
     {{res::kOffPlaneCount, "1"},
      {res::kMaxOffPlane, "2.000"},
      {res::kMaxRDifference, "0.000"},
      {res::kCuttingDistance, "22.708"}}},
    {"second arc repeats neither motion nor plane word",
     ArcProgram(10, 0, 0, kCircleZ + "GOTO/0.0,-10.0,0.0\n" + kCircleZ + "GOTO/-10.0,0.0,0.0\n"),
     {"G02G17X-10.Y-10.I-10.J0.", "X-10.Y10.I0.J10."},
     {{res::kArcCount, "2"}, {res::kCuttingDistance, "36.416"}}},
    {"radius difference at the start",
     ArcProgram(3, 4, 0, "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,5.002\nGOTO/4.0,-3.0,0.0\n"),
     {"G02G17X1.Y-7.I-3.J-4."},
     {{res::kMaxRDifference, "0.002"}}},
    {"ZX clockwise",
     ArcProgram(10, 0, 0, "CIRCLE/0.0,0.0,0.0,0.0,1.0,0.0,10.0\nGOTO/0.0,0.0,-10.0\n"),
     {"G02G18X-10.Z-10.I-10.K0."},
     {{res::kCuttingDistance, "52.124"},
      {res::kMinX, "-10.000"},
      {res::kMaxZ, "10.000"},
      {res::kMinZ, "-10.000"}}},
    {"ZX counter-clockwise",
     ArcProgram(10, 0, 0, "CIRCLE/0.0,0.0,0.0,0.0,-1.0,0.0,10.0\nGOTO/0.0,0.0,-10.0\n"),
     {"G03G18X-10.Z-10.I-10.K0."},
     {{res::kCuttingDistance, "20.708"}, {res::kMinX, "0.000"}, {res::kMaxZ, "5.000"}}},
    {"YZ clockwise",
     ArcProgram(0, 10, 0, "CIRCLE/0.0,0.0,0.0,1.0,0.0,0.0,10.0\nGOTO/0.0,0.0,10.0\n"),
     {"G02G19Y-10.Z10.J-10.K0."},
     {{res::kCuttingDistance, "52.124"},
      {res::kMinY, "-10.000"},
      {res::kMinZ, "-10.000"},
      {res::kMaxZ, "10.000"}}},
    {"YZ counter-clockwise",
     ArcProgram(0, 10, 0, "CIRCLE/0.0,0.0,0.0,-1.0,0.0,0.0,10.0\nGOTO/0.0,0.0,10.0\n"),
     {"G03G19Y-10.Z10.J-10.K0."},
     {{res::kCuttingDistance, "20.708"}, {res::kMinY, "0.000"}, {res::kMinZ, "0.000"}}},
    {"ZX end off the plane",
     ArcProgram(10, 0, 0, "CIRCLE/0.0,0.0,0.0,0.0,-1.0,0.0,10.0\nGOTO/0.0,-0.5,-10.0\n"),
     {"G03G18X-10.Z-10.I-10.K0.", "G01Y-0.5F500"},
     {{res::kOffPlaneCount, "1"}, {res::kMaxOffPlane, "0.500"}}},
    // On the negative first axis start and end angles are -pi and +pi: still one ray, a full turn.
    {"full turn at pi, clockwise",
     ArcProgram(-10, 0, 0, kCircleZ + "GOTO/-12.0,0.0,0.0\n"),
     {"G02G17X-2.I10.J0."},
     {{res::kCuttingDistance, "67.832"},
      {res::kMaxX, "10.000"},
      {res::kMinY, "-10.000"},
      {res::kMaxY, "10.000"}}},
    {"full turn at pi, counter-clockwise",
     ArcProgram(-10, 0, 0, kCircleMinusZ + "GOTO/-12.0,0.0,0.0\n"),
     {"G03G17X-2.I10.J0."},
     {{res::kCuttingDistance, "67.832"},
      {res::kMaxX, "10.000"},
      {res::kMinY, "-10.000"},
      {res::kMaxY, "10.000"}}},
    {"radius at the chord limit stays an arc",
     ArcProgram(9999.999, 0, 0,
                "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,9999.999\nGOTO/0.0,-9999.999,0.0\n"),
     {"G02G17X-9999.999Y-9999.999I-9999.999J0."},
     {{res::kLineConversionCount, "0"}, {res::kArcCount, "1"}}},
};

TEST(ArcTest, WorkedArcs) {
    for (const ArcCase& c : kArcCases) {
        SCOPED_TRACE(c.name);
        const Conversion run = Convert(c.clsf);
        ASSERT_EQ(run.outcome, RunOutcome::Written)
            << (run.messages.empty() ? "" : run.messages[0]);
        EXPECT_EQ(ArcBlocks(run), c.blocks);
        for (const auto& [id, text] : c.fields)
            EXPECT_EQ(run.Field(id), text) << "field " << id;
    }
}

// The angles of points on an axis come without atan2: they must be its values to the bit, signed
// zeros and infinities included, as the angles decide the arc's direction and full turns.
TEST(ArcTest, PlaneAngleIsAtan2ToTheBit) {
    const double inf = std::numeric_limits<double>::infinity();
    const double coordinates[] = {0.0,    -0.0,   0.001,   -0.001, 19.122, -19.122,     1e300,
                                  -1e300, 4e-320, -4e-320, inf,    -inf,   std::nan("")};
    const auto bits = [](double value) {
        std::uint64_t pattern;
        std::memcpy(&pattern, &value, sizeof pattern);
        return pattern;
    };
    for (const double second : coordinates) {
        for (const double first : coordinates) {
            SCOPED_TRACE(testing::Message() << "atan2(" << second << ", " << first << ")");
            const double expected = std::atan2(second, first);
            const double angle = PlaneAngle(second, first);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(angle));
            else
                EXPECT_EQ(bits(angle), bits(expected)) << angle << " vs " << expected;
        }
    }
}

struct ChordSum {
    int blocks = 0;
    double x = 0, y = 0, z = 0;
    bool allFeedMoves = true;
};

// Adds up the increments of the blocks; every block must be a G01 with F500.
ChordSum SumOfBlocks(const Blocks& blocks) {
    ChordSum sum;
    for (const std::string& block : blocks) {
        ++sum.blocks;
        if (block.rfind("G01", 0) != 0 || block.find("F500") == std::string::npos) {
            sum.allFeedMoves = false;
        }
        sum.x += WordValue(block, 'X');
        sum.y += WordValue(block, 'Y');
        sum.z += WordValue(block, 'Z');
    }
    return sum;
}

TEST(ArcTest, LargeRadiusBecomesChords) {
    const Conversion run = Convert(ArcProgram(
        20000, 0, 0, "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,20000.0\nGOTO/19998.4871,-245.9938,0.0\n"));
    ASSERT_EQ(run.outcome, RunOutcome::Written);
    const Blocks chords = ArcBlocks(run);
    ASSERT_EQ(chords.size(), 7u);
    EXPECT_EQ(chords.front(), "G01X-0.031Y-35.143F500");
    const ChordSum sum = SumOfBlocks(chords);
    EXPECT_TRUE(sum.allFeedMoves);
    EXPECT_NEAR(sum.x, -1.513, 1e-9);
    EXPECT_NEAR(sum.y, -245.994, 1e-9);
    EXPECT_EQ(run.Field(res::kLineConversionCount), "1");
    EXPECT_EQ(run.Field(res::kArcCount), "1");
    EXPECT_EQ(run.ncText.find("G02"), std::string::npos);
    EXPECT_EQ(run.ncText.find("G17"), std::string::npos);

    const Conversion above = Convert(ArcProgram(
        9999.9991, 0, 0, "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,9999.9991\nGOTO/0.0,-9999.9991,0.0\n"));
    ASSERT_EQ(above.outcome, RunOutcome::Written);
    EXPECT_EQ(above.ncText.find("G02"), std::string::npos);
    EXPECT_EQ(above.Field(res::kLineConversionCount), "1");
    const ChordSum quarter = SumOfBlocks(ArcBlocks(above));
    EXPECT_TRUE(quarter.allFeedMoves);
    EXPECT_NEAR(quarter.x, -9999.999, 1e-6);
    EXPECT_NEAR(quarter.y, -9999.999, 1e-6);
}

// Chords of a full turn at angle pi: both directions go once round and return to the start.
TEST(ArcTest, FullTurnAtPiAsChords) {
    for (const char* axis : {"1.0", "-1.0"}) {
        SCOPED_TRACE(axis);
        const Conversion run =
            Convert(ArcProgram(-20000, 0, 0,
                               std::string("CIRCLE/0.0,0.0,0.0,0.0,0.0,") + axis +
                                   ",20000.0\nGOTO/-20000.005,0.0,0.0\n"));
        ASSERT_EQ(run.outcome, RunOutcome::Written);
        const ChordSum sum = SumOfBlocks(ArcBlocks(run));
        EXPECT_EQ(sum.blocks, 3142);  // ceil(2 pi / 2 acos(1 - 0.01 / 20000))
        EXPECT_TRUE(sum.allFeedMoves);
        EXPECT_NEAR(sum.x, 0.0, 1e-9);
        EXPECT_NEAR(sum.y, 0.0, 1e-9);
        EXPECT_EQ(run.Field(res::kMaxRDifference), "0.005");
        const double cut = std::atof(run.Field(res::kCuttingDistance).c_str());
        EXPECT_NEAR(cut, 5.0 + 2 * std::numbers::pi * 20000, 0.1);
    }
}

// A point whose distance from the centre differs from the radius by more than a chord may
// deviate is noticed with its line and the difference, where the run meets it; the real files'
// largest difference is 0.001.
TEST(ArcTest, PointsOffTheirCircleAreNoticed) {
    const std::string clsf =
        ArcProgram(10, 0, 0,
                   "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.001\n"  // line 7: start 0.001 off
                   "GOTO/0.0,-10.009,0.0\n"                   // line 8: end 0.008 off
                   "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.5\n"    // line 9: start 0.491 off
                   "GOTO/-10.5,0.0,0.0\n"                     // line 10: on the circle
                   "CIRCLE/0.0,0.0,0.0,0.0,0.0,-1.0,10.5\n"   // line 11: on the circle
                   "TLDATA/MILL\n"
                   "GOTO/0.0,-10.511,0.0\n"                   // line 13: end 0.011 off
                   "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,9999.0\n"  // line 14: an arc block
                   "GOTO/0.0,10.511,0.0\n");                  // line 15
    const Conversion run = Convert(clsf);
    ASSERT_EQ(run.outcome, RunOutcome::Written) << run.messages[0];
    ASSERT_EQ(run.notices.size(), 4u);
    const std::pair<LineNumber, double> expected[] = {
        {9, 0.491}, {13, 0.011}, {14, 9999.0 - 10.511}, {15, 9999.0 - 10.511}};
    for (std::size_t i = 0; i < run.notices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.notices[i].kind, NoticeKind::RadiusMismatch);
        EXPECT_EQ(run.notices[i].line, expected[i].first);
        EXPECT_NEAR(run.notices[i].figure, expected[i].second, 1e-6);
    }
    // The same arcs, as chords, stop at the first point off its circle.
    const Conversion chords = Convert(ArcProgram(
        10, 0, 0, "CIRCLE/-20000.0,0.0,0.0,0.0,0.0,1.0,20010.011\nGOTO/10.0,-10.0,0.0\n"));
    EXPECT_EQ(chords.outcome, RunOutcome::Error);
    EXPECT_EQ(chords.status, " 7行 CIRCLE/ 半径エラー");

    // A clsf of faulty arcs is told by its first hundred.
    std::string many;
    for (int i = 0; i < 150; ++i)
        many +=
            "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,11.0\nGOTO/-10.0,0.0,0.0\n"
            "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,11.0\nGOTO/10.0,0.0,0.0\n";
    const Conversion faulty = Convert(ArcProgram(10, 0, 0, many));
    ASSERT_EQ(faulty.outcome, RunOutcome::Written);
    ASSERT_EQ(faulty.notices.size(), 100u);
    EXPECT_EQ(faulty.notices.back().line, 8 + 2 * 49);  // the end of the fiftieth arc
}

// More than 100,000 chord blocks in one program are noticed, with their count and the line of
// the arc that passed 100,000, once the whole program is made.
TEST(ArcTest, ManyChordsAreNoticedWithTheirCount) {
    const Conversion one = Convert(FullTurnChords(1));
    ASSERT_EQ(one.outcome, RunOutcome::Written);
    const auto chordsOf = [](const Conversion& run) {
        std::int64_t count = 0;
        for (const std::string& block : run.Blocks())
            count += block.starts_with("G01") ? 1 : 0;
        return count;
    };
    const std::int64_t perTurn = chordsOf(one);
    EXPECT_EQ(perTurn, static_cast<std::int64_t>(
                           std::ceil(2 * std::numbers::pi / (2 * std::acos(1 - 0.01 / 49999.0)))));
    EXPECT_TRUE(one.notices.empty());

    const int turns = static_cast<int>(kChordBlocksToNotice / perTurn) + 1;
    EXPECT_TRUE(Convert(FullTurnChords(turns - 1)).notices.empty());
    const Conversion many = Convert(FullTurnChords(turns + 2));
    ASSERT_EQ(many.outcome, RunOutcome::Written);
    ASSERT_EQ(many.notices.size(), 1u);
    EXPECT_EQ(many.notices[0].kind, NoticeKind::Chords);
    EXPECT_EQ(many.notices[0].line, 5 + 3 * turns);
    EXPECT_EQ(many.notices[0].figure, static_cast<double>(chordsOf(many)));
    EXPECT_EQ(many.notices[0].figure, static_cast<double>(perTurn * (turns + 2)));
}

// The NC text stops at its bound: the line whose text passes it is named, in every thread
// setting, and nothing is written. A program that fills it exactly is written.
TEST(ArcTest, NcTextStopsAtItsBound) {
    const std::string clsf = FullTurnChords(3);
    const Conversion whole = Convert(clsf);
    ASSERT_EQ(whole.outcome, RunOutcome::Written);
    const std::size_t size = whole.ncText.size();
    // The text up to the end of the first turn (line 8), without the footer.
    const std::size_t afterFirst = Convert(FullTurnChords(1)).ncText.size() - 15;
    const std::size_t footer = 15;

    ConvertOptions threads;
    threads.chunkBytes = 509;
    threads.scanPieceBytes = 1;
    threads.scanThreads = 2;
    threads.blocksBehind = 1;
    threads.blockBatch = 1;
    ConvertOptions alone;
    alone.chunkBytes = 509;
    alone.scanThreads = 0;
    alone.blocksBehind = 0;
    const struct {
        std::uint64_t bound;
        const char* status;
    } cases[] = {
        {size, ""},
        {size - 1, " 14行 ncf サイズエラー"},  // the footer does not fit behind the last turn
        {afterFirst + footer + 1000, " 11行 ncf サイズエラー"},  // within the second turn
        {afterFirst + footer, " 11行 ncf サイズエラー"},         // its first chord
        {afterFirst + footer - 1, " 8行 ncf サイズエラー"},      // the first turn's last chord
        {30, " 2行 ncf サイズエラー"},                           // the header behind "%"
    };
    for (const auto& c : cases) {
        for (ConvertOptions options : {alone, threads}) {
            SCOPED_TRACE(testing::Message() << c.bound << (options.blocksBehind ? " behind" : ""));
            options.mostNcBytes = c.bound;
            MemoryFiles files;
            const Conversion run = Convert(clsf, files, options);
            if (*c.status == '\0') {
                EXPECT_EQ(run.outcome, RunOutcome::Written);
                EXPECT_EQ(run.ncFile.size(), size + Lines(whole.ncText).size());  // CR LF
                continue;
            }
            EXPECT_EQ(run.outcome, RunOutcome::Error);
            EXPECT_EQ(run.status, c.status);
            const std::string line =
                std::string(c.status).substr(1, std::string(c.status).find("行") - 1);
            EXPECT_EQ(run.messages, std::vector<std::string>{
                                        line + " 行目の変換で ncf が制御装置の読める大きさを超え"
                                               "ました。\nncf は作成しません。"});
            EXPECT_EQ(run.ncFile, "");
            EXPECT_EQ(files.openTemporaries, 0);
            // The run stops within the arc: its text does not go on to the file meanwhile.
            EXPECT_LE(files.streamed.size(), c.bound + 509);
            EXPECT_EQ(run.Field(res::kCuttingDistance), "");
        }
    }
}

TEST(ArcTest, MaxLineMessagesOnlyWithTheCheckBox) {
    const std::string clsf =
        ArcProgram(10, 0, 2,
                   kCircleZ +                                     // line 7: off the plane
                       "GOTO/0.0,-10.0,0.0\n"                     // line 8
                       "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.001\n"  // line 9: R difference 0.001
                       "GOTO/-10.0,0.0,0.0\n"  // line 10: 0.001 again, no message
                       "CIRCLE/-10.0,0.0,3.0,0.0,0.0,1.0,10.0\n"   // line 11: start on the centre
                       "GOTO/0.0,0.0,0.0\n"                        // line 12
                       "CIRCLE/0.0,-10.0,0.0,0.0,0.0,-1.0,10.0\n"  // line 13
                       "GOTO/0.0,-10.0,0.0\n"                      // line 14: end on the centre
                       "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\n"     // line 15
                       "GOTO/-10.0,0.0,1.0\n");                    // line 16: end off the plane
    ConvertOptions checked;
    checked.showMaxLines = true;
    const Conversion shown = Convert(clsf, checked);
    ASSERT_EQ(shown.outcome, RunOutcome::Written) << shown.messages[0];
    EXPECT_EQ(shown.messages, (std::vector<std::string>{"平面外 7 行目", "最大Ｒ差 9 行目",
                                                        "中心移動 11 行目", "中心移動 14 行目",
                                                        "平面外 16 行目", "ncf を作成しました。"}));

    const Conversion quiet = Convert(clsf);
    EXPECT_EQ(quiet.messages, std::vector<std::string>{"ncf を作成しました。"});
    EXPECT_EQ(quiet.ncText, shown.ncText);
}

TEST(ArcTest, CircleWithoutItsGotoWritesOnlyTheOffPlaneMove) {
    const Conversion run = Convert(ArcProgram(10, 0, 2, kCircleZ));
    ASSERT_EQ(run.outcome, RunOutcome::Written);
    EXPECT_EQ(ArcBlocks(run), Blocks{"G01Z-2.F500"});
    EXPECT_EQ(run.Field(res::kArcCount), "0");
}

// An off-plane move can be the first motion of a run; it must switch to incremental mode.
TEST(ArcTest, FirstMotionBlockOfArcsCarriesG91) {
    const std::string start = "RAPID\nGOTO/10.0,0.0,0.0\nFEDRAT/MMPM,500\n";
    const struct {
        const char* name;
        std::string arc;
        Blocks blocks;
    } cases[] = {
        {"arc block", kCircleZ + "GOTO/0.0,-10.0,0.0\n", {"G02G91G17X-10.Y-10.I-10.J0.F500"}},
        {"off-plane start",
         "CIRCLE/0.0,0.0,1.0,0.0,0.0,1.0,10.0\nGOTO/0.0,-10.0,1.0\n",
         {"G01G91Z1.F500", "G02G17X-10.Y-10.I-10.J0."}},
        {"centre move",
         "CIRCLE/10.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/20.0,0.0,0.0\n",
         {"G01G91X10.F500"}},
        {"chords",
         "CIRCLE/-19990.0,0.0,0.0,0.0,0.0,1.0,20000.0\nGOTO/9.9999,-20.0,0.0\n",
         {"G01G91X-0.01Y-20.F500"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion run = Convert(Program(start + c.arc, "FROM/10.0,0.0,0.0"));
        ASSERT_EQ(run.outcome, RunOutcome::Written) << run.messages[0];
        EXPECT_EQ(run.Blocks(), c.blocks);
    }
}

// An arc of chords whose only chord rounds to no move writes no block; the feed changed before
// it is then still unwritten, and the next cutting block must carry it. Only an end point far off
// its circle makes a chord that short, so the tolerance is widened beyond that distance.
TEST(ArcTest, FeedNotWrittenByChordsGoesWithTheNextBlock) {
    Session session;
    session.dialog.GetConverter().Settings().chordTol = 20001.0;
    const Conversion run = session.Convert(Program(
        "RAPID\nGOTO/20000.0,0.0,1.0\nFEDRAT/MMPM,300\nGOTO/20000.0,0.0,0.0\nFEDRAT/MMPM,500\n"
        "CIRCLE/0.0,0.0,0.0,0.0,0.0,-1.0,20000.0\nGOTO/40000.0,0.001,0.0\nGOTO/40001.0,10.0,0.0\n",
        "FROM/20000.0,0.0,0.0"));
    ASSERT_EQ(run.outcome, RunOutcome::Written);
    EXPECT_EQ(run.Blocks(), (Blocks{"G00G91X0.Y0.Z1.", "G01Z-1.F300", "X20001.Y10.F500"}));
    EXPECT_EQ(run.Field(res::kLineConversionCount), "1");
}

// A plane word is written whenever the plane changes, not only for the first arc: an arc cut in
// the plane of the one before would leave the part. Back in XY, compensation is allowed again.
TEST(ArcTest, PlaneWordAtEveryChangeOfPlane) {
    const Conversion run = Convert(ArcProgram(10, 0, 0,
                                              "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\n"
                                              "GOTO/0.0,-10.0,0.0\n"
                                              "CIRCLE/0.0,-10.0,10.0,0.0,-1.0,0.0,10.0\n"
                                              "GOTO/10.0,-10.0,10.0\n"
                                              "CIRCLE/10.0,0.0,10.0,1.0,0.0,0.0,10.0\n"
                                              "GOTO/10.0,0.0,20.0\n"
                                              "CIRCLE/10.0,0.0,10.0,-1.0,0.0,0.0,10.0\n"
                                              "GOTO/10.5,10.0,10.0\n"
                                              "CIRCLE/10.5,10.0,0.0,0.0,1.0,0.0,10.0\n"
                                              "GOTO/0.5,10.0,0.0\n"
                                              "CIRCLE/0.5,0.0,0.0,0.0,0.0,-1.0,10.0\n"
                                              "GOTO/10.5,0.0,0.0\n"
                                              "CUTCOM/LEFT,1\nGOTO/20.5,0.0,0.0\n"
                                              "CUTCOM/OFF\nGOTO/30.5,0.0,0.0\n"));
    ASSERT_EQ(run.outcome, RunOutcome::Written) << run.messages.front();
    EXPECT_EQ(ArcBlocks(run), (Blocks{
                                  "G02G17X-10.Y-10.I-10.J0.",
                                  "G03G18X10.Z10.I0.K10.",
                                  "G02G19Y10.Z10.J10.K0.",
                                  "G03Y10.Z-10.J0.K-10.",  // same plane: no word
                                  "G01X0.5F500",
                                  "G02G18X-10.Z-10.I0.K-10.",
                                  "G03G17X10.Y-10.I0.J-10.",
                                  "G01G41X10.D1",
                                  "G40X10.",
                              }));
    EXPECT_EQ(run.Field(res::kArcCount), "6");
}

// The move that brings the start into the arc's plane keeps the F last written, even after a
// FEDRAT/ since; the arc block then writes the new feed, and the move after it carries it too.
TEST(ArcTest, MoveIntoThePlaneKeepsTheFeedLastWritten) {
    const struct {
        const char* name;
        std::string clsf;
        Blocks blocks;
    } cases[] = {
        {"feed changed before the circle",
         ArcProgram(10, 0, 2, "FEDRAT/MMPM,300\n" + kCircleZ + "GOTO/0.0,-10.0,1.0\n"),
         {"G00G91X10.Y0.Z7.", "G01Z-5.F500", "G01Z-2.F500", "G02G17X-10.Y-10.I-10.J0.F300",
          "G01Z1.F300"}},
        {"no feed written yet",
         Program("RAPID\nGOTO/10.0,0.0,2.0\nFEDRAT/MMPM,300\n" + kCircleZ + "GOTO/0.0,-10.0,0.0\n"),
         {"G00G91X10.Y0.Z2.", "G01Z-2.F300", "G02G17X-10.Y-10.I-10.J0."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion run = Convert(c.clsf);
        ASSERT_EQ(run.outcome, RunOutcome::Written) << run.messages.front();
        EXPECT_EQ(run.Blocks(), c.blocks);
    }
}

// A largest deviation is replaced only by a greater one, whichever order the arcs come in.
TEST(ArcTest, LargestCentreMoveAndOffPlaneDistanceKeepTheGreatest) {
    // Circles whose start lies on their centre: each GOTO/ is one straight move of 10 or 5.
    const std::string centreTen = "CIRCLE/10.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/20.0,0.0,0.0\n";
    const std::string centreFive = "CIRCLE/20.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/25.0,0.0,0.0\n";
    const std::string centreFiveFirst = "CIRCLE/10.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/15.0,0.0,0.0\n";
    const std::string centreTenSecond = "CIRCLE/15.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/25.0,0.0,0.0\n";
    const struct {
        const char* name;
        std::string clsf;
        Fields fields;
    } cases[] = {
        {"centre moves, longer first",
         ArcProgram(10, 0, 0, centreTen + centreFive),
         {{res::kMaxCenterMove, "10.000"}, {res::kLineConversionCount, "2"}}},
        {"centre moves, longer second",
         ArcProgram(10, 0, 0, centreFiveFirst + centreTenSecond),
         {{res::kMaxCenterMove, "10.000"}, {res::kLineConversionCount, "2"}}},
        // Starts 2 below, then 1 below their circle's plane.
        {"off the plane, farther first",
         ArcProgram(10, 0, 2,
                    kCircleZ + "GOTO/0.0,-10.0,0.0\nCIRCLE/0.0,0.0,-1.0,0.0,0.0,1.0,10.0\n"
                               "GOTO/-10.0,0.0,-1.0\n"),
         {{res::kMaxOffPlane, "2.000"}, {res::kOffPlaneCount, "2"}}},
        // Starts 1 below, then 2 above.
        {"off the plane, farther second",
         ArcProgram(10, 0, 1,
                    kCircleZ + "GOTO/0.0,-10.0,0.0\nCIRCLE/0.0,0.0,2.0,0.0,0.0,1.0,10.0\n"
                               "GOTO/-10.0,0.0,2.0\n"),
         {{res::kMaxOffPlane, "2.000"}, {res::kOffPlaneCount, "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion run = Convert(c.clsf);
        ASSERT_EQ(run.outcome, RunOutcome::Written) << run.messages.front();
        for (const auto& [id, text] : c.fields)
            EXPECT_EQ(run.Field(id), text) << "field " << id;
    }
}

}  // namespace
}  // namespace pellowrin::test
