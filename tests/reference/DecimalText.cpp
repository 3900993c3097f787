// The straightforward form of the decimal text, the one the faster one must equal byte for
// byte: every number printed with to_chars and, where a value is wanted, read back.
#include "ncout/DecimalText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace pellowrin {

void AppendFixed(std::string& out, double value, int decimals) {
    std::array<char, 1 + 309 + 1 + 100 + 1> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    out.append(buffer.data(), result.ptr);
}

std::string FormatFixed(double value, int decimals) {
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
}

bool FitsNcWord(double rounded, int decimals) {
    // The integer digits of the text, a lone zero counting as none, leave room for the decimals.
    if (decimals < 0 || decimals > kMostWordDigits || !std::isfinite(rounded))
        return false;
    std::string whole = FormatFixed(rounded, decimals);
    whole = whole.substr(whole.front() == '-' ? 1 : 0);
    whole = whole.substr(0, whole.find('.'));
    const std::size_t integerDigits = whole == "0" ? 0 : whole.size();
    return integerDigits + static_cast<std::size_t>(decimals) <= kMostWordDigits;
}

double RoundToDecimals(double value, int decimals) {
    const std::string text = FormatFixed(value, decimals);
    double rounded = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded == 0.0 ? 0.0 : rounded;
}

std::size_t WriteTrimmedFixed(char* out, double value, int decimals) {
    std::string text = FormatFixed(value, decimals);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
    }
    text.copy(out, text.size());
    return text.size();
}

std::optional<double> ParseDecimalField(std::string_view field) {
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
