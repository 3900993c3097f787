// The program's entry point on Windows: the main dialog runs modally, and the program ends when
// it closes, without a message loop of its own.

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/MyDlg.h"
#include "app/WindowCommandLine.h"
#include "platform/Cores.h"
#include "platform/FileServices.h"
#include "platform/win32/ConsoleText.h"
#include "platform/win32/Wide.h"
#include "shells/win32/DialogWindow.h"

namespace {

// A program of the window subsystem has no console of its own. Its text goes where standard
// output was sent (a file or a pipe: in the code page with CR LF, as pellowrin-convert writes
// it), else to the console of the program that started it, else into a message box.
void Show(std::string_view text) {
    const std::wstring wide = pellowrin::win32::Widen(text);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // A handle that was never given, or one left over that names nothing, is no output.
    const DWORD type =
        out == nullptr || out == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : GetFileType(out);
    DWORD written = 0;
    DWORD mode = 0;
    if (type == FILE_TYPE_CHAR && GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) {
        const std::string bytes =
            pellowrin::win32::RedirectedText(text, pellowrin::win32::RedirectedCodePage());
        WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
            CloseHandle(console);
            return;
        }
    }
    // A box needs no line end after its last line.
    const std::wstring shown = wide.substr(0, wide.find_last_not_of(L'\n') + 1);
    MessageBoxW(nullptr, shown.c_str(), L"Pellowrin", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::vector<std::string> arguments;
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 1; i < argc; ++i)
            arguments.push_back(pellowrin::win32::Narrow(argv[i]));
        LocalFree(argv);
    }
    // Help and version are answered without a window, as on Linux.
    if (const std::string_view answer = pellowrin::AnswerInsteadOfWindow(arguments);
        !answer.empty()) {
        Show(answer);
        return 0;
    }

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    pellowrin::win32::DialogWindow window;
    pellowrin::MyDlg dialog(window);
    // The one count of threads for the whole program, which every run takes its own from.
    dialog.GetConverter().Tuning().parallelism = pellowrin::Parallelism(pellowrin::UsableCores());
    window.Attach(dialog);

    // A file named on the command line ("open with", a file dropped on the program's icon) is
    // chosen as a file dropped on the window, in full as the chooser gives it.
    if (!arguments.empty())
        window.SetStartFile(pellowrin::FullPath(arguments.front()));
    window.RunModal();
    return 0;
}
