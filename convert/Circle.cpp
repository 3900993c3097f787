/*
 * Turns a CIRCLE/ statement into the state from which the next GOTO/ ends the arc: plane, centre
 * offsets, start angle and radius difference. No arc block is written here; the one block that can
 * come out is the straight move into the plane of the centre. HandleCircle checks what came
 * before, reads seven numbers, finds the plane and measures the centre from the tool position. A
 * failed check stops through ReportRunError, and fields already stored in the state keep their new
 * values.
 */
#include <cmath>

#include "base/Words.h"
#include "convert/ArcPlanes.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "convert/RunState.h"

namespace pellowrin {

namespace {

// The plane whose normal is the axis, compared exactly: there is no oblique plane.
const ArcPlane* FindPlane(const Vec3& axis) {
    for (const ArcPlane& plane : kArcPlanes) {
        // The axis 0,0,-1 matches the XY plane, since the sign is ignored here. 0,0,2 and
        // 0,0.001,1 match none, so an axis must have length one and lie exactly on a machine axis.
        if (std::fabs(axis[plane.normal]) == 1.0 && std::fabs(axis[plane.first]) == 0.0 &&
            std::fabs(axis[plane.second]) == 0.0) {
            return &plane;
        }
    }
    return nullptr;
}

// The axis along which an off-plane status moves the tool.
int AxisOfMove(ArcStatus status) {
    switch (status) {
        case ArcStatus::MoveAlongX:
            return kX;
        case ArcStatus::MoveAlongY:
            return kY;
        // Also taken by a status that is no off-plane move, so the caller must set the status
        // first.
        default:
            return kZ;
    }
}

}  // namespace

Step Converter::HandleCircle(RunState& state) {
    const LineNumber line = state.lineNo;
    const char* circle = Stmt(kStmtCircle);
    // The arc starts at the position the last GOTO/ reached. A second CIRCLE/ in a row is refused
    // too, because the first one left kSeqCircle.
    if (state.seqState != kSeqGoto) {
        return ReportRunError({RunErrorKind::Position, line, circle},
                              msg::Format(msg::kBeforeIsNot, line, circle, Stmt(kStmtGoto)),
                              msg::Format(msg::kPositionStatus, line, circle));
    }
    // -1 means that no CUTCOM/ word is waiting to be written.
    if (state.pendingCompWord > -1) {
        return ReportRunError({RunErrorKind::Position, line, circle},
                              msg::Format(msg::kBeforeIs, line, circle, Stmt(kStmtCutcom)),
                              msg::Format(msg::kPositionStatus, line, circle));
    }
    if (state.feedRate < 1) {
        return ReportRunError(
            {RunErrorKind::MissingFeed, line, circle},
            msg::Format(msg::kBeforeLacks, line, circle, Stmt(kStmtFedrat)),
            msg::Format(msg::kMissingFeedStatus, line, circle, Stmt(kStmtFedrat)));
    }

    // The order of the numbers in the statement and in the fields read ahead; both ways of reading
    // fill the state through these pointers.
    double* const fields[ScannedLine::kCircleFields] = {
        &state.center[kX], &state.center[kY], &state.center[kZ], &state.axis[kX],
        &state.axis[kY],   &state.axis[kZ],   &state.radius};
    const auto numberError = [&] {
        return ReportRunError({RunErrorKind::Number, line, circle},
                              msg::Format(msg::kFieldsNumber, line, circle, Stmt(kStmtComma), 6, 7),
                              msg::Format(msg::kNumberStatus, line, circle));
    };
    if (state.scanned != nullptr && state.scanned->fieldsRead) {
        // Read ahead, as the reading below reads them.
        for (int field = 0; field < ScannedLine::kCircleFields; ++field)
            *fields[field] = state.scanned->fields[field];
        state.reader.TakeReadAhead(state.scanned->cursor, state.radius);
    } else {
        state.reader.StartAfter(m_settings.stmtWords[kStmtCircle]);
        for (double* field : fields) {
            // ReadNumber returns true on failure.
            if (state.reader.ReadNumber(state.lineText, true))
                return numberError();
            *field = state.reader.Value();
        }
    }
    // No circle has a radius of nothing or less; its arc could only be a guess.
    if (state.radius <= 0.0) {
        return ReportRunError({RunErrorKind::Radius, line, circle},
                              msg::Format(msg::kRadiusNotPositive, line, circle),
                              msg::Format(msg::kRadiusStatus, line, circle));
    }

    Vec3 offset;  // centre minus position: the I, J, K of the arc block
    for (int axis = kX; axis <= kZ; ++axis)
        offset[axis] = m_writer.RoundDiff(state.center[axis], state.pos[axis]);

    // Cleared before the plane is looked up, so a stop below does not leave the flag of an earlier
    // circle.
    state.arcAxisNegative = false;
    const ArcPlane* const plane = FindPlane(state.axis);
    if (plane == nullptr) {
        return ReportRunError({RunErrorKind::Plane, line, circle},
                              msg::Format(msg::kCirclePlane, line, circle),
                              msg::Format(msg::kPlaneStatus, line, circle));
    }
    state.arcAxisNegative = state.axis[plane->normal] < 0.0;
    const bool xyPlane = plane->planeWord == kNcG17;
    // A D number above -1 means compensation is on, and that is accepted in the XY plane only.
    if (!xyPlane && state.compDNumber > -1) {
        return ReportRunError(
            {RunErrorKind::Plane, line, circle},
            msg::Format(msg::kCirclePlaneMismatch, line, circle, Stmt(kStmtCutcom)),
            msg::Format(msg::kPlaneStatus, line, circle));
    }
    state.arcPlane = plane->planeWord;
    state.circleLineNo = line;

    // Only the two in-plane offsets count: a centre straight above or below the tool is still a
    // start on the centre.
    if (offset[plane->first] == 0.0 && offset[plane->second] == 0.0) {
        if (xyPlane && state.compDNumber > -1) {
            return ReportRunError({RunErrorKind::StartPoint, line, circle},
                                  msg::Format(msg::kStartOnCenter, line, Stmt(kStmtCutcom), circle),
                                  msg::Format(msg::kStartPointStatus, line, circle));
        }
        // The start lies on the centre: the next GOTO/ becomes one straight move.
        state.arcStatus = ArcStatus::CenterMove;
        // centreOffsets and arcStartAngle are not set on this path and may hold an earlier
        // circle's values; CenterMove tells the GOTO/ branch that there is no arc to take from
        // them.
        state.circleStartRDiff = 0.0;
        if (m_options.showMaxLines)
            ShowMaxLine(msg::kLabelCenterMove, line);
        state.seqState = kSeqCircle;
        state.noStatement = false;
        return Step::Continue;
    }

    // The centre words, and the move into the plane when there is one, must be words that a
    // control reads.
    if (!m_writer.WordFits(offset[plane->first]) || !m_writer.WordFits(offset[plane->second]) ||
        !m_writer.WordFits(offset[plane->normal])) {
        return numberError();
    }
    // With the centre at Z5 and the tool at Z8 in the XY plane, the offset is -3 and the tool
    // moves by Z-3.
    if (offset[plane->normal] != 0.0) {
        if (xyPlane && state.compDNumber > -1) {
            return ReportRunError({RunErrorKind::StartPoint, line, circle},
                                  msg::Format(msg::kStartOffPlane, line, Stmt(kStmtCutcom), circle),
                                  msg::Format(msg::kStartPointStatus, line, circle));
        }
        // Bring the tool into the plane of the centre before the arc starts.
        state.arcStatus = plane->offPlaneStatus;
        // Reads the status just set to choose the axis, then puts it back to Normal. The move runs
        // along the normal alone, so the in-plane offsets taken before it still hold.
        EmitOffPlaneMove(state, offset[plane->normal], line, state.feedRate, false);
    }

    // The word order is not the angle order in every plane: G18 writes X before Z but measures its
    // angle with Z as first and X as second.
    const int a = plane->centreWordAxes[0];
    const int b = plane->centreWordAxes[1];
    state.centreOffsets = {offset[a], offset[b]};
    // The offset points from the tool to the centre, so it is negated to give the tool as seen
    // from the centre. In the XY plane an offset of 0,-5 is a start at 0,5 and an angle of pi/2.
    state.arcStartAngle = PlaneAngle(-offset[plane->second], -offset[plane->first]);
    state.circleStartRDiff = CheckRDiff(state, offset[a], offset[b], line);
    state.seqState = kSeqCircle;
    state.noStatement = false;
    return Step::Continue;
}

// Takes the distance from the centre as the root of the squares: 3 and 4 give 5, and against a
// radius of 5.02 the difference is 0.02. That is beyond a tolerance of 0.01 and is noticed, but
// the run goes on.
double Converter::CheckRDiff(const RunState& state, double a, double b, LineNumber line) {
    const double difference = std::fabs(std::sqrt(a * a + b * b) - state.radius);
    if (difference > Stats().maxRDiff) {
        Stats().maxRDiff = difference;
        if (m_options.showMaxLines)
            ShowMaxLine(msg::kLabelMaxRDiff, line);
    }
    // More than a chord may deviate: the point does not lie on the circle it is said to.
    if (difference > m_settings.chordTol)
        AddNotice(NoticeKind::RadiusMismatch, line, difference);
    return difference;
}

// The status must already name the axis of the move.
void Converter::EmitOffPlaneMove(RunState& state, double offset, LineNumber line, int feed,
                                 bool forceFeed) {
    Vec3 move;
    move[AxisOfMove(state.arcStatus)] = offset;
    EmitFeedMove(state, forceFeed, move, feed);
    if (std::fabs(offset) > Stats().maxOffPlane)
        Stats().maxOffPlane = std::fabs(offset);
    if (m_options.showMaxLines)
        ShowMaxLine(msg::kLabelOffPlane, line);
    ++Stats().offPlaneCount;
    // Last, because AxisOfMove needed the status above; the arc that follows then lies in its
    // plane.
    state.arcStatus = ArcStatus::Normal;
}

}  // namespace pellowrin
