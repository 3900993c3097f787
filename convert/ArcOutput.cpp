#include <cmath>
#include <cstdint>

#include "base/Words.h"
#include "convert/ArcPlanes.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "convert/RunContext.h"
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

Step Converter::EmitArc(RunContext& ctx, Vec3& delta) {
    const LineNumber line = ctx.lineNo;
    const ArcPlane& plane = PlaneOfWord(ctx.arcPlane);
    ++m_arcCount;

    Vec3 end;  // end point minus centre, from the position the NC program reaches
    for (int axis = kX; axis <= kZ; ++axis) {
        end[axis] = RoundDiff(m_pos[axis] + delta[axis], m_center[axis]);
    }

    if (m_arcStatus == ArcStatus::CenterMove) {
        EmitCenterMoveLine(delta, ctx.feedRate);
        return Step::Continue;
    }
    if (end[plane.first] == 0.0 && end[plane.second] == 0.0) {
        if (plane.planeWord == kNcG17 && ctx.compDNumber > -1) {
            const char* circle = Stmt(kStmtCircle);
            return ReportRunError({RunErrorKind::EndPoint, line, circle},
                                  msg::Format(msg::kEndOnCenter, line, Stmt(kStmtCutcom), circle),
                                  msg::Format(msg::kEndPointStatus, line, circle));
        }
        m_arcStatus = ArcStatus::CenterMove;
        EmitCenterMoveLine(delta, ctx.feedRate);
        if (m_options.showMaxLines)
            ShowMaxLine(msg::kLabelCenterMove, line);
        return Step::Continue;
    }
    double endOffPlane = 0.0;
    if (end[plane.normal] != 0.0) {
        // The arc stays in its plane; the move along the normal follows it.
        endOffPlane = end[plane.normal];
        m_arcStatus = plane.offPlaneStatus;
        delta[plane.normal] = 0.0;
    }

    if (!WordFits(endOffPlane))
        return ReportGotoNumberError(ctx);

    const double endAngle = std::atan2(end[plane.second], end[plane.first]);
    const double endRDiff =
        CheckRDiff(end[plane.centreWordAxes[0]], end[plane.centreWordAxes[1]], line);
    // A start on the negative first axis has the angle -pi, an end on the same ray +pi: they are
    // one ray, and one ray means a full turn.
    if (ctx.arcStartAngle == -kPi && endAngle == kPi)
        ctx.arcStartAngle = kPi;

    if (m_radius > m_settings.maxRadius) {
        // Chords follow the stated circle: from a point off it they would cut away from the
        // part, by as much as the radius is wrong.
        const bool startOff = ctx.circleStartRDiff > m_settings.chordTol;
        if (startOff || endRDiff > m_settings.chordTol) {
            const LineNumber offLine = startOff ? ctx.circleLineNo : line;
            const char* circle = Stmt(kStmtCircle);
            return ReportRunError({RunErrorKind::Radius, offLine, circle},
                                  msg::Format(msg::kArcOffCircle, offLine, circle),
                                  msg::Format(msg::kRadiusStatus, offLine, circle));
        }
        return EmitChords(ctx, endAngle, endOffPlane);
    }
    EmitArcBlock(ctx, delta, endAngle);
    if (IsOffPlane(m_arcStatus))
        EmitOffPlaneMove(endOffPlane, line, ctx.feedRate, true);
    return Step::Continue;
}

Step Converter::EmitChords(RunContext& ctx, double endAngle, double endOffPlane) {
    const ArcPlane& plane = PlaneOfWord(ctx.arcPlane);
    double& startAngle = ctx.arcStartAngle;
    if (ctx.arcAxisNegative) {
        if (startAngle >= endAngle)
            endAngle += kTwoPi;
    } else {
        if (startAngle <= endAngle)
            startAngle += kTwoPi;
    }
    const double sweep = endAngle - startAngle;

    const double r = m_radius;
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
        return ReportRunError({RunErrorKind::Radius, ctx.lineNo, circle},
                              msg::Format(msg::kRadiusTooLarge, ctx.lineNo, circle),
                              msg::Format(msg::kRadiusStatus, ctx.lineNo, circle));
    }
    const int n = static_cast<int>(count);
    const double chordAngle = sweep / n;

    double angle = startAngle;
    for (int i = 0; i < n; ++i) {
        angle += chordAngle;
        Vec3 point;
        point[plane.first] = m_center[plane.first] + r * std::cos(angle);
        point[plane.second] = m_center[plane.second] + r * std::sin(angle);
        point[plane.normal] = m_center[plane.normal];
        Vec3 chord;
        for (int axis = kX; axis <= kZ; ++axis)
            chord[axis] = RoundDiff(point[axis], m_pos[axis]);
        if (chord.IsZero())
            continue;
        if (!WordsFit(chord))
            return ReportGotoNumberError(ctx);
        EmitFeedMove(true, chord, ctx.feedRate);
        ++m_chordBlocks;
        // One arc can make hundreds of megabytes: the run stops at the bound, not at its end.
        if (NcTextTooLarge())
            return StopForNcSize(ctx.lineNo);
    }
    if (m_chordBlocks > kChordBlocksToNotice && m_chordsNoticeLine == 0)
        m_chordsNoticeLine = ctx.lineNo;
    if (IsOffPlane(m_arcStatus))
        EmitOffPlaneMove(endOffPlane, ctx.lineNo, ctx.feedRate, true);
    ++m_lineConvCount;
    return Step::Continue;
}

void Converter::EmitArcBlock(RunContext& ctx, const Vec3& delta, double endAngle) {
    const ArcPlane& plane = PlaneOfWord(ctx.arcPlane);
    NcBlock block;
    block.motion = ctx.arcAxisNegative ? kNcG03 : kNcG02;
    block.plane = ctx.arcPlane;
    block.delta = delta;
    block.ijkWords = ctx.ijkWords;
    block.feed = ctx.feedRate;
    EmitMotionBlock(block);
    for (int axis = kX; axis <= kZ; ++axis)
        m_pos[axis] += delta[axis];

    double low = ctx.arcAxisNegative ? ctx.arcStartAngle : endAngle;
    double high = ctx.arcAxisNegative ? endAngle : ctx.arcStartAngle;
    if (high <= low)
        high += kTwoPi;
    if (high >= kTwoPi) {
        low -= kTwoPi;
        high -= kTwoPi;
    }
    const double r = m_radius;
    for (const AxisCrossing& crossing : kAxisCrossings) {
        const bool passed = (low < crossing.angles[0] && crossing.angles[0] < high) ||
                            (low < crossing.angles[1] && crossing.angles[1] < high);
        if (!passed)
            continue;
        const int axis = crossing.secondAxis ? plane.second : plane.first;
        if (crossing.plus) {
            const double extreme = m_center[axis] + r;
            if (extreme > m_max[axis])
                m_max[axis] = extreme;
        } else {
            const double extreme = m_center[axis] - r;
            if (extreme < m_min[axis])
                m_min[axis] = extreme;
        }
    }

    const double length = (high - low) * m_radius;
    m_cutDist += length;
    m_time += length / ctx.feedRate;
}

void Converter::EmitCenterMoveLine(const Vec3& delta, int feed) {
    EmitFeedMove(true, delta, feed);
    const double length = delta.Length();
    ++m_lineConvCount;
    if (length > m_maxCenterMove)
        m_maxCenterMove = length;
}

}  // namespace pellowrin
