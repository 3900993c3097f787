/*
 * Reads the feed and the cutter compensation into the run state, without writing a block. FEDRAT/
 * sets the feed that HandleCircle requires; CUTCOM/ leaves a pending G word and, for a side, the D
 * number that marks compensation as on. Both need a GOTO/ before them and leave the sequence state
 * alone, so one may follow the other. A circle is refused while the compensation word is still
 * pending.
 */
#include <string_view>

#include "base/Words.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "convert/RunState.h"
#include "convert/Truncate.h"

namespace pellowrin {

namespace {

constexpr int kLowestFeed = 10;

// Looks at the first character only, so a lone minus sign counts as the start of a number. It
// serves to tell a D number that was left out from one that is malformed.
bool StartsNumber(std::string_view field) {
    if (field.empty())
        return false;
    const char c = field.front();
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

Step Converter::HandleFedrat(RunState& state) {
    const LineNumber line = state.lineNo;
    const char* fedrat = Stmt(kStmtFedrat);
    if (state.seqState != kSeqGoto) {
        return ReportRunError({RunErrorKind::Position, line, fedrat},
                              msg::Format(msg::kBeforeIsNot, line, fedrat, Stmt(kStmtGoto)),
                              msg::Format(msg::kPositionStatus, line, fedrat));
    }
    state.reader.StartAfter(m_settings.stmtWords[kStmtFedrat]);
    // A number that cannot be read and one that TruncateToInt gives no value for end in the same
    // empty result, and so in the same error.
    const auto feed = state.reader.ReadNumber(state.lineText, false)
                          ? std::nullopt
                          : TruncateToInt(state.reader.Value());
    if (!feed) {
        return ReportRunError({RunErrorKind::Number, line, fedrat},
                              msg::Format(msg::kOneNumber, line, fedrat),
                              msg::Format(msg::kNumberStatus, line, fedrat));
    }
    state.feedRate = *feed;
    // Tested after the conversion to int, on the value that the run would use.
    if (state.feedRate < kLowestFeed) {
        return ReportRunError({RunErrorKind::Number, line, fedrat},
                              msg::Format(msg::kFeedTooSmall, line, fedrat),
                              msg::Format(msg::kNumberStatus, line, fedrat));
    }
    state.noStatement = false;
    return Step::Continue;
}

// Finds the option, then accepts OFF at once or goes on to the checks for a side. The G word of a
// side comes from adding a fixed index distance: LEFT gives G41, and RIGHT, one index later, gives
// G42. Both pairs must therefore stay neighbours in the same order.
Step Converter::HandleCutcom(RunState& state) {
    const LineNumber line = state.lineNo;
    const char* cutcom = Stmt(kStmtCutcom);
    // Only one word can wait at a time; a second CUTCOM/ would overwrite the first before it was
    // written.
    if (state.pendingCompWord != -1) {
        return ReportRunError({RunErrorKind::Position, line, cutcom},
                              msg::Format(msg::kBeforeIs, line, cutcom, cutcom),
                              msg::Format(msg::kPositionStatus, line, cutcom));
    }
    if (state.seqState != kSeqGoto) {
        return ReportRunError({RunErrorKind::Position, line, cutcom},
                              msg::Format(msg::kBeforeIsNot, line, cutcom, Stmt(kStmtGoto)),
                              msg::Format(msg::kPositionStatus, line, cutcom));
    }

    int option = -1;
    std::string optionText;
    for (int candidate : {kStmtOff, kStmtLeft, kStmtRight}) {
        // After a match this keeps the whole prefix, which tells the reader below where the D
        // number starts. As the side words end in a comma, CUTCOM/LEFT,5 matches and CUTCOM/LEFT
        // does not.
        optionText = m_settings.stmtWords[kStmtCutcom] +
                     m_settings.stmtWords[static_cast<std::size_t>(candidate)];
        if (state.lineText.starts_with(optionText)) {
            option = candidate;
            break;
        }
    }
    if (option < 0) {
        // CUTCOM/LEFT or CUTCOM/RIGHT alone: its comma and D number were left out.
        for (int side : {kStmtLeft, kStmtRight}) {
            const std::string& word = m_settings.stmtWords[static_cast<std::size_t>(side)];
            // The whole line is compared, without the comma. A match only records a more exact
            // stop cause; the error reported below is the same either way.
            if (state.lineText ==
                m_settings.stmtWords[kStmtCutcom] + word.substr(0, word.size() - 1))
                m_result.stopCause = {StopKind::NoDNumber, line};
        }
        return ReportRunError({RunErrorKind::Statement, line, cutcom},
                              msg::Format(msg::kCutcomOption, line, cutcom, Stmt(kStmtOff),
                                          Stmt(kStmtLeft), Stmt(kStmtRight)),
                              msg::Format(msg::kErrorStatus, line, cutcom));
    }
    state.reader.StartAfter(optionText);

    if (option == kStmtOff) {
        // OFF takes nothing after it: CUTCOM/OFF,1 is an error.
        if (state.lineText != optionText) {
            return ReportRunError({RunErrorKind::Statement, line, optionText.c_str()},
                                  msg::Format(msg::kTrailingText, line, optionText.c_str()),
                                  msg::Format(msg::kErrorStatus, line, optionText.c_str()));
        }
        // Only the word is left pending; compDNumber is not changed here.
        state.pendingCompWord = kNcG40;
        state.noStatement = false;
        return Step::Continue;
    }

    // Compensation works in the XY plane only.
    if (const int plane = m_writer.ModalPlane(); plane > kNcG17) {
        // The indices of G18 and G19 follow that of G17, so the test above catches both, while a
        // value below G17 passes.
        return ReportRunError({RunErrorKind::Statement, line, cutcom},
                              msg::Format(msg::kCutcomPlane, line, cutcom, NcWord(plane).c_str()),
                              msg::Format(msg::kErrorStatus, line, cutcom));
    }
    // Changing from one side to the other, or giving a new D number, needs a CUTCOM/OFF in
    // between.
    if (state.compDNumber > -1) {
        return ReportRunError(
            {RunErrorKind::Statement, line, cutcom},
            msg::Format(msg::kCutcomAlreadyOn, line, cutcom, cutcom, Stmt(kStmtOff)),
            msg::Format(msg::kErrorStatus, line, cutcom));
    }
    const auto dNumber = state.reader.ReadNumber(state.lineText, false)
                             ? std::nullopt
                             : TruncateToInt(state.reader.Value());
    if (!dNumber) {
        // Nothing that begins a number where the D number belongs, as in CUTCOM/LEFT,XYPLAN.
        if (!StartsNumber(state.lineText.substr(optionText.size())))
            m_result.stopCause = {StopKind::NoDNumber, line};
        return ReportRunError({RunErrorKind::Number, line, cutcom},
                              msg::Format(msg::kOneNumber, line, cutcom),
                              msg::Format(msg::kNumberStatus, line, cutcom));
    }
    state.compDNumber = *dNumber;
    // Zero is accepted. A negative number must not pass, because -1 stands for compensation being
    // off in the tests on compDNumber.
    if (state.compDNumber < 0) {
        return ReportRunError({RunErrorKind::Number, line, cutcom},
                              msg::Format(msg::kCutcomNegative, line, cutcom),
                              msg::Format(msg::kNumberStatus, line, cutcom));
    }
    // LEFT, and RIGHT, map onto G41 and G42.
    state.pendingCompWord = option + (static_cast<int>(kNcG41) - static_cast<int>(kStmtLeft));
    state.noStatement = false;
    return Step::Continue;
}

}  // namespace pellowrin
