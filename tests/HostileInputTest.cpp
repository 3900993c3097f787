#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "convert/NumberReader.h"
#include "convert/RunState.h"
#include "tests/Harness.h"
#include "tests/TempFolder.h"

// The address and thread sanitizers reserve terabytes of address space: a limited one cannot
// run them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLOWRIN_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PELLOWRIN_SHADOW_MEMORY 1
#endif
#endif

namespace pellowrin::test {
namespace {

#if defined(_WIN32)

TEST(HostileInputTest, NonRegularClsfIsRefusedAtOnceWithoutReading) {
    GTEST_SKIP() << "FIFOs, sockets and endless devices as files are POSIX things";
}

TEST(HostileInputTest, RunningOutOfMemoryIsReportedNeverAnAbort) {
    GTEST_SKIP() << "a process's address space is limited with ulimit, on POSIX only";
}

#else

struct CommandResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// pellowrin-convert in a shell of its own, given at most limitKiB of address space (0: no
// limit) and ten seconds: a run that waits for ever fails with the status of timeout, 124.
CommandResult RunConvert(const TempFolder& folder, const std::string& arguments,
                         long limitKiB = 0) {
    std::string command = "cd '" + folder.Path() + "' && ";
    if (limitKiB > 0)
        command += "ulimit -v " + std::to_string(limitKiB) + " && ";
    command += "exec timeout 10 '" PELLOWRIN_CONVERT_EXE "' " + arguments +
               " >stdout.txt 2>stderr.txt </dev/null";
    CommandResult result;
    const int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    result.out = ReadBytes(folder / "stdout.txt");
    result.err = ReadBytes(folder / "stderr.txt");
    std::remove((folder / "stdout.txt").c_str());
    std::remove((folder / "stderr.txt").c_str());
    return result;
}

// A file of this many zero bytes that takes no room on the disk (unused where the address
// sanitizer leaves out the tests of a limited address space).
[[maybe_unused]] void MakeSparseFile(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

TEST(HostileInputTest, NonRegularClsfIsRefusedAtOnceWithoutReading) {
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "_ncf").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((folder / "fifo.cls").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder / "zero.cls").c_str()), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder / "socket.cls";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // A FIFO nobody writes to, endless devices (through a link too), an empty one, a socket.
    for (const std::string& path :
         {folder / "fifo.cls", std::string("/dev/zero"), std::string("/dev/urandom"),
          folder / "zero.cls", std::string("/dev/null"), socketPath}) {
        SCOPED_TRACE(path);
        const CommandResult run = RunConvert(folder, "--json '" + path + "'");
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.out.find("\"outcome\":\"error\""), std::string::npos);
        EXPECT_NE(run.out.find("\"messages\":[\"「" + path +
                               "」を開けません。通常のファイルではありません。\\u000ancf "
                               "は作成しません。\"],\"status\":\"clsf 開くエラー\""),
                  std::string::npos)
            << run.out;
    }
    ::close(listener);
    EXPECT_EQ(Entries(folder / "_ncf"), std::vector<std::string>{});
}

// The three steps of a run that can run out of memory, each in a process of 64 MiB of
// address space, about eight times what an ordinary run needs.
TEST(HostileInputTest, RunningOutOfMemoryIsReportedNeverAnAbort) {
#if defined(PELLOWRIN_SHADOW_MEMORY)
    GTEST_SKIP() << "a limited address space cannot hold a sanitizer's shadow memory";
#else
    constexpr long kLimitKiB = 64 * 1024;
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "_ncf").c_str(), 0755), 0);

    // Reading: a clsf larger than the memory.
    MakeSparseFile(folder / "huge.cls", off_t{1} << 30);
    CommandResult run = RunConvert(folder, "--json huge.cls", kLimitKiB);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.out.find("\"outcome\":\"error\""), std::string::npos);
    EXPECT_NE(run.out.find("\"messages\":[\"「" + (folder / "huge.cls") +
                           "」を読み込めません。メモリが不足しています。\\u000ancf "
                           "は作成しません。\"],\"status\":\"clsf 開くエラー\""),
              std::string::npos)
        << run.out << run.err;

    // Converting: more distinct unused words than a list keeps, and saving: one line of 40 MiB
    // as one unused word. Both once ran out of these 64 MiB for their lists, which are bounded
    // now: the runs write their NC files, unless the threads of the run took so much of the
    // address space that memory ran out on the way, which the run then reports with its line.
    const auto writtenOrOutOfMemory = [&](const std::string& name) {
        SCOPED_TRACE(name);
        const CommandResult result = RunConvert(folder, "--json " + name, kLimitKiB);
        if (result.exitStatus == 0) {
            EXPECT_NE(result.out.find("\"outcome\":\"written\""), std::string::npos);
            return result;
        }
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        std::smatch match;
        EXPECT_TRUE(std::regex_search(
            result.out, match,
            std::regex("\"messages\":\\[\"([0-9]+) "
                       "行目の変換中にメモリが不足しました。\\\\u000ancf は作成しません。\"\\],"
                       "\"status\":\" ([0-9]+)行 メモリ不足\"")))
            << result.out << result.err;
        if (!match.empty()) {
            EXPECT_EQ(match[1], match[2]);
        }
        return result;
    };
    std::string words;
    for (int i = 0; i < 1'500'000; ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "W%06x\n", i);
        words += word;
    }
    WriteBytes(folder / "words.cls", words);
    run = writtenOrOutOfMemory("words.cls");
    if (run.exitStatus == 0) {
        EXPECT_NE(run.out.find("W001fff,…\""), std::string::npos);
    }
    std::remove((folder / "words.cls").c_str());

    // The text output lists the unused words straight from the clsf text, the 40 MiB word too.
    MakeSparseFile(folder / "line.cls", off_t{40} << 20);
    run = writtenOrOutOfMemory("line.cls");
    if (run.exitStatus == 0) {
        EXPECT_NE(run.out.find("\"status\":\"…\""), std::string::npos) << run.out;
        run = RunConvert(folder, "--overwrite line.cls", kLimitKiB);
        if (run.exitStatus == 0) {
            const std::string unused =
                "\n未使用コマンド： " + std::string(std::size_t{40} << 20, '\0') + ",\n";
            EXPECT_TRUE(run.out.ends_with(unused)) << run.out.size();
        }
    }
