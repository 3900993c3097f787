#include "app/Messages.h"
#include "app/MyDlg.h"
#include "app/Words.h"
#include "convert/RunContext.h"
#include "convert/Truncate.h"

namespace pellowrin {

namespace {

constexpr int kLowestFeed = 10;

}  // namespace

Step MyDlg::HandleFedrat(RunContext& ctx) {
    const LineNumber line = ctx.lineNo;
    const char* fedrat = Stmt(kStmtFedrat);
    if (ctx.seqState != kSeqGoto) {
        return ReportRunError(msg::Format(msg::kBeforeIsNot, line, fedrat, Stmt(kStmtGoto)),
                              msg::Format(msg::kPositionStatus, line, fedrat));
    }
    m_cursor = static_cast<int>(m_stmtWords[kStmtFedrat].size());
    const auto feed = ReadNumber(ctx.lineText, false) ? std::nullopt : TruncateToInt(m_value);
    if (!feed) {
        return ReportRunError(msg::Format(msg::kOneNumber, line, fedrat),
                              msg::Format(msg::kNumberStatus, line, fedrat));
    }
    ctx.feedRate = *feed;
    if (ctx.feedRate < kLowestFeed) {
        return ReportRunError(msg::Format(msg::kFeedTooSmall, line, fedrat),
                              msg::Format(msg::kNumberStatus, line, fedrat));
    }
    ctx.noStatement = false;
    return Step::Continue;
}

Step MyDlg::HandleCutcom(RunContext& ctx) {
    const LineNumber line = ctx.lineNo;
    const char* cutcom = Stmt(kStmtCutcom);
    if (ctx.pendingCompWord != -1) {
        return ReportRunError(msg::Format(msg::kBeforeIs, line, cutcom, cutcom),
                              msg::Format(msg::kPositionStatus, line, cutcom));
    }
    if (ctx.seqState != kSeqGoto) {
        return ReportRunError(msg::Format(msg::kBeforeIsNot, line, cutcom, Stmt(kStmtGoto)),
                              msg::Format(msg::kPositionStatus, line, cutcom));
    }

    int option = -1;
    std::string optionText;
    for (int candidate : {kStmtOff, kStmtLeft, kStmtRight}) {
        optionText = m_stmtWords[kStmtCutcom] + m_stmtWords[static_cast<std::size_t>(candidate)];
        if (ctx.lineText.starts_with(optionText)) {
            option = candidate;
            break;
        }
    }
    if (option < 0) {
        return ReportRunError(msg::Format(msg::kCutcomOption, line, cutcom, Stmt(kStmtOff),
                                          Stmt(kStmtLeft), Stmt(kStmtRight)),
                              msg::Format(msg::kErrorStatus, line, cutcom));
    }
    m_cursor = static_cast<int>(optionText.size());

    if (option == kStmtOff) {
        if (ctx.lineText != optionText) {
            return ReportRunError(msg::Format(msg::kTrailingText, line, optionText.c_str()),
                                  msg::Format(msg::kErrorStatus, line, optionText.c_str()));
        }
        ctx.pendingCompWord = kNcG40;
        ctx.noStatement = false;
        return Step::Continue;
    }

    // Compensation works in the XY plane only.
    if (const int plane = ModalPlane(); plane > kNcG17) {
        return ReportRunError(msg::Format(msg::kCutcomPlane, line, cutcom, NcWord(plane).c_str()),
                              msg::Format(msg::kErrorStatus, line, cutcom));
    }
    if (ctx.compDNumber > -1) {
        return ReportRunError(
            msg::Format(msg::kCutcomAlreadyOn, line, cutcom, cutcom, Stmt(kStmtOff)),
            msg::Format(msg::kErrorStatus, line, cutcom));
    }
    const auto dNumber = ReadNumber(ctx.lineText, false) ? std::nullopt : TruncateToInt(m_value);
    if (!dNumber) {
        return ReportRunError(msg::Format(msg::kOneNumber, line, cutcom),
                              msg::Format(msg::kNumberStatus, line, cutcom));
    }
    ctx.compDNumber = *dNumber;
    if (ctx.compDNumber < 0) {
        return ReportRunError(msg::Format(msg::kCutcomNegative, line, cutcom),
                              msg::Format(msg::kNumberStatus, line, cutcom));
    }
    // LEFT, and RIGHT, map onto G41 and G42.
    ctx.pendingCompWord = option + (static_cast<int>(kNcG41) - static_cast<int>(kStmtLeft));
    ctx.noStatement = false;
    return Step::Continue;
}

}  // namespace pellowrin
