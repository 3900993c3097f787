#include "ncout/BlockWriter.h"

#include <algorithm>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Words.h"
#include "platform/FileServices.h"
#include "platform/ThreadStart.h"

namespace pellowrin {

namespace {

// Batches handed over and not yet written: enough to ride out a slow moment of either thread.
constexpr std::size_t kMostReady = 3;

std::atomic<bool> g_takeTurns{false};
std::atomic<bool> g_streamBlocks{true};

}  // namespace

bool BlockWriter::TakeTurnsForTesting(bool takeTurns) {
    return g_takeTurns.exchange(takeTurns);
}

bool BlockWriter::StreamBlocksForTesting(bool stream) {
    return g_streamBlocks.exchange(stream);
}

void AddWord(BlockText& out, const BlockWord& letter, bool dropZero, double value, int digits) {
    if (value == 0.0 && dropZero)
        return;
    out.Add(letter);
    // Trailing zeros are decimals only behind the point; without decimals, 10 stays X10.
    out.AddTrimmedFixed(value, digits);
}

void WriteBlock(BlockText& out, const BlockWords& block, const std::vector<BlockWord>& ncWords,
                int digits) {
    for (int i = 0; i < block.leadCount; ++i)
        out.Add(ncWords[static_cast<std::size_t>(block.lead[static_cast<std::size_t>(i)])]);
    for (int axis = kX; axis <= kZ; ++axis) {
        AddWord(out, ncWords[static_cast<std::size_t>(kNcX + axis)], block.dropZero,
                block.delta[axis], digits);
    }
    // An arc block carries both of its centre words, a zero one too.
    if (block.centreWords[0] >= 0) {
        for (std::size_t i = 0; i < block.centreWords.size(); ++i) {
            AddWord(out, ncWords[static_cast<std::size_t>(block.centreWords[i])], false,
                    block.centreOffsets[i], digits);
        }
    }
    if (block.hasFeed) {
        out.Add(ncWords[kNcF]);
        out.AddInteger(block.feed);
    }
    if (block.hasDNumber) {
        out.Add(ncWords[kNcD]);
        out.AddInteger(block.dNumber);
    }
    out.Add('\n');
    out.End();
}

void BlockWriter::Batch::Clear() {
    count = 0;
    text.clear();
    marks.clear();
}

BlockWriter::BlockWriter(const std::vector<BlockWord>& ncWords, int digits, NcPieces pieces,
                         std::size_t batchBlocks, const LineNumber& runLine,
                         std::uint64_t mostBytes, Parallelism::Helpers helper)
    : m_ncWords(ncWords),
      m_digits(digits),
      m_chunkBytes(pieces.ChunkBytes()),
      m_batchBlocks(std::max<std::size_t>(batchBlocks, 1)),
      m_runLine(runLine),
      m_mostBytes(mostBytes),
      m_streamBlocks(g_streamBlocks.load(std::memory_order_relaxed)),
      m_takeTurns(g_takeTurns.load(std::memory_order_relaxed)),
      m_ready(kMostReady),
      m_spare(kMostReady),
      m_pieces(pieces),
      m_helper(std::move(helper)) {
    try {
        m_filling.entries = std::make_unique_for_overwrite<Entry[]>(m_batchBlocks);
        m_out.reserve(m_chunkBytes + 4096);
        // Not started (no thread to be had): the run writes its blocks itself.
        TryStartThread(m_thread, [this] { Work(); });
    } catch (const std::bad_alloc&) {
        // Not started: the run writes its blocks itself.
    }
    if (!m_thread.joinable())
        m_helper.KeepOnly(0);
}

BlockWriter::~BlockWriter() {
    m_ready.Stop();
    if (m_takeTurns) {
        {
            const std::lock_guard lock(m_turnMutex);
            m_going = true;
        }
        m_turnChanged.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void BlockWriter::Add(std::string& text, const BlockWords& block) {
    if (!text.empty())
        PushText(text, false);
    const Entry entry{block, m_runLine};
    if (!m_filling.entries || m_filling.count == m_batchBlocks)
        HandOver(false);
    Entry* const to = &m_filling.entries[m_filling.count++];
#if defined(__SSE2__)
    // The writing thread read this memory last: ordinary stores would wait for each cache line
    // to come back from its core. These go past the cache.
    if (m_streamBlocks) {
        const auto* from = reinterpret_cast<const __m128i*>(&entry);
        auto* into = reinterpret_cast<__m128i*>(to);
        for (std::size_t i = 0; i < sizeof(Entry) / sizeof(__m128i); ++i)
            _mm_stream_si128(into + i, _mm_load_si128(from + i));
        return;
    }
#endif
    *to = entry;
}

void BlockWriter::PushText(std::string& text, bool mayEndPiece) {
    m_filling.text += text;
    m_filling.marks.push_back({m_filling.count, m_filling.text.size(), m_runLine, mayEndPiece});
    text.clear();
    if (m_filling.text.size() >= m_chunkBytes)
        HandOver(false);
}

void BlockWriter::HandOver(bool last) {
    if (Stopped()) {
        // Nothing more can be written; the run learns why from Finish.
        m_filling.Clear();
        return;
    }
    Batch next;
    m_spare.TryPop(next);
    // Made here, so that running out of memory for it is the run's to report. The last batch
    // needs none: finishing allocates nothing, on the way to an error message too.
    if (!last && !next.entries)
        next.entries = std::make_unique_for_overwrite<Entry[]>(m_batchBlocks);
#if defined(__SSE2__)
    // The blocks written past the cache reach memory before the writing thread is told of them.
    if (m_streamBlocks)
        _mm_sfence();
#endif
    if (m_takeTurns)
        WaitUntilWritten();
    // The writing thread may fail meanwhile: its queue is stopped then, nothing more is written,
    // and the line it failed at stays the one the run reports.
    if (!m_ready.Push(m_filling))
        m_filling.Clear();
    m_filling = std::move(next);
}

void BlockWriter::WaitUntilWritten() {
    if (!m_takeTurns) {
        m_ready.WaitIdle();
        return;
    }
    {
        const std::lock_guard lock(m_turnMutex);
        m_runWaits = true;
    }
    m_turnChanged.notify_all();
    m_ready.WaitIdle();
    const std::lock_guard lock(m_turnMutex);
    m_runWaits = false;
}

void BlockWriter::WaitForTurn() {
    std::unique_lock lock(m_turnMutex);
    m_turnChanged.wait(lock, [this] { return m_runWaits || m_going; });
}

BlockWriter::Outcome BlockWriter::Finish(LineNumber& line) {
    HandOver(true);
    // A failed thread drops what is ready, and has stopped its queue only once it was done with
    // the batch it failed on.
    WaitUntilWritten();
    if (!m_ready.Stopped())
        return Outcome::Written;
    line = m_failedLine;
    return m_failure;
}

void BlockWriter::Work() {
    Batch batch;
    while (m_ready.Pop(batch)) {
        if (m_takeTurns)
            WaitForTurn();
        Outcome failure = Outcome::Written;
        try {
            if (!Write(batch))
                failure = Outcome::TooLarge;
        } catch (const std::bad_alloc&) {
            failure = Outcome::OutOfMemory;
        }
        if (failure != Outcome::Written) {
            m_failure = failure;
            m_failedLine = m_writingLine;
            m_stopped.store(true, std::memory_order_relaxed);
            m_ready.Stop();
            return;
        }
        batch.Clear();
        m_spare.TryPush(batch);
        m_ready.Done();
    }
}

bool BlockWriter::Write(const Batch& batch) {
    std::size_t mark = 0;
    std::size_t textStart = 0;
    for (std::size_t i = 0;; ++i) {
        for (; mark < batch.marks.size() && batch.marks[mark].beforeBlock == i; ++mark) {
            m_writingLine = batch.marks[mark].line;
            const std::size_t end = batch.marks[mark].end;
            m_out.append(batch.text, textStart, end - textStart);
            textStart = end;
            if (TooLarge())
                return false;
            if (batch.marks[mark].mayEndPiece)
                m_pieces.AtHandOverPoint(m_out);
        }
        if (i == batch.count)
            return true;
        const Entry& entry = batch.entries[i];
        m_writingLine = entry.line;
        BlockText out(m_out);
        WriteBlock(out, entry.words, m_ncWords, m_digits);
        if (TooLarge())
            return false;
        // The run hands its text over right after every block that it hands to this thread.
        m_pieces.AtHandOverPoint(m_out);
    }
}

void BlockWriter::TakeRest(std::string& text) {
    m_out += text;
    text.swap(m_out);
    m_out.clear();
}

}  // namespace pellowrin
