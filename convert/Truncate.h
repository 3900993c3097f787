#pragma once

#include <climits>
#include <cmath>
#include <optional>

namespace pellowrin {

// A number used as an integer, truncated toward zero; nullopt when that does not fit an int
// (converting it anyway would be undefined and write a wrong O, F or D word).
inline std::optional<int> TruncateToInt(double value) {
    const double truncated = std::trunc(value);
    if (!(truncated >= static_cast<double>(INT_MIN) && truncated <= static_cast<double>(INT_MAX))) {
        return std::nullopt;
    }
    return static_cast<int>(truncated);
}

}  // namespace pellowrin
