/*
 * Runs 3000 random statement sequences through Convert and checks what must hold whatever the
 * input, since no expected NC text exists for them. RandomClsf draws on the generator that the
 * test seeds once and passes by reference, so a text depends on the draws before it. A run then
 * takes the error branch, where no NC file may result, or the written branch, where the program
 * must be whole. The count at the end guards against a generator whose texts nearly all fail.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

// Statements built from the words a clsf uses, with numbers of every shape, in random order:
// whatever the input, a run ends with a complete program or with one error message.
std::string RandomClsf(std::mt19937& random) {
    // The bare / and , and the empty word make lines with no statement word; a line that starts
    // with a separator is one of the errors.
    static const char* const kWords[] = {"FROM/",
                                         "USRSEQ/",
                                         "RAPID",
                                         "GOTO/",
                                         "CIRCLE/",
                                         "FEDRAT/MMPM,",
                                         "CUTCOM/",
                                         "CUTCOM/LEFT,",
                                         "CUTCOM/RIGHT,",
                                         "CUTCOM/OFF",
                                         "SPINDL/",
                                         "TLDATA/",
                                         "/",
                                         ",",
                                         ""};
    // Besides plain numbers there are an empty one, signs without digits, a second point and more
    // digits than a double can hold.
    static const char* const kNumbers[] = {"0.0",     "1.0",
                                           "-1.0",    "10.0",
                                           "0.0004",  "-0.0005",
                                           "20000.0", "9999.999",
                                           "3",       "1e5",
                                           "",        "+.",
                                           "-",       "123456789012345678901234567890.5",
                                           "0.5",     "2.",
                                           "1.5.2",   "99999999999.0"};
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    // Both bounds are included, hence size minus one.
    std::uniform_int_distribution<std::size_t> number(0, std::size(kNumbers) - 1);
    std::uniform_int_distribution<int> count(0, 8);
    std::bernoulli_distribution plausible(0.7);
    std::string clsf = "FROM/0.0,0.0,0.0\nUSRSEQ/2,1,1000\n";
    // 0 to 48 lines in steps of six; a zero leaves just the two start lines.
    const int lines = count(random) * 6;
    for (int i = 0; i < lines; ++i) {
        if (plausible(random)) {
            // Mostly moves and circles around the origin, so that runs get far.
            static const char* const kLikely[] = {"RAPID", "GOTO/",   "GOTO/",
                                                  "GOTO/", "CIRCLE/", "FEDRAT/MMPM,"};
            // GOTO/ holds three of the six entries, so about half of these lines are moves.
            std::uniform_int_distribution<std::size_t> likely(0, std::size(kLikely) - 1);
            const std::string w = kLikely[likely(random)];
            clsf += w;
            if (w == "CIRCLE/") {
                // Centre, axis and radius: the axis is drawn as a whole triple along X, Y or Z,
                // which three separate draws would rarely give.
                std::uniform_int_distribution<int> axis(0, 5);
                static const char* const kAxes[] = {"0.0,0.0,1.0",  "0.0,0.0,-1.0", "0.0,1.0,0.0",
                                                    "0.0,-1.0,0.0", "1.0,0.0,0.0",  "-1.0,0.0,0.0"};
                clsf += std::string(kNumbers[number(random)]) + "," + kNumbers[number(random)] +
                        "," + kNumbers[number(random)] + "," + kAxes[axis(random)] + "," +
                        kNumbers[number(random)];
            } else if (w != "RAPID") {
                clsf += std::string(kNumbers[number(random)]) + "," + kNumbers[number(random)] +
                        "," + kNumbers[number(random)];
            }
        } else {
            clsf += kWords[word(random)];
            // Each number brings its own comma, so a line such as GOTO/1.0,3, ends in an empty
            // value.
            for (int n = count(random); n > 0; --n)
                clsf += std::string(kNumbers[number(random)]) + ",";
        }
        clsf += '\n';
    }
    return clsf;
}

TEST(RobustnessTest, AnyStatementSequenceEndsCleanly) {
    std::mt19937 random(7);
    int written = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string clsf = RandomClsf(random);
        const Conversion run = Convert(clsf);
        SCOPED_TRACE(clsf);
        ASSERT_TRUE(run.outcome == RunOutcome::Written || run.outcome == RunOutcome::Error);
        if (run.outcome == RunOutcome::Error) {
            ASSERT_EQ(run.ncFile, "");
            ASSERT_EQ(run.messages.size(), 1u);
            ASSERT_TRUE(run.messages[0].ends_with("\nncf は作成しません。")) << run.messages[0];
            ASSERT_NE(run.status, "");
            continue;
        }
        ++written;
        ASSERT_EQ(run.messages, std::vector<std::string>{"ncf を作成しました。"});
        ASSERT_EQ(run.ncText.rfind("%\n", 0), 0u);
        ASSERT_TRUE(run.ncText.ends_with("M05\nM09\nM30\n%\n"));
        // A division by zero or an overflow would be printed as nan or inf.
        ASSERT_EQ(run.ncText.find("nan"), std::string::npos);
        ASSERT_EQ(run.ncText.find("inf"), std::string::npos);
        for (const auto& [id, text] : run.fields) {
            ASSERT_EQ(text.find("nan"), std::string::npos) << id;
            ASSERT_EQ(text.find("inf"), std::string::npos) << id;
        }
    }
    EXPECT_GT(written, 100);
}

}  // namespace
}  // namespace pellowrin::test
