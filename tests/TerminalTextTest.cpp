#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <string>

#include "cli/TerminalText.h"
#include "tests/TempFolder.h"

namespace pellowrin::cli {
namespace {

TEST(TerminalTextTest, ControlCharactersAreShownEscaped) {
    struct Case {
        std::string text;
        bool keepLineFeeds;
        std::string shown;
    };
    const Case cases[] = {
        {"SPINDL,漢字,COOLNT,", true, "SPINDL,漢字,COOLNT,"},
        {"a\x1b]0;title\x07z", true, "a\\x1B]0;title\\x07z"},
        {"\x1b[2J\r\t\x7f", true, "\\x1B[2J\\x0D\\x09\\x7F"},
        {"two\nlines\n", true, "two\nlines\n"},
        {"two\nlines", false, "two\\x0Alines"},
        {std::string("nul\0end", 7), true, "nul\\x00end"},
        // C1 controls as UTF-8 (U+009B is a CSI of its own); other two-byte characters stay.
        {"\xc2\x9b"
         "2J \xc2\x85 \xc2\xa0 \xc2\xbf",
         true, "\\u009B2J \\u0085 \xc2\xa0 \xc2\xbf"},
        // Bytes that are not UTF-8 (Shift JIS decoded elsewhere) and a cut-off lead byte stay.
        {"\x8a\xbf \xc2", true, "\x8a\xbf \xc2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(EscapeControls(c.text, c.keepLineFeeds), c.shown);
    }
}

#if defined(_WIN32)

TEST(TerminalTextTest, TerminalShowsControlBytesOfNamesAndWordsEscapedFilesKeepThem) {
    GTEST_SKIP() << "file names with control characters and pseudo-terminals exist on POSIX only";
}

#else

// pellowrin-convert with its standard output and error on a pseudo-terminal: everything it
// showed there, in the order it came.
std::string RunOnTerminal(const std::string& folder, const std::vector<std::string>& arguments) {
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0)
        return "forkpty failed";
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(PELLOWRIN_CONVERT_EXE)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(PELLOWRIN_CONVERT_EXE, argv.data());
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            shown.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has closed the terminal
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    return shown;
}

TEST(TerminalTextTest, TerminalShowsControlBytesOfNamesAndWordsEscapedFilesKeepThem) {
    test::TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "_ncf").c_str(), 0755), 0);
    const std::string name = "a\x1b]0;owned\x07.cls";
    test::WriteBytes(folder / name, "SP\x1b[2JX/1\nEND-OF-PATH\n");

    // Two files, so that every line carries the file name in front; the second is missing.
    const std::string shown = RunOnTerminal(folder.Path(), {name, "gone\x1b[31m.cls"});
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
    EXPECT_NE(shown.find("a\\x1B]0;owned\\x07.cls: ncf を作成しました。"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("a\\x1B]0;owned\\x07.cls: 未使用コマンド： SP\\x1B[2JX,"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("gone\\x1B[31m.cls」を開けません。"), std::string::npos) << shown;

    // Into a file the same run keeps every byte.
    const std::string command = "cd '" + folder.Path() +
                                "' && '" PELLOWRIN_CONVERT_EXE "' --overwrite '" + name +
                                "' >out.txt 2>err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(test::ReadBytes(folder / "out.txt").find("SP\x1b[2JX,"), std::string::npos);
}

#endif  // _WIN32

}  // namespace
}  // namespace pellowrin::cli
