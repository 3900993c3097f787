#include "cli/ConvertCommand.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "cli/Hints.h"
#include "cli/Json.h"
#include "cli/TerminalText.h"
#include "cli/Warnings.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadStart.h"
#include "resources/DialogTemplate.h"
#include "resources/Resource.h"
#include "shells/scripted/ScriptedHost.h"
#ifdef PELLOWRIN_PLOT
#include "plot/ToolPathPlot.h"
#endif

namespace pellowrin::cli {

namespace {

constexpr const char* kNoMemory = "メモリが不足しています。";

// The folder beside the clsf that receives the NC file; --mkdir makes this one and no other.
const std::filesystem::path kNcfFolderName = "_ncf";

// Text as a stream shows it: on a terminal with its control characters escaped.
std::string ForStream(std::string_view text, bool terminal, bool keepLineFeeds = true) {
    return terminal ? EscapeControls(text, keepLineFeeds) : std::string(text);
}

// Text on the console, every line with the prefix in front (the clsf path when there are
// several files, so that each line can be told apart and searched for).
void WriteLines(std::ostream& err, const std::string& prefix, std::string_view original,
                bool terminal) {
    const std::string shown = ForStream(original, terminal);
    std::string_view text = shown;
    if (prefix.empty()) {
        err << text << '\n';
        return;
    }
    const std::string shownPrefix = ForStream(prefix, terminal, false);
    while (true) {
        const std::size_t lineFeed = text.find('\n');
        err << shownPrefix << text.substr(0, lineFeed) << '\n';
        if (lineFeed == std::string_view::npos)
            return;
        text.remove_prefix(lineFeed + 1);
    }
}

// The JSON names of the result fields.
struct FieldKey {
    int controlId;
    const char* key;
};
constexpr FieldKey kFieldKeys[] = {
    {res::kMinX, "min_x"},
    {res::kMinY, "min_y"},
    {res::kMinZ, "min_z"},
    {res::kMaxX, "max_x"},
    {res::kMaxY, "max_y"},
    {res::kMaxZ, "max_z"},
    {res::kTime, "time"},
    {res::kRapidDistance, "rapid_distance"},
    {res::kCuttingDistance, "cutting_distance"},
    {res::kArcCount, "arc_count"},
    {res::kOffPlaneCount, "off_plane_count"},
    {res::kLineConversionCount, "line_conversion_count"},
    {res::kMaxRDifference, "max_r_difference"},
    {res::kMaxOffPlane, "max_off_plane"},
    {res::kMaxCenterMove, "max_center_move"},
};

struct ResultField {
    int controlId;
    std::string_view label;
};

// The result fields in the dialog's reading order, each with the label that stands before it.
std::vector<ResultField> ResultFields() {
    std::vector<ResultField> fields;
    const auto& controls = res::kMainDialogControls;
    for (std::size_t i = 1; i < controls.size(); ++i) {
        if (controls[i].kind == res::ControlKind::ValueField &&
            controls[i - 1].kind == res::ControlKind::Label) {
            fields.push_back({controls[i].id, controls[i - 1].text});
        }
    }
    return fields;
}

std::string_view LabelBefore(int controlId) {
    const auto& controls = res::kMainDialogControls;
    for (std::size_t i = 1; i < controls.size(); ++i) {
        if (controls[i].id == controlId)
            return controls[i - 1].text;
    }
    return {};
}

const char* KeyOf(int controlId) {
    for (const FieldKey& field : kFieldKeys) {
        if (field.controlId == controlId)
            return field.key;
    }
    return "";
}

// The status line's texts on a terminal, overwritten in place and at most ten a second, so a
// long run shows it is alive without flooding a slow terminal.
class ProgressLine {
  public:
    ProgressLine(std::ostream& err, bool enabled) : m_err(err), m_enabled(enabled) {}

    void Show(const std::string& text) {
        if (!m_enabled || text.empty())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_shown && now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        m_shown = true;
        m_err << '\r' << EscapeControls(DecodeListForDisplay(text), false) << "\x1b[K"
              << std::flush;
    }

