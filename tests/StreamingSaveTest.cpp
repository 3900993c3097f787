// The NC text goes to its file in pieces while the run makes it; what a user sees must be what
// a save of the whole text at the end shows: the same messages in the same order, nothing left
// behind, no file replaced without the question.
#include <gtest/gtest.h>

#include "bench/ClsfGenerator.h"
#include "convert/Messages.h"
#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

constexpr std::size_t kSmallPieces = 2048;
const std::string kDiskFull = std::string("ディスクがいっぱいです: ") + kNcPath;

std::string GeneratedProgram() {
    return gen::GenerateClsf(6000);
}

TEST(StreamingSaveTest, PiecesMakeTheSameFileAsOneWrite) {
    const std::string clsf = GeneratedProgram();
    MemoryFiles pieces;
    const Conversion streamed = Convert(clsf, pieces, {false, {}, kSmallPieces});
    const Conversion whole = Convert(clsf);
    ASSERT_EQ(streamed.outcome, RunOutcome::Written);
    EXPECT_GT(pieces.pieceSizes.size(), 20u);
    EXPECT_TRUE(streamed.ncFile == whole.ncFile);
    EXPECT_EQ(streamed.messages, whole.messages);
    EXPECT_EQ(pieces.openTemporaries, 0);
}

// A write that fails during the run is held: the run goes on and the save step reports it with
// the text of a write that fails there, or a later statement error is reported alone.
TEST(StreamingSaveTest, WriteFailureDuringTheRunIsReportedAtTheSaveStep) {
    const std::string clsf = GeneratedProgram();
    MemoryFiles atSave;
    atSave.failWrites = true;
    const Conversion reference = Convert(clsf, atSave);
    ASSERT_EQ(reference.outcome, RunOutcome::FileError);
    ASSERT_EQ(reference.messages, std::vector<std::string>{kDiskFull + msg::kNoNcf});

    MemoryFiles duringRun;
    duringRun.failAppendAt = 3;
    const Conversion run = Convert(clsf, duringRun, {false, {}, kSmallPieces});
    EXPECT_EQ(run.outcome, RunOutcome::FileError);
    EXPECT_EQ(run.messages, reference.messages);
    EXPECT_EQ(run.status, "ncf 保存エラー");
    EXPECT_EQ(run.fields, reference.fields);
    EXPECT_EQ(run.ncFile, "");
    EXPECT_EQ(duringRun.openTemporaries, 0);

    // With a file there, the question still comes first.
    MemoryFiles existing;
    existing.failAppendAt = 1;
    existing.files[kNcPath] = "old";
    const Conversion asked = Convert(clsf, existing, {false, {BoxAnswer::Yes}, kSmallPieces});
    EXPECT_EQ(asked.messages,
              (std::vector<std::string>{msg::kOverwriteQuestion, kDiskFull + msg::kNoNcf}));
    EXPECT_EQ(existing.files[kNcPath], "old");
}

TEST(StreamingSaveTest, LaterStatementErrorIsReportedAloneAfterAWriteFailure) {
    const std::string clsf = gen::GenerateClsf(6000, 1, gen::Fault::BadNumber, 5000);
    const Conversion reference = Convert(clsf);
    ASSERT_EQ(reference.outcome, RunOutcome::Error);
    MemoryFiles files;
    files.failAppendAt = 1;
    const Conversion run = Convert(clsf, files, {false, {}, kSmallPieces});
    EXPECT_GT(files.pieceSizes.size(), 3u);
    EXPECT_EQ(run.outcome, RunOutcome::Error);
    EXPECT_EQ(run.messages, reference.messages);
    EXPECT_EQ(run.status, reference.status);
    EXPECT_EQ(files.openTemporaries, 0);
}

