#include <gtest/gtest.h>

#include "resources/Resource.h"
#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

// The machining time of each kind of move, worked out by hand: length / feed in minutes, rapid
// moves at the rapid feed of 3000. Each program starts where its first move begins, so that only
// the move in question costs time.
TEST(StatisticsTest, TimeOfEachKindOfMove) {
    const struct {
        const char* name;
        std::string clsf;
        const char* time;
        const char* rapidDistance;
        const char* cuttingDistance;
    } cases[] = {
        // 4500 / 3000 = 1.5 (at twice the rapid feed it would be 0.75).
        {"rapid", Program("RAPID\nGOTO/4500.0,0.0,0.0\n"), "1.5", "4500.000", "0.000"},
        // sqrt(30^2 + 40^2) = 50, 50 / 100 = 0.5.
        {"straight", Program("RAPID\nGOTO/0.0,0.0,0.0\nFEDRAT/MMPM,100\nGOTO/30.0,40.0,0.0\n"),
         "0.5", "0.000", "50.000"},
        // Half a circle of radius 100: pi * 100 = 314.159, / 100 = 3.14.
        {"arc block",
         Program("RAPID\nGOTO/100.0,0.0,0.0\nFEDRAT/MMPM,100\nGOTO/100.0,0.0,0.0\n"
                 "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,100.0\nGOTO/-100.0,0.0,0.0\n",
                 "FROM/100.0,0.0,0.0"),
         "3.1", "0.000", "314.159"},
        // 0.02 rad of a circle of radius 20000, as ten chords: close to 400 long, / 100 = 4.0.
        {"chords",
         Program("RAPID\nGOTO/20000.0,0.0,0.0\nFEDRAT/MMPM,100\nGOTO/20000.0,0.0,0.0\n"
                 "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,20000.0\nGOTO/19996.0001,-399.9733,0.0\n",
                 "FROM/20000.0,0.0,0.0"),
         "4.0", "0.000", "400.000"},
        // 300 / 3000 + 50 / 100 + pi * 10 / 100 = 0.1 + 0.5 + 0.314 = 0.914.
        {"all kinds together",
         Program("RAPID\nGOTO/300.0,0.0,0.0\nFEDRAT/MMPM,100\nGOTO/300.0,50.0,0.0\n"
                 "CIRCLE/290.0,50.0,0.0,0.0,0.0,1.0,10.0\nGOTO/280.0,50.0,0.0\n"),
         "0.9", "300.000", "81.416"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion run = Convert(c.clsf);
        ASSERT_EQ(run.outcome, RunOutcome::Written) << run.messages.front();
        EXPECT_EQ(run.Field(res::kTime), c.time);
        EXPECT_EQ(run.Field(res::kRapidDistance), c.rapidDistance);
        EXPECT_EQ(run.Field(res::kCuttingDistance), c.cuttingDistance);
    }
}

}  // namespace
}  // namespace pellowrin::test
