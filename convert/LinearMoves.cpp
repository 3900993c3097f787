/*
 * Turns rapid and GOTO/ statements into motion blocks and keeps state.pos in step with them. A
 * rapid statement writes nothing; it sets seqState, and the GOTO/ that finds it there becomes a
 * G00 move. HandleGoto rounds the way from state.pos to the target and passes a nonzero result to
 * EmitGotoMove, which picks arc, rapid or cutting move by seqState. That is why seqState becomes
 * kSeqGoto only after the move is out.
 */
#include "base/Words.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "convert/RunState.h"
#include "ncout/NcBlock.h"

namespace pellowrin {

namespace {

// The G40, G41 or G42 of the last CUTCOM/ goes with the first cutting move that moves; a
// rapid move never carries it.
void TakePendingCompensation(RunState& state, NcBlock& block) {
    if (state.pendingCompWord < 0)
        return;
    // The D number is copied before a G40 clears it, so the cancelling block still carries it.
    block.compWord = state.pendingCompWord;
    block.dNumber = state.compDNumber;
    if (state.pendingCompWord == kNcG40)
        state.compDNumber = -1;
    state.pendingCompWord = -1;
}

}  // namespace

Step Converter::HandleRapid(RunState& state) {
    const LineNumber line = state.lineNo;
    const char* rapid = Stmt(kStmtRapid);
    // Relies on the order of the kSeq values. A second rapid straight after the first is refused,
    // and so is one between a CIRCLE/ and its GOTO/.
    if (state.seqState < kSeqUsrseq || state.seqState == kSeqRapid ||
        state.seqState == kSeqCircle) {
        return ReportRunError({RunErrorKind::Position, line, rapid},
                              msg::Format(msg::kRapidPosition, line, rapid, Stmt(kStmtUsrseq),
                                          rapid, Stmt(kStmtCircle)),
                              msg::Format(msg::kPositionStatus, line, rapid));
    }
    // TakePendingCompensation resets this number only when a cutting block takes the G40; a G40
    // that is merely pending does not lift the refusal.
    if (state.compDNumber > -1) {
        return ReportRunError({RunErrorKind::Statement, line, rapid},
                              msg::Format(msg::kBeforeHas, line, rapid, Stmt(kStmtCutcom)),
                              msg::Format(msg::kErrorStatus, line, rapid));
    }
    if (state.lineText != m_settings.stmtWords[kStmtRapid]) {
        return ReportRunError({RunErrorKind::Statement, line, rapid},
                              msg::Format(msg::kTrailingText, line, rapid),
                              msg::Format(msg::kErrorStatus, line, rapid));
    }
    state.seqState = kSeqRapid;
    state.noStatement = false;
    return Step::Continue;
}

Step Converter::HandleGoto(RunState& state) {
    const LineNumber line = state.lineNo;
    const char* gotoWord = Stmt(kStmtGoto);
    if (state.seqState < kSeqRapid) {
        return ReportRunError({RunErrorKind::Position, line, gotoWord},
                              msg::Format(msg::kGotoPosition, line, gotoWord, Stmt(kStmtRapid),
                                          gotoWord, Stmt(kStmtCircle)),
                              msg::Format(msg::kPositionStatus, line, gotoWord));
    }
    // A rapid move runs at m_settings.rapidFeed and needs no FEDRAT/; later states need a feed of
    // at least 1.
    if (state.seqState > kSeqRapid && state.feedRate < 1) {
        return ReportRunError(
            {RunErrorKind::MissingFeed, line, gotoWord},
            msg::Format(msg::kBeforeLacks, line, gotoWord, Stmt(kStmtFedrat)),
            msg::Format(msg::kMissingFeedStatus, line, gotoWord, Stmt(kStmtFedrat)));
    }
    // A field that failed in the scan leaves fieldsRead false, so the line is read again below and
    // the error is reported there.
    if (state.scanned != nullptr && state.scanned->fieldsRead) {
        // Read ahead, as the reading below reads them.
        state.target = state.scanned->Point();
        state.reader.TakeReadAhead(state.scanned->cursor, state.target[kZ]);
    } else {
        state.reader.StartAfter(m_settings.stmtWords[kStmtGoto]);
        for (int axis = kX; axis <= kZ; ++axis) {
            if (state.reader.ReadNumber(state.lineText, true))
                return ReportGotoNumberError(state);
            state.target[axis] = state.reader.Value();
        }
    }

    // state.pos advances by rounded deltas, not to the target, so rounding leftovers enter the
    // next difference instead of adding up. With a step of 0.001, targets 0.0004 and 0.0008 from 0
    // give deltas 0 and 0.001.
    Vec3 delta;
    for (int axis = kX; axis <= kZ; ++axis)
        delta[axis] = m_writer.RoundDiff(state.target[axis], state.pos[axis]);
    // Must precede EmitGotoMove, which changes the statistics, the position and the output.
    if (!m_writer.WordsFit(delta))
        return ReportGotoNumberError(state);

    // A move that rounds to nothing writes nothing and counts nowhere; after a CIRCLE/ it would
    // be a full circle, which an incremental arc block cannot express.
    if (delta.IsZero()) {
        if (state.seqState == kSeqCircle) {
            const char* circle = Stmt(kStmtCircle);
            return ReportRunError({RunErrorKind::FullCircle, state.circleLineNo, circle},
                                  msg::Format(msg::kFullCircle, state.circleLineNo, circle),
                                  msg::Format(msg::kFullCircleStatus, state.circleLineNo, circle));
        }
    } else if (EmitGotoMove(state, delta) == Step::Stop) {
        return Step::Stop;
    }

    // A zero move gets here too: it uses up a preceding rapid, so a GOTO/ right after it cuts with
    // G01, while a pending compensation word keeps waiting.
    state.seqState = kSeqGoto;
    state.arcStatus = ArcStatus::Normal;
    state.noStatement = false;
    return Step::Continue;
}

Step Converter::ReportGotoNumberError(const RunState& state) {
    const char* gotoWord = Stmt(kStmtGoto);
    return ReportRunError(
        {RunErrorKind::Number, state.lineNo, gotoWord},
        msg::Format(msg::kFieldsNumber, state.lineNo, gotoWord, Stmt(kStmtComma), 2, 3),
        msg::Format(msg::kNumberStatus, state.lineNo, gotoWord));
}

// The extremes take the target as read, not the rounded position. Only the arc branch can return
// Stop.
Step Converter::EmitGotoMove(RunState& state, Vec3& delta) {
    for (int axis = kX; axis <= kZ; ++axis) {
        if (state.target[axis] < Stats().min[axis])
            Stats().min[axis] = state.target[axis];
        if (state.target[axis] > Stats().max[axis])
            Stats().max[axis] = state.target[axis];
    }
    if (state.seqState == kSeqCircle)
        return EmitArc(state, delta);

    NcBlock block;
    block.delta = delta;
    if (state.seqState == kSeqRapid) {
        block.motion = kNcG00;
        MoveBy(state, delta, m_settings.rapidFeed, false);
    } else {
        block.motion = kNcG01;
        block.feed = state.feedRate;
        MoveBy(state, delta, state.feedRate, true);
        TakePendingCompensation(state, block);
    }
    m_writer.EmitMotionBlock(block);
    return Step::Continue;
}

void Converter::MoveBy(RunState& state, const Vec3& delta, double feed, bool cutting) {
    m_writer.AccountMove(delta, feed, cutting);
    state.pos += delta;
}

// Moves the position itself; calling MoveBy for the same delta as well would advance it twice.
void Converter::EmitFeedMove(RunState& state, bool forceFeed, const Vec3& delta, int feed) {
    m_writer.EmitFeedMove(forceFeed, delta, feed);
    state.pos += delta;
}

}  // namespace pellowrin