// No temporary file (no _ncf folder, say): the run goes on, shows its statistics, and the save
// step reports the file error; an existing file is asked about first.
TEST(StreamingSaveTest, TemporaryFileThatCannotBeMadeIsTheSaveStepsFileError) {
    const std::string clsf = GeneratedProgram();
    const std::string missing =
        "「/cam/_ncf/part.ncf」を開けません。ファイルまたはフォルダーが見つかりません。";
    MemoryFiles files;
    files.failCreate = missing;
    const Conversion run = Convert(clsf, files, {false, {}, kSmallPieces});
    EXPECT_EQ(run.outcome, RunOutcome::FileError);
    EXPECT_EQ(run.messages, std::vector<std::string>{missing + msg::kNoNcf});
    EXPECT_EQ(run.fields, Convert(clsf).fields);
    EXPECT_EQ(run.ncFile, "");

    MemoryFiles existing;
    existing.failCreate = missing;
    existing.files[kNcPath] = "old";
    const Conversion declined = Convert(clsf, existing, {false, {BoxAnswer::No}, kSmallPieces});
    EXPECT_EQ(declined.outcome, RunOutcome::Declined);
    EXPECT_EQ(declined.messages,
              (std::vector<std::string>{msg::kOverwriteQuestion, msg::kNotCreated}));
    EXPECT_EQ(existing.files[kNcPath], "old");
}

TEST(StreamingSaveTest, NoTemporaryFileOutlivesAnyOutcome) {
    const struct {
        const char* name;
        std::string clsf;
        bool existing;
        BoxAnswer answer;
        RunOutcome outcome;
    } cases[] = {
        {"written", GeneratedProgram(), false, BoxAnswer::Yes, RunOutcome::Written},
        {"replaced", GeneratedProgram(), true, BoxAnswer::Yes, RunOutcome::Written},
        {"declined", GeneratedProgram(), true, BoxAnswer::No, RunOutcome::Declined},
        {"statement error", gen::GenerateClsf(6000, 1, gen::Fault::LineStart, 4000), false,
         BoxAnswer::Yes, RunOutcome::Error},
        {"open compensation", gen::GenerateClsf(6000, 1, gen::Fault::OpenCutcom, 3000), false,
         BoxAnswer::Yes, RunOutcome::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFiles files;
        if (c.existing)
            files.files[kNcPath] = "old";
        const Conversion run = Convert(c.clsf, files, {false, {c.answer}, kSmallPieces});
        EXPECT_EQ(run.outcome, c.outcome);
        EXPECT_EQ(files.openTemporaries, 0);
        EXPECT_GT(files.pieceSizes.size(), 1u);
        if (c.outcome != RunOutcome::Written) {
            EXPECT_EQ(files.files.count(kNcPath), c.existing ? 1u : 0u);
        }
    }
}

// Another program puts a file at the path after the existence test: it is not replaced without
// the question, which is asked then, and its answer is followed.
TEST(StreamingSaveTest, FileThatAppearsBeforeThePlacingIsAskedAbout) {
    const std::string clsf = GeneratedProgram();
    for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        SCOPED_TRACE(answer == BoxAnswer::Yes ? "yes" : "no");
        MemoryFiles files;
        files.appearsAtPlace = "theirs";
        const Conversion run = Convert(clsf, files, {false, {answer}, kSmallPieces});
        ASSERT_FALSE(run.messages.empty());
        EXPECT_EQ(run.messages.front(), msg::kOverwriteQuestion);
        if (answer == BoxAnswer::No) {
            EXPECT_EQ(run.outcome, RunOutcome::Declined);
            EXPECT_EQ(run.messages.back(), msg::kNotCreated);
            EXPECT_EQ(run.status, "ncf 既存");
            EXPECT_EQ(files.files[kNcPath], "theirs");
        } else {
            EXPECT_EQ(run.outcome, RunOutcome::Written);
            EXPECT_EQ(run.messages.back(), msg::kCreated);
            EXPECT_TRUE(files.files[kNcPath] == Convert(clsf).ncFile);
        }
        EXPECT_EQ(files.openTemporaries, 0);
    }
}

