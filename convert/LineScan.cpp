#include "convert/LineScan.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "base/Words.h"
#include "convert/NumberReader.h"
#include "platform/ThreadStart.h"

namespace pellowrin {

namespace {

// Pieces scanned ahead per reading thread, besides the one the run reads and the one the thread
// scans: enough to keep each busy while the run catches up.
constexpr std::size_t kPiecesAheadPerThread = 2;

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
                   const std::vector<std::string>& stmtWords, std::size_t pieceBytes, int threads,
                   Parallelism::Helpers helpers)
    : m_text(text),
      m_pieceBytes(std::max<std::size_t>(pieceBytes, 1)),
      m_helpers(std::move(helpers)) {
    m_pieceCount = static_cast<std::int64_t>((text.size() + m_pieceBytes - 1) / m_pieceBytes);
    if (threads <= 0 || m_pieceCount < 2) {
        m_helpers.KeepOnly(0);
        return;
    }
    m_threads = threads;
    try {
        m_words = std::make_unique<LineScanWords>();
        m_words->skipWords = skipWords;
        m_words->stmtWords = stmtWords;
        m_words->lineWords.Build(m_words->skipWords, m_words->stmtWords);
        m_words->separator = stmtWords[kStmtComma];
        m_lanes.reserve(static_cast<std::size_t>(threads));
        for (int worker = 0; worker < threads; ++worker)
            m_lanes.push_back(std::make_unique<Lane>(kPiecesAheadPerThread));
        for (int worker = 0; worker < threads; ++worker) {
            Lane& lane = *m_lanes[static_cast<std::size_t>(worker)];
            if (!TryStartThread(lane.thread, [this, &lane, worker] { Work(lane, worker); })) {
                // Each thread has its share of the pieces: with one missing, none reads ahead.
                StopWorkers();
                return;
            }
        }
    } catch (const std::bad_alloc&) {
        StopWorkers();
    }
}

void LineScan::StopWorkers() {
    for (const std::unique_ptr<Lane>& lane : m_lanes)
        lane->ready.Stop();
    for (const std::unique_ptr<Lane>& lane : m_lanes) {
        if (lane->thread.joinable())
            lane->thread.join();
    }
    m_lanes.clear();
    m_threads = 0;
    m_helpers.KeepOnly(0);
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
    scanned.fieldsRead = false;
    if (words.lineWords.Ignored(line)) {
        scanned.statement = ScannedLine::kIgnored;
        return;
    }
    scanned.statement = words.lineWords.Statement(line);
    int fieldCount = 0;
    if (scanned.statement == kStmtGoto)
        fieldCount = ScannedLine::kGotoFields;
    else if (scanned.statement == kStmtCircle)
        fieldCount = ScannedLine::kCircleFields;
    else
        return;
    const std::string& word = words.stmtWords[static_cast<std::size_t>(scanned.statement)];
    auto cursor = static_cast<std::int64_t>(word.size());
    for (int field = 0; field < fieldCount; ++field) {
        if (ReadField(line, words.separator, true, cursor, scanned.fields[field]))
            return;
    }
    scanned.cursor = cursor;
    scanned.fieldsRead = true;
}

void LineScan::Scan(std::int64_t piece, ScannedPiece& scanned) const {
    std::vector<ScannedLine>& lines = scanned.lines;
    lines.clear();
    const std::size_t end = PieceStart(piece + 1);
    for (std::size_t start = PieceStart(piece); start < end && lines.size() < kMostLinesPerPiece;) {
        ScannedLine& line = lines.emplace_back();
        line.end = LineEnd(m_text, start);
        ScanLine(m_text.substr(start, line.end - start), *m_words, line);
        start = line.end + 1;
    }
}

void LineScan::Work(Lane& lane, int worker) {
    for (std::int64_t piece = worker; piece < m_pieceCount; piece += m_threads) {
        ScannedPiece scanned;
        // The memory of a piece that the run has finished with, where there is one.
        lane.spare.TryPop(scanned);
        try {
            Scan(piece, scanned);
            scanned.scanned = true;
        } catch (const std::bad_alloc&) {
            std::vector<ScannedLine>().swap(scanned.lines);
            scanned.scanned = false;
        }
        if (!lane.ready.Push(scanned))
            return;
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
    const auto threads = static_cast<std::int64_t>(m_threads);
    if (m_next > 0) {
        // The piece before this one is finished with: its memory goes back to its thread.
        m_lanes[static_cast<std::size_t>((m_next - 1) % threads)]->spare.TryPush(m_current);
    }
    piece.end = PieceStart(m_next + 1);
    if (!m_lanes[static_cast<std::size_t>(m_next % threads)]->ready.Pop(m_current))
        m_current.scanned = false;
    piece.scanned = m_current.scanned;
    piece.lines = m_current.lines;
    ++m_next;
    return true;
}

}  // namespace pellowrin
