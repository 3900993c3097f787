/*
 * Handles the two statements that open a conversion: FROM/ sets the point the tool starts at, and
 * USRSEQ/ picks the header of the NC text. Both first test state.seqState, then read their numbers
 * through state.reader, and end either by moving seqState on or by returning what ReportRunError
 * gives. FROM/ has to come first, since USRSEQ/ is accepted only while seqState is kSeqFrom. FROM/
 * writes no NC text itself; it only seeds positions and limits.
 */
#include "base/Words.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "convert/RunState.h"
#include "convert/Truncate.h"

namespace pellowrin {

namespace {

constexpr int kFirstProgramNumber = 1;
constexpr int kLastProgramNumber = 9999;

}  // namespace

Step Converter::HandleFrom(RunState& state) {
    const LineNumber line = state.lineNo;
    // The states of accepted statements are positive and kSeqNothing is -1, so a second FROM/ is
    // refused here as well as a late one.
    if (state.seqState > 0) {
        return ReportRunError(
            {RunErrorKind::Position, line, Stmt(kStmtFrom)},
            msg::Format(msg::kFromPosition, line, Stmt(kStmtFrom), Stmt(kStmtFrom),
                        Stmt(kStmtUsrseq), Stmt(kStmtRapid), Stmt(kStmtGoto), Stmt(kStmtCircle)),
            msg::Format(msg::kPositionStatus, line, Stmt(kStmtFrom)));
    }
    state.reader.StartAfter(m_settings.stmtWords[kStmtFrom]);
    for (int axis = kX; axis <= kZ; ++axis) {
        if (state.reader.ReadNumber(state.lineText, true)) {
            return ReportRunError(
                {RunErrorKind::Number, line, Stmt(kStmtFrom)},
                msg::Format(msg::kFromNumber, line, Stmt(kStmtFrom), Stmt(kStmtComma), 2, 3),
                msg::Format(msg::kNumberStatus, line, Stmt(kStmtFrom)));
        }
        // The limits start at this point, not at zero: after FROM/10,0,5 a range begun at zero
        // would claim that X reached 0.
        Stats().min[axis] = Stats().max[axis] = state.pos[axis] = state.target[axis] =
            state.from[axis] = state.reader.Value();
    }
    state.seqState = kSeqFrom;
    state.noStatement = false;
    return Step::Continue;
}

Step Converter::HandleUsrseq(RunState& state) {
    const LineNumber line = state.lineNo;
    if (state.seqState != kSeqFrom) {
        return ReportRunError(
            {RunErrorKind::Position, line, Stmt(kStmtUsrseq)},
            msg::Format(msg::kUsrseqPosition, line, Stmt(kStmtUsrseq), Stmt(kStmtFrom),
                        Stmt(kStmtUsrseq), Stmt(kStmtRapid), Stmt(kStmtGoto), Stmt(kStmtCircle)),
            msg::Format(msg::kPositionStatus, line, Stmt(kStmtUsrseq)));
    }
    state.reader.StartAfter(m_settings.stmtWords[kStmtUsrseq]);
    const auto numberError = [&] {
        return ReportRunError(
            {RunErrorKind::Number, line, Stmt(kStmtUsrseq)},
            msg::Format(msg::kFieldsNumber, line, Stmt(kStmtUsrseq), Stmt(kStmtComma), 2, 3),
            msg::Format(msg::kNumberStatus, line, Stmt(kStmtUsrseq)));
    };
    int usrseqNumbers[3] = {0, 0, 0};
    for (int& number : usrseqNumbers) {
        // ReadNumber returns true on failure, and Value() is then not used. A missing field and a
        // number too large for an int both arrive as nullopt; 2.9 becomes 2.
        const auto truncated = state.reader.ReadNumber(state.lineText, false)
                                   ? std::nullopt
                                   : TruncateToInt(state.reader.Value());
        if (!truncated)
            return numberError();
        number = *truncated;
    }
    const int templateNumber = usrseqNumbers[0];
    // This test also guards the index templateNumber - 1 below.
    if (templateNumber < 1 || templateNumber > 4) {
        return ReportRunError({RunErrorKind::Number, line, Stmt(kStmtUsrseq)},
                              msg::Format(msg::kUsrseqTemplate, line, Stmt(kStmtUsrseq)),
                              msg::Format(msg::kNumberStatus, line, Stmt(kStmtUsrseq)));
    }
    // What the control reads: a program number of four digits (O0 is none), a spindle speed
    // without a sign, and in template 4 the one digit of an M word.
    const int program = usrseqNumbers[1];
    const int value = usrseqNumbers[2];
    // A value of 10 passes in templates 1 to 3 and is refused in template 4.
    const bool valueFits = templateNumber == 4 ? value >= 0 && value <= 9 : value >= 0;
    if (program < kFirstProgramNumber || program > kLastProgramNumber || !valueFits)
        return numberError();
    // Appended only after all checks, so a refused USRSEQ/ leaves no header.
    m_writer.AppendText(msg::Format(msg::kHeaderTemplates[templateNumber - 1], usrseqNumbers[1],
                                    usrseqNumbers[1], usrseqNumbers[2]));
    state.seqState = kSeqUsrseq;
    state.noStatement = false;
    return Step::Continue;
}

}  // namespace pellowrin
