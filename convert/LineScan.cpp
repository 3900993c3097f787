#include "convert/LineScan.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "convert/NumberReader.h"
#include "platform/ThreadStart.h"

namespace pellowrin {

namespace {

// Pieces in flight per reading thread: enough to keep each busy while the run catches up.
constexpr int kSlotsPerThread = 3;

// Lines scanned ahead in one piece. A piece of real clsf lines holds far fewer; one of empty or
// very short lines would otherwise need 48 bytes of scan for every byte of text. The run reads
// the rest of such a piece itself.
constexpr std::size_t kMostLinesPerPiece = 16384;

std::size_t LineEnd(std::string_view text, std::size_t from) {
    const void* lf = std::memchr(text.data() + from, '\n', text.size() - from);
    return lf == nullptr ? text.size()
                         : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
}

}  // namespace

LineScan::LineScan(std::string_view text, const std::vector<std::string>& skipWords,
                   const std::vector<std::string>& stmtWords, int separatorIndex, int gotoIndex,
                   std::size_t pieceBytes, int threads)
    : m_text(text), m_pieceBytes(std::max<std::size_t>(pieceBytes, 1)) {
    m_pieceCount = static_cast<std::int64_t>((text.size() + m_pieceBytes - 1) / m_pieceBytes);
    if (threads <= 0 || m_pieceCount < 2)
        return;
    m_threads = threads;
    try {
        m_words = std::make_unique<LineScanWords>();
        m_words->skipWords = skipWords;
        m_words->stmtWords = stmtWords;
        m_words->lineWords.Build(m_words->skipWords, m_words->stmtWords);
        m_words->separator = stmtWords[static_cast<std::size_t>(separatorIndex)];
        m_words->gotoIndex = gotoIndex;
        m_slots.resize(static_cast<std::size_t>(threads * kSlotsPerThread));
        m_workers.reserve(static_cast<std::size_t>(threads));
        for (int worker = 0; worker < threads; ++worker) {
            std::thread& thread = m_workers.emplace_back();
            if (!TryStartThread(thread, [this, worker] { Work(worker); })) {
                // Each thread has its share of the pieces: with one missing, none reads ahead.
                m_workers.pop_back();
                StopWorkers();
                return;
            }
        }
    } catch (const std::bad_alloc&) {
        StopWorkers();
    }
}

void LineScan::StopWorkers() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_freed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
    m_slots.clear();
    m_threads = 0;
}

LineScan::~LineScan() {
    StopWorkers();
}

std::size_t LineScan::PieceStart(std::int64_t piece) const {
    // The first line start at or after the piece's nominal offset; every thread computes the
    // same boundary for the end of one piece and the start of the next.
    if (piece <= 0)
        return 0;
    const auto nominal = static_cast<std::size_t>(piece) * m_pieceBytes;
    if (nominal >= m_text.size())
        return m_text.size();
    const std::size_t end = LineEnd(m_text, nominal - 1);
    return std::min(end + 1, m_text.size());
}

void LineScan::ScanLine(std::string_view line, const LineScanWords& words, ScannedLine& scanned) {
    scanned.coordinatesRead = false;
    if (words.lineWords.Ignored(line)) {
        scanned.statement = ScannedLine::kIgnored;
        return;
    }
    scanned.statement = words.lineWords.Statement(line);
    if (scanned.statement != words.gotoIndex)
        return;
    const std::string& gotoWord = words.stmtWords[static_cast<std::size_t>(words.gotoIndex)];
    auto cursor = static_cast<std::int64_t>(gotoWord.size());
    for (int axis = kX; axis <= kZ; ++axis) {
        if (ReadField(line, words.separator, true, cursor, scanned.target[axis]))
            return;
    }
    scanned.cursor = cursor;
    scanned.coordinatesRead = true;
}

void LineScan::Scan(std::int64_t piece, Slot& slot) const {
    slot.lines.clear();
    const std::size_t end = PieceStart(piece + 1);
    for (std::size_t start = PieceStart(piece);
         start < end && slot.lines.size() < kMostLinesPerPiece;) {
        ScannedLine& scanned = slot.lines.emplace_back();
        scanned.end = LineEnd(m_text, start);
        ScanLine(m_text.substr(start, scanned.end - start), *m_words, scanned);
        start = scanned.end + 1;
    }
}

void LineScan::Work(int worker) {
    const auto slots = static_cast<std::int64_t>(m_slots.size());
    for (std::int64_t piece = worker; piece < m_pieceCount; piece += m_threads) {
        Slot& slot = m_slots[static_cast<std::size_t>(piece % slots)];
        {
            // The slot is free once the run has taken the piece it held before.
            std::unique_lock lock(m_mutex);
            m_freed.wait(lock, [&] { return m_stop || piece < m_taken + slots; });
            if (m_stop)
                return;
        }
        bool scanned = true;
        try {
            Scan(piece, slot);
        } catch (const std::bad_alloc&) {
            std::vector<ScannedLine>().swap(slot.lines);
            scanned = false;
        }
        {
            const std::lock_guard lock(m_mutex);
            slot.scanned = scanned;
            slot.piece = piece;
        }
        m_done.notify_one();
    }
}

bool LineScan::Next(Piece& piece) {
    if (m_next >= m_pieceCount)
        return false;
    if (m_threads == 0) {
        // Nothing read ahead: the whole rest in one piece.
        piece.end = m_text.size();
        piece.scanned = false;
        piece.lines = {};
        m_next = m_pieceCount;
        return true;
    }
    piece.end = PieceStart(m_next + 1);
    const Slot& slot =
        m_slots[static_cast<std::size_t>(m_next % static_cast<std::int64_t>(m_slots.size()))];
    {
        std::unique_lock lock(m_mutex);
        // The piece before this one is finished with: its slot may take a later piece.
        m_taken = m_next;
        m_freed.notify_all();
        m_done.wait(lock, [&] { return slot.piece == m_next; });
    }
    piece.scanned = slot.scanned;
    piece.lines = slot.lines;
    ++m_next;
    return true;
}

}  // namespace pellowrin
