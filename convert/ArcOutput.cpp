#include <cmath>
#include <cstdint>

#include "base/Words.h"
#include "convert/ArcPlanes.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "convert/RunState.h"
#include "ncout/NcBlock.h"

namespace pellowrin {

namespace {

// One arc never becomes more chords than this: beyond it the NC file would grow to hundreds of
// megabytes for a single statement.
constexpr double kMostChords = 10'000'000.0;

// Axis directions whose crossing widens the extents, each with both of its angles in the ranges
// that an arc's low and high angles can take.
struct AxisCrossing {
    double angles[2];
    bool secondAxis;  // else the first axis
    bool plus;
};

constexpr AxisCrossing kAxisCrossings[] = {
    {{-kPi / 2, 1.5 * kPi}, true, false},
    {{-kTwoPi, 0.0}, false, true},
    {{-1.5 * kPi, kPi / 2}, true, true},
    {{-kPi, kPi}, false, false},
};

}  // namespace

Step Converter::EmitArc(RunState& state, Vec3& delta) {
    const LineNumber line = state.lineNo;
    const ArcPlane& plane = PlaneOfWord(state.arcPlane);
    ++Stats().arcCount;

    Vec3 end;  // end point minus centre, from the position the NC program reaches
    for (int axis = kX; axis <= kZ; ++axis) {
        end[axis] = m_writer.RoundDiff(state.pos[axis] + delta[axis], state.center[axis]);
    }

    if (state.arcStatus == ArcStatus::CenterMove) {
        EmitCenterMoveLine(state, delta, state.feedRate);
        return Step::Continue;
    }
    if (end[plane.first] == 0.0 && end[plane.second] == 0.0) {
        if (plane.planeWord == kNcG17 && state.compDNumber > -1) {
            const char* circle = Stmt(kStmtCircle);
            return ReportRunError({RunErrorKind::EndPoint, line, circle},
                                  msg::Format(msg::kEndOnCenter, line, Stmt(kStmtCutcom), circle),
                                  msg::Format(msg::kEndPointStatus, line, circle));
        }
        state.arcStatus = ArcStatus::CenterMove;
        EmitCenterMoveLine(state, delta, state.feedRate);
        if (m_options.showMaxLines)
            ShowMaxLine(msg::kLabelCenterMove, line);
        return Step::Continue;
    }
    double endOffPlane = 0.0;
    if (end[plane.normal] != 0.0) {
        // The arc stays in its plane; the move along the normal follows it.
        endOffPlane = end[plane.normal];
        state.arcStatus = plane.offPlaneStatus;
        delta[plane.normal] = 0.0;
    }

    if (!m_writer.WordFits(endOffPlane))
        return ReportGotoNumberError(state);

    const double endAngle = PlaneAngle(end[plane.second], end[plane.first]);
    const double endRDiff =
        CheckRDiff(state, end[plane.centreWordAxes[0]], end[plane.centreWordAxes[1]], line);
    // A start on the negative first axis has the angle -pi, an end on the same ray +pi: they are
    // one ray, and one ray means a full turn.
    if (state.arcStartAngle == -kPi && endAngle == kPi)
        state.arcStartAngle = kPi;

    if (state.radius > m_settings.maxRadius) {
        // Chords follow the stated circle: from a point off it they would cut away from the
        // part, by as much as the radius is wrong.
        const bool startOff = state.circleStartRDiff > m_settings.chordTol;
        if (startOff || endRDiff > m_settings.chordTol) {
            const LineNumber offLine = startOff ? state.circleLineNo : line;
            const char* circle = Stmt(kStmtCircle);
            return ReportRunError({RunErrorKind::Radius, offLine, circle},
                                  msg::Format(msg::kArcOffCircle, offLine, circle),
                                  msg::Format(msg::kRadiusStatus, offLine, circle));
        }
        return EmitChords(state, endAngle, endOffPlane);
    }
    EmitArcBlock(state, delta, endAngle);
    if (IsOffPlane(state.arcStatus))
        EmitOffPlaneMove(state, endOffPlane, line, state.feedRate, true);
    return Step::Continue;
}

Step Converter::EmitChords(RunState& state, double endAngle, double endOffPlane) {
    const ArcPlane& plane = PlaneOfWord(state.arcPlane);
    double& startAngle = state.arcStartAngle;
    if (state.arcAxisNegative) {
        if (startAngle >= endAngle)
            endAngle += kTwoPi;
    } else {
        if (startAngle <= endAngle)
            startAngle += kTwoPi;
    }
    const double sweep = endAngle - startAngle;

    const double r = state.radius;
    const double tol = m_settings.chordTol;
    double count = 1.0;
    if (r > tol) {
        count = std::ceil(std::fabs(sweep / (2.0 * std::acos((r - tol) / r))));
    } else if (tol < 2.0 * r) {
        count = std::ceil(std::fabs(sweep / (kTwoPi - 2.0 * std::acos((tol - r) / r))));
    }
    // For a radius so large that the step angle rounds to nothing the count is infinite.
    if (!(count <= kMostChords)) {
        const char* circle = Stmt(kStmtCircle);
        return ReportRunError({RunErrorKind::Radius, state.lineNo, circle},
                              msg::Format(msg::kRadiusTooLarge, state.lineNo, circle),
                              msg::Format(msg::kRadiusStatus, state.lineNo, circle));
    }
    const int n = static_cast<int>(count);
    const double chordAngle = sweep / n;

    double angle = startAngle;
    for (int i = 0; i < n; ++i) {
        angle += chordAngle;
        Vec3 point;
        point[plane.first] = state.center[plane.first] + r * std::cos(angle);
        point[plane.second] = state.center[plane.second] + r * std::sin(angle);
        point[plane.normal] = state.center[plane.normal];
        Vec3 chord;
        for (int axis = kX; axis <= kZ; ++axis)
            chord[axis] = m_writer.RoundDiff(point[axis], state.pos[axis]);
        if (chord.IsZero())
            continue;
        if (!m_writer.WordsFit(chord))
            return ReportGotoNumberError(state);
        EmitFeedMove(state, true, chord, state.feedRate);
        ++state.chordBlocks;
        // One arc can make hundreds of megabytes: the run stops at the bound, not at its end.
        if (m_writer.NcTextTooLarge())
            return StopForNcSize(state.lineNo);
    }
    if (state.chordBlocks > kChordBlocksToNotice && state.chordsNoticeLine == 0)
        state.chordsNoticeLine = state.lineNo;
    if (IsOffPlane(state.arcStatus))
        EmitOffPlaneMove(state, endOffPlane, state.lineNo, state.feedRate, true);
    ++Stats().lineConvCount;
    return Step::Continue;
}

void Converter::EmitArcBlock(RunState& state, const Vec3& delta, double endAngle) {
    const ArcPlane& plane = PlaneOfWord(state.arcPlane);
    NcBlock block;
    block.motion = state.arcAxisNegative ? kNcG03 : kNcG02;
    block.plane = state.arcPlane;
    block.delta = delta;
    for (std::size_t i = 0; i < block.centreWords.size(); ++i)
        block.centreWords[i] = static_cast<std::int8_t>(kNcI + plane.centreWordAxes[i]);
    block.centreOffsets = state.centreOffsets;
    block.feed = state.feedRate;
    m_writer.EmitMotionBlock(block);
    state.pos += delta;

    double low = state.arcAxisNegative ? state.arcStartAngle : endAngle;
    double high = state.arcAxisNegative ? endAngle : state.arcStartAngle;
    if (high <= low)
        high += kTwoPi;
    if (high >= kTwoPi) {
        low -= kTwoPi;
        high -= kTwoPi;
    }
    const double r = state.radius;
    for (const AxisCrossing& crossing : kAxisCrossings) {
        const bool passed = (low < crossing.angles[0] && crossing.angles[0] < high) ||
                            (low < crossing.angles[1] && crossing.angles[1] < high);
        if (!passed)
            continue;
        const int axis = crossing.secondAxis ? plane.second : plane.first;
        if (crossing.plus) {
            const double extreme = state.center[axis] + r;
            if (extreme > Stats().max[axis])
                Stats().max[axis] = extreme;
        } else {
            const double extreme = state.center[axis] - r;
            if (extreme < Stats().min[axis])
                Stats().min[axis] = extreme;
        }
    }

    const double length = (high - low) * state.radius;
    Stats().cutDist += length;
    Stats().time += length / state.feedRate;
}

void Converter::EmitCenterMoveLine(RunState& state, const Vec3& delta, int feed) {
    EmitFeedMove(state, true, delta, feed);
    const double length = delta.Length();
    ++Stats().lineConvCount;
    if (length > Stats().maxCenterMove)
        Stats().maxCenterMove = length;
}

}  // namespace pellowrin