// Straight moves written behind the run by a thread of their own: the pieces, the file, the
// messages, the status and the result fields are those of the run that writes them itself, when
// a write fails during the run, when memory runs out while a piece is handed over, and when a
// statement error comes after either. Small batches put arcs and headers between them.
TEST(StreamingSaveTest, BlocksWrittenBehindTheRunChangeNothingThatIsSeen) {
    struct Case {
        const char* name;
        int failAppendAt;
        int outOfMemoryAt;
        gen::Fault fault;
        const char* message;  // in the last message box
    };
    const char* const kBadNumber = "5000 行目の GOTO/ 以降に";
    const char* const kOutOfMemory = "行目の変換中にメモリが不足しました";
    const Case cases[] = {
        {"written", 0, 0, gen::Fault::None, msg::kCreated},
        {"write fails", 3, 0, gen::Fault::None, "ディスクがいっぱいです"},
        {"write fails, then a bad number", 3, 0, gen::Fault::BadNumber, kBadNumber},
        {"out of memory", 0, 4, gen::Fault::None, kOutOfMemory},
        {"out of memory, then a bad number", 0, 4, gen::Fault::BadNumber, kOutOfMemory},
        {"a bad number first", 0, 1000, gen::Fault::BadNumber, kBadNumber},
    };
    for (const std::size_t chunkBytes : {kSmallPieces, std::size_t{999}})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << chunkBytes);
            const std::string clsf = gen::GenerateClsf(6000, 2, c.fault, 5000);
            std::vector<Conversion> runs;
            std::vector<std::vector<std::size_t>> pieces;
            for (const int behind : {0, 1}) {
                MemoryFiles files;
                files.failAppendAt = c.failAppendAt;
                files.outOfMemoryAt = c.outOfMemoryAt;
                ConvertOptions options;
                options.chunkBytes = chunkBytes;
                options.blocksBehind = behind;
                options.blockBatch = 5;
                runs.push_back(Convert(clsf, files, options));
                pieces.push_back(files.pieceSizes);
                EXPECT_EQ(files.openTemporaries, 0);
            }
            // The pieces end where they end without the thread, so each failure meets its line.
            EXPECT_EQ(pieces[1], pieces[0]);
            EXPECT_EQ(runs[1].outcome, runs[0].outcome);
            EXPECT_EQ(runs[1].messages, runs[0].messages);
            EXPECT_EQ(runs[1].status, runs[0].status);
            EXPECT_EQ(runs[1].fields, runs[0].fields);
            EXPECT_TRUE(runs[1].ncFile == runs[0].ncFile);
            ASSERT_FALSE(runs[1].messages.empty());
            EXPECT_NE(runs[1].messages.back().find(c.message), std::string::npos)
                << runs[1].messages.back();
        }
}

// An arc of a large radius becomes thousands of chords in one statement (a full turn): they leave
// in pieces as they are made, and a disk that fills meanwhile gives the file error.
TEST(StreamingSaveTest, ChordsOfOneArcLeaveInPiecesOfBoundedSize) {
    const std::string clsf = Program(
        "RAPID\nGOTO/49999.0,0.0,0.0\nFEDRAT/MMPM,1000.0\nGOTO/49999.0,0.0,0.0\n"
        "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,49999.0\nGOTO/49999.005,0.0,0.0\n",
        "FROM/49999.0,0.0,0.0");
    MemoryFiles files;
    const Conversion run = Convert(clsf, files, {false, {}, 2048});
    ASSERT_EQ(run.outcome, RunOutcome::Written) << testing::PrintToString(run.messages);
    EXPECT_GT(files.pieceSizes.size(), 50u);
    // A piece is at most one chunk and the block that crossed it.
    for (const std::size_t size : files.pieceSizes)
        ASSERT_LT(size, 2048u + 64u);

    MemoryFiles full;
    full.failAppendAt = 10;
    const Conversion failed = Convert(clsf, full, {false, {}, 2048});
    EXPECT_EQ(failed.outcome, RunOutcome::FileError);
    EXPECT_EQ(failed.messages, std::vector<std::string>{kDiskFull + msg::kNoNcf});
    EXPECT_EQ(failed.ncFile, "");
}

}  // namespace
}  // namespace pellowrin::test