    void Clear() {
        if (!m_shown)
            return;
        m_err << "\r\x1b[K" << std::flush;
        m_shown = false;
    }

  private:
    std::ostream& m_err;
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last;
};

// The scripted host answering as the options say, and echoing message boxes on the console.
class ConsoleHost : public ScriptedHost {
  public:
    ConsoleHost(const ConvertOptions& options, std::ostream& err, const Console& console,
                ProgressLine& progress)
        : m_options(options), m_err(err), m_console(console), m_progress(progress) {}

    BoxAnswer ShowMessage(const std::string& text, BoxStyle style) override {
        if (style == BoxStyle::YesNoQuestion) {
            QueueAnswer(m_options.overwrite ? BoxAnswer::Yes : BoxAnswer::No);
        }
        const BoxAnswer answer = ScriptedHost::ShowMessage(text, style);
        // --overwrite has answered the question already: nobody is asked.
        const bool answered = style == BoxStyle::YesNoQuestion && m_options.overwrite;
        if (!m_options.json && !answered) {
            m_progress.Clear();
            WriteLines(m_err, m_console.prefix, DecodeForDisplay(text), m_console.errIsTerminal);
            m_err << std::flush;
        }
        return answer;
    }

  private:
    const ConvertOptions& m_options;
    std::ostream& m_err;
    const Console& m_console;
    ProgressLine& m_progress;
};

// The real file services, seen through what the command line adds: a last look before the NC
// file is put in place, and the _ncf folder made on request.
class CommandFiles : public FileServices {
  public:
    // Called just before the NC file is put in place; a text refuses it with that text.
    using BeforeWrite = std::function<std::optional<std::string>()>;

    CommandFiles(FileServices& real, bool makeFolder) : m_real(real), m_makeFolder(makeFolder) {}

    void SetBeforeWrite(BeforeWrite check) { m_beforeWrite = std::move(check); }
    bool Refused() const { return m_refused; }

    FileStatus ReadTextFile(const std::string& path, TextBuffer& text) override {
        return m_real.ReadTextFile(path, text);
    }

    bool PathExists(const std::string& path) override { return m_real.PathExists(path); }

    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override {
        return m_real.WriteTextFileSafely(path, text);
    }

    // The NC file that the run streams into, with the last look just before it is put in
    // place. --mkdir makes the NC path's own folder, and only when it is _ncf: never a folder
    // above it.
    std::unique_ptr<PendingFile> BeginTextFile(const std::string& path) override {
        class Pending : public PendingFile {
          public:
            Pending(CommandFiles& files, std::unique_ptr<PendingFile> real)
                : m_files(files), m_real(std::move(real)) {}
            void Append(std::string_view text) override { m_real->Append(text); }
            FileStatus Place(bool replace, bool& appeared) override {
                appeared = false;
                if (m_files.m_beforeWrite && !m_looked) {
                    m_looked = true;
                    if (std::optional<std::string> refusal = m_files.m_beforeWrite()) {
                        m_files.m_refused = true;
                        return FileStatus::Error(std::move(*refusal));
                    }
                }
                return m_real->Place(replace, appeared);
            }

          private:
            CommandFiles& m_files;
            std::unique_ptr<PendingFile> m_real;
            bool m_looked = false;
        };
        const bool makeFolder =
            m_makeFolder && std::filesystem::path(std::u8string(path.begin(), path.end()))
                                    .parent_path()
                                    .filename() == kNcfFolderName;
        return std::make_unique<Pending>(
            *this, makeFolder ? m_real.BeginTextFileInNewFolder(path) : m_real.BeginTextFile(path));
    }

  private:
    FileServices& m_real;
    bool m_makeFolder;
    BeforeWrite m_beforeWrite;
    bool m_refused = false;
};

// What became of one file, as the command line reports it.
enum class Outcome { Written, Error, Declined, FileError, Refused };

Outcome OutcomeOf(RunOutcome outcome, bool refused) {
    if (refused)
        return Outcome::Refused;
    switch (outcome) {
        case RunOutcome::Written:
            return Outcome::Written;
        case RunOutcome::Declined:
            return Outcome::Declined;
        case RunOutcome::FileError:
            return Outcome::FileError;
        case RunOutcome::Error:
        case RunOutcome::NotStarted:
            break;
    }
    return Outcome::Error;
}

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Written:
            return "written";
        case Outcome::Declined:
            return "declined";
        case Outcome::FileError:
            return "file_error";
        case Outcome::Refused:
            return "refused";
        case Outcome::Error:
            break;
    }
    return "error";
}

