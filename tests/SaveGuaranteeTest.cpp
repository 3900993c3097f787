// The NC file's one guarantee, whatever made the folder: without a yes an existing file is never
// replaced, also when it appears at any moment of the save; with the yes it is replaced; no
// temporary name outlives the run, however it ends. Each run is held between the steps of the
// placing, where a test plays the other program.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "bench/ClsfGenerator.h"
#include "cli/ConvertCommand.h"
#include "platform/FileServices.h"
#include "platform/ThreadStart.h"
#include "tests/TempFolder.h"

namespace pellowrin {
namespace {

using test::Entries;
using test::Exists;
using test::MakeFolder;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

constexpr const char* kQuestion = "ncf が既に有ります。上書きしましか？\n";
constexpr const char* kTheirs = "PRECIOUS\r\n";

std::string ExampleClsf() {
    return ReadBytes(std::string(PELLOWRIN_SOURCE_DIR) + "/examples/example.cls");
}

// The hook for the length of a test, and unnamed files as the test asks.
class HeldPlacing {
  public:
    HeldPlacing(std::function<void(PlaceStep, const std::string&)> hook, bool unnamed)
        : m_unnamed(UseUnnamedFilesForTesting(unnamed)) {
        SetPlaceStepHookForTesting(std::move(hook));
    }
    ~HeldPlacing() {
        SetPlaceStepHookForTesting({});
        UseUnnamedFilesForTesting(m_unnamed);
    }

  private:
    bool m_unnamed;
};

struct Converted {
    int status = -1;
    std::string out;
    std::string err;
};

// Threads enough for every file of a batch to be in flight at once.
Converted Convert(const cli::ConvertOptions& options) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunConversions(options, Parallelism(64), out, err, false);
    return {status, out.str(), err.str()};
}

// Another program puts its file at the NC path at one step of the placing (after the save
// step's existence test found nothing): the folder too when the run is to make it.
TEST(SaveGuaranteeTest, FileThatAppearsAtAnyStepIsAskedAboutAndReplacedOnlyWithTheYes) {
    const std::string clsfText = ExampleClsf();
    ASSERT_FALSE(clsfText.empty());
    std::string expected;
    {
        TempFolder alone;
        ASSERT_TRUE(MakeFolder(alone / "_ncf"));
        WriteBytes(alone / "p.cls", clsfText);
        cli::ConvertOptions options;
        options.clsfs = {alone / "p.cls"};
        ASSERT_EQ(Convert(options).status, 0);
        expected = ReadBytes(alone / "_ncf/p.ncf");
        ASSERT_TRUE(expected.starts_with("%\r\nO1001\r\n"));
    }

    enum class Folder { Present, MadeByMkdir, PresentWithMkdir };
    struct Step {
        PlaceStep step;
        const char* name;
    };
    const Step steps[] = {{PlaceStep::Checked, "checked"},
                          {PlaceStep::Written, "written"},
                          {PlaceStep::Flushed, "flushed"}};
    for (const Step& step : steps) {
        for (const Folder folderCase :
             {Folder::Present, Folder::MadeByMkdir, Folder::PresentWithMkdir}) {
            for (const bool overwrite : {false, true}) {
                for (const bool unnamed : {true, false}) {
                    SCOPED_TRACE(std::string(step.name) + " folder " +
                                 std::to_string(static_cast<int>(folderCase)) +
                                 (overwrite ? " --overwrite" : "") + (unnamed ? "" : " named"));
                    TempFolder folder;
                    const std::string ncfFolder = folder / "_ncf";
                    const std::string ncf = folder / "_ncf/p.ncf";
                    WriteBytes(folder / "p.cls", clsfText);
                    if (folderCase != Folder::MadeByMkdir) {
                        ASSERT_TRUE(MakeFolder(ncfFolder));
                    }

                    bool appeared = false;
                    std::optional<std::vector<std::string>> atPlaced;
                    const HeldPlacing held(
                        [&](PlaceStep at, const std::string& path) {
                            if (at == step.step && !appeared) {
                                appeared = true;
                                MakeFolder(ncfFolder);
                                WriteBytes(path, kTheirs);
                            }
                            if (at == PlaceStep::Placed) {
                                atPlaced = Entries(folder.Path());
                                for (const std::string& name : Entries(ncfFolder))
                                    atPlaced->push_back("_ncf/" + name);
                            }
                        },
                        unnamed);
                    cli::ConvertOptions options;
                    options.overwrite = overwrite;
                    options.mkdir = folderCase != Folder::Present;
                    options.clsfs = {folder / "p.cls"};
                    const Converted run = Convert(options);

                    EXPECT_TRUE(appeared);
                    if (overwrite) {
                        EXPECT_EQ(run.status, 0);
                        // --overwrite has answered the question: it is not shown.
                        EXPECT_EQ(run.err, "ncf を作成しました。\n");
                        EXPECT_TRUE(ReadBytes(ncf) == expected);
                        EXPECT_EQ(atPlaced,
                                  (std::vector<std::string>{"_ncf", "p.cls", "_ncf/p.ncf"}));
                    } else {
                        EXPECT_EQ(run.status, 3);
                        // The messages, then what the command line adds on a kept file.
                        EXPECT_TRUE(
                            run.err.starts_with(std::string(kQuestion) + "ncf は作成しません。\n"))
                            << run.err;
                        EXPECT_EQ(ReadBytes(ncf), kTheirs);
                        EXPECT_FALSE(atPlaced.has_value());
                    }
                    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"_ncf", "p.cls"}));
                    EXPECT_EQ(Entries(ncfFolder), std::vector<std::string>{"p.ncf"});
                }
            }
        }
    }
}

