#include <string_view>

#include "base/Words.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "convert/RunContext.h"
#include "convert/Truncate.h"

namespace pellowrin {

namespace {

constexpr int kLowestFeed = 10;

bool StartsNumber(std::string_view field) {
    if (field.empty())
        return false;
    const char c = field.front();
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

Step Converter::HandleFedrat(RunContext& ctx) {
    const LineNumber line = ctx.lineNo;
    const char* fedrat = Stmt(kStmtFedrat);
    if (ctx.seqState != kSeqGoto) {
        return ReportRunError({RunErrorKind::Position, line, fedrat},
                              msg::Format(msg::kBeforeIsNot, line, fedrat, Stmt(kStmtGoto)),
                              msg::Format(msg::kPositionStatus, line, fedrat));
    }
    m_cursor = static_cast<int>(m_settings.stmtWords[kStmtFedrat].size());
    const auto feed = ReadNumber(ctx.lineText, false) ? std::nullopt : TruncateToInt(m_value);
    if (!feed) {
        return ReportRunError({RunErrorKind::Number, line, fedrat},
                              msg::Format(msg::kOneNumber, line, fedrat),
                              msg::Format(msg::kNumberStatus, line, fedrat));
    }
    ctx.feedRate = *feed;
    if (ctx.feedRate < kLowestFeed) {
        return ReportRunError({RunErrorKind::Number, line, fedrat},
                              msg::Format(msg::kFeedTooSmall, line, fedrat),
                              msg::Format(msg::kNumberStatus, line, fedrat));
    }
    ctx.noStatement = false;
    return Step::Continue;
}

Step Converter::HandleCutcom(RunContext& ctx) {
    const LineNumber line = ctx.lineNo;
    const char* cutcom = Stmt(kStmtCutcom);
    if (ctx.pendingCompWord != -1) {
        return ReportRunError({RunErrorKind::Position, line, cutcom},
                              msg::Format(msg::kBeforeIs, line, cutcom, cutcom),
                              msg::Format(msg::kPositionStatus, line, cutcom));
    }
    if (ctx.seqState != kSeqGoto) {
        return ReportRunError({RunErrorKind::Position, line, cutcom},
                              msg::Format(msg::kBeforeIsNot, line, cutcom, Stmt(kStmtGoto)),
                              msg::Format(msg::kPositionStatus, line, cutcom));
    }

    int option = -1;
    std::string optionText;
    for (int candidate : {kStmtOff, kStmtLeft, kStmtRight}) {
        optionText = m_settings.stmtWords[kStmtCutcom] +
                     m_settings.stmtWords[static_cast<std::size_t>(candidate)];
        if (ctx.lineText.starts_with(optionText)) {
            option = candidate;
            break;
        }
    }
    if (option < 0) {
        // CUTCOM/LEFT or CUTCOM/RIGHT alone: its comma and D number were left out.
        for (int side : {kStmtLeft, kStmtRight}) {
            const std::string& word = m_settings.stmtWords[static_cast<std::size_t>(side)];
            if (ctx.lineText == m_settings.stmtWords[kStmtCutcom] + word.substr(0, word.size() - 1))
                m_result.stopCause = {StopKind::NoDNumber, line};
        }
        return ReportRunError({RunErrorKind::Statement, line, cutcom},
                              msg::Format(msg::kCutcomOption, line, cutcom, Stmt(kStmtOff),
                                          Stmt(kStmtLeft), Stmt(kStmtRight)),
                              msg::Format(msg::kErrorStatus, line, cutcom));
    }
    m_cursor = static_cast<int>(optionText.size());

    if (option == kStmtOff) {
        if (ctx.lineText != optionText) {
            return ReportRunError({RunErrorKind::Statement, line, optionText.c_str()},
                                  msg::Format(msg::kTrailingText, line, optionText.c_str()),
                                  msg::Format(msg::kErrorStatus, line, optionText.c_str()));
        }
        ctx.pendingCompWord = kNcG40;
        ctx.noStatement = false;
        return Step::Continue;
    }

    // Compensation works in the XY plane only.
    if (const int plane = ModalPlane(); plane > kNcG17) {
        return ReportRunError({RunErrorKind::Statement, line, cutcom},
                              msg::Format(msg::kCutcomPlane, line, cutcom, NcWord(plane).c_str()),
                              msg::Format(msg::kErrorStatus, line, cutcom));
    }
    if (ctx.compDNumber > -1) {
        return ReportRunError(
            {RunErrorKind::Statement, line, cutcom},
            msg::Format(msg::kCutcomAlreadyOn, line, cutcom, cutcom, Stmt(kStmtOff)),
            msg::Format(msg::kErrorStatus, line, cutcom));
    }
    const auto dNumber = ReadNumber(ctx.lineText, false) ? std::nullopt : TruncateToInt(m_value);
    if (!dNumber) {
        // Nothing that begins a number where the D number belongs, as in CUTCOM/LEFT,XYPLAN.
        if (!StartsNumber(ctx.lineText.substr(optionText.size())))
            m_result.stopCause = {StopKind::NoDNumber, line};
        return ReportRunError({RunErrorKind::Number, line, cutcom},
                              msg::Format(msg::kOneNumber, line, cutcom),
                              msg::Format(msg::kNumberStatus, line, cutcom));
    }
    ctx.compDNumber = *dNumber;
    if (ctx.compDNumber < 0) {
        return ReportRunError({RunErrorKind::Number, line, cutcom},
                              msg::Format(msg::kCutcomNegative, line, cutcom),
                              msg::Format(msg::kNumberStatus, line, cutcom));
    }
    // LEFT, and RIGHT, map onto G41 and G42.
    ctx.pendingCompWord = option + (static_cast<int>(kNcG41) - static_cast<int>(kStmtLeft));
    ctx.noStatement = false;
    return Step::Continue;
}

}  // namespace pellowrin
