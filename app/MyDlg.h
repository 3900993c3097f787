#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "convert/ArcStatus.h"
#include "base/LineNumber.h"
#include "convert/StopCause.h"
#include "convert/RunNotice.h"
#include "base/Vec3.h"
#include "ncout/BlockText.h"
#include "app/Dialog.h"
#include "resources/Resource.h"

namespace pellowrin {

struct NcBlock;     // ncout/NcBlock.h
struct BlockWords;  // ncout/NcBlock.h
class BlockWriter;  // ncout/BlockWriter.h
struct RunContext;  // convert/RunContext.h

// How a conversion run ended; the window ignores it, the command-line driver reports it.
enum class RunOutcome { Written, Error, Declined, FileError, NotStarted };

// Whether a handler lets the run go on. ReportRunError gives Stop.
enum class Step { Continue, Stop };

// The main dialog. It owns every lasting state of the program; its operations are split over
// the files of their subsystem, named at the head of each section below.
class MyDlg : public Dialog {
  public:
    explicit MyDlg(Host& host, FileServices& files = RealFileServices());

    // ---- app/MyDlg.cpp: the dialog's life -----------------------------------------------------
    bool OnInitDialog();
    // The exit question; true when the user confirmed and the dialog is to close.
    bool OnCancel();

    // ---- app/FileSelection.cpp: the clsf and the NC path --------------------------------------
    void OnBrowse();
    // The steps of a confirmed choice: path field, output path. A dropped file goes here too.
    void SelectClsf(const std::string& path);
    // A file dropped on the window: OnBrowse's steps with the dropped path as the choice.
    void OnDropFile(const std::string& path);
    void OnOpenClsf();
    void OnOpenNcFile();

    // ---- convert/Run.cpp: the conversion run --------------------------------------------------
    RunOutcome OnOK();

    IconHandle m_hIcon = nullptr;

    // Display controls, in the order the data exchange binds them.
    StaticText m_clsfPathText{*this, res::kClsfPath};
    StaticText m_minXText{*this, res::kMinX};
    StaticText m_minYText{*this, res::kMinY};
    StaticText m_minZText{*this, res::kMinZ};
    StaticText m_maxXText{*this, res::kMaxX};
    StaticText m_maxYText{*this, res::kMaxY};
    StaticText m_maxZText{*this, res::kMaxZ};
    StaticText m_timeText{*this, res::kTime};
    StaticText m_rapidDistText{*this, res::kRapidDistance};
    StaticText m_cutDistText{*this, res::kCuttingDistance};
    StaticText m_arcCountText{*this, res::kArcCount};
    StaticText m_lineConvCountText{*this, res::kLineConversionCount};
    StaticText m_offPlaneCountText{*this, res::kOffPlaneCount};
    StaticText m_maxRDiffText{*this, res::kMaxRDifference};
    StaticText m_maxOffPlaneText{*this, res::kMaxOffPlane};
    StaticText m_maxCenterMoveText{*this, res::kMaxCenterMove};
    StaticText m_statusText{*this, res::kStatusLine};

    // ---- app/MyDlg.cpp, OnInitDialog: settings and word tables --------------------------------
    int m_showMaxLines = 0;
    int m_stmtCount = 0;
    int m_skipCount = 0;
    int m_ncWordCount = 0;
    int m_digits = 0;
    int m_rapidFeed = 0;
    double m_maxRadius = 0.0;
    double m_chordTol = 0.0;
    std::vector<std::string> m_skipWords;
    std::vector<std::string> m_stmtWords;
    std::vector<std::string> m_ncWords;

    // ---- convert/Run.cpp: what the run collects -----------------------------------------------
    // The clsf text of the last run. The unused words are views into it, so it is kept until
    // the next run starts.
    TextBuffer m_clsfText;
    std::vector<std::string_view> m_unusedWords;
    // The same words for finding one in constant time; m_unusedWords keeps their order.
    std::unordered_set<std::string_view> m_unusedIndex;
    // Why the last run stopped, where the cause is plain (StopKind::None otherwise).
    StopCause m_stopCause;
    // A list of more words than a status line or a script could use is not kept whole: at most
    // this many first appearances (the memory stays bounded whatever the clsf holds), and the
    // status line lists them as far as they fit in kMostUnusedListBytes.
    static constexpr std::size_t kMostUnusedWords = 10'000;
    static constexpr std::size_t kMostUnusedListBytes = std::size_t{64} << 10;
    // Words were left out: more than kMostUnusedWords distinct ones.
    bool m_unusedWordsCut = false;
    // Told of every new word that is not kept, while the run holds the clsf text.
    std::function<void(std::string_view)> m_unusedWordNotKept;
    // The status line's list: every word followed by ",", as far as the words fit whole in
    // kMostUnusedListBytes; "…" after the last one shown when any word is not shown.
    std::string UnusedWordList() const;
    // The clsf text in pieces of this size goes to the threads that read ahead of the run;
    // m_scanThreads of them, or as many as the cores allow when negative.
    std::size_t m_scanPieceBytes = std::size_t{256} << 10;
    int m_scanThreads = -1;
    int ScanThreads() const;
    // What the run met that did not stop it, in the order met; the command line warns of it.
    RunNotices m_notices;
    void AddNotice(NoticeKind kind, LineNumber line, double figure);
    Step ReportRunError(const std::string& longText, const std::string& statusText);
    void AddUnusedWord(std::string_view line, std::size_t count);