// --mkdir writes the NC text to the disk while the run goes on, beside the folder it makes
// only at the placing; a file that is never placed leaves neither folder nor temporary file.
// (Written in the calling thread here, so that the named file's size can be looked at.)
TEST(SaveGuaranteeTest, FileInAFolderToBeMadeIsWrittenBesideItUntilPlaced) {
    std::string piece;
    for (int line = 0; piece.size() < (std::size_t{1} << 20); ++line)
        piece += "N" + std::to_string(line) + "G01X1.Y-2.\n";
    const std::size_t pieceOnDisk =
        piece.size() + static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    constexpr int kPieces = 8;
    for (const bool place : {true, false}) {
        for (const bool unnamed : {true, false}) {
            SCOPED_TRACE(std::string(place ? "placed" : "dropped") + (unnamed ? "" : " named"));
            TempFolder folder;
            const std::string ncf = folder / "_ncf/p.ncf";
            const HeldPlacing held({}, unnamed);
            const bool threads = FailThreadStartsForTesting(true);
            {
                const auto file = RealFileServices().BeginTextFileInNewFolder(ncf, Parallelism(4));
                for (int i = 0; i < kPieces; ++i)
                    file->Append(piece);
                EXPECT_FALSE(Exists(folder / "_ncf"));
                const std::vector<std::string> beside = Entries(folder.Path());
                if (!unnamed) {
                    ASSERT_EQ(beside.size(), 1u);
                    EXPECT_TRUE(beside[0].starts_with(".p.ncf.tmp-")) << beside[0];
                    std::error_code error;
                    EXPECT_EQ(std::filesystem::file_size(test::PathOf(folder / beside[0]), error),
                              kPieces * pieceOnDisk);
                }
                if (place) {
                    bool appeared = true;
                    const FileStatus status = file->Place(false, appeared);
                    ASSERT_TRUE(status.ok) << status.description;
                    EXPECT_FALSE(appeared);
                }
            }
            FailThreadStartsForTesting(threads);
            if (place) {
                EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"_ncf"});
                EXPECT_EQ(Entries(folder / "_ncf"), std::vector<std::string>{"p.ncf"});
                EXPECT_EQ(ReadBytes(ncf).size(), kPieces * pieceOnDisk);
            } else {
                EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{});
            }
        }
    }
}

