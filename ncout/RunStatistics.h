#pragma once

#include <array>
#include <string>

#include "base/Vec3.h"

namespace pellowrin {

// The statistics fields, in the order a run clears them.
enum class StatField : int {
    MinX,
    MinY,
    MinZ,
    MaxX,
    MaxY,
    MaxZ,
    Time,
    RapidDistance,
    CuttingDistance,
    ArcCount,
    OffPlaneCount,
    LineConversionCount,
    MaxRDifference,
    MaxOffPlane,
    MaxCenterMove,
};
inline constexpr std::size_t kStatFieldCount = 15;

struct RunStatistics {
    Vec3 min, max;
    double time = 0.0;  // minutes
    double rapidDist = 0.0;
    double cutDist = 0.0;
    int arcCount = 0;
    int lineConvCount = 0;
    int offPlaneCount = 0;
    double maxRDiff = 0.0;
    double maxOffPlane = 0.0;
    double maxCenterMove = 0.0;
    // Each figure as its field shows it; all empty while the run has not shown them.
    std::array<std::string, kStatFieldCount> texts;

    const std::string& Text(StatField field) const {
        return texts[static_cast<std::size_t>(field)];
    }
};

}  // namespace pellowrin
