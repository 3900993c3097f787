#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/BoundedQueue.h"
#include "base/Parallelism.h"
#include "base/Vec3.h"
#include "convert/LineWords.h"

namespace pellowrin {

// What a line's text alone decides, found by reading threads ahead of the run: where the line
// ends, which word it begins with and, for a GOTO/ or a CIRCLE/, the number fields that its
// statement reads. The run still takes every decision in line order, with the same operations;
// it only skips finding these again.
struct ScannedLine {
    static constexpr int kIgnored = -2;
    // A GOTO/ reads three fields (X, Y, Z), a CIRCLE/ seven (centre, axis, radius).
    static constexpr int kGotoFields = 3;
    static constexpr int kCircleFields = 7;
    std::size_t end = 0;      // offset of the line's end (its line feed) in the clsf text
    int statement = -1;       // index of its statement word, -1 for none, kIgnored
    bool fieldsRead = false;  // every field of its statement read as a number
    std::int64_t cursor = 0;  // where the last of them left the cursor
    double fields[kCircleFields];

    Vec3 Point() const { return {{fields[0], fields[1], fields[2]}}; }
};

// The words and the separator a line is read with. The reading threads keep their own copy, away
// from the memory that the run writes line by line.
struct LineScanWords {
    std::vector<std::string> skipWords;
    std::vector<std::string> stmtWords;
    LineWords lineWords;
    std::string separator;
};

// The clsf text in consecutive pieces that end at line ends, handed to the run in order. With
// reading threads, a piece comes with its lines scanned; without them (or when a thread could
// not get memory for a piece), the run reads that piece's lines itself.
class LineScan {
  public:
    struct Piece {
        std::size_t end = 0;  // one past the last byte: a line start or the text's end
        bool scanned = false;
        // Its first lines, in order; the run reads any further lines of the piece itself.
        std::span<const ScannedLine> lines;
    };

    // threads: how many reading threads, helpers the share of the process's threads that they
    // run on, held while they live; 0 or a text of one piece reads nothing ahead.
    LineScan(std::string_view text, const std::vector<std::string>& skipWords,
             const std::vector<std::string>& stmtWords, std::size_t pieceBytes, int threads,
             Parallelism::Helpers helpers = {});
    ~LineScan();
    LineScan(const LineScan&) = delete;
    LineScan& operator=(const LineScan&) = delete;

    // The next piece, which begins where the last one ended, waiting for its scan; false after
    // the last one.
    bool Next(Piece& piece);

  private:
    // The scan of one line, as the reading threads make it.
    static void ScanLine(std::string_view line, const LineScanWords& words, ScannedLine& scanned);
    struct ScannedPiece {
        bool scanned = false;
        std::vector<ScannedLine> lines;
    };
    // One reading thread's pieces on their way to the run, in order, and the memory of the
    // pieces that the run has finished with.
    struct Lane {
        explicit Lane(std::size_t pieces) : ready(pieces), spare(pieces + 2) {}
        BoundedQueue<ScannedPiece> ready;
        BoundedQueue<ScannedPiece> spare;
        std::thread thread;
    };

    std::size_t PieceStart(std::int64_t piece) const;
    void StopWorkers();
    void Work(Lane& lane, int worker);
    void Scan(std::int64_t piece, ScannedPiece& scanned) const;

    std::string_view m_text;
    std::unique_ptr<LineScanWords> m_words;
    std::size_t m_pieceBytes;
    std::int64_t m_pieceCount;
    std::int64_t m_next = 0;  // the piece that Next hands out
    int m_threads = 0;

    // Thread w scans pieces w, w + threads, ...; the run takes piece n from lane n % threads.
    std::vector<std::unique_ptr<Lane>> m_lanes;
    ScannedPiece m_current;  // the piece the run reads, until it asks for the next
    Parallelism::Helpers m_helpers;
};

}  // namespace pellowrin
