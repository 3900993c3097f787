#include <cmath>

#include "app/MyDlg.h"
#include "app/Words.h"
#include "ncout/DecimalText.h"

namespace pellowrin {

namespace {

// Beyond this no sum, square, distance or time of a run can stay finite and exact enough to
// print; such a field is as invalid as one with a letter in it.
constexpr double kLargestMagnitude = 1e100;

}  // namespace

bool MyDlg::ReadNumber(std::string_view line, bool requirePoint) {
    const std::string& separator = m_stmtWords[kStmtComma];
    const auto start = static_cast<std::size_t>(m_cursor);
    if (start >= line.size())
        return true;

    // One pass over the field: where it ends, whether every byte may stand where it stands, and
    // its digits.
    DecimalDigits digits;
    int points = 0;
    bool valid = true;
    std::size_t end = start;
    for (; end < line.size(); ++end) {
        const char c = line[end];
        if (c >= '0' && c <= '9') {
            digits.anyDigit = true;
            if (points != 0)
                ++digits.decimals;
            if (digits.significant != 0 || c != '0') {
                if (++digits.significant <= 19)
                    digits.mantissa = digits.mantissa * 10 + static_cast<unsigned>(c - '0');
            }
        } else if (c == separator.front() && line.substr(end).starts_with(separator)) {
            break;
        } else if (c == '.') {
            ++points;
        } else if ((c == '+' || c == '-') && end == start) {
            digits.negative = c == '-';
        } else {
            valid = false;
        }
    }
    if (end == start)
        return true;
    const bool sawSeparator = end < line.size();
    m_cursor = static_cast<int>(sawSeparator ? end + separator.size() : line.size() + 1);

    if (!valid || points > 1 || (requirePoint && points == 0))
        return true;
    const auto value = DecimalValue(digits, line.substr(start, end - start));
    if (!value || std::fabs(*value) >= kLargestMagnitude)
        return true;
    m_value = *value;
    return false;
}

}  // namespace pellowrin
