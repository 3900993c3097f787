#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace pellowrin {

// Decimal text of NC words and statistics, exactly as C's printf "%.Nf" and atof give it in the
// C locale, whatever locale the process runs in (a desktop toolkit may set a decimal comma).

// Appends value in fixed notation with the given number of decimals ("%.Nf").
void AppendFixed(std::string& out, double value, int decimals);
std::string FormatFixed(double value, int decimals);

// The value that reading back its "%.Nf" text gives: rounded to the given number of decimals,
// positive zero for every value that rounds to zero.
double RoundToDecimals(double value, int decimals);

// Whether a rounded value (as RoundToDecimals gives it) makes a word that a control can read:
// its "%.Nf" text holds at most kMostWordDigits digits (a lone 0 in front of the point not
// counted). With three decimals that is ±99999.999, the most an eight-digit address word of a
// control takes.
inline constexpr int kMostWordDigits = 8;
bool FitsNcWord(double rounded, int decimals);

// The most decimals a fixed text is written with, and the longest such text of a finite double:
// sign, 309 integer digits, point, decimals.
inline constexpr int kMaxDecimals = 100;
inline constexpr std::size_t kMaxFixedText = 1 + 309 + 1 + kMaxDecimals + 1;

// Writes the "%.Nf" text of value without the zeros at the end of its decimals (the point
// stays: 10 gives "10."; with no decimals there is no point and nothing is removed) to out,
// which has room for kMaxFixedText bytes; returns its length.
std::size_t WriteTrimmedFixed(char* out, double value, int decimals);

// The value of a field that holds only an optional leading sign, digits and at most one ".",
// as atof converts it (a field without digits gives 0). nullopt when the value is not finite.
std::optional<double> ParseDecimalField(std::string_view field);

// A decimal field as whole digits: its sign, its digits without the point as one integer, and
// how many of them stood behind the point.
struct DecimalDigits {
    bool negative = false;
    bool anyDigit = false;
    bool exact = false;  // the integer holds every digit and is below 2^53, exact in a double
    int decimals = 0;
    std::uint64_t mantissa = 0;
};

inline constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The field's value from its digits: where both the integer and the power of ten are exact in a
// double, the one rounding of their quotient is the one that converting the text makes; else
// ParseDecimalField.
inline std::optional<double> DecimalValue(const DecimalDigits& digits, std::string_view field) {
    if (!digits.anyDigit)
        return 0.0;
    if (digits.exact && digits.decimals < static_cast<int>(std::size(kExactPow10))) {
        const double value = static_cast<double>(digits.mantissa) /
                             kExactPow10[static_cast<std::size_t>(digits.decimals)];
        return digits.negative ? -value : value;
    }
    return ParseDecimalField(field);
}

}  // namespace pellowrin
