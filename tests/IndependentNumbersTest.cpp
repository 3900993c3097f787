// The fast decimal text and number reader against the reference's independent forms
// (tests/reference/IndependentNumbers), value by value: first the independent forms pinned to
// texts worked out by hand, so that a platform printf or strtod that is not exact shows here,
// then both forms on the values and fields where a shortcut goes wrong first, then on random ones.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert/NumberReader.h"
#include "ncout/DecimalText.h"
#include "tests/HardFields.h"
#include "tests/reference/IndependentNumbers.h"

namespace pellowrin {
namespace {

// Compares representations, not values, so 0.0 and -0.0 differ and a NaN equals a copy of itself.
// With == a lost sign of zero would go unnoticed.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One value with its two expected texts: fixed keeps every decimal asked for, trimmed drops the
// trailing zeros but keeps the point, as in "10.000" and "10.". With 0 decimals neither text has a
// point.
struct TextCase {
    double value;
    int decimals;
    const char* fixed;
    const char* trimmed;
};

// Each row checks both texts of the same double, so an error in rounding shows in both and an
// error in trimming in the second alone.
TEST(IndependentNumbersTest, FixedTextRoundsTheExactValue) {
    const TextCase cases[] = {
        // The double nearest 0.0005 lies above it, the one nearest 1.0005 below.
        {0.0005, 3, "0.001", "0.001"},
        {1.0005, 3, "1.000", "1."},
        {2.675, 2, "2.67", "2.67"},
        // Exact binary ties go to the even digit.
        {0.0625, 3, "0.062", "0.062"},
        {0.1875, 3, "0.188", "0.188"},
        {-0.0625, 3, "-0.062", "-0.062"},
        {0.5, 0, "0", "0"},
        {1.5, 0, "2", "2"},
        {2.5, 0, "2", "2"},
        {99999.9995, 3, "100000.000", "100000."},
        {123456789.0125, 3, "123456789.013", "123456789.013"},
        {9007199254740.992, 3, "9007199254740.992", "9007199254740.992"},
        {9007199254740993.0, 3, "9007199254740992.000", "9007199254740992."},
        {1e23, 0, "99999999999999991611392", "99999999999999991611392"},
        {0x1p-30, 40, "0.0000000009313225746154785156250000000000",
         "0.000000000931322574615478515625"},
        {0.1, 30, "0.100000000000000005551115123126", "0.100000000000000005551115123126"},
        // The sign of a value that rounds to zero stays, as printf keeps it.
        {-0.0, 3, "-0.000", "-0."},
        {-0.0004, 3, "-0.000", "-0."},
        {5e-324, 3, "0.000", "0."},
        {10.0, 3, "10.000", "10."},
        {0.0, 0, "0", "0"},
        {INFINITY, 3, "inf", "inf"},
        {-INFINITY, 3, "-inf", "-inf"},
    };
    // The trace prints the value in hexadecimal, which names the exact double; a short decimal
    // would look the same for neighbouring values.
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.value << " " << c.decimals);
        EXPECT_EQ(independent::FixedText(c.value, c.decimals), c.fixed);
        EXPECT_EQ(independent::TrimmedFixedText(c.value, c.decimals), c.trimmed);
    }
    // Every one of the 1074 decimals of the smallest double, exactly.
    const std::string tiny = independent::FixedText(5e-324, 1074);
    // The two extra characters are the leading "0.".
    EXPECT_EQ(tiny.size(), 2u + 1074u);
    // The value is about 4.94e-324, so 323 zeros stand between the point and its first digit; the
    // next 20 digits are compared.
    EXPECT_EQ(tiny.substr(0, 2 + 323 + 20), "0." + std::string(323, '0') + "49406564584124654417");
    // The tail proves that the digits are exact to the end and not filled up with zeros after the
    // first significant ones.
    EXPECT_EQ(tiny.substr(tiny.size() - 5), "65625");
    const std::string largest = independent::FixedText(DBL_MAX, 0);
    // DBL_MAX is about 1.8e308, hence 309 digits before the point. Head and tail are compared
    // separately, for the same reason as above.
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
    EXPECT_EQ(largest.substr(largest.size() - 6), "858368");
}

