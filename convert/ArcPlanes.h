#pragma once

#include <array>
#include <cmath>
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

// atan2(second, first), the angle of a point around an arc's centre. Where the point lies on an
// axis, as the ends of many arcs do, atan2 gives exactly ±0, ±pi or ±pi/2 by the signs alone:
// those come without the call, which costs the run more than the rest of such an arc's angle
// work.
inline double PlaneAngle(double second, double first) {
    // Not a number is neither above nor below zero, and goes to atan2.
    if (second == 0.0 && (first > 0.0 || first < 0.0))
        return first > 0.0 ? second : std::copysign(kPi, second);
    if (first == 0.0 && (second > 0.0 || second < 0.0))
        return std::copysign(kPi / 2, second);
    return std::atan2(second, first);
}

}  // namespace pellowrin
