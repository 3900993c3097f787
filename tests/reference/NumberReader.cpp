// The straightforward form of the number reader: the comma found, then every byte checked,
// then the conversion of the text.
#include "convert/NumberReader.h"

#include <cmath>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "ncout/DecimalText.h"

namespace pellowrin {

namespace {

// Beyond this no sum, square, distance or time of a run can stay finite and exact enough to
// print; such a field is as invalid as one with a letter in it.
constexpr double kLargestMagnitude = 1e100;

}  // namespace

bool MyDlg::ReadNumber(std::string_view line, bool requirePoint) {
    return ReadField(line, m_stmtWords[kStmtComma], requirePoint, m_cursor, m_value);
}

bool ReadField(std::string_view line, std::string_view separator, bool requirePoint,
               std::int64_t& cursor, double& value) {
    const auto start = static_cast<std::size_t>(cursor);
    const std::size_t comma = line.find(separator, start);
    if (comma == std::string_view::npos && start >= line.size())
        return true;
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    if (end == start)
        return true;

    const std::string_view field = line.substr(start, end - start);
    cursor = static_cast<std::int64_t>(comma == std::string_view::npos ? line.size() + 1
                                                                       : comma + separator.size());

    int points = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '.') {
            ++points;
        } else if (c == '+' || c == '-') {
            if (i != 0)
                return true;
        } else if (c < '0' || c > '9') {
            return true;
        }
    }
    if (requirePoint && points == 0)
        return true;
    if (points > 1)
        return true;

    const auto parsed = ParseDecimalField(field);
    if (!parsed || std::fabs(*parsed) >= kLargestMagnitude)
        return true;
    value = *parsed;
    return false;
}

}  // namespace pellowrin