int ExitStatus(Outcome outcome) {
    switch (outcome) {
        case Outcome::Written:
            return kExitWritten;
        case Outcome::Declined:
            return kExitDeclined;
        case Outcome::FileError:
            return kExitFileError;
        case Outcome::Refused:
            return kExitRefused;
        case Outcome::Error:
            break;
    }
    return kExitRunError;
}

// The status line of a refused run; the dialog itself never refuses, so the text is ours.
constexpr const char* kRefusedStatus = "ncf 警告エラー";

template <typename Items, typename WriteItem>
void WriteJsonArray(std::ostream& out, const Items& items, WriteItem write) {
    out << '[';
    const char* separator = "";
    for (const auto& item : items) {
        out << separator;
        write(item);
        separator = ",";
    }
    out << ']';
}

// What became of the picture of --plot: the text that says so, and whether it was written.
struct PlotReport {
    bool written = false;
    std::string message;
};

struct FileReport {
    const std::string& clsf;
    Outcome outcome;
    const ScriptedHost& host;
    const MyDlg& dlg;
    const std::vector<Warning>& warnings;
    const std::string& hint;  // "" for none
    const std::optional<PlotReport>& plot;
    const std::string& plotPath;
};

void WriteJson(std::ostream& out, const FileReport& report) {
    const ScriptedHost& host = report.host;
    const std::string status = host.GetControlText(res::kStatusLine);
    out << '{';
    WriteJsonPath(out, "clsf", report.clsf);
    out << ",\"outcome\":";
    WriteJsonString(out, OutcomeName(report.outcome));
    if (report.outcome == Outcome::Error) {
        out << ",\"line\":";
        if (const auto line = LineOfStatus(status)) {
            out << *line;
        } else {
            out << "null";
        }
    }
    out << ",\"messages\":";
    WriteJsonArray(out, host.Messages(), [&](const ScriptedHost::Message& message) {
        WriteJsonString(out, DecodeForDisplay(message.text));
    });
    if (!report.hint.empty()) {
        out << ",\"hint\":";
        WriteJsonString(out, report.hint);
    }
    out << ",\"status\":";
    WriteJsonString(out, DecodeListForDisplay(status));
    out << ",\"stats\":{";
    const char* separator = "";
    for (const ResultField& field : ResultFields()) {
        out << separator;
        WriteJsonString(out, KeyOf(field.controlId));
        out << ':';
        WriteJsonString(out, DecodeForDisplay(host.GetControlText(field.controlId)));
        separator = ",";
    }
    out << "},\"unused\":";
    // A word longer than a status line could hold is given as its beginning and "…", as a
    // list of more words than the run keeps is given as its beginning: unused_cut says so.
    bool cut = report.dlg.LastResult().unusedWordsCut;
    WriteJsonArray(out, report.dlg.LastResult().unusedWords, [&](std::string_view word) {
        if (word.size() <= Converter::kMostUnusedListBytes) {
            WriteJsonString(out, DecodeForDisplay(word));
            return;
        }
        cut = true;
        std::size_t end = Converter::kMostUnusedListBytes;
        if (IsValidUtf8(word)) {
            while ((static_cast<unsigned char>(word[end]) & 0xC0) == 0x80)
                --end;
        }
        WriteJsonString(out, DecodeForDisplay(word.substr(0, end)) + "…");
    });
    if (cut)
        out << ",\"unused_cut\":true";
    out << ',';
    WriteJsonPath(out, "ncf", report.dlg.NcPath());
    out << ",\"warnings\":";
    WriteJsonArray(out, report.warnings, [&](const Warning& warning) {
        out << "{\"code\":";
        WriteJsonString(out, warning.code);
        out << ",\"text\":";
        WriteJsonString(out, warning.text);
        out << '}';
    });
    if (report.plot) {
        out << ",\"plot\":{\"path\":";
        WriteJsonString(out, DecodeForDisplay(report.plotPath));
        out << ",\"written\":" << (report.plot->written ? "true" : "false") << ",\"message\":";
        WriteJsonString(out, report.plot->message);
        out << '}';
    }
    out << "}\n";
}

