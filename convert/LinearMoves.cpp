#include "base/Words.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "convert/RunContext.h"
#include "ncout/NcBlock.h"

namespace pellowrin {

namespace {

// The G40, G41 or G42 of the last CUTCOM/ goes with the first cutting move that moves; a
// rapid move never carries it.
void TakePendingCompensation(RunContext& ctx, NcBlock& block) {
    if (ctx.pendingCompWord < 0)
        return;
    block.compWord = ctx.pendingCompWord;
    block.dNumber = ctx.compDNumber;
    if (ctx.pendingCompWord == kNcG40)
        ctx.compDNumber = -1;
    ctx.pendingCompWord = -1;
}

}  // namespace

Step Converter::HandleRapid(RunContext& ctx) {
    const LineNumber line = ctx.lineNo;
    const char* rapid = Stmt(kStmtRapid);
    if (ctx.seqState < kSeqUsrseq || ctx.seqState == kSeqRapid || ctx.seqState == kSeqCircle) {
        return ReportRunError({RunErrorKind::Position, line, rapid},
                              msg::Format(msg::kRapidPosition, line, rapid, Stmt(kStmtUsrseq),
                                          rapid, Stmt(kStmtCircle)),
                              msg::Format(msg::kPositionStatus, line, rapid));
    }
    if (ctx.compDNumber > -1) {
        return ReportRunError({RunErrorKind::Statement, line, rapid},
                              msg::Format(msg::kBeforeHas, line, rapid, Stmt(kStmtCutcom)),
                              msg::Format(msg::kErrorStatus, line, rapid));
    }
    if (ctx.lineText != m_settings.stmtWords[kStmtRapid]) {
        return ReportRunError({RunErrorKind::Statement, line, rapid},
                              msg::Format(msg::kTrailingText, line, rapid),
                              msg::Format(msg::kErrorStatus, line, rapid));
    }
    ctx.seqState = kSeqRapid;
    ctx.noStatement = false;
    return Step::Continue;
}

Step Converter::HandleGoto(RunContext& ctx) {
    const LineNumber line = ctx.lineNo;
    const char* gotoWord = Stmt(kStmtGoto);
    if (ctx.seqState < kSeqRapid) {
        return ReportRunError({RunErrorKind::Position, line, gotoWord},
                              msg::Format(msg::kGotoPosition, line, gotoWord, Stmt(kStmtRapid),
                                          gotoWord, Stmt(kStmtCircle)),
                              msg::Format(msg::kPositionStatus, line, gotoWord));
    }
    if (ctx.seqState > kSeqRapid && ctx.feedRate < 1) {
        return ReportRunError(
            {RunErrorKind::MissingFeed, line, gotoWord},
            msg::Format(msg::kBeforeLacks, line, gotoWord, Stmt(kStmtFedrat)),
            msg::Format(msg::kMissingFeedStatus, line, gotoWord, Stmt(kStmtFedrat)));
    }
    if (ctx.scanned != nullptr && ctx.scanned->coordinatesRead) {
        // Read ahead, as the reading below reads them.
        m_target = ctx.scanned->target;
        m_value = m_target[kZ];
        m_cursor = ctx.scanned->cursor;
    } else {
        m_cursor = static_cast<int>(m_settings.stmtWords[kStmtGoto].size());
        for (int axis = kX; axis <= kZ; ++axis) {
            if (ReadNumber(ctx.lineText, true))
                return ReportGotoNumberError(ctx);
            m_target[axis] = m_value;
        }
    }

    Vec3 delta;
    for (int axis = kX; axis <= kZ; ++axis)
        delta[axis] = RoundDiff(m_target[axis], m_pos[axis]);
    if (!WordsFit(delta))
        return ReportGotoNumberError(ctx);

    // A move that rounds to nothing writes nothing and counts nowhere; after a CIRCLE/ it would
    // be a full circle, which an incremental arc block cannot express.
    if (delta.IsZero()) {
        if (ctx.seqState == kSeqCircle) {
            const char* circle = Stmt(kStmtCircle);
            return ReportRunError({RunErrorKind::FullCircle, ctx.circleLineNo, circle},
                                  msg::Format(msg::kFullCircle, ctx.circleLineNo, circle),
                                  msg::Format(msg::kFullCircleStatus, ctx.circleLineNo, circle));
        }
    } else if (EmitGotoMove(ctx, delta) == Step::Stop) {
        return Step::Stop;
    }

    ctx.ijkWords.clear();
    ctx.seqState = kSeqGoto;
    m_arcStatus = ArcStatus::Normal;
    ctx.noStatement = false;
    return Step::Continue;
}

Step Converter::ReportGotoNumberError(const RunContext& ctx) {
    const char* gotoWord = Stmt(kStmtGoto);
    return ReportRunError(
        {RunErrorKind::Number, ctx.lineNo, gotoWord},
        msg::Format(msg::kFieldsNumber, ctx.lineNo, gotoWord, Stmt(kStmtComma), 2, 3),
        msg::Format(msg::kNumberStatus, ctx.lineNo, gotoWord));
}

Step Converter::EmitGotoMove(RunContext& ctx, Vec3& delta) {
    for (int axis = kX; axis <= kZ; ++axis) {
        if (m_target[axis] < m_min[axis])
            m_min[axis] = m_target[axis];
        if (m_target[axis] > m_max[axis])
            m_max[axis] = m_target[axis];
    }
    if (ctx.seqState == kSeqCircle)
        return EmitArc(ctx, delta);

    NcBlock block;
    block.delta = delta;
    if (ctx.seqState == kSeqRapid) {
        block.motion = kNcG00;
        AccountMove(delta, m_settings.rapidFeed, false);
    } else {
        block.motion = kNcG01;
        block.feed = ctx.feedRate;
        AccountMove(delta, ctx.feedRate, true);
        TakePendingCompensation(ctx, block);
    }
    EmitMotionBlock(block);
    return Step::Continue;
}

}  // namespace pellowrin
