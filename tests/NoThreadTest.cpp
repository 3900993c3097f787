// Conversions on a machine that gives no thread (a process limit reached): every file is
// converted and reported as with threads, in one call and in a batch.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/ClsfGenerator.h"
#include "cli/ConvertCommand.h"
#include "platform/ThreadStart.h"
#include "tests/Harness.h"
#include "tests/TempFolder.h"

namespace pellowrin::test {
namespace {

// What one call of Run leaves behind, kept whole so that two calls can be compared; ncFiles holds
// contents in the fixed order long, bad, old, good.
struct BatchResult {
    int status = -1;
    std::string out, err;
    std::vector<std::string> ncFiles;
};

class NoThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(MakeFolder(folder / "_ncf"));
        // Long enough to be read ahead and written behind in several pieces.
        WriteBytes(folder / "long.cls", gen::GenerateClsf(60000, 4));
        WriteBytes(folder / "bad.cls", gen::GenerateClsf(3000, 5, gen::Fault::BadNumber, 2000));
        WriteBytes(folder / "old.cls", gen::GenerateClsf(200, 6));
        WriteBytes(folder / "good.cls", gen::GenerateClsf(5000, 7));
    }

    // Puts the output folder back to the same state before converting, so a threaded call and one
    // without threads start alike and any difference comes from failThreads alone.
    BatchResult Run(const std::vector<std::string>& names, bool json, bool failThreads) {
        for (const std::string name : {"long", "bad", "good"})
            std::filesystem::remove(PathOf(folder / ("_ncf/" + name + ".ncf")));
        // Of the four outputs only this one exists beforehand, so the conversion meets an NC file
        // already in place; it is rewritten each time because an earlier call may have changed it.
        WriteBytes(folder / "_ncf/old.ncf", "old");
        cli::ConvertOptions options;
        options.json = json;
        options.jobs = 4;
        for (const std::string& name : names)
            options.clsfs.push_back(folder / name);
        std::ostringstream out, err;
        // The switch outlives this call, so the former setting is kept and put back right after
        // the conversion; otherwise the next threaded call would fail its thread starts too.
        const bool before = FailThreadStartsForTesting(failThreads);
        BatchResult result;
        result.status = cli::RunConversions(options, Parallelism(8), out, err, false);
        FailThreadStartsForTesting(before);
        result.out = out.str();
        result.err = err.str();
        for (const std::string name : {"long", "bad", "old", "good"}) {
            const std::string path = folder / ("_ncf/" + name + ".ncf");
            // A missing file gets a marker, so the list keeps four entries and index 0 stays
            // long.ncf.
            result.ncFiles.push_back(Exists(path) ? ReadBytes(path) : "(none)");
        }
        return result;
    }

    TempFolder folder;
};

TEST_F(NoThreadTest, EveryFileIsConvertedAndReportedAsWithThreads) {
    const std::vector<std::vector<std::string>> calls = {
        {"long.cls"},
        {"long.cls", "bad.cls", "old.cls", "good.cls", "missing.cls"},
    };
    for (const auto& names : calls) {
        for (const bool json : {true, false}) {
            SCOPED_TRACE(testing::Message() << names.size() << " files, json " << json);
            const BatchResult threaded = Run(names, json, false);
            const BatchResult alone = Run(names, json, true);
            EXPECT_EQ(alone.status, threaded.status);
            EXPECT_EQ(alone.out, threaded.out);
            EXPECT_EQ(alone.err, threaded.err);
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print the whole NC files on
            // failure.
            EXPECT_TRUE(alone.ncFiles == threaded.ncFiles) << "NC files differ";
            // The batch includes bad.cls, with its faulty number, and missing.cls, which SetUp
            // never writes, so it ends with 3; long.cls alone gives 0.
            EXPECT_EQ(alone.status, names.size() == 1 ? 0 : 3);
            if (json) {
                // One line of JSON per name given, so five for the batch, missing.cls included.
                EXPECT_EQ(Lines(alone.out).size(), names.size());
            }
            EXPECT_NE(alone.ncFiles[0], "(none)");
        }
    }
}

}  // namespace
}  // namespace pellowrin::test