    // ---- convert/NumberReader.cpp: the numbers of a statement ---------------------------------
    std::int64_t m_cursor = 0;  // 64-bit: a field may end beyond 2 GiB into a long line
    double m_value = 0.0;
    // True when the field at m_cursor is missing or invalid (m_value then unchanged).
    bool ReadNumber(std::string_view line, bool requirePoint);

    // ---- convert/StartStatements.cpp, FeedCompensation.cpp, LinearMoves.cpp: statements ------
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

    // ---- convert/Circle.cpp: the circle of the next arc ---------------------------------------
    ArcStatus m_arcStatus = ArcStatus::Normal;
    Step HandleCircle(RunContext& ctx);
    // The point's difference from the radius; one beyond m_chordTol is noticed.
    double CheckRDiff(double a, double b, LineNumber line);
    void EmitOffPlaneMove(double offset, LineNumber line, int feed, bool forceFeed);

    // ---- convert/ArcOutput.cpp: the arc branch of GOTO/ ---------------------------------------
    Step EmitArc(RunContext& ctx, Vec3& delta);
    void EmitCenterMoveLine(const Vec3& delta, int feed);
    // Chord blocks of the run, and the line at which they became more than a program should
    // hold (0 while they are not).
    std::int64_t m_chordBlocks = 0;
    LineNumber m_chordsNoticeLine = 0;
    // Radii above m_maxRadius: straight chords within m_chordTol of the circle.
    Step EmitChords(RunContext& ctx, double endAngle, double endOffPlane);
    void EmitArcBlock(RunContext& ctx, const Vec3& delta, double endAngle);

    // ---- ncout/NcFormat.cpp: the NC text and its modal state ----------------------------------
    // Only the writer's operations below change the modal state; handlers describe a block
    // (NcBlock) and the writer decides which words it carries.
    std::string m_ncText;
    int m_lastMotion = -1;
    int m_lastPlane = -1;
    int m_lastFeed = 0;
    double RoundDiff(double a, double b) const;
    // Whether rounded increments or centre offsets make words that a control can read.
    bool WordFits(double rounded) const;
    bool WordsFit(const Vec3& rounded) const;
    std::string FormatWord(const std::string& letter, bool dropZero, double value) const;
    // The same word appended to out.
    void FormatWord(std::string& out, const std::string& letter, bool dropZero, double value) const;
    // The NC words as blocks copy them, made at the start of a run.
    std::vector<BlockWord> m_blockWords;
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
    // During a run, the thread that writes its straight moves (none: the run writes them), and
    // whether there is one: 1 always, 0 never, negative when the cores and the clsf make it
    // worth one. It takes the blocks in batches of m_blockBatch.
    BlockWriter* m_blockWriter = nullptr;
    int m_blocksBehind = -1;
    std::size_t m_blockBatch = 4096;
    // One block of a GOTO/, its words chosen by the modal rules.
    void EmitMotionBlock(const NcBlock& block);
    // A whole G01 block with its F word, for the moves that arcs turn into; accounted as cutting.
    void EmitFeedMove(bool forceFeed, const Vec3& delta, int feed);

    // ---- ncout/Statistics.cpp: the statistics record, position and circle ---------------------
    Vec3 m_min, m_max;
    double m_time = 0.0;
    double m_rapidDist = 0.0;
    double m_cutDist = 0.0;
    int m_arcCount = 0;
    int m_lineConvCount = 0;
    int m_offPlaneCount = 0;
    double m_maxRDiff = 0.0;
    double m_maxOffPlane = 0.0;
    double m_maxCenterMove = 0.0;
    Vec3 m_pos, m_target, m_center, m_axis;
    // The FROM/ point: where the NC program's first increment starts (it holds no absolute point).
    Vec3 m_from;
    double m_radius = 0.0;
    void ResetStatistics();
    void AccountMove(const Vec3& delta, double feed, bool cutting);
    void ShowMaxLine(const std::string& label, LineNumber lineNo);
    void ShowStatistics();

    // ---- ncout/NcFile.cpp: the NC file --------------------------------------------------------
    // The file that the NC text goes to during a run; the run discards it unless it was put in
    // place. m_ncText holds only what has not been handed to it yet.
    std::unique_ptr<PendingFile> m_ncFile;
    std::size_t m_ncChunkBytes = std::size_t{1} << 20;
    // Hands m_ncText to m_ncFile once it has grown to a chunk.
    void FlushNcText();
    // The NC text of a run, footer included, may grow to m_mostNcBytes (LF line ends): 2 GiB,
    // more than any control takes in, so that a wrong radius or a hostile clsf cannot fill the
    // disk. m_ncHandedBytes counts what the run itself has handed to m_ncFile.
    static constexpr std::uint64_t kMostNcBytes = std::uint64_t{1} << 31;
    std::uint64_t m_mostNcBytes = kMostNcBytes;
    std::uint64_t m_ncHandedBytes = 0;
    std::uint64_t NcTextRoom() const;
    // Cheap enough for every line: true once the text has grown beyond its room (or, behind the
    // run, once the block writer has stopped).
    bool NcTextTooLarge() const;
    // The run error of the text grown too large at line, or what the block writer stopped for.
    Step StopForNcSize(LineNumber line);
    RunOutcome SaveNcFile();

  protected:
    bool DoDataExchange(bool saveAndValidate) override;

  private:
    RunOutcome RunClsf();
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
    Step HandleLineStart(RunContext& ctx);
    const char* Stmt(int index) const {
        return m_stmtWords[static_cast<std::size_t>(index)].c_str();
    }
    const std::string& NcWord(int index) const {
        return m_ncWords[static_cast<std::size_t>(index)];
    }
};

}  // namespace pellowrin
