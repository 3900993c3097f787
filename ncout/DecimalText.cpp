#include "ncout/DecimalText.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>

namespace pellowrin {

namespace {

// The longest fixed text of a finite double: sign, 309 integer digits, point, decimals.
constexpr int kMaxDecimals = 100;
constexpr std::size_t kFixedBufferSize = 1 + 309 + 1 + kMaxDecimals + 1;

}  // namespace

void AppendFixed(std::string& out, double value, int decimals) {
    assert(decimals >= 0 && decimals <= kMaxDecimals);
    std::array<char, kFixedBufferSize> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    out.append(buffer.data(), result.ptr);
}

std::string FormatFixed(double value, int decimals) {
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
}

std::optional<double> ParseDecimalField(std::string_view field) {
    // from_chars takes no leading "+"; atof ignores it.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    const bool negative = !field.empty() && field.front() == '-';
    const bool hasDigit =
        std::any_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!hasDigit)
        return 0.0;

    double value = 0.0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range is an overflow when a non-zero digit stands before the point, otherwise
        // an underflow, which atof returns as a zero of the field's sign.
        const auto point = field.find('.');
        const auto integerPart = field.substr(0, point);
        if (integerPart.find_first_of("123456789") != std::string_view::npos)
            return std::nullopt;
        return negative ? -0.0 : 0.0;
    }
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace pellowrin