// The rounded value is the printed text read back, except that a zero loses its sign. A word fits
// by the count of its digits, before and after the point together.
TEST(IndependentNumbersTest, RoundedValuesAndWordsFollowTheText) {
    // The text of this value is "-0.000", yet the rounded value must be plain zero. Only a
    // comparison of bits can tell that from -0.0.
    EXPECT_TRUE(SameBits(independent::RoundedToDecimals(-0.0004, 3), 0.0));
    EXPECT_TRUE(SameBits(independent::RoundedToDecimals(-0.0, 3), 0.0));
    EXPECT_EQ(independent::RoundedToDecimals(0.0006, 3), 0.001);
    EXPECT_EQ(independent::RoundedToDecimals(-2.675, 2), -2.67);
    EXPECT_TRUE(std::isnan(independent::RoundedToDecimals(NAN, 3)));
    // These cases put the bound at eight digits: 99999.999 has 5 + 3 and fits, 100000.0 with three
    // decimals has 6 + 3 and does not. The zero before the point is not counted, so 0.99999999 has
    // just its 8 decimals and fits. Infinity never fits.
    EXPECT_TRUE(independent::FitsWord(99999.999, 3, kMostWordDigits));
    EXPECT_TRUE(independent::FitsWord(-99999.999, 3, kMostWordDigits));
    EXPECT_FALSE(independent::FitsWord(100000.0, 3, kMostWordDigits));
    EXPECT_TRUE(independent::FitsWord(0.99999999, 8, kMostWordDigits));
    EXPECT_FALSE(independent::FitsWord(1.0, 8, kMostWordDigits));
    EXPECT_TRUE(independent::FitsWord(99999999.0, 0, kMostWordDigits));
    EXPECT_FALSE(independent::FitsWord(1.0, 9, kMostWordDigits));
    EXPECT_FALSE(independent::FitsWord(INFINITY, 3, kMostWordDigits));
}

// The field is the text between two separators. The flag fails is what the reader returns, true
// for a refused field; value counts only when the field is read.
struct FieldCase {
    const char* field;
    bool requirePoint;
    bool fails;
    double value;
};

// Each field stands in the middle of a line, so a case checks three things at once: the verdict,
// where the cursor stops and what is left in the value.
TEST(IndependentNumbersTest, FieldsFollowTheFieldRules) {
    // These strings must outlive the loop below, because the cases hold bare pointers into them.
    const std::string manyDigits = std::string(100, '9') + ".4";
    const std::string beyond = "1" + std::string(100, '0') + ".";
    // Far below the smallest double, this field still reads, as 0.0; only fields that are too
    // large are refused.
    const std::string tinyField = "0." + std::string(400, '0') + "1";
    const FieldCase cases[] = {
        {"1.5.2", false, true, 0},
        {"-", false, false, 0},
        {"-", true, true, 0},
        {"+.", true, false, 0},
        {".", true, false, 0},
        {"+3", false, false, 3},
        {"+3", true, true, 0},
        {"-.5", true, false, -0.5},
        {"007", false, false, 7},
        {"1-2", false, true, 0},
        {"+-1", false, true, 0},
        {"2+", false, true, 0},
        {"1e3", false, true, 0},
        {"1E3", false, true, 0},
        {"0x10", false, true, 0},
        {"inf", false, true, 0},
        {" 1.0", true, true, 0},
        {"1.0 ", true, true, 0},
        {"\t1.0", true, true, 0},
        {"1;0", true, true, 0},
        {"2.675", true, false, 2.675},
        {"-0.0", true, false, -0.0},
        {"12345678901234567890.5", true, false, 12345678901234567890.5},
        {"0.30000000000000000000000000000001", true, false, 0.3},
        // The double nearest 10^100 is the first that is too large, whatever digits give it.
        {manyDigits.c_str(), true, true, 0},
        {beyond.c_str(), true, true, 0},
        {tinyField.c_str(), true, false, 0.0},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.field << "\" " << c.requirePoint);
        const std::string line = std::string("A,") + c.field + ",7.5";
        // Index 2 is the first character of the field, right after "A,".
        std::int64_t cursor = 2;
        // A marker no case expects: a refused field must leave the caller's value as it was.
        double value = 123.0;
        EXPECT_EQ(independent::ReadFieldAt(line, ",", c.requirePoint, cursor, value), c.fails);
        // The cursor passes the field and its comma even when the field is refused, so reading can
        // go on with the next one. For "-.5" the comma is at 5 and the cursor ends at 6.
        EXPECT_EQ(cursor, 3 + static_cast<std::int64_t>(std::strlen(c.field)));
        EXPECT_TRUE(SameBits(value, c.fails ? 123.0 : c.value)) << value;
    }
    // An empty field, and none left, leave the cursor where it was.
    for (const auto& [line, at] : {std::pair("A,,1.0", 2), std::pair("A,1.0", 5)}) {
        // In the first line index 2 is already the next comma, so the field is empty; in the
        // second, index 5 is the end of the line. Both count as failures.
        std::int64_t cursor = at;
        double value = 1.0;
        EXPECT_TRUE(independent::ReadFieldAt(line, ",", false, cursor, value));
        EXPECT_EQ(cursor, at);
    }
}

