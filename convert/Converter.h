#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/LineNumber.h"
#include "base/Vec3.h"
#include "convert/ArcStatus.h"
#include "convert/ConverterSettings.h"
#include "convert/RunListener.h"
#include "convert/RunNotice.h"
#include "convert/RunResult.h"
#include "convert/StopCause.h"
#include "ncout/BlockText.h"
#include "platform/FileServices.h"

namespace pellowrin {

struct NcBlock;
struct BlockWords;
class BlockWriter;
struct RunContext;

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

    // New settings; the reader's number starts again from zero.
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

    // The numbers of a statement: the field at m_cursor into m_value. True when that field is
    // missing or invalid (m_value then unchanged).
    std::int64_t m_cursor = 0;  // 64-bit: a field may end beyond 2 GiB into a long line
    double m_value = 0.0;
    bool ReadNumber(std::string_view line, bool requirePoint);

    double RoundDiff(double a, double b) const;
    std::string FormatWord(const std::string& letter, bool dropZero, double value) const;
    // The same word appended to out.
    void FormatWord(std::string& out, const std::string& letter, bool dropZero, double value) const;

    // Where the last run left the tool, and its extremes.
    Vec3 m_min, m_max, m_pos;
    // The NC text the run holds, not yet handed to the file.
    std::string m_ncText;

    // The save step alone: m_ncText and its footer put in place at ncPath.
    RunOutcome SaveNcFile(const std::string& ncPath, RunListener& listener);

  private:
    // Puts the NC text in place at the run's NC path; the overwrite question goes to the
    // listener.
    RunOutcome SaveNcFile();
    RunOutcome RunClsf(const std::string& clsfPath);
    BoxAnswer Ask(const std::string& text, BoxStyle style);
    void SetStatus(const std::string& text);

    // The status line's list: every word followed by ",", as far as the words fit whole in
    // kMostUnusedListBytes; "…" after the last one shown when any word is not shown.
    std::string UnusedWordList() const;
    int ScanThreads() const;
    void AddNotice(NoticeKind kind, LineNumber line, double figure);
    // Shows the error and stops the run; error is what the status text names.
    Step ReportRunError(RunError error, const std::string& longText, const std::string& statusText);
    void AddUnusedWord(std::string_view line, std::size_t count);

    Step HandleFrom(RunContext& ctx);
    Step HandleUsrseq(RunContext& ctx);
    Step HandleFedrat(RunContext& ctx);
    Step HandleCutcom(RunContext& ctx);
    Step HandleRapid(RunContext& ctx);
    Step HandleGoto(RunContext& ctx);
    // The number error of a GOTO/: a field missing or invalid, or a move that no word can hold.
    Step ReportGotoNumberError(const RunContext& ctx);
    // A GOTO/ that moves: extents, then the block of its kind.
    Step EmitGotoMove(RunContext& ctx, Vec3& delta);

    // The circle of the next arc.
    ArcStatus m_arcStatus = ArcStatus::Normal;
    Step HandleCircle(RunContext& ctx);
    // The point's difference from the radius; one beyond the chord tolerance is noticed.
    double CheckRDiff(double a, double b, LineNumber line);
    void EmitOffPlaneMove(double offset, LineNumber line, int feed, bool forceFeed);

    // The arc branch of GOTO/.
    Step EmitArc(RunContext& ctx, Vec3& delta);
    void EmitCenterMoveLine(const Vec3& delta, int feed);
    // Chord blocks of the run, and the line at which they became more than a program should
    // hold (0 while they are not).
    std::int64_t m_chordBlocks = 0;
    LineNumber m_chordsNoticeLine = 0;
    // Radii above the largest arc radius: straight chords within the tolerance of the circle.
    Step EmitChords(RunContext& ctx, double endAngle, double endOffPlane);
    void EmitArcBlock(RunContext& ctx, const Vec3& delta, double endAngle);

