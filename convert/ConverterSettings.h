#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Parallelism.h"

namespace pellowrin {

// What the program converts with: the words it reads and writes and the limits of its arcs.
struct ConverterSettings {
    std::vector<std::string> skipWords;  // lines that begin with one of these are not converted
    std::vector<std::string> stmtWords;  // indexed by StmtWord
    std::vector<std::string> ncWords;    // indexed by NcWord
    int digits = 0;                      // decimals of the NC words
    int rapidFeed = 0;                   // the feed that rapid moves are timed with
    double maxRadius = 0.0;              // arcs of larger radius become chords
    double chordTol = 0.0;               // how far a chord or an arc point may leave the circle
};

// The settings the program starts with.
ConverterSettings DefaultConverterSettings();

// The NC file of a clsf: the output folder in the clsf's folder, the clsf's name without its
// extension, the NC extension.
std::string NcPathFor(const std::string& clsfPath, const ConverterSettings& settings);

// How a run divides its work. The program chooses for itself; tests and benchmarks force the
// smallest pieces or no threads at all.
struct RunTuning {
    // The process's threads, which the run's reading threads, its block writer and the NC file's
    // writing come from; only the run's own thread by default.
    Parallelism parallelism;
    // The NC text of a run, footer included, may grow to this (LF line ends): 2 GiB, more than any
    // control takes in, so that a wrong radius or a hostile clsf cannot fill the disk.
    static constexpr std::uint64_t kMostNcBytes = std::uint64_t{1} << 31;

    // Threads that read the clsf ahead of the run, in pieces of scanPieceBytes; when negative, as
    // many as the parallelism has free (a few at most) on a clsf large enough to make them worth
    // it. A count of 0 or more is started as it is, whatever the parallelism has free.
    int scanThreads = -1;
    std::size_t scanPieceBytes = std::size_t{256} << 10;
    // Whether a thread of its own writes the blocks: 1 always, 0 never, negative when the
    // parallelism has a thread free and the clsf makes it worth one. It takes the blocks in
    // batches of blockBatch.
    int blocksBehind = -1;
    std::size_t blockBatch = 4096;
    // The NC text goes to its file in pieces of this size.
    std::size_t ncChunkBytes = std::size_t{1} << 20;
    std::uint64_t mostNcBytes = kMostNcBytes;
};

// For tests: the tuning that every Converter made from here on starts with, so that a whole test
// program converts with one thread or with every thread forced; none: RunTuning's own. Returns
// the previous one. RunTuningForTesting: the one set, if any.
std::optional<RunTuning> SetRunTuningForTesting(std::optional<RunTuning> tuning);
std::optional<RunTuning> RunTuningForTesting();

}  // namespace pellowrin
