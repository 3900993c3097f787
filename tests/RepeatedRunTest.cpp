#include <gtest/gtest.h>

#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

// A cutting move at F300, an arc in the ZX plane and a rapid move away: every word of its first
// blocks depends on the modal state that a run starts from.
const std::string kProgram = Program(
    "RAPID\nGOTO/10.0,0.0,5.0\nFEDRAT/MMPM,300\nGOTO/10.0,0.0,0.0\n"
    "CIRCLE/0.0,0.0,0.0,0.0,1.0,0.0,10.0\nGOTO/0.0,0.0,-10.0\nRAPID\nGOTO/0.0,0.0,20.0\n");

const std::string kProgramFile =
    "%\r\nO1\r\nN1\r\nM03S1000\r\n"
    "G00G91X10.Y0.Z5.\r\n"          // a run starts without a motion word: G00 G91, all axes
    "G01Z-5.F300\r\n"               // ... and without a feed
    "G02G18X-10.Z-10.I-10.K0.\r\n"  // ... and without a plane
    "G00Z30.\r\n"
    "M05\r\nM09\r\nM30\r\n%\r\n";

// The window stays open between runs: the second NC file must be what a fresh window makes,
// whatever the first run left behind (G00, G18 and F300 in force; an arc half done).
TEST(RepeatedRunTest, SecondRunInTheSameWindowStartsAfresh) {
    const struct {
        const char* name;
        std::string firstClsf;
        RunOutcome firstOutcome;
    } cases[] = {
        {"after a whole program", kProgram, RunOutcome::Written},
        // Stopped between a CIRCLE/ whose start lies on its centre and the GOTO/ that would
        // have made it one straight move.
        {"after a run stopped inside an arc",
         Program("RAPID\nGOTO/10.0,0.0,5.0\nFEDRAT/MMPM,300\nGOTO/10.0,0.0,0.0\n"
                 "CIRCLE/10.0,0.0,0.0,0.0,1.0,0.0,10.0\nRAPID\n"),
         RunOutcome::Error},
    };
    const Conversion fresh = Convert(kProgram);
    ASSERT_EQ(fresh.outcome, RunOutcome::Written);
    ASSERT_EQ(fresh.ncFile, kProgramFile);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        ASSERT_EQ(session.Convert(c.firstClsf).outcome, c.firstOutcome);
        ConvertOptions replace;
        replace.answers = {BoxAnswer::Yes};
        const Conversion second = session.Convert(kProgram, replace);
        ASSERT_EQ(second.outcome, RunOutcome::Written);
        EXPECT_EQ(second.ncFile, kProgramFile);
        EXPECT_EQ(second.fields, fresh.fields);
        EXPECT_EQ(second.status, "");
        const std::vector<std::string> expectedMessages =
            c.firstOutcome == RunOutcome::Written
                ? std::vector<std::string>{"ncf が既に有ります。上書きしましか？",
                                           "ncf を作成しました。"}
                : std::vector<std::string>{"ncf を作成しました。"};
        EXPECT_EQ(second.messages, expectedMessages);
    }
}

}  // namespace
}  // namespace pellowrin::test
