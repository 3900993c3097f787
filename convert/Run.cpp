#include <algorithm>
#include <array>

#include "app/Messages.h"
#include "app/MyDlg.h"
#include "app/Words.h"

namespace pellowrin {

namespace {

constexpr int kProgressInterval = 123;

}  // namespace

RunOutcome MyDlg::OnOK() {
    const RunOutcome outcome = RunClsf();
    // Whatever the run did not put in place goes, with every byte it wrote.
    m_ncFile.reset();
    return outcome;
}

RunOutcome MyDlg::RunClsf() {
    const std::string clsfPath = m_clsfPathText.GetWindowText();
    m_unusedWords.clear();
    ResetStatistics();
    RunContext ctx;
    m_ncText = m_ncWords[kNcProgramStart];
    if (!UpdateData(true))
        return RunOutcome::NotStarted;

    if (clsfPath.empty()) {
        ReportRunError(msg::kNoClsf, msg::kNoClsfStatus);
        return RunOutcome::Error;
    }
    // Read in one go, so no other program's write can interleave with the reading.
    if (const FileStatus read = Files().ReadTextFile(clsfPath, ctx.clsfText); !read.ok) {
        ReportRunError(read.description + msg::kNoNcf, msg::kClsfOpenStatus);
        return RunOutcome::Error;
    }
    // The NC text goes to its file while the run makes it, so it is never held whole.
    m_ncFile = Files().BeginTextFile(m_ncWords[kNcOutputPath]);
    m_lineWords.Build(m_skipWords, m_stmtWords);

    if (!ctx.clsfText.empty()) {
        const std::string_view text = ctx.clsfText;
        while (ctx.lineStart < text.size()) {
            const std::size_t lineEnd = std::min(text.find('\n', ctx.lineStart), text.size());
            ctx.lineText = text.substr(ctx.lineStart, lineEnd - ctx.lineStart);
            ++ctx.lineNo;
            ctx.lineStart = lineEnd + 1;
            if (ProcessLine(ctx) == Step::Stop)
                return RunOutcome::Error;
        }
        if (ctx.compDNumber != -1) {
            const char* cutcom = m_stmtWords[kStmtCutcom].c_str();
            const char* off = m_stmtWords[kStmtOff].c_str();
            ReportRunError(msg::Format(msg::kNoCompOff, cutcom, cutcom, off),
                           msg::Format(msg::kNoCompOffStatus, cutcom, off));
            return RunOutcome::Error;
        }
    }

    ShowStatistics();
    return SaveNcFile();
}

Step MyDlg::ProcessLine(RunContext& ctx) {
    const std::string_view line = ctx.lineText;
    if (!m_lineWords.Ignored(line)) {
        if (Dispatch(ctx) == Step::Stop)
            return Step::Stop;
        if (ctx.noStatement) {
            std::size_t wordEnd = line.find(m_stmtWords[kStmtSlash]);
            if (wordEnd == std::string_view::npos)
                wordEnd = line.find(m_stmtWords[kStmtComma]);
            AddUnusedWord(line, std::min(wordEnd, line.size()));
        }
    }
    if (ctx.lineNo % kProgressInterval == 0) {
        m_statusText.SetWindowText(msg::Format(msg::kProgress, ctx.lineNo));
    }
    ctx.noStatement = true;
    FlushNcText();
    return Step::Continue;
}

Step MyDlg::Dispatch(RunContext& ctx) {
    using Handler = Step (MyDlg::*)(RunContext&);
    // Indexed by the statement word; the option words of CUTCOM/ have no handler of their own.
    static constexpr std::array<Handler, 12> kHandlers{
        &MyDlg::HandleLineStart,
        &MyDlg::HandleFrom,
        &MyDlg::HandleUsrseq,
        &MyDlg::HandleRapid,
        &MyDlg::HandleGoto,
        &MyDlg::HandleCircle,
        &MyDlg::HandleFedrat,
        &MyDlg::HandleCutcom,
        nullptr,
        nullptr,
        nullptr,
        &MyDlg::HandleLineStart,
    };
    // No two statement words can stand at the start of one line, so the first match is the one.
    ctx.wordIndex = m_lineWords.Statement(ctx.lineText);
    if (ctx.wordIndex < 0 || ctx.wordIndex >= static_cast<int>(kHandlers.size()))
        return Step::Continue;
    const Handler handler = kHandlers[static_cast<std::size_t>(ctx.wordIndex)];
    if (handler != nullptr)
        return (this->*handler)(ctx);
    return Step::Continue;
}

Step MyDlg::HandleLineStart(RunContext& ctx) {
    const char* word = m_stmtWords[static_cast<std::size_t>(ctx.wordIndex)].c_str();
    return ReportRunError(msg::Format(msg::kLineStart, ctx.lineNo, word),
                          msg::Format(msg::kLineStartStatus, ctx.lineNo, word));
}

Step MyDlg::ReportRunError(const std::string& longText, const std::string& statusText) {
    MessageBox(longText, BoxStyle::Ok);
    m_statusText.SetWindowText(statusText);
    return Step::Stop;
}

void MyDlg::AddUnusedWord(std::string_view line, std::size_t count) {
    const std::string_view word = line.substr(0, count);
    if (std::find(m_unusedWords.begin(), m_unusedWords.end(), word) == m_unusedWords.end()) {
        m_unusedWords.emplace_back(word);
    }
}

}  // namespace pellowrin