// Values where the fast text goes wrong first: ties of the printed place in binary and in
// decimal, the neighbours of decimal ties, the bounds of the fast path and of a word, the ends
// of the double range.
std::vector<double> HardValues() {
    std::vector<double> values = {0.0005,
                                  1.0005,
                                  2.675,
                                  0.0625,
                                  0.1875,
                                  1.5,
                                  2.5,
                                  0.0,
                                  -0.0,
                                  5e-324,
                                  DBL_MIN,
                                  DBL_MAX,
                                  1e-300,
                                  1e100,
                                  1e300,
                                  99999.999,
                                  99999.9995,
                                  100000.0,
                                  0x1p50,
                                  0x1p52,
                                  0x1p53,
                                  0x1p53 + 2,
                                  0x1p50 / 1000.0,
                                  0x1p53 / 1000.0,
                                  123456789.0125,
                                  0.99999999,
                                  0.999999995,
                                  99999999.5};
    // Takes the four nearest doubles on each side of every tie, since an error in the last bit of
    // a scaled value flips the rounding only there.
    for (const double tie : {0.0005, 1.0005, 2.675, 99999.9995, 0.0625, 1e-3, 10.0625}) {
        double up = tie;
        double down = tie;
        for (int step = 0; step < 4; ++step) {
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, -INFINITY);
            values.push_back(up);
            values.push_back(down);
        }
    }
    // Dividing by the power of ten gives values that come back to about the edge when a formatter
    // scales them by their decimals: 2^50 with three decimals gives 1125899906842.624. Both
    // neighbours are taken too.
    for (const double edge : {0x1p50, 0x1p53}) {
        for (const int decimals : {1, 3, 6}) {
            double v = edge / std::pow(10.0, decimals);
            values.push_back(v);
            values.push_back(std::nextafter(v, INFINITY));
            values.push_back(std::nextafter(v, 0.0));
        }
    }
    // The count is fixed before the loop, which appends to the same vector and would otherwise
    // never reach its end.
    const std::size_t positive = values.size();
    for (std::size_t i = 0; i < positive; ++i)
        values.push_back(-values[i]);
    return values;
}

// Both forms of one value with the given decimals; false when they differ.
bool SameText(double value, int decimals) {
    const std::string fixed = FormatFixed(value, decimals);
    const std::string independentFixed = independent::FixedText(value, decimals);
    char trimmed[kMaxFixedText + 8];
    const std::string fastTrimmed(trimmed, WriteTrimmedFixed(trimmed, value, decimals));
    const std::string independentTrimmed = independent::TrimmedFixedText(value, decimals);
    const double rounded = RoundToDecimals(value, decimals);
    const double independentRounded = independent::RoundedToDecimals(value, decimals);
    // Bits must match, so the sign of zero counts, but two NaNs agree whatever their payloads.
    const bool sameRounded = SameBits(rounded, independentRounded) ||
                             (std::isnan(rounded) && std::isnan(independentRounded));
    // The fit is judged on the rounded value: 99999.9995 with three decimals becomes 100000.0,
    // which has a digit too many. Both checks get the same rounded value, so a difference here is
    // one of the checks and not of the rounding.
    const bool fits = FitsNcWord(rounded, decimals);
    const bool independentFits = independent::FitsWord(rounded, decimals, kMostWordDigits);
    // Expectations do not stop the function, so one value reports each of its differences; the
    // result lets a caller count the values that differ.
    EXPECT_EQ(fixed, independentFixed);
    EXPECT_EQ(fastTrimmed, independentTrimmed);
    EXPECT_TRUE(sameRounded) << rounded << " vs " << independentRounded;
    EXPECT_EQ(fits, independentFits) << rounded;
    return fixed == independentFixed && fastTrimmed == independentTrimmed && sameRounded &&
           fits == independentFits;
}

// Hard values are tried with each of these, random ones with one drawn from them.
constexpr int kDecimals[] = {0, 1, 2, 3, 4, 6, 8, 15, 17};