    // The NC text and its modal state. Only the writer's operations below change the modal
    // state; handlers describe a block (NcBlock) and the writer decides which words it carries.
    int m_lastMotion = -1;
    int m_lastPlane = -1;
    int m_lastFeed = 0;
    // Whether rounded increments or centre offsets make words that a control can read.
    bool WordFits(double rounded) const;
    bool WordsFit(const Vec3& rounded) const;
    // The NC words as blocks copy them, made at the start of a run. The thread that writes
    // blocks behind the run reads them all the time: on a cache line of their own, which the
    // run's writes do not take from it.
    alignas(64) std::vector<BlockWord> m_blockWords;
    alignas(64) char m_afterBlockWords = 0;
    void PrepareBlockWords();
    // The plane word in force (G17, G18, G19), or -1 before the first one of the run.
    int ModalPlane() const;
    // Chooses a motion word and makes it the modal one; the first of a run brings G91.
    void ChooseMotionWord(BlockWords& words, int word);
    void ChoosePlaneWord(BlockWords& words, int plane);
    // G40, G41 or G42, with G17 in front while no plane word has been written.
    void ChooseCompensationWord(BlockWords& words, int word);
    void ChooseFeedWord(BlockWords& words, int feed);
    // The chosen words, with an arc's centre words after the axis words, as text: behind the
    // run when a block writer takes them, else appended to m_ncText.
    void WriteBlockWords(const BlockWords& words, std::string_view ijkWords = {});
    // During a run, the thread that writes its straight moves (none: the run writes them).
    BlockWriter* m_blockWriter = nullptr;
    // One block of a GOTO/, its words chosen by the modal rules.
    void EmitMotionBlock(const NcBlock& block);
    // A whole G01 block with its F word, for the moves that arcs turn into; accounted as cutting.
    void EmitFeedMove(bool forceFeed, const Vec3& delta, int feed);

    // The statistics record, position and circle.
    double m_time = 0.0;
    double m_rapidDist = 0.0;
    double m_cutDist = 0.0;
    int m_arcCount = 0;
    int m_lineConvCount = 0;
    int m_offPlaneCount = 0;
    double m_maxRDiff = 0.0;
    double m_maxOffPlane = 0.0;
    double m_maxCenterMove = 0.0;
    Vec3 m_target, m_center, m_axis;
    // The FROM/ point: where the NC program's first increment starts (it holds no absolute point).
    Vec3 m_from;
    double m_radius = 0.0;
    void ResetStatistics();
    void AccountMove(const Vec3& delta, double feed, bool cutting);
    void ShowMaxLine(const std::string& label, LineNumber lineNo);
    void ShowStatistics();

    // The file that the NC text goes to during a run; the run discards it unless it was put in
    // place. m_ncText holds only what has not been handed to it yet.
    std::unique_ptr<PendingFile> m_ncFile;
    // Hands m_ncText to m_ncFile once it has grown to a chunk.
    void FlushNcText();
    // What the run itself has handed to m_ncFile.
    std::uint64_t m_ncHandedBytes = 0;
    std::uint64_t NcTextRoom() const;
    // Cheap enough for every line: true once the text has grown beyond its room (or, behind the
    // run, once the block writer has stopped).
    bool NcTextTooLarge() const;
    // The run error of the text grown too large at line, or what the block writer stopped for.
    Step StopForNcSize(LineNumber line);

    // The line loop and the end-of-file check.
    Step ConvertLines(RunContext& ctx);
    Step ProcessLine(RunContext& ctx);
    // The run error of a conversion that ran out of memory, naming the line it had reached.
    RunOutcome ReportOutOfMemory(LineNumber line);
    // Whether this run's straight moves are written behind it, in a thread of their own.
    bool BlocksBehind(std::size_t clsfBytes) const;
    // Waits for the blocks written behind the run and detaches their writer; Stop (with the
    // message given) when it ran out of memory on the way.
    Step FinishBlocksBehind();
    Step Dispatch(RunContext& ctx);
    // The cause of a stop before USRSEQ/ when the clsf holds no start statements to accept.
    void RecordMissingStartStatements(const RunContext& ctx);
    bool NcfFolderExists();
    // A statement word that may only stand inside a statement begins the line.
    Step ReportWordAtLineStart(RunContext& ctx);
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
    // The unused words for finding one in constant time; the result keeps their order.
    std::unordered_set<std::string_view> m_unusedIndex;
};

}  // namespace pellowrin