// The unused words as the status line lists them after a written program, whatever became of
// the NC file (the status line then shows that instead): each followed by ",", decoded piece by
// piece between commas as the status line is, and written from the clsf text itself, so that a
// word of many megabytes is not copied.
void WriteUnusedWords(std::ostream& out, const MyDlg& dlg, bool terminal) {
    const std::string& comma = dlg.GetConverter().Settings().stmtWords[kStmtComma];
    for (std::string_view word : dlg.LastResult().unusedWords) {
        while (true) {
            const std::size_t end = word.find(comma);
            const std::string_view piece = word.substr(0, end);
            if (!terminal && IsValidUtf8(piece)) {
                out << piece;
            } else {
                out << ForStream(DecodeForDisplay(piece), terminal, false);
            }
            if (end == std::string_view::npos)
                break;
            out << comma;
            word.remove_prefix(end + comma.size());
        }
        out << comma;
    }
    // More words than the run keeps: as the status line marks them.
    if (dlg.LastResult().unusedWordsCut)
        out << "…";
}

void WriteFields(std::ostream& out, const std::string& prefix, const ScriptedHost& host,
                 const MyDlg& dlg, bool terminal) {
    const std::string shownPrefix = ForStream(prefix, terminal, false);
    for (const ResultField& field : ResultFields()) {
        out << shownPrefix << field.label << ' '
            << ForStream(DecodeForDisplay(host.GetControlText(field.controlId)), terminal, false)
            << '\n';
    }
    out << shownPrefix << LabelBefore(res::kStatusLine) << ' ';
    WriteUnusedWords(out, dlg, terminal);
    out << '\n';
}

// The NC path that the dialog derives from a clsf, without converting anything.
std::string NcPathOf(const std::string& clsf) {
    // UTF-8 both ways: a narrow std::filesystem string is in the ANSI code page on Windows.
    const std::string ncPath = NcPathFor(FullPath(clsf), DefaultConverterSettings());
    const std::u8string normal = std::filesystem::path(std::u8string(ncPath.begin(), ncPath.end()))
                                     .lexically_normal()
                                     .u8string();
    return std::string(normal.begin(), normal.end());
}

#ifdef PELLOWRIN_PLOT
// The picture of the program just written, from the NC file on the disk and the run's start
// point, with the result fields as the window shows them.
PlotReport DrawPlot(const std::string& output, const std::string& clsf, const MyDlg& dlg,
                    const ScriptedHost& host) {
    plot::PlotRequest request;
    request.ncPath = dlg.NcPath();
    request.start = dlg.LastResult().from;
    request.outputPath = output;
    // The result fields' extents: the clsf's points and the arcs' sides, all but the rounding.
    plot::Extents expected;
    expected.Add(dlg.LastResult().statistics.min);
    expected.Add(dlg.LastResult().statistics.max);
    request.expected = expected;
    // As the user named the clsf, and the NC file beside it.
    const std::filesystem::path ncShown = std::filesystem::path(clsf).parent_path() /
                                          kNcfFolderName /
                                          std::filesystem::path(request.ncPath).filename();
    request.titles = {DecodeForDisplay(clsf), DecodeForDisplay(ncShown.string())};
    for (const ResultField& field : ResultFields()) {
        request.fields.push_back(
            {std::string(field.label), DecodeForDisplay(host.GetControlText(field.controlId))});
    }
    const std::string unused = DecodeListForDisplay(host.GetControlText(res::kStatusLine));
    if (!unused.empty())
        request.titles.push_back(std::string(LabelBefore(res::kStatusLine)) + " " + unused);
    const plot::PlotResult result = plot::DrawToolPath(request);
    plot::ReleaseDrawingCaches();  // one picture per run: nothing is drawn after it
    if (!result.ok)
        return {false, "図を作成できません: " + result.error};
    return {true, "図を作成しました: " + DecodeForDisplay(output)};
}
#endif

}  // namespace