TEST(IndependentNumbersTest, FastTextEqualsTheIndependentOnHardValues) {
    for (const double value : HardValues()) {
        for (const int decimals : kDecimals) {
            SCOPED_TRACE(testing::Message() << std::hexfloat << value << " " << decimals);
            SameText(value, decimals);
        }
    }
}

// The seed is fixed, so a failure repeats with the same standard library; the distributions may
// give other values with another one.
TEST(IndependentNumbersTest, FastTextEqualsTheIndependentOnRandomValues) {
    std::mt19937_64 random(20261225);
    // Drawn over all 64-bit patterns, so the doubles made from them include NaNs, infinities and
    // subnormals as well as every magnitude.
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_real_distribution<double> exponent(-12.0, 20.0);
    std::uniform_int_distribution<std::int64_t> units(-999'999'999, 999'999'999);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kDecimals) - 1);
    int mismatches = 0;
    for (int i = 0; i < 5000; ++i) {
        double any;
        const std::uint64_t pattern = bits(random);
        std::memcpy(&any, &pattern, sizeof any);
        // Halfway between two texts of three decimals, as 2 units give 0.0025. The nearest double
        // mostly lies a little to one side, and that side decides the rounding.
        const double tie = (static_cast<double>(units(random)) + 0.5) / 1000.0;
        for (const double value : {any, std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1), tie,
                                   std::nextafter(tie, 0.0), std::nextafter(tie, INFINITY)}) {
            // The tie is printed at the place where it is halfway; the other values draw their
            // decimals. A NaN equals nothing and so draws too.
            const int decimals = value == tie ? 3 : kDecimals[pick(random)];
            SCOPED_TRACE(testing::Message() << std::hexfloat << value << " " << decimals);
            if (!SameText(value, decimals)) {
                // Ends the test at the tenth differing value, so that a broken formatter does not
                // flood the log.
                ASSERT_LT(++mismatches, 10);
            }
        }
    }
}

// Both readers of one field; false when they differ.
bool SameField(const std::string& field) {
    // The field is read once as the last of its line and once with more digits behind the comma,
    // which a reader that runs past the separator would take in. Each line is read with and
    // without a required point.
    bool same = true;
    for (const std::string& line : {"A," + field, "A," + field + ",-1234.5678,0.0000001"}) {
        for (const bool requirePoint : {false, true}) {
            std::int64_t cursor = 2;
            std::int64_t independentCursor = 2;
            // Both values start alike, so after a refusal by both they still match only if neither
            // reader touched its own.
            double value = 0.5;
            double independentValue = 0.5;
            const bool fails = ReadField(line, ",", requirePoint, cursor, value);
            const bool independentFails = independent::ReadFieldAt(
                line, ",", requirePoint, independentCursor, independentValue);
            if (fails != independentFails || cursor != independentCursor ||
                !SameBits(value, independentValue)) {
                ADD_FAILURE() << "\"" << line << "\" requirePoint " << requirePoint << ": " << fails
                              << " " << value << " at " << cursor << " vs " << independentFails
                              << " " << independentValue << " at " << independentCursor;
                same = false;
            }
        }
    }
    // The parser without a cursor is compared only on fields that the independent check accepts as
    // plain decimals. Both must agree on whether there is a value at all, and then on its bits.
    if (independent::PlainDecimalField(field, false)) {
        const auto parsed = ParseDecimalField(field);
        const auto independentParsed = independent::DecimalFieldValue(field);
        if (parsed.has_value() != independentParsed.has_value() ||
            (parsed && !SameBits(*parsed, *independentParsed))) {
            ADD_FAILURE() << "ParseDecimalField \"" << field << "\"";
            same = false;
        }
    }
    return same;
}

TEST(IndependentNumbersTest, FastReaderEqualsTheIndependentOnHardFields) {
    std::vector<std::string> fields = test::HardFields();
    // Lengths 99 to 101 lie around the limit of 10^100, and 308 to 310 around the 309 digits of
    // the largest double.
    for (const int digits : {15, 16, 17, 19, 20, 22, 23, 99, 100, 101, 308, 309, 310, 330}) {
        fields.push_back(std::string(static_cast<std::size_t>(digits), '9') + ".");
        // No point here, so this field is refused where a point is required and otherwise read as
        // a negative power of ten; 101 digits give -10^100.
        fields.push_back("-1" + std::string(static_cast<std::size_t>(digits - 1), '0'));
        fields.push_back("0." + std::string(static_cast<std::size_t>(digits), '0') + "1");
        fields.push_back("." + std::string(static_cast<std::size_t>(digits), '3'));
    }
    // Around the smallest doubles, where the text's value underflows.
    for (const int zeros : {305, 306, 307, 320, 322, 323, 324, 340}) {
        // Half of the smallest double is about 2.4703e-324. Behind 323 zeros the tail 247 lies
        // below it, the 22-digit tail below it by less than one unit of its last digit, and 5 and
        // 9 above it. The minus sign brings the sign of a zero result into the comparison.
        for (const char* tail : {"1", "247", "2470328229206232720882", "5", "9"})
            fields.push_back("-0." + std::string(static_cast<std::size_t>(zeros), '0') + tail);
    }
    for (const std::string& field : fields) {
        SCOPED_TRACE(field);
        SameField(field);
    }
}

