#pragma once

#include <array>
#include <numbers>

#include "base/Vec3.h"
#include "base/Words.h"
#include "convert/ArcStatus.h"

namespace pellowrin {

// One of the three arc planes: angles are measured with atan2(second, first) around the normal.
struct ArcPlane {
    int planeWord;  // G17, G18 or G19
    int first, second, normal;
    std::array<int, 2> centreWordAxes;  // the I/J/K words of its arc blocks, in order
    ArcStatus offPlaneStatus;           // the move along the normal
};

// Tried in this order against the circle axis.
inline constexpr std::array<ArcPlane, 3> kArcPlanes{{
    {kNcG17, kX, kY, kZ, {kX, kY}, ArcStatus::MoveAlongZ},
    {kNcG18, kZ, kX, kY, {kX, kZ}, ArcStatus::MoveAlongY},
    {kNcG19, kY, kZ, kX, {kY, kZ}, ArcStatus::MoveAlongX},
}};

inline const ArcPlane& PlaneOfWord(int planeWord) {
    return kArcPlanes[static_cast<std::size_t>(planeWord - kNcG17)];
}

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * kPi;

}  // namespace pellowrin