// When the system cannot make a thread, the file services read, write, flush and close in the
// run's own thread: the NC file, the messages and the fields are the same.
TEST(SaveGuaranteeTest, ThreadsThatCannotStartChangeNothingThatIsSeen) {
    TempFolder folder;
    ASSERT_TRUE(MakeFolder(folder / "_ncf"));
    const std::string ncf = folder / "_ncf/p.ncf";
    // Several pieces of the NC text, each written as it is made.
    WriteBytes(folder / "p.cls", gen::GenerateClsf(150000));
    cli::ConvertOptions options;
    options.overwrite = true;
    options.clsfs = {folder / "p.cls"};
    std::vector<Converted> runs;
    std::vector<std::string> written;
    for (const bool fail : {false, true}) {
        WriteBytes(ncf, kTheirs);
        const bool previous = FailThreadStartsForTesting(fail);
        runs.push_back(Convert(options));
        FailThreadStartsForTesting(previous);
        written.push_back(ReadBytes(ncf));
    }
    EXPECT_EQ(runs[0].status, 0);
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_EQ(runs[1].err, runs[0].err);
    EXPECT_GT(written[0].size(), std::size_t{2} << 20);
    EXPECT_TRUE(written[1] == written[0]);
    EXPECT_EQ(Entries(folder / "_ncf"), std::vector<std::string>{"p.ncf"});
}

#if GTEST_HAS_DEATH_TEST
bool EndedBy(int signal, int status) {
#if defined(_WIN32)
    (void)signal;
    return status == 3;  // what the default action of a raised signal ends with
#else
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
#endif
}

// The folder of the test, the same in the process that is ended: on Windows that process runs
// the test again from its beginning.
constexpr const char* kFolderVariable = "PELLOWRIN_SIGNAL_TEST_FOLDER";

struct SignalCase {
    int signal;
    bool mkdir;
};

class SignalDuringSaveTest : public ::testing::TestWithParam<SignalCase> {};

// Forty runs at once, on a file system without unnamed files, each held when its file is
// written: an interrupt or a termination request then removes every temporary file.
TEST_P(SignalDuringSaveTest, RemovesTheTemporaryFileOfEveryRun) {
    constexpr int kRuns = 40;
    const SignalCase c = GetParam();
    std::optional<TempFolder> own;
    std::string base;
    if (const char* inherited = std::getenv(kFolderVariable)) {
        base = inherited;
    } else {
        own.emplace();
        base = own->Path();
    }
    ASSERT_FALSE(base.empty());
    const std::string ncfFolder = test::Native(base + "/_ncf");
    cli::ConvertOptions options;
    options.mkdir = c.mkdir;
    options.jobs = kRuns;
    const std::string clsfText = ExampleClsf();
    for (int i = 0; i < kRuns; ++i) {
        options.clsfs.push_back(test::Native(base + "/c" + std::to_string(i) + ".cls"));
        WriteBytes(options.clsfs.back(), clsfText);
    }
    if (!c.mkdir)
        MakeFolder(ncfFolder);
#if defined(_WIN32)
    _putenv_s(kFolderVariable, base.c_str());
#else
    ::setenv(kFolderVariable, base.c_str(), 1);
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            UseUnnamedFilesForTesting(false);
            std::mutex mutex;
            std::condition_variable never;
            int held = 0;
            SetPlaceStepHookForTesting([&](PlaceStep step, const std::string&) {
                if (step != PlaceStep::Written)
                    return;
                std::unique_lock lock(mutex);
                if (++held == kRuns)
                    std::raise(c.signal);
                never.wait(lock, [] { return false; });
            });
            Convert(options);
            std::_Exit(0);
        },
        [&](int status) { return EndedBy(c.signal, status); }, "");
#if defined(_WIN32)
    _putenv_s(kFolderVariable, "");
#else
    ::unsetenv(kFolderVariable);
#endif
    std::vector<std::string> clsfNames;
    for (int i = 0; i < kRuns; ++i)
        clsfNames.push_back("c" + std::to_string(i) + ".cls");
    std::sort(clsfNames.begin(), clsfNames.end());
    if (c.mkdir) {
        EXPECT_EQ(Entries(base), clsfNames);
    } else {
        clsfNames.insert(clsfNames.begin(), "_ncf");
        EXPECT_EQ(Entries(base), clsfNames);
        EXPECT_EQ(Entries(ncfFolder), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringSaveTest,
                         ::testing::Values(SignalCase{SIGINT, false}, SignalCase{SIGTERM, false},
                                           SignalCase{SIGINT, true}, SignalCase{SIGTERM, true}),
                         [](const auto& info) {
                             return std::string(info.param.signal == SIGINT ? "Interrupt"
                                                                            : "Termination") +
                                    (info.param.mkdir ? "WithMkdir" : "");
                         });
#endif

}  // namespace
}  // namespace pellowrin