TEST(IndependentNumbersTest, FastReaderEqualsTheIndependentOnRandomFields) {
    std::mt19937_64 random(1225);
    // Digits fill 50 of the 58 places, so the fields are mostly digits with now and then a point,
    // sign, separator, exponent letter or blank.
    const char kBytes[] = "01234567890123456789012345678901234567890123456789.+-,eE \t";
    // The bounds are inclusive and the array ends in a null character, hence the 2 taken off.
    std::uniform_int_distribution<std::size_t> byte(0, sizeof kBytes - 2);
    std::uniform_int_distribution<int> length(0, 30);
    int mismatches = 0;
    for (int i = 0; i < 30000; ++i) {
        std::string field;
        for (int n = length(random); n > 0; --n)
            field += kBytes[byte(random)];
        // And a plain one of the same digits, which mostly reads.
        std::string plain;
        // Keeps the digits and the first point: "1.2.3-4" becomes "1.234". Without any digit the
        // result may be empty or a lone point.
        for (const char c : field) {
            if ((c >= '0' && c <= '9') || (c == '.' && plain.find('.') == std::string::npos))
                plain += c;
        }
        if (i % 3 == 0)
            plain.insert(0, 1, '-');
        for (const std::string* text : {&field, &plain}) {
            if (!SameField(*text)) {
                ASSERT_LT(++mismatches, 10);
            }
        }
    }
}

// A locale with a decimal comma, and a Japanese one, by the names each C library knows.
#ifdef _WIN32
constexpr const char* kOtherLocales[] = {"German_Germany.1252", "Japanese_Japan.932"};
#else
// The locale with the decimal comma must stay first, because the test checks the comma for the
// first entry alone.
constexpr const char* kOtherLocales[] = {"de_DE.UTF-8", "ja_JP.UTF-8"};
#endif

// The independent forms print and read through the C library, which follows the process locale:
// with a decimal comma they must still give what the fast forms give.
TEST(IndependentNumbersTest, IndependentFormsIgnoreTheProcessLocale) {
    // Merely being set, even to nothing, turns a missing locale from a skip into a failure, so
    // that a machine meant to have the locales cannot pass without them.
    const bool required = std::getenv("PELLOWRIN_REQUIRE_LOCALES") != nullptr;
    for (const char* name : kOtherLocales) {
        SCOPED_TRACE(name);
        // A null result means the locale was not changed, so nothing has to be restored before
        // going on to the next name.
        if (std::setlocale(LC_ALL, name) == nullptr) {
            if (required)
                ADD_FAILURE() << "locale " << name << " missing: run tools/make-locales.sh";
            else
                std::printf("locale %s missing, skipped (tools/make-locales.sh makes it)\n", name);
            continue;
        }
        // Shows that the C library really follows the new locale; otherwise the checks below would
        // pass without testing anything.
        if (name == kOtherLocales[0]) {
            char text[16];
            std::snprintf(text, sizeof text, "%.1f", 1.5);
            EXPECT_STREQ(text, "1,5") << "the locale should write a decimal comma";
        }
        EXPECT_EQ(independent::FixedText(-2.675, 2), "-2.67");
        EXPECT_EQ(independent::DecimalFieldValue("-1.25"), -1.25);
        for (const double value : HardValues())
            SameText(value, 3);
        // "1,5" must still end at the comma and read as 1, although in the first locale the C
        // library would take it for one and a half.
        for (const char* field : {"1.5", "-.5", "1,5", "12345678901234567890.5", "1.0005"})
            SameField(field);
        // The locale belongs to the whole process and would carry over into later tests. The
        // checks above do not leave the loop on failure, so this line is reached.
        std::setlocale(LC_ALL, "C");
    }
}

}  // namespace
}  // namespace pellowrin
