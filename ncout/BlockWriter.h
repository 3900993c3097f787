#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/BoundedQueue.h"
#include "base/LineNumber.h"
#include "base/Parallelism.h"
#include "ncout/BlockText.h"
#include "ncout/NcBlock.h"
#include "ncout/NcPieces.h"

namespace pellowrin {

class PendingFile;

// One NC word of the settings: value's "%.Nf" text without its trailing decimal zeros behind the
// letter; nothing for a zero when dropZero.
void AddWord(BlockText& out, const BlockWord& letter, bool dropZero, double value, int digits);

// The text of one block: its lead words, the axis words, an arc's centre words, F and D, the
// line feed.
void WriteBlock(BlockText& out, const BlockWords& block, const std::vector<BlockWord>& ncWords,
                int digits);

// Writes the run's blocks behind it, in a thread of its own: the run chooses each block's words
// by the modal rules and hands them over; this thread writes their text and hands it to the NC
// file in chunks, in order with the text that the run writes itself. What the user sees does not
// change: every decision and every message stays in the run's thread.
//
// Memory for what is handed over is taken in the run's thread, so running out of it there is
// the run's own error. Where this thread runs out (growing its text, or in the file's Append),
// or where the text grows beyond its most bytes, it holds the line that the run was at when
// that block was handed over; Finish tells. Nothing more is written after that.
class BlockWriter {
  public:
    // ncWords and digits as the run formats them; pieces cut the text for its file, as the run
    // would. runLine is the run's line counter, read when a block is handed over. The text may
    // grow to mostBytes, counted from the first byte handed over. helper: the thread's share of
    // the process's threads, held while it runs.
    BlockWriter(const std::vector<BlockWord>& ncWords, int digits, NcPieces pieces,
                std::size_t batchBlocks, const LineNumber& runLine, std::uint64_t mostBytes,
                Parallelism::Helpers helper = {});
    ~BlockWriter();  // drops whatever is not written yet
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // False when the thread could not be started: the run writes its blocks itself.
    bool Started() const { return m_thread.joinable(); }

    // In the run's thread. The text the run wrote since the last block (text is emptied), then
    // the block.
    void Add(std::string& text, const BlockWords& block);
    // The text the run wrote up to where the run itself would hand its text to the file: a
    // line's end, or a move that an arc turns into (text is emptied). The pieces end where the
    // run's own pieces would, so a failing write or memory that runs out in one is met at the
    // same line.
    void AddText(std::string& text) {
        if (!text.empty())
            PushText(text, true);
    }
    enum class Outcome { Written, OutOfMemory, TooLarge };
    // Waits until everything handed over is written, and every full piece is with the file.
    // Unless Written, line is the run's line at the block or text that could not be written.
    Outcome Finish(LineNumber& line);
    // In the run's thread, at no cost to speak of: whether this thread has stopped writing, so
    // that the run can stop too (Finish then tells why).
    bool Stopped() const { return m_stopped.load(std::memory_order_relaxed); }
    // After Finish: the text written behind the run since the last piece, then text, all in
    // text, as the run's own unhanded text would be.
    void TakeRest(std::string& text);

    // For tests: while set, the run and the thread of every block writer made from then on take
    // turns. This thread writes only while the run waits for it: in each hand-over, between the
    // run's look at this thread's state and the hand-over itself, and before Finish tells. So a
    // failure of this thread always falls into that moment, the hardest one to meet, and the
    // outcome is read only once everything handed over has been dealt with. Returns the previous
    // setting.
    static bool TakeTurnsForTesting(bool takeTurns);
    // For benchmarks: while false, a writer made from then on stores the blocks handed over
    // through the cache as any other memory. Returns the previous setting.
    static bool StreamBlocksForTesting(bool stream);

  private:
    // A block as it waits: one cache line, written past the cache (see Add).
    struct alignas(64) Entry {
        BlockWords words;
        LineNumber line;
    };
    static_assert(sizeof(Entry) == 64 && std::is_trivially_copyable_v<Entry>);
    // Text that goes in front of block number beforeBlock of its batch.
    struct TextMark {
        std::size_t beforeBlock = 0;
        std::size_t end = 0;  // where it ends in Batch::text
        LineNumber line = 0;
        bool mayEndPiece = false;  // the run would have handed its text over behind this
    };
    struct Batch {
        std::unique_ptr<Entry[]> entries;  // m_batchBlocks of them once made
        std::size_t count = 0;
        std::string text;
        std::vector<TextMark> marks;
        void Clear();
    };

    void HandOver(bool last);
    // Until this thread has dealt with everything handed over, or has failed; in the tests'
    // turns it writes only meanwhile.
    void WaitUntilWritten();
    // In this thread, in the tests' turns: until the run waits for it, or the writer goes.
    void WaitForTurn();
    void Work();
    // False when the text grew beyond its most bytes.
    bool Write(const Batch& batch);
    bool TooLarge() const { return m_pieces.HandedBytes() + m_out.size() > m_mostBytes; }
    void PushText(std::string& text, bool mayEndPiece);

    const std::vector<BlockWord>& m_ncWords;
    const int m_digits;
    const std::size_t m_chunkBytes;
    const std::size_t m_batchBlocks;
    const LineNumber& m_runLine;
    const std::uint64_t m_mostBytes;
    const bool m_streamBlocks;
    const bool m_takeTurns;

    // The run's thread and this one each write their own part on every block: apart, so that
    // neither has to take the other's cache line.
    alignas(64) Batch m_filling;  // the run's, until it is handed over

    // Both made with their room: handing over allocates nothing. A failed writer stops m_ready,
    // so that nothing handed over after its failure is written.
    alignas(64) BoundedQueue<Batch> m_ready;
    BoundedQueue<Batch> m_spare;  // written batches, their memory kept for the next ones
    // Set by this thread before it stops m_ready, read once that has stopped.
    Outcome m_failure = Outcome::Written;
    LineNumber m_failedLine = 0;
    std::atomic<bool> m_stopped{false};

    // The tests' turns.
    std::mutex m_turnMutex;
    std::condition_variable m_turnChanged;
    bool m_runWaits = false;
    bool m_going = false;

    // This thread's own.
    alignas(64) std::string m_out;
    NcPieces m_pieces;
    LineNumber m_writingLine = 0;
    std::thread m_thread;
    Parallelism::Helpers m_helper;
};

}  // namespace pellowrin
