#pragma once

#include <cstdint>

namespace pellowrin {

// Lines of a clsf are counted in 64 bits: a clsf of more than 2^31 lines is only a few GiB.
using LineNumber = std::int64_t;

}  // namespace pellowrin
