#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellowrin {

// Decimal text of NC words and statistics, exactly as C's printf "%.Nf" and atof give it in the
// C locale, whatever locale the process runs in (a desktop toolkit may set a decimal comma).

// Appends value in fixed notation with the given number of decimals ("%.Nf").
void AppendFixed(std::string& out, double value, int decimals);
std::string FormatFixed(double value, int decimals);

// The value of a field that holds only an optional leading sign, digits and at most one ".",
// as atof converts it (a field without digits gives 0). nullopt when the value is not finite.
std::optional<double> ParseDecimalField(std::string_view field);

}  // namespace pellowrin
