#include "cli/ConvertCommand.h"

#include <algorithm>
#include <atomic>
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

#include "base/Words.h"
#include "cli/Hints.h"
#include "cli/Report.h"
#include "cli/TerminalText.h"
#include "cli/Warnings.h"
#include "convert/Converter.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadStart.h"
#ifdef PELLOWRIN_PLOT
#include "plot/ToolPathPlot.h"
#endif

namespace pellowrin::cli {

namespace {

constexpr const char* kNoMemory = "メモリが不足しています。";

// The folder beside the clsf that receives the NC file; --mkdir makes this one and no other.
const std::filesystem::path kNcfFolderName = "_ncf";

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

// What a run asks and shows, answered as the options say and echoed on the console: an
// existing NC file is replaced only with --overwrite, and every other box is acknowledged.
class ConsoleListener : public RunListener {
  public:
    ConsoleListener(const ConvertOptions& options, std::ostream& err, const Console& console,
                    ProgressLine& progress)
        : m_options(options), m_err(err), m_console(console), m_progress(progress) {}

    BoxAnswer ShowMessage(const std::string& text, BoxStyle style) override {
        const bool question = style == BoxStyle::YesNoQuestion;
        // --overwrite has answered the question already: nobody is asked.
        if (!m_options.json && !(question && m_options.overwrite)) {
            m_progress.Clear();
            WriteLines(m_err, m_console.prefix, DecodeForDisplay(text), m_console.errIsTerminal);
            m_err << std::flush;
        }
        if (!question)
            return BoxAnswer::Ok;
        return m_options.overwrite ? BoxAnswer::Yes : BoxAnswer::No;
    }

    void ShowStatus(const std::string& text) override { m_progress.Show(text); }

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

    FileStatus ReadTextFile(const std::string& path, TextBuffer& text,
                            const Parallelism& parallelism) override {
        return m_real.ReadTextFile(path, text, parallelism);
    }

    bool PathExists(const std::string& path) override { return m_real.PathExists(path); }

    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override {
        return m_real.WriteTextFileSafely(path, text);
    }

    // The NC file that the run streams into, with the last look just before it is put in
    // place. --mkdir makes the NC path's own folder, and only when it is _ncf: never a folder
    // above it.
    std::unique_ptr<PendingFile> BeginTextFile(const std::string& path,
                                               const Parallelism& parallelism) override {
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
            *this, makeFolder ? m_real.BeginTextFileInNewFolder(path, parallelism)
                              : m_real.BeginTextFile(path, parallelism));
    }

  private:
    FileServices& m_real;
    bool m_makeFolder;
    BeforeWrite m_beforeWrite;
    bool m_refused = false;
};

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
PlotReport DrawPlot(const std::string& output, const std::string& clsf, const RunResult& run,
                    const Parallelism& parallelism) {
    plot::PlotRequest request;
    request.parallelism = parallelism;
    request.ncPath = run.ncPath;
    request.start = run.from;
    request.outputPath = output;
    // The result fields' extents: the clsf's points and the arcs' sides, all but the rounding.
    plot::Extents expected;
    expected.Add(run.statistics.min);
    expected.Add(run.statistics.max);
    request.expected = expected;
    // As the user named the clsf, and the NC file beside it.
    const std::filesystem::path ncShown = std::filesystem::path(clsf).parent_path() /
                                          kNcfFolderName /
                                          std::filesystem::path(request.ncPath).filename();
    request.titles = {DecodeForDisplay(clsf), DecodeForDisplay(ncShown.string())};
    for (const ResultField& field : ResultFields()) {
        request.fields.push_back({std::string(field.label),
                                  DecodeForDisplay(FieldText(run.statistics, field.controlId))});
    }
    const std::string unused = DecodeListForDisplay(run.unusedWordList);
    if (!unused.empty())
        request.titles.push_back(std::string(UnusedLabel()) + " " + unused);
    const plot::PlotResult result = plot::DrawToolPath(request);
    plot::ReleaseDrawingCaches();  // one picture per run: nothing is drawn after it
    if (!result.ok)
        return {false, "図を作成できません: " + result.error};
    return {true, "図を作成しました: " + DecodeForDisplay(output)};
}
#endif

}  // namespace