#endif
}

#endif  // _WIN32

TEST(HostileInputTest, ManyDistinctUnusedWordsKeepTheirFirstOrder) {
    // Each word twice, the repeats scattered, so an index that lost or reordered one shows.
    std::vector<std::string> words;
    for (int i = 0; i < 5000; ++i)
        words.push_back("W" + std::to_string(i * 7919 % 5000));
    std::vector<std::string> lines = words;
    lines.insert(lines.end(), words.begin(), words.end());
    std::shuffle(lines.begin() + static_cast<long>(words.size()), lines.end(), std::mt19937(3));
    std::string clsf;
    std::string expected;
    for (const std::string& word : words)
        expected += word + ",";
    for (const std::string& line : lines)
        clsf += line + "/1\n";
    const Conversion run = Convert(clsf);
    EXPECT_EQ(run.outcome, RunOutcome::Written);
    EXPECT_EQ(run.status, expected);
}

// A list of more words than a status line can show: the first appearances as far as they fit,
// then "…". The dialog keeps at most kMostUnusedWords of them, the line shows at most
// kMostUnusedListBytes; a kept word seen again is no word left out.
TEST(HostileInputTest, ListOfMoreUnusedWordsThanCanBeShownEndsInAnEllipsis) {
    const auto words = [](std::size_t count, std::size_t width) {
        std::vector<std::string> list;
        for (std::size_t i = 0; i < count; ++i) {
            std::string word = std::to_string(i);
            list.push_back(std::string(width - word.size(), 'W') + word);
        }
        return list;
    };
    const auto clsfOf = [](const std::vector<std::string>& list) {
        std::string clsf;
        for (const std::string& word : list)
            clsf += word + "/1\n";
        return clsf + list.front() + "/2\n" + list.back() + ",3\n";
    };
    const auto listOf = [](const std::vector<std::string>& list, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += list[i] + ",";
        return text;
    };
    const std::size_t most = Converter::kMostUnusedWords;
    const std::size_t bytes = Converter::kMostUnusedListBytes;
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string status;
    };
    const std::vector<std::string> kept = words(most, 5);
    const std::vector<std::string> more = words(most + 1, 5);
    const std::vector<std::string> wide = words(most, 8);  // 90,000 bytes of list
    const std::vector<std::string> fits = {"SPINDL", std::string(bytes - 8, 'L')};
    const std::vector<std::string> over = {"SPINDL", std::string(bytes - 7, 'L'), "COOLNT"};
    const Case cases[] = {
        {"as many as are kept", kept, listOf(kept, most)},
        {"one more", more, listOf(more, most) + "…"},
        {"more bytes than the line shows", wide, listOf(wide, bytes / 9) + "…"},
        {"a long word that fits", fits, listOf(fits, 2)},
        {"a long word that does not", over, "SPINDL,…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion run = Convert(clsfOf(c.words));
        EXPECT_EQ(run.outcome, RunOutcome::Written);
        EXPECT_TRUE(run.status == c.status)
            << run.status.size() << " bytes against " << c.status.size();
        EXPECT_LE(run.status.size(), bytes + std::string("…").size());
    }
}

TEST(HostileInputTest, LinesAreCountedInSixtyFourBits) {
    static_assert(sizeof(RunState::lineNo) == 8 && sizeof(RunState::circleLineNo) == 8);
    static_assert(sizeof(NumberReader::Position) == 8);
}

}  // namespace
}  // namespace pellowrin::test
