#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "convert/NumberReader.h"
#include "ncout/DecimalText.h"
#include "ncout/NcWriter.h"
#include "shells/scripted/ScriptedHost.h"

namespace pellowrin {
namespace {

class NumberTest : public ::testing::Test {
  protected:
    void SetUp() override { dialog.OnInitDialog(); }
    const std::string& Comma() const {
        return dialog.GetConverter().Settings().stmtWords[kStmtComma];
    }
    ScriptedHost host;
    MyDlg dialog{host};
    // The writer with the decimals of the program's own settings.
    const NcWriter writer{DefaultConverterSettings().digits};
};

constexpr int kPastEnd = -1;  // one past the end of the line

struct ReadCase {
    std::string line;
    int cursor;
    bool requirePoint;
    bool fails;
    double value;     // when it succeeds
    int cursorAfter;  // the cursor after the call
};

TEST_F(NumberTest, ReadNumberFollowsTheFieldRules) {
    const ReadCase cases[] = {
        {"X1.5.2", 1, false, true, 0, kPastEnd},
        {"X1.5.2", 1, true, true, 0, kPastEnd},
        {"X-", 1, false, false, 0, 3},
        {"X-", 1, true, true, 0, 3},
        {"X+", 1, false, false, 0, 3},
        {"X.", 1, true, false, 0, 3},
        {"X.", 1, false, false, 0, 3},
        {"X+3", 1, false, false, 3, 4},
        {"X+3", 1, true, true, 0, 4},
        {"X+3.", 1, true, false, 3, 5},
        {"X-.5", 1, true, false, -0.5, 5},
        {"X5.", 1, true, false, 5, 4},
        {"X007", 1, false, false, 7, 5},
        {"X1-2", 1, false, true, 0, 5},
        {"X+-1", 1, false, true, 0, 5},
        {"X2+", 1, false, true, 0, 4},
        {"X1e3", 1, false, true, 0, 5},
        {"X 1.0", 1, true, true, 0, 6},
        {"X1.0 ", 1, true, true, 0, 6},
        {"X\t1.0", 1, true, true, 0, 6},
        // An empty field leaves the cursor where it was.
        {"X,,1.0", 1, true, true, 0, 1},
        {"X,1.0", 1, true, true, 0, 1},
        {"A,1.25,2", 2, true, false, 1.25, 7},
        // At the end of the line the cursor moves one past it; a further call fails in place.
        {"FEDRAT/MMPM,250", 12, false, false, 250, 16},
        {"FEDRAT/MMPM,250", 16, false, true, 0, 16},
        {"FEDRAT/MMPM,250", 15, false, true, 0, 15},
        // A double-byte character is not a number.
        {"X\x82\x50.0", 1, true, true, 0, kPastEnd},
        // Values that no run could compute with are invalid, just below them are not.
        {"X1e99", 1, false, true, 0, kPastEnd},
        {"X1" + std::string(100, '0') + ".0", 1, true, true, 0, kPastEnd},
        {"X" + std::string(99, '9') + ".0", 1, true, false, 1e99, kPastEnd},
        // Below the smallest double atof gives zero.
        {"X0." + std::string(400, '0') + "1", 1, true, false, 0, kPastEnd},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        NumberReader reader(Comma(), 42.0);
        reader.StartAt(c.cursor);
        EXPECT_EQ(reader.ReadNumber(c.line, c.requirePoint), c.fails);
        const int past = static_cast<int>(c.line.size()) + 1;
        EXPECT_EQ(reader.Cursor(), c.cursorAfter == kPastEnd ? past : c.cursorAfter);
        if (c.fails) {
            EXPECT_EQ(reader.Value(), 42.0);
        } else {
            EXPECT_DOUBLE_EQ(reader.Value(), c.value);
        }
    }
}

TEST_F(NumberTest, ReadNumberStopsAfterTheFieldsItNeeds) {
    const std::string line = "USRSEQ/1,2,3,4";
    NumberReader reader(Comma());
    reader.StartAt(7);
    for (double expected : {1.0, 2.0, 3.0}) {
        ASSERT_FALSE(reader.ReadNumber(line, false));
        EXPECT_EQ(reader.Value(), expected);
    }
    EXPECT_EQ(reader.Cursor(), 13);
}

TEST_F(NumberTest, RoundDiffAndFormatWordExamples) {
    EXPECT_EQ(writer.FormatWord("X", true, 0.0), "");
    EXPECT_EQ(writer.FormatWord("X", false, 0.0), "X0.");
    EXPECT_EQ(writer.FormatWord("X", true, 100.0), "X100.");
    EXPECT_EQ(writer.FormatWord("X", true, 10.0), "X10.");
    EXPECT_EQ(writer.FormatWord("X", true, -2.5), "X-2.5");
    EXPECT_EQ(writer.FormatWord("X", true, 0.001), "X0.001");
    EXPECT_EQ(writer.FormatWord("Y", true, 0.5), "Y0.5");
    EXPECT_EQ(writer.FormatWord("Z", true, 123.4567), "Z123.457");
    // Not zero, but printing as zero: written, with the sign printf gives it.
    EXPECT_EQ(writer.FormatWord("X", true, -0.0001), "X-0.");
    EXPECT_EQ(writer.FormatWord("X", true, 1e300).size(), 1u + 301u + 1u);

    const double z = writer.RoundDiff(5.0, 5.0004);
    EXPECT_EQ(z, 0.0);
    EXPECT_FALSE(std::signbit(z));
    EXPECT_EQ(writer.RoundDiff(0.0006, 0.0), 0.001);
    EXPECT_EQ(writer.RoundDiff(0.0004, 0.0), 0.0);

    // Increments are measured from the position reached, so rounding does not drift.
    double position = 0.0;
    std::vector<std::string> words;
    for (double x : {0.0004, 0.0008, 0.0012, 0.0016}) {
        const double step = writer.RoundDiff(x, position);
        words.push_back(writer.FormatWord("X", true, step));
        position += step;
    }
    EXPECT_EQ(words, (std::vector<std::string>{"", "X0.001", "", "X0.001"}));
    EXPECT_DOUBLE_EQ(position, 0.002);
}

// Only decimals lose their trailing zeros: with fewer decimals the zeros of a whole number stay.
TEST_F(NumberTest, FormatWordKeepsTheZerosInFrontOfThePoint) {
    const struct {
        int digits;
        double value;
        bool dropZero;
        const char* word;
    } cases[] = {
        {0, 10.0, true, "X10"},    {0, 100.0, true, "X100"}, {0, 0.0, false, "X0"},
        {0, 20.4, true, "X20"},    {0, -30.0, true, "X-30"}, {1, 10.0, true, "X10."},
        {1, 10.25, true, "X10.2"}, {2, 10.5, true, "X10.5"}, {4, 0.0, false, "X0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.digits << " decimals, " << c.value);
        const NcWriter writer(c.digits);
        EXPECT_EQ(writer.FormatWord("X", c.dropZero, c.value), c.word);
    }
}

// Our formatter and reader must agree with printf "%.3f" and strtod in the C locale for every
// finite double, whatever locale the process has, ties and near-ties included.
TEST_F(NumberTest, FixedTextMatchesPrintfAndStrtodInTheCLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    std::mt19937_64 random(20261222);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<long long> thousandths(-100000000, 100000000);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::vector<double> values = {0.0625, 0.1875, 2.5e-4, 1.0005, -1.0005,       1e300,
                                  -1e300, 5e-324, 0.0005, 0.0015, 123456789.0125};
    for (int i = 0; i < 20000; ++i) {
        values.push_back(unit(random) * std::pow(10.0, exponent(random)));
        // x.xxx5 and its neighbours: the ties of the last decimal.
        const double tie = (static_cast<double>(thousandths(random)) + 0.5) / 1000.0;
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(std::nextafter(tie, 1e9));
        double any;
        const std::uint64_t pattern = bits(random);
        std::memcpy(&any, &pattern, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
    }
    char expected[512];
    for (double value : values) {
        std::snprintf(expected, sizeof expected, "%.3f", value);
        ASSERT_EQ(FormatFixed(value, 3), expected) << value;
        std::snprintf(expected, sizeof expected, "%.1f", value);
        ASSERT_EQ(FormatFixed(value, 1), expected) << value;

        char field[64];
        std::snprintf(field, sizeof field, "%.17f", std::fmod(value, 1e20));
        const auto parsed = ParseDecimalField(field);
        ASSERT_TRUE(parsed.has_value()) << field;
        ASSERT_EQ(*parsed, std::strtod(field, nullptr)) << field;
    }
}

}  // namespace
}  // namespace pellowrin
