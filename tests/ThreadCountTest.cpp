// However many files are in flight, the whole process runs no more threads than it was given:
// the files share them, and each run's stages get only what the files leave.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "base/Parallelism.h"
#include "bench/ClsfGenerator.h"
#include "cli/ConvertCommand.h"
#include "convert/ConverterSettings.h"
#include "platform/Cores.h"
#include "platform/ThreadStart.h"
#include "tests/Harness.h"
#include "tests/TempFolder.h"

namespace pellowrin::test {
namespace {

class ThreadCountTest : public ::testing::Test {
  protected:
    // The program's own choices are what is counted, in every thread setting of the tests.
    void SetUp() override {
        m_setting = SetRunTuningForTesting(std::nullopt);
        ASSERT_TRUE(MakeFolder(folder / "_ncf"));
    }
    void TearDown() override { SetRunTuningForTesting(m_setting); }

    // Converts the files; the most threads started meanwhile that were working at once.
    int MostThreads(const cli::ConvertOptions& options, const Parallelism& parallelism) {
        std::ostringstream out, err;
        MostLiveThreadsForTesting();
        const int status = cli::RunConversions(options, parallelism, out, err, false);
        const int most = MostLiveThreadsForTesting();
        EXPECT_EQ(status, 0) << err.str();
        for (const std::string& clsf : options.clsfs) {
            const std::string stem = std::filesystem::path(clsf).stem().string();
            EXPECT_TRUE(Exists(folder / ("_ncf/" + stem + ".ncf"))) << clsf;
        }
        return most;
    }

    TempFolder folder;

  private:
    std::optional<RunTuning> m_setting;
};

// Fifteen files of a few pieces each, every one big enough to be read ahead and written behind,
// fifteen at a time on four threads: four files convert at once, their stages get none.
TEST_F(ThreadCountTest, BatchRunsNoMoreThreadsThanItIsGiven) {
    cli::ConvertOptions options;
    options.jobs = 15;
    const std::string clsf = gen::GenerateClsf(30000, 3);
    ASSERT_GT(clsf.size(), std::size_t{1} << 20);
    for (int i = 0; i < 15; ++i) {
        options.clsfs.push_back(folder / ("p" + std::to_string(i) + ".cls"));
        WriteBytes(options.clsfs.back(), clsf);
    }
    const int most = MostThreads(options, Parallelism(4));
    EXPECT_LE(most, 4);
    EXPECT_GE(most, 2) << "the files still convert side by side";
}

// One file on many threads runs its stages as before: three reading ahead and one writing blocks
// behind from the start, the NC file's writing thread once its second piece is there (the
// readers may be done by then). On fewer threads, as many as are left.
TEST_F(ThreadCountTest, OneFileTakesItsStagesFromTheThreads) {
    cli::ConvertOptions options;
    options.overwrite = true;
    options.clsfs.push_back(folder / "big.cls");
    WriteBytes(options.clsfs.back(), gen::GenerateClsf(120000, 4));
    const std::string ncf = folder / "_ncf/big.ncf";
    const int many = MostThreads(options, Parallelism(16));
    EXPECT_GE(many, 4);
    EXPECT_LE(many, 6);
    const std::string expected = ReadBytes(ncf);
    EXPECT_LE(MostThreads(options, Parallelism(4)), 3);
    EXPECT_TRUE(ReadBytes(ncf) == expected) << "the same program on fewer threads";
    EXPECT_EQ(MostThreads(options, Parallelism(1)), 0) << "the caller's own thread only";
    EXPECT_TRUE(ReadBytes(ncf) == expected) << "the same program on one thread";
}

#if defined(__linux__)
// A process pinned to fewer cores (taskset, a container's cpuset) plans for those: counted from
// the whole machine, a run pinned to one core would start its threads on it all the same.
TEST(UsableCoresTest, FollowsTheAffinityMask) {
    int result = 0;
    // A thread of its own, so that pinning it leaves the test program's other threads alone.
    std::thread pinned([&result] {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(::sched_getaffinity(0, sizeof(set), &set), 0);
        int first = 0;
        while (!CPU_ISSET(first, &set))
            ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        ASSERT_EQ(::sched_setaffinity(0, sizeof(set), &set), 0);
        result = UsableCores();
    });
    pinned.join();
    EXPECT_EQ(result, 1);
    EXPECT_GE(UsableCores(), 1);
}
#endif

}  // namespace
}  // namespace pellowrin::test
