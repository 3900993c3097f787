// The decimal text of the reference build: the engine's declarations on the independent forms.
#include "ncout/DecimalText.h"

#include "tests/reference/IndependentNumbers.h"

namespace pellowrin {

void AppendFixed(std::string& out, double value, int decimals) {
    out += independent::FixedText(value, decimals);
}

std::string FormatFixed(double value, int decimals) {
    return independent::FixedText(value, decimals);
}

// Rounding goes through the decimal text and back: -0.0004 to 3 decimals becomes "-0.000", then
// positive zero.
double RoundToDecimals(double value, int decimals) {
    return independent::RoundedToDecimals(value, decimals);
}

bool FitsNcWord(double rounded, int decimals) {
    return independent::FitsWord(rounded, decimals, kMostWordDigits);
}

// Copies no terminating null, so the count returned is the text's only end; out must have room for
// it. 2.0 to 3 decimals writes "2." and returns 2.
std::size_t WriteTrimmedFixed(char* out, double value, int decimals) {
    const std::string text = independent::TrimmedFixedText(value, decimals);
    return text.copy(out, text.size());
}

std::optional<double> ParseDecimalField(std::string_view field) {
    return independent::DecimalFieldValue(field);
}

}  // namespace pellowrin
