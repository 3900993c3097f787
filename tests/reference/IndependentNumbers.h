#pragma once

// The number rules of the converter written a second way, on the C library's printing and text
// conversion with the rounding done by hand on the digits, for the reference build and the tests
// that hold the fast forms against it. Nothing here depends on the process locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace independent {

// The text "%.Nf" gives in the C locale: the exact value of the double rounded to decimals
// places, a tie to the even last digit; the sign of a negative value stays, also where it rounds
// to zero and for negative zero.
std::string FixedText(double value, int decimals);

// FixedText without the zeros at the end of its decimals; the point stays.
std::string TrimmedFixedText(double value, int decimals);

// The value that FixedText reads back as, positive zero for every value that rounds to zero.
double RoundedToDecimals(double value, int decimals);

// Whether FixedText of a rounded value holds at most mostDigits digits, a lone 0 in front of the
// point not counted.
bool FitsWord(double rounded, int decimals, int mostDigits);

// A field of an optional leading sign, digits and at most one point (requirePoint: at least one).
bool PlainDecimalField(std::string_view field, bool requirePoint);

// The value atof gives for a plain decimal field, 0 for one without digits; nullopt when it is not
// finite.
std::optional<double> DecimalFieldValue(std::string_view field);

// A field no sum or distance of a run can take: from this magnitude on a field is invalid.
inline constexpr double kLargestFieldMagnitude = 1e100;

// The field of line at cursor, up to the next separator or the line's end; true when there is
// none, it is empty or it is invalid. Behind a field the cursor stands behind its separator, or
// one past the line's end; value is set only for a valid field.
bool ReadFieldAt(std::string_view line, std::string_view separator, bool requirePoint,
                 std::int64_t& cursor, double& value);

// Index of the first of words that line begins with, -1 for none.
int LeadingWord(std::string_view line, const std::vector<std::string>& words);

}  // namespace independent
