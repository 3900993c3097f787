// pellowrin.exe as a script or a console starts it: --help and --version are written where
// standard output goes, or into a message box when it goes nowhere, and the program ends with
// status 0 and no window of its own. Every other argument is still the file the window opens.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/WindowCommandLine.h"
#include "platform/win32/Wide.h"
#include "tests/RunProgram.h"
#include "tests/win32/WindowTestSupport.h"

namespace pellowrin::win32 {
namespace {

using namespace test;

// Far longer than an answer takes; a window or a box waits for its user for ever.
constexpr DWORD kPromptMs = 20000;

std::wstring Program() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"pellowrin.exe";
}

// The visible top-level windows of a process, each as its class and title.
std::vector<std::string> WindowsOf(DWORD processId, std::vector<HWND>* handles = nullptr) {
    struct Search {
        DWORD processId;
        std::vector<std::string> found;
        std::vector<HWND> handles;
    } search{processId, {}, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.processId && IsWindowVisible(window)) {
                s.found.push_back(Narrow(ClassOf(window)) + " \"" + TextOf(window) + "\"");
                s.handles.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (handles)
        *handles = search.handles;
    return search.found;
}

// The first window the process shows, once it is idle; null when none came promptly.
HWND FirstWindowOf(const PROCESS_INFORMATION& process) {
    std::vector<HWND> handles;
    for (DWORD waited = 0; waited < kPromptMs; waited += 50) {
        if (WaitForInputIdle(process.hProcess, 50) == 0 &&
            !WindowsOf(process.dwProcessId, &handles).empty())
            return handles.front();
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
            return nullptr;
        Sleep(50);
    }
    return nullptr;
}

enum class Output { kFile, kPipe, kNowhere };

struct Started {
    PROCESS_INFORMATION process{};
    HANDLE read = nullptr;   // the reading end of the pipe
    std::string outputPath;  // or the file

    Started() = default;
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started() {
        if (process.hProcess) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        if (read)
            CloseHandle(read);
    }

    // The status once it ended promptly; otherwise the windows it shows make the failure.
    DWORD Status() {
        if (WaitForSingleObject(process.hProcess, kPromptMs) != WAIT_OBJECT_0) {
            std::string shown;
            for (const std::string& window : WindowsOf(process.dwProcessId))
                shown += "\n  " + window;
            ADD_FAILURE() << "still running; its windows:" << shown;
            return 99;
        }
        DWORD status = 99;
        GetExitCodeProcess(process.hProcess, &status);
        return status;
    }

    std::string Output() {
        if (!outputPath.empty())
            return ReadFile(outputPath);
        std::string bytes;
        char buffer[4096];
        DWORD got = 0;
        while (read && ::ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        return bytes;
    }
};

// Starts the program with the arguments in the folder, its standard output sent to a file
// there, to a pipe, or nowhere, and without the tests' console (it may still attach to one).
void Start(Started& started, const std::wstring& arguments, Output output,
           const TempFolder& folder) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE write = nullptr;
    if (output == Output::kFile) {
        started.outputPath = folder / "out.txt";
        write = CreateFileW(PathOf(started.outputPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(write, INVALID_HANDLE_VALUE);
    } else if (output == Output::kPipe) {
        // Large enough for the help: the program never waits for the reader.
        ASSERT_TRUE(CreatePipe(&started.read, &write, &inherited, 65536));
        SetHandleInformation(started.read, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    std::wstring commandLine = L"\"" + Program() + L"\" " + arguments;
    const BOOL made =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                       nullptr, folder.Path().c_str(), &startup, &started.process);
    if (write)
        CloseHandle(write);
    ASSERT_TRUE(made) << GetLastError();
}

// Help and version, each in every form and with a file named beside it, as the Linux program
// answers them, in the bytes that pellowrin-convert writes.
TEST(Win32ProgramArgumentsTest, HelpAndVersionAreWrittenToARedirectedOutput) {
    const std::string version = "pellowrin (Pellowrin) " PELLOWRIN_VERSION "\r\n";
    const std::string help = pellowrin::test::Redirected(kWindowHelp);
    const struct {
        const wchar_t* arguments;
        std::string written;
    } cases[] = {
        {L"--version", version}, {L"-V", version},           {L"--help", help},
        {L"-h", help},           {L"部品.cls --help", help},
    };
    ASSERT_TRUE(kWindowHelp.starts_with("使い方: pellowrin [CLSF]\n"));
    ASSERT_TRUE(help.starts_with(GetACP() == 932 ? "\x8E\x67\x82\xA2\x95\xFB: pellowrin [CLSF]\r\n"
                                                 : "???: pellowrin [CLSF]\r\n"))
        << help;
    for (const Output output : {Output::kFile, Output::kPipe}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(Narrow(c.arguments) + (output == Output::kFile ? " > file" : " | pipe"));
            TempFolder folder;
            Started started;
            Start(started, c.arguments, output, folder);
            EXPECT_EQ(started.Status(), 0u);
            EXPECT_EQ(started.Output(), c.written);
            // A program that waits for its user fails every case alike, each after the wait.
            if (HasFailure())
                return;
        }
    }
}

// With no output and no console to attach to, the text is shown in a message box; the program
// ends once it is closed.
TEST(Win32ProgramArgumentsTest, WithoutAnOutputTheTextIsShownInABox) {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        GTEST_SKIP() << "the tests write to a console, which the program would attach to";
    // The tests' own output goes to a file or a pipe; without a console of theirs, the
    // program has none to attach to.
    FreeConsole();
    TempFolder folder;
    Started started;
    Start(started, L"--version", Output::kNowhere, folder);
    const HWND box = FirstWindowOf(started.process);
    ASSERT_NE(box, nullptr) << WindowsOf(started.process.dwProcessId).size() << " windows";
    EXPECT_EQ(TextOf(box), "Pellowrin");
    EXPECT_EQ(ClassOf(box), L"#32770");
    EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), "pellowrin (Pellowrin) " PELLOWRIN_VERSION);
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(started.Status(), 0u);
}

// Started from a console without a redirection, the text is written into that console, the
// Japanese readable in either code page, each line on a line of its own.
TEST(Win32ProgramArgumentsTest, FromAConsoleTheTextIsWrittenIntoIt) {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        GTEST_SKIP() << "the tests write to a console of their own";
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO before{};
    GetConsoleScreenBufferInfo(console, &before);
    TempFolder folder;
    {
        Started started;
        Start(started, L"--help", Output::kNowhere, folder);
        EXPECT_EQ(started.Status(), 0u);
    }
    std::wstring shown(static_cast<std::size_t>(before.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, shown.data(), static_cast<DWORD>(shown.size()),
                                {0, before.dwCursorPosition.Y}, &read);
    CONSOLE_SCREEN_BUFFER_INFO after{};
    GetConsoleScreenBufferInfo(console, &after);
    CloseHandle(console);
    FreeConsole();
    EXPECT_EQ(Narrow(shown).substr(0, Narrow(shown).find_last_not_of(' ') + 1),
              "使い方: pellowrin [CLSF]");
    EXPECT_EQ(after.dwCursorPosition.X, 0);
    EXPECT_EQ(after.dwCursorPosition.Y, before.dwCursorPosition.Y + 10);
}

// An option the program does not know is still the file it opens with, as is an option named
// after "--": the window opens and writes nothing.
TEST(Win32ProgramArgumentsTest, OtherArgumentsStillOpenTheWindow) {
    for (const wchar_t* arguments : {L"--frobnicate", L"-- --help"}) {
        SCOPED_TRACE(Narrow(arguments));
        TempFolder folder;
        Started started;
        Start(started, arguments, Output::kFile, folder);
        ASSERT_NE(FirstWindowOf(started.process), nullptr);
        EXPECT_EQ(WindowsOf(started.process.dwProcessId),
                  std::vector<std::string>{"#32770 \"Pellowrin\""});
        EXPECT_EQ(started.Output(), "");
    }
}

}  // namespace
}  // namespace pellowrin::win32
