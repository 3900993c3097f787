// What pellowrin-convert does with its report when standard output or error is not a plain file:
// a full disk or a closed pipe, and a terminal.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/Harness.h"
#include "tests/TempFolder.h"

namespace pellowrin::test {
namespace {

// Where one of the child's output streams goes.
enum class Sink { File, Full, ClosedPipe, Terminal };

struct Outcome {
    int exitStatus = -1;
    std::string out, err;  // what a file or the terminal received; "" for the others
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

class ReportStreamsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(MakeFolder(folder / "_ncf"));
        // More than 123 lines: the progress line has something to show.
        std::string body = "RAPID\nGOTO/0.0,0.0,5.0\nFEDRAT/MMPM,100.0\n";
        for (int i = 0; i < 300; ++i)
            body += "GOTO/" + std::to_string(i % 40) + ".0,1.0,5.0\n";
        WriteBytes(folder / "part.cls", Program(body) + "END-OF-PATH\n");
        WriteBytes(folder / "other.cls", Program("") + "END-OF-PATH\n");
    }

    // Opens the child's end of a sink; -1 for none. For a terminal, master is its other end.
    int Open(Sink sink, const std::string& file, int& master) {
        switch (sink) {
            case Sink::File:
                return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            case Sink::Full:
                return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            case Sink::ClosedPipe: {
                int ends[2];
                if (::pipe2(ends, O_CLOEXEC) != 0)
                    return -1;
                ::close(ends[0]);
                return ends[1];
            }
            case Sink::Terminal: {
                master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
                if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
                    return -1;
                return ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
            }
        }
        return -1;
    }

    Outcome Run(const std::vector<std::string>& arguments, Sink out, Sink err = Sink::File) {
        const std::string outFile = outputs / "out", errFile = outputs / "err";
        int outMaster = -1, errMaster = -1;
        const int outFd = Open(out, outFile, outMaster);
        const int errFd = Open(err, errFile, errMaster);
        Outcome outcome;
        EXPECT_GE(outFd, 0);
        EXPECT_GE(errFd, 0);
        if (outFd < 0 || errFd < 0)
            return outcome;
        std::vector<std::string> words = {PELLOWRIN_CONVERT_EXE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const std::string workingFolder = folder.Path();
        const pid_t child = ::fork();
        if (child == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 ||
                ::chdir(workingFolder.c_str()) != 0) {
                ::_exit(127);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(outFd);
        ::close(errFd);
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
            outcome.exitStatus = WEXITSTATUS(status);
        const auto received = [](Sink sink, const std::string& file, int master) {
            if (sink == Sink::File)
                return ReadBytes(file);
            if (sink != Sink::Terminal)
                return std::string();
            const std::string text = ReadAll(master);
            ::close(master);
            return text;
        };
        outcome.out = received(out, outFile, outMaster);
        outcome.err = received(err, errFile, errMaster);
        return outcome;
    }

    TempFolder folder;
    TempFolder outputs;  // the child's output files, away from the folder it works in
};

TEST_F(ReportStreamsTest, ReportThatCannotBeWrittenIsStatusTwoWithItsReason) {
    const std::string full =
        "pellowrin-convert: 標準出力に書き込めません。ディスクがいっぱいです。\n";
    const std::string closed =
        "pellowrin-convert: 標準出力に書き込めません。パイプの読み取り側が閉じられています。\n";
    const std::vector<std::vector<std::string>> calls = {
        {"--json", "--overwrite", "part.cls"},
        {"--overwrite", "part.cls"},
        {"--json", "--overwrite", "-j", "2", "part.cls", "other.cls"},
        {"--version"},
        {"--help"},
    };
    for (const auto& arguments : calls) {
        const bool converts = arguments.size() > 1;
        const bool json = arguments.front() == "--json";
        for (const Sink sink : {Sink::Full, Sink::ClosedPipe}) {
            SCOPED_TRACE(testing::Message() << arguments.size() << " arguments, " << arguments[0]
                                            << (sink == Sink::Full ? ", full" : ", closed pipe"));
            std::filesystem::remove(PathOf(folder / "_ncf/part.ncf"));
            const Outcome outcome = Run(arguments, sink);
            EXPECT_EQ(outcome.exitStatus, 2);
            const std::string& reason = sink == Sink::Full ? full : closed;
            if (json || !converts) {
                EXPECT_EQ(outcome.err, reason);
            } else {
                // The messages of the run stand before it.
                ASSERT_GE(outcome.err.size(), reason.size());
                EXPECT_EQ(outcome.err.substr(outcome.err.size() - reason.size()), reason);
                EXPECT_EQ(outcome.err.find("ncf を作成しました。\n"), 0u) << outcome.err;
            }
            // The NC file was written; only its report is lost.
            EXPECT_EQ(Exists(folder / "_ncf/part.ncf"), converts);
        }
    }

    // Standard error full: the report on standard output is whole, and the status says that
    // something was lost.
    const Outcome lostMessages = Run({"--overwrite", "part.cls"}, Sink::File, Sink::Full);
    EXPECT_EQ(lostMessages.exitStatus, 2);
    EXPECT_EQ(Lines(lostMessages.out).size(), 16u);
    const Outcome written = Run({"--overwrite", "part.cls"}, Sink::File, Sink::File);
    EXPECT_EQ(written.exitStatus, 0);
    EXPECT_EQ(written.out, lostMessages.out);
}

TEST_F(ReportStreamsTest, JsonOnATerminalIsNothingButTheObjects) {
    const Outcome json = Run({"--json", "--overwrite", "part.cls"}, Sink::File, Sink::Terminal);
    EXPECT_EQ(json.exitStatus, 0);
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(Lines(json.out).size(), 1u);
    EXPECT_EQ(json.out.find("{\"clsf\":\"part.cls\",\"outcome\":\"written\""), 0u) << json.out;

    // The same terminal shows the progress line of a run without --json.
    const Outcome plain = Run({"--overwrite", "part.cls"}, Sink::File, Sink::Terminal);
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_NE(plain.err.find("\r 123\x1b[K"), std::string::npos) << plain.err;
}

}  // namespace
}  // namespace pellowrin::test

#endif
