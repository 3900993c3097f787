#include <cmath>
#include <cstring>

#include "app/MyDlg.h"
#include "app/Words.h"
#include "ncout/DecimalText.h"

namespace pellowrin {

namespace {

// Beyond this no sum, square, distance or time of a run can stay finite and exact enough to
// print; such a field is as invalid as one with a letter in it.
constexpr double kLargestMagnitude = 1e100;

bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

}  // namespace

bool MyDlg::ReadNumber(std::string_view line, bool requirePoint) {
    const std::string& separator = m_stmtWords[kStmtComma];
    const auto start = static_cast<std::size_t>(m_cursor);
    if (start >= line.size())
        return true;

    // One pass over the field in the order its parts stand: sign, digits, point, digits. It ends
    // at the separator or the end of the line; anything else there makes it invalid.
    const char* const begin = line.data() + start;
    const char* const lineEnd = line.data() + line.size();
    const char* p = begin;
    DecimalDigits digits;
    int counted = 0;  // digits in the mantissa, leading zeros included
    if (*p == '+' || *p == '-') {
        digits.negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    while (p != lineEnd && IsDigit(*p)) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++counted;
        ++p;
    }
    int points = 0;
    if (p != lineEnd && *p == '.') {
        ++points;
        ++p;
        const char* const fractionStart = p;
        while (p != lineEnd && IsDigit(*p)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        digits.decimals = static_cast<int>(p - fractionStart);
        counted += digits.decimals;
    }
    const bool atSeparator =
        p != lineEnd && *p == separator.front() &&
        (separator.size() == 1 || line.substr(p - line.data()).starts_with(separator));
    bool valid = p == lineEnd || atSeparator;
    if (!valid) {
        // A stray byte: the field still ends at the next separator.
        const std::size_t comma = line.find(separator, p - line.data());
        p = comma == std::string_view::npos ? lineEnd : line.data() + comma;
    }
    if (p == begin)
        return true;  // an empty field
    const bool sawSeparator = p != lineEnd;
    m_cursor = static_cast<std::int64_t>(sawSeparator ? (p - line.data()) + separator.size()
                                             : line.size() + 1);
    if (!valid || (requirePoint && points == 0))
        return true;

    // Up to 19 digits the integer cannot have wrapped.
    digits.anyDigit = counted != 0;
    digits.exact = counted <= 19 && mantissa < (std::uint64_t{1} << 53);
    digits.mantissa = mantissa;
    if (digits.exact && digits.decimals < static_cast<int>(std::size(kExactPow10))) {
        // The value straight from the digits (see DecimalValue); below 2^53 it is far from any
        // limit.
        const double magnitude =
            static_cast<double>(mantissa) / kExactPow10[static_cast<std::size_t>(digits.decimals)];
        m_value = !digits.anyDigit ? 0.0 : (digits.negative ? -magnitude : magnitude);
        return false;
    }
    const auto value = DecimalValue(digits, std::string_view(begin, static_cast<std::size_t>(p - begin)));
    if (!value || std::fabs(*value) >= kLargestMagnitude)
        return true;
    m_value = *value;
    return false;
}

}  // namespace pellowrin
