#pragma once

#include <cstdint>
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

// Appends the "%.Nf" text of value without the zeros at the end of its decimals (the point
// stays: 10 gives "10."); with no decimals there is no point and nothing is removed.
void AppendTrimmedFixed(std::string& out, double value, int decimals);

// The value of a field that holds only an optional leading sign, digits and at most one ".",
// as atof converts it (a field without digits gives 0). nullopt when the value is not finite.
std::optional<double> ParseDecimalField(std::string_view field);

// A decimal field as whole digits: sign, the digits without the point (at most 19 of them
// counted, leading zeros not), and how many stood behind the point.
struct DecimalDigits {
    bool negative = false;
    bool anyDigit = false;
    int significant = 0;  // digits counted from the first non-zero one
    int decimals = 0;     // digits behind the point
    std::uint64_t mantissa = 0;
};

// The field's value from its digits where a single correctly rounded division or product gives
// it exactly (at most 15 significant digits, at most 22 decimals); else ParseDecimalField.
std::optional<double> DecimalValue(const DecimalDigits& digits, std::string_view field);

}  // namespace pellowrin
