#include <cmath>

#include "base/Words.h"
#include "convert/ArcPlanes.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "convert/RunContext.h"

namespace pellowrin {

namespace {

// The plane whose normal is the axis, compared exactly: there is no oblique plane.
const ArcPlane* FindPlane(const Vec3& axis) {
    for (const ArcPlane& plane : kArcPlanes) {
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
        default:
            return kZ;
    }
}

}  // namespace

Step Converter::HandleCircle(RunContext& ctx) {
    const LineNumber line = ctx.lineNo;
    const char* circle = Stmt(kStmtCircle);
    if (ctx.seqState != kSeqGoto) {
        return ReportRunError({RunErrorKind::Position, line, circle},
                              msg::Format(msg::kBeforeIsNot, line, circle, Stmt(kStmtGoto)),
                              msg::Format(msg::kPositionStatus, line, circle));
    }
    if (ctx.pendingCompWord > -1) {
        return ReportRunError({RunErrorKind::Position, line, circle},
                              msg::Format(msg::kBeforeIs, line, circle, Stmt(kStmtCutcom)),
                              msg::Format(msg::kPositionStatus, line, circle));
    }
    if (ctx.feedRate < 1) {
        return ReportRunError(
            {RunErrorKind::MissingFeed, line, circle},
            msg::Format(msg::kBeforeLacks, line, circle, Stmt(kStmtFedrat)),
            msg::Format(msg::kMissingFeedStatus, line, circle, Stmt(kStmtFedrat)));
    }

    m_cursor = static_cast<int>(m_settings.stmtWords[kStmtCircle].size());
    double* const fields[7] = {&m_center[kX], &m_center[kY], &m_center[kZ], &m_axis[kX],
                               &m_axis[kY],   &m_axis[kZ],   &m_radius};
    const auto numberError = [&] {
        return ReportRunError({RunErrorKind::Number, line, circle},
                              msg::Format(msg::kFieldsNumber, line, circle, Stmt(kStmtComma), 6, 7),
                              msg::Format(msg::kNumberStatus, line, circle));
    };
    for (double* field : fields) {
        if (ReadNumber(ctx.lineText, true))
            return numberError();
        *field = m_value;
    }
    // No circle has a radius of nothing or less; its arc could only be a guess.
    if (m_radius <= 0.0) {
        return ReportRunError({RunErrorKind::Radius, line, circle},
                              msg::Format(msg::kRadiusNotPositive, line, circle),
                              msg::Format(msg::kRadiusStatus, line, circle));
    }

    Vec3 offset;  // centre minus position: the I, J, K of the arc block
    for (int axis = kX; axis <= kZ; ++axis)
        offset[axis] = RoundDiff(m_center[axis], m_pos[axis]);

    ctx.arcAxisNegative = false;
    const ArcPlane* const plane = FindPlane(m_axis);
    if (plane == nullptr) {
        return ReportRunError({RunErrorKind::Plane, line, circle},
                              msg::Format(msg::kCirclePlane, line, circle),
                              msg::Format(msg::kPlaneStatus, line, circle));
    }
    ctx.arcAxisNegative = m_axis[plane->normal] < 0.0;
    const bool xyPlane = plane->planeWord == kNcG17;
    if (!xyPlane && ctx.compDNumber > -1) {
        return ReportRunError(
            {RunErrorKind::Plane, line, circle},
            msg::Format(msg::kCirclePlaneMismatch, line, circle, Stmt(kStmtCutcom)),
            msg::Format(msg::kPlaneStatus, line, circle));
    }
    ctx.arcPlane = plane->planeWord;
    ctx.circleLineNo = line;

    if (offset[plane->first] == 0.0 && offset[plane->second] == 0.0) {
        if (xyPlane && ctx.compDNumber > -1) {
            return ReportRunError({RunErrorKind::StartPoint, line, circle},
                                  msg::Format(msg::kStartOnCenter, line, Stmt(kStmtCutcom), circle),
                                  msg::Format(msg::kStartPointStatus, line, circle));
        }
        // The start lies on the centre: the next GOTO/ becomes one straight move.
        m_arcStatus = ArcStatus::CenterMove;
        ctx.circleStartRDiff = 0.0;
        if (m_options.showMaxLines)
            ShowMaxLine(msg::kLabelCenterMove, line);
        ctx.seqState = kSeqCircle;
        ctx.noStatement = false;
        return Step::Continue;
    }

    // The centre words, and the move into the plane when there is one, must be words that a
    // control reads.
    if (!WordFits(offset[plane->first]) || !WordFits(offset[plane->second]) ||
        !WordFits(offset[plane->normal])) {
        return numberError();
    }
    if (offset[plane->normal] != 0.0) {
        if (xyPlane && ctx.compDNumber > -1) {
            return ReportRunError({RunErrorKind::StartPoint, line, circle},
                                  msg::Format(msg::kStartOffPlane, line, Stmt(kStmtCutcom), circle),
                                  msg::Format(msg::kStartPointStatus, line, circle));
        }
        // Bring the tool into the plane of the centre before the arc starts.
        m_arcStatus = plane->offPlaneStatus;
        EmitOffPlaneMove(offset[plane->normal], line, ctx.feedRate, false);
    }

    const int a = plane->centreWordAxes[0];
    const int b = plane->centreWordAxes[1];
    ctx.ijkWords = FormatWord(NcWord(kNcI + a), false, offset[a]) +
                   FormatWord(NcWord(kNcI + b), false, offset[b]);
    ctx.arcStartAngle = std::atan2(-offset[plane->second], -offset[plane->first]);
    ctx.circleStartRDiff = CheckRDiff(offset[a], offset[b], line);
    ctx.seqState = kSeqCircle;
    ctx.noStatement = false;
    return Step::Continue;
}

double Converter::CheckRDiff(double a, double b, LineNumber line) {
    const double difference = std::fabs(std::sqrt(a * a + b * b) - m_radius);
    if (difference > m_maxRDiff) {
        m_maxRDiff = difference;
        if (m_options.showMaxLines)
            ShowMaxLine(msg::kLabelMaxRDiff, line);
    }
    // More than a chord may deviate: the point does not lie on the circle it is said to.
    if (difference > m_settings.chordTol)
        AddNotice(NoticeKind::RadiusMismatch, line, difference);
    return difference;
}

void Converter::EmitOffPlaneMove(double offset, LineNumber line, int feed, bool forceFeed) {
    Vec3 move;
    move[AxisOfMove(m_arcStatus)] = offset;
    EmitFeedMove(forceFeed, move, feed);
    if (std::fabs(offset) > m_maxOffPlane)
        m_maxOffPlane = std::fabs(offset);
    if (m_options.showMaxLines)
        ShowMaxLine(msg::kLabelOffPlane, line);
    ++m_offPlaneCount;
    m_arcStatus = ArcStatus::Normal;
}

}  // namespace pellowrin