std::optional<long long> LineOfStatus(const std::string& status) {
    // Every status text that names a line begins " <line>行".
    const std::string_view marker = "行";
    if (status.size() < 2 || status[0] != ' ')
        return std::nullopt;
    long long line = 0;
    const char* begin = status.data() + 1;
    const char* end = status.data() + status.size();
    const auto [stop, ec] = std::from_chars(begin, end, line);
    if (ec != std::errc() || stop == begin ||
        !std::string_view(stop, static_cast<std::size_t>(end - stop)).starts_with(marker)) {
        return std::nullopt;
    }
    return line;
}

int ConvertFile(const ConvertOptions& options, const std::string& clsf, std::ostream& out,
                std::ostream& err, const Console& console) {
    const std::string clsfPath = FullPath(clsf);
    // With --json nothing but the objects goes out, not even on a terminal.
    ProgressLine progress(err, console.progressOnErr && !options.json);
    ConsoleHost host(options, err, console, progress);
    host.SetTextObserver([&progress](int controlId, const std::string& text) {
        if (controlId == res::kStatusLine)
            progress.Show(text);
    });
    CommandFiles files(RealFileServices(), options.mkdir);
    MyDlg dlg(host, files);

    // Judged when the run has reached the end of the clsf and is about to write, so that
    // --strict can keep an existing NC file as it was.
    std::vector<Warning> warnings;
    // Motion among the words that the run's list had no room for must warn all the same; a
    // few of them say enough.
    constexpr std::size_t kMostMotionNotKept = 100;
    std::vector<std::string_view> motionNotKept;
    dlg.GetConverter().m_unusedWordNotKept = [&motionNotKept](std::string_view word) {
        if (motionNotKept.size() < kMostMotionNotKept && !MotionWordOf(word).empty() &&
            std::find(motionNotKept.begin(), motionNotKept.end(), word) == motionNotKept.end()) {
            motionNotKept.push_back(word);
        }
    };
    files.SetBeforeWrite([&]() -> std::optional<std::string> {
        const RunResult& run = dlg.GetConverter().RunInHand();
        const bool moves = run.statistics.rapidDist > 0.0 || run.statistics.cutDist > 0.0;
        // Every word not kept appeared after every word kept: in this order they are the
        // words' order of first appearance.
        std::vector<std::string_view> words = run.unusedWords;
        words.insert(words.end(), motionNotKept.begin(), motionNotKept.end());
        // The clsf text as the run read it: the warnings are judged on those bytes, never on
        // a second reading.
        warnings = FindWarnings(run.clsfText->View(), words, moves, run.notices);
        if (!options.strict || warnings.empty())
            return std::nullopt;
        std::string refusal;
        for (const Warning& warning : warnings)
            refusal += (refusal.empty() ? "" : "\n") + warning.text;
        return refusal;
    });

    dlg.OnInitDialog();
    host.SetChooserResult(clsfPath);
    dlg.OnBrowse();
    host.SetCheck(res::kCheckShowMaxLines, options.showMaxLines);
    const RunOutcome runOutcome = dlg.OnOK();
    const Outcome outcome = OutcomeOf(runOutcome, files.Refused());
    progress.Clear();
    if (outcome == Outcome::Refused)
        host.SetControlText(res::kStatusLine, kRefusedStatus);
    // A warning is about a program that was written, or that --strict kept from being written.
    if (outcome != Outcome::Written && outcome != Outcome::Refused)
        warnings.clear();

    // After the messages, what to do about the cause where it is plain. A refusal of --strict
    // is no file error, whatever the folder.
    const std::string hint =
        outcome == Outcome::Refused ? std::string() : HintFor(dlg.LastResult().stopCause, options);
    int status = ExitStatus(outcome);
    std::optional<PlotReport> plot;
#ifdef PELLOWRIN_PLOT
    // Only a program written by this run is drawn: an NC file that was kept may be another's.
    const auto drawPlot = [&] {
        if (options.plot.empty())
            return;
        if (outcome != Outcome::Written) {
            plot = PlotReport{false, "ncf を作成しなかったので、図は描きません。"};
            return;
        }
        plot = DrawPlot(options.plot, clsf, dlg, host);
        if (!plot->written)
            status = kExitPlotError;
    };
    // The report holds the picture's fate, so it is drawn first.
    if (options.json)
        drawPlot();
#endif

    // The report copies texts to show them (a huge unused word, decoded): running out of memory
    // for that must not abort, and the run's outcome and exit status stand.
    try {
        if (options.json) {
            WriteJson(out, {clsf, outcome, host, dlg, warnings, hint, plot, options.plot});
        } else {
            if (!hint.empty())
                WriteLines(err, console.prefix, hint, console.errIsTerminal);
            if (outcome == Outcome::Written) {
                for (const Warning& warning : warnings) {
                    WriteLines(err, console.prefix,
                               "警告: " + warning.text + " [" + warning.code + "]",
                               console.errIsTerminal);
                }
            }
            if (outcome != Outcome::Error)
                WriteFields(out, console.prefix, host, dlg, console.outIsTerminal);
        }
    } catch (const std::bad_alloc&) {
        err << "\npellowrin-convert: " << kNoMemory << '\n';
    }
#ifdef PELLOWRIN_PLOT
    if (!options.json) {
        drawPlot();
        if (plot)
            WriteLines(err, console.prefix, plot->message, console.errIsTerminal);
    }
#endif
    out.flush();
    err.flush();
    return status;
}

