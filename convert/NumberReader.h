#pragma once

#include <cstdint>
#include <string_view>

namespace pellowrin {

// The number field of line at cursor, up to the separator or the end of the line; the cursor
// moves behind the separator (beyond the line's end at its last field). True when the field is
// missing or invalid; value is set only for a valid one. Depends on nothing but its arguments,
// so the threads that read ahead of a run use it too.
bool ReadField(std::string_view line, std::string_view separator, bool requirePoint,
               std::int64_t& cursor, double& value);

}  // namespace pellowrin
