// Failures met where the run hands its work to another thread: a write of the NC file that fails,
// or memory that runs out, at each piece of the NC text in turn, over a conversion that reads
// ahead and writes behind in the smallest pieces. What a user sees is what the run shows when it
// does everything itself: the same messages, the same line named, the same status.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bench/ClsfGenerator.h"
#include "ncout/BlockWriter.h"
#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

// Some thirty pieces of NC text for the program below.
constexpr std::size_t kPieceBytes = 256;

ConvertOptions RunAlone() {
    ConvertOptions options;
    options.chunkBytes = kPieceBytes;
    options.scanThreads = 0;
    options.blocksBehind = 0;
    return options;
}

ConvertOptions EveryThreadForced() {
    ConvertOptions options;
    options.chunkBytes = kPieceBytes;
    options.scanThreads = 3;
    options.scanPieceBytes = 3;
    options.blocksBehind = 1;
    options.blockBatch = 1;
    return options;
}

struct Fault {
    const char* name;
    int failAppendAt = 0;
    int outOfMemoryAt = 0;
};

Conversion ConvertWith(const std::string& clsf, const Fault& fault, const ConvertOptions& options,
                       std::vector<std::size_t>& pieces) {
    MemoryFiles files;
    files.failAppendAt = fault.failAppendAt;
    files.outOfMemoryAt = fault.outOfMemoryAt;
    Conversion run = Convert(clsf, files, options);
    pieces = files.pieceSizes;
    EXPECT_EQ(files.openTemporaries, 0);
    return run;
}

// The block writer's failure either wherever it happens to fall, or always in the moment
// between the run's look at the writer and its next hand-over, where the writer once wrote one
// more batch and named a later line.
TEST(ThreadHandOverTest, AFailureAtEveryPieceNamesWhatTheRunAloneNames) {
    const std::string clsf = gen::GenerateClsf(500, 3);
    std::vector<std::size_t> pieces;
    ASSERT_EQ(ConvertWith(clsf, {}, RunAlone(), pieces).outcome, RunOutcome::Written);
    const int pieceCount = static_cast<int>(pieces.size());
    ASSERT_GT(pieceCount, 25);

    std::set<std::string> statuses;
    for (int k = 1; k <= pieceCount; ++k) {
        for (const Fault& fault : {Fault{"write fails", k, 0}, Fault{"out of memory", 0, k}}) {
            std::vector<std::size_t> alonePieces;
            const Conversion alone = ConvertWith(clsf, fault, RunAlone(), alonePieces);
            ASSERT_NE(alone.outcome, RunOutcome::Written) << fault.name << " at piece " << k;
            statuses.insert(alone.status);
            for (const bool atHandOver : {false, true}) {
                SCOPED_TRACE(testing::Message() << fault.name << " at piece " << k
                                                << (atHandOver ? ", met at a hand-over" : ""));
                const bool before = BlockWriter::TakeTurnsForTesting(atHandOver);
                std::vector<std::size_t> forcedPieces;
                const Conversion forced =
                    ConvertWith(clsf, fault, EveryThreadForced(), forcedPieces);
                BlockWriter::TakeTurnsForTesting(before);
                EXPECT_EQ(forced.outcome, alone.outcome);
                EXPECT_EQ(forced.messages, alone.messages);
                EXPECT_EQ(forced.status, alone.status);
                EXPECT_EQ(forced.fields, alone.fields);
                EXPECT_EQ(forced.stopCause.kind, alone.stopCause.kind);
                EXPECT_TRUE(forced.ncFile == alone.ncFile);
                EXPECT_EQ(forcedPieces, alonePieces);
            }
        }
    }
    // Memory that runs out names a line of its own for most pieces: the lines are told apart.
    EXPECT_GT(statuses.size(), static_cast<std::size_t>(pieceCount / 2));
}

}  // namespace
}  // namespace pellowrin::test
