#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/LineNumber.h"
#include "base/Vec3.h"
#include "ncout/BlockText.h"
#include "ncout/BlockWriter.h"
#include "ncout/NcBlock.h"
#include "ncout/NcPieces.h"
#include "ncout/RunStatistics.h"
#include "platform/FileServices.h"

namespace pellowrin {

// Writes the NC program of a run. Handlers describe a block (NcBlock); the writer alone decides
// which words it carries, for it alone holds the modal words (motion, plane, feed) and nothing
// outside it can change them. Begin starts a run's program afresh; the text, its file and the
// statistics stay readable after the run until the next Begin.
class NcWriter {
  public:
    explicit NcWriter(int digits = 3) : m_digits(digits) {}
    NcWriter(const NcWriter&) = delete;
    NcWriter& operator=(const NcWriter&) = delete;

    // A new program: the NC words as ncWords gives them (its program start is the text's first
    // words), digits decimals, the text handed to the file every chunkBytes, and at most
    // mostBytes of text, footer included.
    void Begin(const std::vector<std::string>& ncWords, int digits, std::size_t chunkBytes,
               std::uint64_t mostBytes);

    // What printing a - b with the run's decimals and reading the text back gives, positive zero
    // for a difference that rounds to zero (it must never print as "-0.").
    double RoundDiff(double a, double b) const;
    std::string FormatWord(const std::string& letter, bool dropZero, double value) const;
    // The same word appended to out.
    void FormatWord(std::string& out, const std::string& letter, bool dropZero, double value) const;
    // Whether rounded increments or centre offsets make words that a control can read.
    bool WordFits(double rounded) const;
    bool WordsFit(const Vec3& rounded) const;

    // One block of a GOTO/, its words chosen by the modal rules.
    void EmitMotionBlock(const NcBlock& block);
    // A whole G01 block with its F word, for the moves that arcs turn into; accounted as cutting.
    // Without forceFeed it keeps the feed last written.
    void EmitFeedMove(bool forceFeed, const Vec3& delta, int feed);
    // The plane word in force (G17, G18, G19), or -1 before the first one of the program.
    int ModalPlane() const { return m_lastPlane; }

    // Text that is no block, such as a program header, after what was written so far.
    void AppendText(std::string_view text) { m_ncText += text; }
    // The NC text not yet handed to the file.
    const std::string& Text() const { return m_ncText; }
    // Gives back the text's memory; the program is of no use any more.
    void ReleaseText() { std::string().swap(m_ncText); }

    // The file that the text goes to while the program is made.
    void BeginFile(std::unique_ptr<PendingFile> file) {
        m_ncFile = std::move(file);
        m_pieces.SetFile(m_ncFile.get());
    }
    PendingFile* File() const { return m_ncFile.get(); }
    // Everything not handed over yet goes to the file.
    void HandTextToFile();
    // Whatever was not put in place goes, with every byte written to it.
    void DropFile() {
        m_pieces.SetFile(nullptr);
        m_ncFile.reset();
    }
    // Hands the text to the file once it has grown to a chunk.
    void FlushNcText();
    // Cheap enough for every line: true once the text has grown beyond its room (or, behind the
    // run, once the block writer has stopped).
    bool NcTextTooLarge() const;
    // The most bytes of text before the footer.
    std::uint64_t NcTextRoom() const { return m_room; }

    // The straight moves are written from here on behind the run, by a thread of its own kept in
    // slot, which holds helper while it runs; runLine is the run's line counter. False when that
    // thread could not start.
    bool StartBehind(std::optional<BlockWriter>& slot, std::size_t batchBlocks,
                     const LineNumber& runLine, Parallelism::Helpers helper = {});
    bool Behind() const { return m_blockWriter != nullptr; }
    // Waits for the blocks written behind the run and stops writing behind it; nothing when
    // none were. Written: what the run would still hold is the text again; otherwise line is
    // where the block writer stopped.
    std::optional<BlockWriter::Outcome> FinishBehind(LineNumber& line);
    // Stops writing behind the run without waiting (its thread is going).
    void DetachBehind() { m_blockWriter = nullptr; }

    // The figures of the program so far; the run adds its own (extents, arcs) to them.
    RunStatistics& Statistics() { return m_statistics; }
    const RunStatistics& Statistics() const { return m_statistics; }
    void AccountMove(const Vec3& delta, double feed, bool cutting);
    // Each figure as its field shows it.
    void MakeStatisticsTexts();

  private:
    void PrepareBlockWords(const std::vector<std::string>& ncWords);
    // Chooses a motion word and makes it the modal one; the first of a program brings G91.
    void ChooseMotionWord(BlockWords& words, int word);
    void ChoosePlaneWord(BlockWords& words, int plane);
    // G40, G41 or G42, with G17 in front while no plane word has been written.
    void ChooseCompensationWord(BlockWords& words, int word);
    void ChooseFeedWord(BlockWords& words, int feed);
    // The chosen words as text: behind the run when a block writer takes them, else appended to
    // the text.
    void WriteBlockWords(const BlockWords& words);

    // The NC words as blocks copy them. The thread that writes blocks behind the run reads them
    // all the time: on a cache line of their own, which the run's writes do not take from it.
    alignas(64) std::vector<BlockWord> m_blockWords;
    alignas(64) int m_lastMotion = -1;
    int m_lastPlane = -1;
    int m_lastFeed = 0;
    int m_digits;
    std::uint64_t m_room = 0;
    // During a run, the thread that writes its straight moves (none: the run writes them).
    BlockWriter* m_blockWriter = nullptr;
    // Only what has not been handed to m_ncFile yet.
    std::string m_ncText;
    std::unique_ptr<PendingFile> m_ncFile;
    // How the text goes to m_ncFile while the run writes it itself, and how much went.
    NcPieces m_pieces;
    RunStatistics m_statistics;
};

}  // namespace pellowrin