int RunConversions(const ConvertOptions& options, std::ostream& out, std::ostream& err,
                   bool progressOnErr, bool outIsTerminal, bool errIsTerminal) {
    const std::vector<std::string>& clsfs = options.clsfs;
    if (clsfs.size() == 1) {
        return ConvertFile(options, clsfs.front(), out, err,
                           {"", progressOnErr, outIsTerminal, errIsTerminal});
    }

    // Files with the same NC path (part.cls and part.clsf, or one file named twice) form a
    // chain that one thread converts in the order of the arguments, so each sees the NC file
    // as the one before it left it, as one call per file would.
    std::vector<std::vector<std::size_t>> chains;
    std::map<std::string, std::size_t> chainOfPath;
    for (std::size_t i = 0; i < clsfs.size(); ++i) {
        const auto [at, added] = chainOfPath.try_emplace(NcPathOf(clsfs[i]), chains.size());
        if (added)
            chains.emplace_back();
        chains[at->second].push_back(i);
    }

    struct Result {
        std::ostringstream out, err;
        int status = kExitRunError;
        bool done = false;
    };
    std::vector<Result> results(clsfs.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> nextChain{0};

    const auto work = [&]() {
        for (std::size_t c = nextChain++; c < chains.size(); c = nextChain++) {
            for (const std::size_t i : chains[c]) {
                Result& result = results[i];
                result.status = ConvertFile(options, clsfs[i], result.out, result.err,
                                            {clsfs[i] + ": ", false, outIsTerminal, errIsTerminal});
                const std::lock_guard lock(mutex);
                result.done = true;
                finished.notify_all();
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads =
        std::min(chains.size(), options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores);
    std::vector<std::thread> workers(threads);
    std::size_t started = 0;
    for (std::thread& worker : workers)
        started += TryStartThread(worker, work) ? 1 : 0;
    // Without a thread to be had, this one converts every file, then reports them all.
    if (started == 0)
        work();

    // Each file's output as soon as it and every file before it are done.
    int highest = kExitWritten;
    for (Result& result : results) {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&result] { return result.done; });
        lock.unlock();
        err << result.err.str() << std::flush;
        out << result.out.str() << std::flush;
        highest = std::max(highest, result.status);
    }
    for (std::thread& worker : workers) {
        if (worker.joinable())
            worker.join();
    }
    return highest;
}

}  // namespace pellowrin::cli
