#pragma once

#include <cstdint>
#include <vector>

#include "base/LineNumber.h"

namespace pellowrin {

// What a run met that does not stop it, recorded where it met it; a report is made from these
// records, never from the texts shown.
enum class NoticeKind {
    RadiusMismatch,  // an arc point's distance from the centre is not the radius; figure: the
                     // difference
    Chords,          // arcs became very many chords; figure: how many blocks
};

struct RunNotice {
    NoticeKind kind = NoticeKind::RadiusMismatch;
    LineNumber line = 0;  // the clsf line it concerns
    double figure = 0.0;
};

using RunNotices = std::vector<RunNotice>;

// More chord blocks than this in one program are noticed: they make a file of megabytes that a
// control's memory does not hold, and mostly come from a radius given wrong.
inline constexpr std::int64_t kChordBlocksToNotice = 100'000;

}  // namespace pellowrin