int ConvertFile(const ConvertOptions& options, const Parallelism& parallelism,
                const std::string& clsf, std::ostream& out, std::ostream& err,
                const Console& console) {
    const std::string clsfPath = FullPath(clsf);
    // With --json nothing but the objects goes out, not even on a terminal.
    ProgressLine progress(err, console.progressOnErr && !options.json);
    ConsoleListener listener(options, err, console, progress);
    CommandFiles files(RealFileServices(), options.mkdir);
    Converter converter(files);
    converter.Configure(DefaultConverterSettings());
    converter.Tuning().parallelism = parallelism;

    // Judged when the run has reached the end of the clsf and is about to write, so that
    // --strict can keep an existing NC file as it was.
    std::vector<Warning> warnings;
    // Motion among the words that the run's list had no room for must warn all the same; a
    // few of them say enough.
    constexpr std::size_t kMostMotionNotKept = 100;
    std::vector<std::string_view> motionNotKept;
    converter.m_unusedWordNotKept = [&motionNotKept](std::string_view word) {
        if (motionNotKept.size() < kMostMotionNotKept && !MotionWordOf(word).empty() &&
            std::find(motionNotKept.begin(), motionNotKept.end(), word) == motionNotKept.end()) {
            motionNotKept.push_back(word);
        }
    };
    files.SetBeforeWrite([&]() -> std::optional<std::string> {
        const RunResult& run = converter.RunInHand();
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

    const RunResult run = converter.Run(clsfPath, NcPathFor(clsfPath, converter.Settings()),
                                        RunOptions{options.showMaxLines}, listener);
    const Outcome outcome = OutcomeOf(run.outcome, files.Refused());
    progress.Clear();
    const std::string status = outcome == Outcome::Refused ? kRefusedStatus : run.status;
    // The refusal takes the status line, which a terminal shows as it showed the progress.
    if (outcome == Outcome::Refused)
        progress.Show(status);
    // A warning is about a program that was written, or that --strict kept from being written.
    if (outcome != Outcome::Written && outcome != Outcome::Refused)
        warnings.clear();

    // After the messages, what to do about the cause where it is plain. A refusal of --strict
    // is no file error, whatever the folder.
    const std::string hint =
        outcome == Outcome::Refused ? std::string() : HintFor(run.stopCause, options);
    int exitStatus = ExitStatus(outcome);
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
        plot = DrawPlot(options.plot, clsf, run, parallelism);
        if (!plot->written)
            exitStatus = kExitPlotError;
    };
    // The report holds the picture's fate, so it is drawn first.
    if (options.json)
        drawPlot();
#endif

    // The report copies texts to show them (a huge unused word, decoded): running out of memory
    // for that must not abort, and the run's outcome and exit status stand.
    const std::string& comma = converter.Settings().stmtWords[kStmtComma];
    const FileReport report{clsf, outcome, run, status, comma, warnings, hint, plot, options.plot};
    try {
        if (options.json) {
            WriteJson(out, report);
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
                WriteFields(out, console.prefix, report, console.outIsTerminal);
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
    return exitStatus;
}

int RunConversions(const ConvertOptions& options, const Parallelism& parallelism, std::ostream& out,
                   std::ostream& err, bool progressOnErr, bool outIsTerminal, bool errIsTerminal) {
    const std::vector<std::string>& clsfs = options.clsfs;
    if (clsfs.size() == 1) {
        return ConvertFile(options, parallelism, clsfs.front(), out, err,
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
                result.status = ConvertFile(options, parallelism, clsfs[i], result.out, result.err,
                                            {clsfs[i] + ": ", false, outIsTerminal, errIsTerminal});
                const std::lock_guard lock(mutex);
                result.done = true;
                finished.notify_all();
            }
        }
    };
    // The files share the process's threads, each converted on one of them, and their runs take
    // what is left. This thread only waits for them: the first converts in its stead.
    const std::size_t wanted =
        std::min(chains.size(), options.jobs > 0 ? static_cast<std::size_t>(options.jobs)
                                                 : static_cast<std::size_t>(parallelism.Threads()));
    std::vector<Parallelism::Helpers> shares;
    shares.emplace_back();
    while (shares.size() < wanted) {
        Parallelism::Helpers share = parallelism.Take(1);
        if (share.Count() == 0)
            break;
        shares.push_back(std::move(share));
    }
    std::vector<std::thread> workers(shares.size());
    std::size_t started = 0;
    for (std::size_t w = 0; w < workers.size(); ++w) {
        // Its share goes back as soon as it has no file left, for the runs still going.
        if (TryStartThread(workers[w], [&work, &share = shares[w]] {
                work();
                share.KeepOnly(0);
            })) {
            ++started;
        } else {
            shares[w].KeepOnly(0);
        }
    }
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
