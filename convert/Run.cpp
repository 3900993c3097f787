#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <utility>

#include "base/Words.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "convert/RunState.h"
#include "ncout/BlockWriter.h"
#include "ncout/NcWriter.h"
#include "platform/TextEncoding.h"

namespace pellowrin {

namespace {

constexpr int kProgressInterval = 123;

// Reading threads beside the run: the run itself needs about as long per line as one of them,
// so a few keep it busy; more would only take cores from other conversions.
constexpr int kMostScanThreads = 3;
// On a clsf of a few pieces they cost more cpu than they save the run, and save it no time.
constexpr std::size_t kFewestBytesForScanThreads = std::size_t{2} << 20;

// A thread that writes the blocks behind the run pays where there are lines enough to keep it
// busy; on a clsf of 1 MB it gained nothing on many cores and cost time on two.
constexpr std::size_t kFewestBytesForBlocksBehind = std::size_t{2} << 20;

// Notices of one kind beyond these are not kept: a clsf of a million faulty arcs is told by its
// first ones, and its notices must not take the memory of its conversion.
constexpr std::size_t kMostNoticesOfAKind = 100;

}  // namespace

RunResult Converter::Run(const std::string& clsfPath, const std::string& ncPath,
                         const RunOptions& options, RunListener& listener) {
    m_options = options;
    m_listener = &listener;
    m_ncPath = ncPath;
    m_result = RunResult();
    m_result.ncPath = ncPath;
    RunState state(m_settings.stmtWords[kStmtComma]);
    m_result.outcome = RunClsf(clsfPath, state);
    // Whatever the run did not put in place goes, with every byte it wrote.
    m_writer.DropFile();
    m_result.from = state.from;
    m_result.end = state.pos;
    m_listener = nullptr;
    RunResult result = std::move(m_result);
    m_result = RunResult();
    return result;
}

BoxAnswer Converter::Ask(const std::string& text, BoxStyle style) {
    const BoxAnswer answer = m_listener->ShowMessage(text, style);
    m_result.messages.push_back({text, style, answer});
    return answer;
}

void Converter::SetStatus(const std::string& text) {
    m_result.status = text;
    m_listener->ShowStatus(text);
}

RunOutcome Converter::RunClsf(const std::string& clsfPath, RunState& state) {
    m_unusedIndex.clear();
    m_writer.Begin(m_settings.ncWords, m_settings.digits, m_tuning.ncChunkBytes,
                   m_tuning.mostNcBytes);
    TextBuffer& clsfText = *m_result.clsfText;

    if (clsfPath.empty()) {
        ReportRunError({RunErrorKind::NoClsf, 0, {}}, msg::kNoClsf, msg::kNoClsfStatus);
        return RunOutcome::Error;
    }
    // Read in one go, so no other program's write can interleave with the reading.
    if (const FileStatus read = m_files.ReadTextFile(clsfPath, clsfText, m_tuning.parallelism);
        !read.ok) {
        ReportRunError({RunErrorKind::ClsfOpen, 0, {}}, read.description + msg::kNoNcf,
                       msg::kClsfOpenStatus);
        return RunOutcome::Error;
    }
    // A clsf saved as UTF-16 or UTF-32 (Notepad's "Unicode") is the same program as in UTF-8,
    // and a UTF-8 byte-order mark is not part of the first statement.
    try {
        DecodeTextToUtf8(clsfText);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(1);
    }
    state.clsfText = clsfText.View();
    state.lineWords.Build(m_settings.skipWords, m_settings.stmtWords);

    // The run hands its straight moves to this writer while it lives, and no longer.
    std::optional<BlockWriter> blockWriter;
    struct Detach {
        NcWriter& writer;
        ~Detach() { writer.DetachBehind(); }
    } detach{m_writer};
    try {
        // The NC text goes to its file while the run makes it, so it is never held whole.
        m_writer.BeginFile(m_files.BeginTextFile(m_ncPath, m_tuning.parallelism));
        if (std::optional<Parallelism::Helpers> helper = BlocksBehind(state.clsfText.size())) {
            m_writer.StartBehind(blockWriter, m_tuning.blockBatch, state.lineNo,
                                 std::move(*helper));
        }
        if (ConvertLines(state) == Step::Stop)
            return RunOutcome::Error;
        if (state.chordsNoticeLine > 0) {
            AddNotice(NoticeKind::Chords, state.chordsNoticeLine,
                      static_cast<double>(state.chordBlocks));
        }
        ShowStatistics();
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(state.lineNo);
    }
    const RunOutcome saved = SaveNcFile();
    if (saved == RunOutcome::Declined) {
        m_result.stopCause = {StopKind::OverwriteDeclined, 0};
    } else if (saved == RunOutcome::FileError && !NcfFolderExists()) {
        m_result.stopCause = {StopKind::NcfFolderMissing, 0};
    }
    return saved;
}

bool Converter::NcfFolderExists() {
    // The NC path is the clsf's folder, the output folder, then the NC file's name.
    const std::string& path = m_ncPath;
    const std::string& folder = m_settings.ncWords[kNcOutputFolder];
    const std::size_t at = path.rfind(folder);
    if (at == std::string::npos)
        return true;
    return m_files.PathExists(path.substr(0, at + folder.size() - 1));
}

std::optional<Parallelism::Helpers> Converter::BlocksBehind(std::size_t clsfBytes) const {
    if (m_tuning.blocksBehind >= 0) {
        if (m_tuning.blocksBehind == 0)
            return std::nullopt;
        return m_tuning.parallelism.Take(1);
    }
    if (clsfBytes < kFewestBytesForBlocksBehind)
        return std::nullopt;
    Parallelism::Helpers helper = m_tuning.parallelism.Take(1);
    if (helper.Count() == 0)
        return std::nullopt;
    return helper;
}

Step Converter::FinishBlocksBehind() {
    LineNumber line = 0;
    const std::optional<BlockWriter::Outcome> outcome = m_writer.FinishBehind(line);
    if (!outcome)
        return Step::Continue;
    switch (*outcome) {
        case BlockWriter::Outcome::Written:
            // What the run would still hold: the save step hands it over with the footer.
            return Step::Continue;
        case BlockWriter::Outcome::TooLarge:
            // That line made the NC text too large before any later one could stop the run.
            ReportRunError({RunErrorKind::NcTooLarge, line, {}},
                           msg::Format(msg::kNcTooLarge, line),
                           msg::Format(msg::kNcTooLargeStatus, line));
            return Step::Stop;
        case BlockWriter::Outcome::OutOfMemory:
            break;
    }
    // That line ran out of memory before any later one could stop the run.
    ReportOutOfMemory(line);
    return Step::Stop;
}

Step Converter::ConvertLines(RunState& state) {
    if (state.clsfText.empty())
        return Step::Continue;
    const std::string_view text = state.clsfText;
    // Threads find the lines, their words and their coordinates ahead of the run, which takes
    // them in order; a stop ends the threads with the scan.
    Parallelism::Helpers scanHelpers;
    const int scanThreads = ScanThreads(scanHelpers, text.size());
    LineScan scan(text, m_settings.skipWords, m_settings.stmtWords, m_tuning.scanPieceBytes,
                  scanThreads, std::move(scanHelpers));
    LineScan::Piece piece;
    while (scan.Next(piece)) {
        // A piece's lines come scanned, one ScannedLine each, or are found here: all of them,
        // or those after the scanned ones.
        const ScannedLine* scanned = piece.scanned ? piece.lines.data() : nullptr;
        const ScannedLine* const scannedEnd = scanned + (piece.scanned ? piece.lines.size() : 0);
        while (state.lineStart < piece.end) {
            if (scanned == scannedEnd)
                scanned = nullptr;
            const std::size_t lineEnd =
                scanned != nullptr ? scanned->end
                                   : std::min(text.find('\n', state.lineStart), text.size());
            state.lineText = text.substr(state.lineStart, lineEnd - state.lineStart);
            ++state.lineNo;
            state.lineStart = lineEnd + 1;
            state.scanned = scanned;
            if (ProcessLine(state) == Step::Stop)
                return Step::Stop;
            if (scanned != nullptr)
                ++scanned;
        }
    }
    state.scanned = nullptr;
    if (state.compDNumber != -1) {
        const char* cutcom = m_settings.stmtWords[kStmtCutcom].c_str();
        const char* off = m_settings.stmtWords[kStmtOff].c_str();
        return ReportRunError({RunErrorKind::NoCompOff, 0, cutcom},
                              msg::Format(msg::kNoCompOff, cutcom, cutcom, off),
                              msg::Format(msg::kNoCompOffStatus, cutcom, off));
    }
    // What the run has written ends up in the NC text's file before the save step begins.
    return FinishBlocksBehind();
}

RunOutcome Converter::ReportOutOfMemory(LineNumber line) {
    m_result.stopCause = {};
    // What the run built is of no use any more; giving it back leaves room for the message.
    m_writer.ReleaseText();
    std::vector<std::string_view>().swap(m_result.unusedWords);
    std::unordered_set<std::string_view>().swap(m_unusedIndex);
    ReportRunError({RunErrorKind::OutOfMemory, line, {}}, msg::Format(msg::kOutOfMemory, line),
                   msg::Format(msg::kOutOfMemoryStatus, line));
    return RunOutcome::Error;
}

Step Converter::ProcessLine(RunState& state) {
    const std::string_view line = state.lineText;
    const bool ignored = state.scanned != nullptr
                             ? state.scanned->statement == ScannedLine::kIgnored
                             : state.lineWords.Ignored(line);
    if (!ignored) {
        if (Dispatch(state) == Step::Stop)
            return Step::Stop;
        if (state.noStatement) {
            std::size_t wordEnd = line.find(m_settings.stmtWords[kStmtSlash]);
            if (wordEnd == std::string_view::npos)
                wordEnd = line.find(m_settings.stmtWords[kStmtComma]);
            AddUnusedWord(line, std::min(wordEnd, line.size()));
        }
    }
    if (state.lineNo % kProgressInterval == 0) {
        SetStatus(msg::Format(msg::kProgress, state.lineNo));
    }
    state.noStatement = true;
    m_writer.FlushNcText();
    if (m_writer.NcTextTooLarge())
        return StopForNcSize(state.lineNo);
    return Step::Continue;
}

Step Converter::Dispatch(RunState& state) {
    using Handler = Step (Converter::*)(RunState&);
    // Indexed by the statement word; the option words of CUTCOM/ have no handler of their own.
    static constexpr std::array<Handler, kStmtWordCount> kHandlers{
        &Converter::ReportWordAtLineStart,
        &Converter::HandleFrom,
        &Converter::HandleUsrseq,
        &Converter::HandleRapid,
        &Converter::HandleGoto,
        &Converter::HandleCircle,
        &Converter::HandleFedrat,
        &Converter::HandleCutcom,
        nullptr,
        nullptr,
        nullptr,
        &Converter::ReportWordAtLineStart,
    };
    // No two statement words can stand at the start of one line, so the first match is the one.
    state.wordIndex = state.scanned != nullptr ? state.scanned->statement
                                               : state.lineWords.Statement(state.lineText);
    if (state.wordIndex < 0 || state.wordIndex >= static_cast<int>(kHandlers.size()))
        return Step::Continue;
    const Handler handler = kHandlers[static_cast<std::size_t>(state.wordIndex)];
    if (handler == nullptr)
        return Step::Continue;
    const Step step = (this->*handler)(state);
    if (step == Step::Stop && m_result.stopCause.kind == StopKind::None)
        RecordMissingStartStatements(state);
    return step;
}

void Converter::RecordMissingStartStatements(const RunState& state) {
    // Until USRSEQ/ has been accepted every motion statement stops at its position test. Where
    // the clsf holds no start statement further on either, they were never written: the CAM
    // system's plain output, which needs them added.
    const bool motion = state.wordIndex == kStmtRapid || state.wordIndex == kStmtGoto ||
                        state.wordIndex == kStmtCircle || state.wordIndex == kStmtFedrat ||
                        state.wordIndex == kStmtCutcom;
    if (!motion || state.seqState >= kSeqUsrseq)
        return;
    const auto anyLineBegins = [&state](const std::string& word) {
        return state.clsfText.starts_with(word) ||
               state.clsfText.find("\n" + word) != std::string_view::npos;
    };
    if (anyLineBegins(m_settings.stmtWords[kStmtUsrseq]))
        return;
    if (state.seqState == kSeqFrom) {
        m_result.stopCause = {StopKind::NoUsrseq, state.lineNo};
    } else if (!anyLineBegins(m_settings.stmtWords[kStmtFrom])) {
        m_result.stopCause = {StopKind::NoStartStatements, state.lineNo};
    }
}

int Converter::ScanThreads(Parallelism::Helpers& helpers, std::size_t clsfBytes) const {
    if (m_tuning.scanThreads >= 0) {
        helpers = m_tuning.parallelism.Take(m_tuning.scanThreads);
        return m_tuning.scanThreads;
    }
    if (clsfBytes < kFewestBytesForScanThreads)
        return 0;
    helpers = m_tuning.parallelism.Take(kMostScanThreads);
    return helpers.Count();
}

Step Converter::ReportWordAtLineStart(RunState& state) {
    const char* word = m_settings.stmtWords[static_cast<std::size_t>(state.wordIndex)].c_str();
    return ReportRunError({RunErrorKind::LineStart, state.lineNo, word},
                          msg::Format(msg::kLineStart, state.lineNo, word),
                          msg::Format(msg::kLineStartStatus, state.lineNo, word));
}

Step Converter::ReportRunError(RunError error, const std::string& longText,
                               const std::string& statusText) {
    // Blocks of earlier lines may still be on their way behind the run: a line among them that
    // ran out of memory stopped the run first.
    if (FinishBlocksBehind() == Step::Stop)
        return Step::Stop;
    Ask(longText, BoxStyle::Ok);
    SetStatus(statusText);
    m_result.error = std::move(error);
    return Step::Stop;
}

void Converter::AddNotice(NoticeKind kind, LineNumber line, double figure) {
    const auto ofKind =
        std::count_if(m_result.notices.begin(), m_result.notices.end(),
                      [kind](const RunNotice& notice) { return notice.kind == kind; });
    if (static_cast<std::size_t>(ofKind) < kMostNoticesOfAKind)
        m_result.notices.push_back({kind, line, figure});
}

void Converter::AddUnusedWord(std::string_view line, std::size_t count) {
    const std::string_view word = line.substr(0, count);
    if (m_result.unusedWords.size() < kMostUnusedWords) {
        if (m_unusedIndex.insert(word).second)
            m_result.unusedWords.push_back(word);
        return;
    }
    if (m_unusedIndex.contains(word))
        return;
    m_result.unusedWordsCut = true;
    if (m_unusedWordNotKept)
        m_unusedWordNotKept(word);
}

std::string Converter::UnusedWordList() const {
    const std::string& comma = m_settings.stmtWords[kStmtComma];
    std::string list;
    for (const std::string_view word : m_result.unusedWords) {
        if (list.size() + word.size() + comma.size() > kMostUnusedListBytes) {
            list += "…";
            return list;
        }
        list += word;
        list += comma;
    }
    if (m_result.unusedWordsCut)
        list += "…";
    return list;
}

void Converter::ShowMaxLine(const std::string& label, LineNumber lineNo) {
    Ask(msg::Format(msg::kMaxLine, label.c_str(), lineNo), BoxStyle::Ok);
}

void Converter::ShowStatistics() {
    m_writer.MakeStatisticsTexts();
    m_result.statistics = m_writer.Statistics();
    m_listener->ShowStatistics(m_result.statistics);
}

}  // namespace pellowrin
