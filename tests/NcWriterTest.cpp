#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/Words.h"
#include "convert/ConverterSettings.h"
#include "ncout/NcWriter.h"

namespace pellowrin {
namespace {

// One step of a program as the handlers hand it to the writer.
struct Step {
    enum Kind { Block, FeedMove, ForcedFeedMove } kind = Block;
    NcBlock block;
};

Step Move(int motion, Vec3 delta, int feed = 0) {
    Step step;
    step.block.motion = motion;
    step.block.delta = delta;
    step.block.feed = feed;
    return step;
}

Step Compensated(int compWord, Vec3 delta, int feed, int dNumber) {
    Step step = Move(kNcG01, delta, feed);
    step.block.compWord = compWord;
    step.block.dNumber = dNumber;
    return step;
}

// centreWords: the two of kNcI, kNcJ and kNcK that the plane takes.
Step Arc(int motion, int plane, Vec3 delta, int feed, std::array<int, 2> centreWords,
         std::array<double, 2> centreOffsets) {
    Step step = Move(motion, delta, feed);
    step.block.plane = plane;
    for (std::size_t i = 0; i < centreWords.size(); ++i)
        step.block.centreWords[i] = static_cast<std::int8_t>(centreWords[i]);
    step.block.centreOffsets = centreOffsets;
    return step;
}

Step FeedMove(bool forced, Vec3 delta, int feed) {
    Step step;
    step.kind = forced ? Step::ForcedFeedMove : Step::FeedMove;
    step.block.delta = delta;
    step.block.feed = feed;
    return step;
}

void Begin(NcWriter& writer) {
    writer.Begin(DefaultConverterSettings().ncWords, 3, std::size_t{1} << 30,
                 std::numeric_limits<std::uint64_t>::max());
}

void Write(NcWriter& writer, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.kind == Step::Block)
            writer.EmitMotionBlock(step.block);
        else
            writer.EmitFeedMove(step.kind == Step::ForcedFeedMove, step.block.delta,
                                step.block.feed);
    }
}

// The blocks after the program start, one a line.
std::string Program(const std::vector<Step>& steps, bool behind) {
    NcWriter writer;
    Begin(writer);
    std::optional<BlockWriter> blockWriter;
    const LineNumber line = 1;
    if (behind && !writer.StartBehind(blockWriter, 2, line))
        ADD_FAILURE() << "the block writer did not start";
    Write(writer, steps);
    LineNumber stoppedAt = 0;
    if (behind) {
        EXPECT_EQ(writer.FinishBehind(stoppedAt), BlockWriter::Outcome::Written);
    }
    const std::string start = DefaultConverterSettings().ncWords[kNcProgramStart];
    EXPECT_TRUE(writer.Text().starts_with(start));
    return writer.Text().substr(start.size());
}

// Which words each block carries: the modal ones only when they change, G91 with the first
// move, all axes in the first rapid, G17 in front of compensation while no plane is written,
// D with G41 and G42, and the feed of the moves arcs turn into whether or not it changed.
TEST(NcWriterTest, ABlockCarriesTheWordsThatTheModalRulesChoose) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* program;
    } cases[] = {
        {"the first rapid states every axis",
         {Move(kNcG00, {{1.0, 0.0, 0.0}}), Move(kNcG00, {{0.0, 2.0, 0.0}})},
         "G00G91X1.Y0.Z0.\nY2.\n"},
        {"a first cutting move brings G91 too",
         {Move(kNcG01, {{1.0, 0.0, 0.0}}, 200), Move(kNcG01, {{1.0, 0.0, 0.0}}, 200)},
         "G01G91X1.F200\nX1.\n"},
        {"motion and feed only when they change",
         {Move(kNcG00, {{0.0, 0.0, 5.0}}), Move(kNcG01, {{1.0, 0.0, 0.0}}, 300),
          Move(kNcG01, {{0.0, 1.0, 0.0}}, 400), Move(kNcG00, {{0.0, 0.0, 5.0}}),
          Move(kNcG01, {{0.0, 1.0, 0.0}}, 400)},
         "G00G91X0.Y0.Z5.\nG01X1.F300\nY1.F400\nG00Z5.\nG01Y1.\n"},
        {"compensation with G17 in front while no plane is written, D with G41",
         {Move(kNcG00, {{1.0, 1.0, 0.0}}), Compensated(kNcG41, {{1.0, 0.0, 0.0}}, 100, 7),
          Compensated(kNcG40, {{1.0, 0.0, 0.0}}, 100, 7)},
         "G00G91X1.Y1.Z0.\nG01G17G41X1.F100D7\nG40X1.\n"},
        {"the plane word once, the arc's centre words after the axes",
         {Move(kNcG00, {{1.0, 0.0, 0.0}}),
          Arc(kNcG02, kNcG17, {{2.0, 0.0, 0.0}}, 100, {kNcI, kNcJ}, {1.0, 0.0}),
          Arc(kNcG03, kNcG17, {{-2.0, 0.0, 0.0}}, 100, {kNcI, kNcJ}, {-1.0, 0.0}),
          Arc(kNcG02, kNcG18, {{0.0, 0.0, 2.0}}, 100, {kNcI, kNcK}, {0.0, 1.0}),
          Compensated(kNcG42, {{1.0, 0.0, 0.0}}, 100, 3)},
         "G00G91X1.Y0.Z0.\nG02G17X2.I1.J0.F100\nG03X-2.I-1.J0.\nG02G18Z2.I0.K1.\n"
         "G01G42X1.D3\n"},
        {"the moves arcs turn into carry G01 and F always",
         {Move(kNcG01, {{1.0, 0.0, 0.0}}, 100), FeedMove(true, {{0.0, 1.0, 0.0}}, 100),
          FeedMove(true, {{0.0, 1.0, 0.0}}, 100)},
         "G01G91X1.F100\nG01Y1.F100\nG01Y1.F100\n"},
        {"without force they keep the feed last written",
         {Move(kNcG01, {{1.0, 0.0, 0.0}}, 100), FeedMove(false, {{0.0, 0.0, -1.0}}, 250)},
         "G01G91X1.F100\nG01Z-1.F100\n"},
        {"the first feed move of a program takes its own feed",
         {FeedMove(false, {{0.0, 0.0, -1.0}}, 250)},
         "G01G91Z-1.F250\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Program(c.steps, false), c.program);
        // Written behind the run, the same words in the same order.
        EXPECT_EQ(Program(c.steps, true), c.program);
    }
}

// Begin starts a program with no modal word in force: what the last program left counts for
// nothing.
TEST(NcWriterTest, BeginForgetsTheModalWordsOfTheLastProgram) {
    const std::vector<Step> steps = {
        Arc(kNcG03, kNcG18, {{1.0, 0.0, 0.0}}, 150, {kNcI, kNcK}, {0.5, 0.0}),
        Move(kNcG00, {{0.0, 0.0, 0.0}})};
    NcWriter writer;
    Begin(writer);
    Write(writer, steps);
    EXPECT_EQ(writer.ModalPlane(), kNcG18);
    const std::string first = writer.Text();

    Begin(writer);
    EXPECT_EQ(writer.ModalPlane(), -1);
    Write(writer, steps);
    EXPECT_EQ(writer.Text(), first);
}

}  // namespace
}  // namespace pellowrin
