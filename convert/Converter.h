#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/LineNumber.h"
#include "base/Parallelism.h"
#include "base/Vec3.h"
#include "convert/ArcStatus.h"
#include "convert/ConverterSettings.h"
#include "convert/RunListener.h"
#include "convert/RunNotice.h"
#include "convert/RunResult.h"
#include "convert/StopCause.h"
#include "ncout/NcWriter.h"
#include "platform/FileServices.h"

namespace pellowrin {

struct NcBlock;
struct BlockWords;
class BlockWriter;
struct RunState;

// Whether a handler lets the run go on. ReportRunError gives Stop.
enum class Step { Continue, Stop };

// What a run is asked to do beyond its settings.
struct RunOptions {
    // Tell, in a message box, the line at which each largest difference was met.
    bool showMaxLines = false;
};

// Converts a clsf into an NC file. It knows no window: what a run must show or ask goes to the
// RunListener of that run.
class Converter {
  public:
    explicit Converter(FileServices& files);
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // New settings, for the runs from here on.
    void Configure(ConverterSettings settings);
    ConverterSettings& Settings() { return m_settings; }
    const ConverterSettings& Settings() const { return m_settings; }
    RunTuning& Tuning() { return m_tuning; }

    // One conversion of the clsf at clsfPath into the NC file at ncPath (an empty clsfPath is
    // the error of no file chosen).
    RunResult Run(const std::string& clsfPath, const std::string& ncPath, const RunOptions& options,
                  RunListener& listener);

    // What the run in hand has collected so far: its statistics once its lines are converted,
    // which is before the NC file is written.
    const RunResult& RunInHand() const { return m_result; }

    // Told of every new word that is not kept, while the run holds the clsf text.
    std::function<void(std::string_view)> m_unusedWordNotKept;

    // A list of more words than a status line or a script could use is not kept whole: at most
    // this many first appearances (the memory stays bounded whatever the clsf holds), and the
    // status line lists them as far as they fit in kMostUnusedListBytes.
    static constexpr std::size_t kMostUnusedWords = 10'000;
    static constexpr std::size_t kMostUnusedListBytes = std::size_t{64} << 10;

    // The NC program of the run in hand, or of the last run: its text not yet handed to the
    // file, and its statistics.
    NcWriter& Writer() { return m_writer; }
    const NcWriter& Writer() const { return m_writer; }

    // The save step alone: the writer's text and its footer put in place at ncPath.
    RunOutcome SaveNcFile(const std::string& ncPath, RunListener& listener);

  private:
    // Puts the NC text in place at the run's NC path; the overwrite question goes to the
    // listener.
    RunOutcome SaveNcFile();
    RunOutcome RunClsf(const std::string& clsfPath, RunState& state);
    BoxAnswer Ask(const std::string& text, BoxStyle style);
    void SetStatus(const std::string& text);

    // The status line's list: every word followed by ",", as far as the words fit whole in
    // kMostUnusedListBytes; "…" after the last one shown when any word is not shown.
    std::string UnusedWordList() const;
    // How many threads read the clsf ahead of the run; helpers is their share of the process's.
    int ScanThreads(Parallelism::Helpers& helpers, std::size_t clsfBytes) const;
    void AddNotice(NoticeKind kind, LineNumber line, double figure);
    // Shows the error and stops the run; error is what the status text names.
    Step ReportRunError(RunError error, const std::string& longText, const std::string& statusText);
    void AddUnusedWord(std::string_view line, std::size_t count);

    Step HandleFrom(RunState& state);
    Step HandleUsrseq(RunState& state);
    Step HandleFedrat(RunState& state);
    Step HandleCutcom(RunState& state);
    Step HandleRapid(RunState& state);
    Step HandleGoto(RunState& state);
    // The number error of a GOTO/: a field missing or invalid, or a move that no word can hold.
    Step ReportGotoNumberError(const RunState& state);
    // A GOTO/ that moves: extents, then the block of its kind.
    Step EmitGotoMove(RunState& state, Vec3& delta);

    Step HandleCircle(RunState& state);
    // The point's difference from the radius; one beyond the chord tolerance is noticed.
    double CheckRDiff(const RunState& state, double a, double b, LineNumber line);
    void EmitOffPlaneMove(RunState& state, double offset, LineNumber line, int feed,
                          bool forceFeed);

    // The arc branch of GOTO/.
    Step EmitArc(RunState& state, Vec3& delta);
    void EmitCenterMoveLine(RunState& state, const Vec3& delta, int feed);
    // Radii above the largest arc radius: straight chords within the tolerance of the circle.
    Step EmitChords(RunState& state, double endAngle, double endOffPlane);
    void EmitArcBlock(RunState& state, const Vec3& delta, double endAngle);

    // The writer's G01 block with its F word, and the tool moved by it.
    void EmitFeedMove(RunState& state, bool forceFeed, const Vec3& delta, int feed);
    // A move accounted by the writer, and the tool moved by it.
    void MoveBy(RunState& state, const Vec3& delta, double feed, bool cutting);
    RunStatistics& Stats() { return m_writer.Statistics(); }
    void ShowMaxLine(const std::string& label, LineNumber lineNo);
    void ShowStatistics();
    // The run error of the text grown too large at line, or what the block writer stopped for.
    Step StopForNcSize(LineNumber line);

    // The line loop and the end-of-file check.
    Step ConvertLines(RunState& state);
    Step ProcessLine(RunState& state);
    // The run error of a conversion that ran out of memory, naming the line it had reached.
    RunOutcome ReportOutOfMemory(LineNumber line);
    // Whether this run's straight moves are written behind it, in a thread of their own; its
    // share of the process's threads when so.
    std::optional<Parallelism::Helpers> BlocksBehind(std::size_t clsfBytes) const;
    // Waits for the blocks written behind the run and detaches their writer; Stop (with the
    // message given) when it ran out of memory on the way.
    Step FinishBlocksBehind();
    Step Dispatch(RunState& state);
    // The cause of a stop before USRSEQ/ when the clsf holds no start statements to accept.
    void RecordMissingStartStatements(const RunState& state);
    bool NcfFolderExists();
    // A statement word that may only stand inside a statement begins the line.
    Step ReportWordAtLineStart(RunState& state);
    const char* Stmt(int index) const {
        return m_settings.stmtWords[static_cast<std::size_t>(index)].c_str();
    }
    const std::string& NcWord(int index) const {
        return m_settings.ncWords[static_cast<std::size_t>(index)];
    }

    FileServices& m_files;
    ConverterSettings m_settings;
    RunTuning m_tuning;
    // Of the run in hand.
    RunOptions m_options;
    RunListener* m_listener = nullptr;
    std::string m_ncPath;
    RunResult m_result;
    NcWriter m_writer;
    // The unused words for finding one in constant time; the result keeps their order.
    std::unordered_set<std::string_view> m_unusedIndex;
};

}  // namespace pellowrin
