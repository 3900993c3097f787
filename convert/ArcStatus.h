#pragma once

namespace pellowrin {

// The state of the arc in hand, carried from CIRCLE/ to the GOTO/ that ends the arc.
enum class ArcStatus : int {
    Normal = 0,      // nothing pending: an arc block in its plane
    MoveAlongX = 1,  // a point off the YZ plane is brought onto it along X
    MoveAlongY = 2,  // ... off the ZX plane, along Y
    MoveAlongZ = 3,  // ... off the XY plane, along Z
    CenterMove = 4,  // start or end on the centre: the arc is one straight move
};

inline bool IsOffPlane(ArcStatus status) {
    return status == ArcStatus::MoveAlongX || status == ArcStatus::MoveAlongY ||
           status == ArcStatus::MoveAlongZ;
}

}  // namespace pellowrin
