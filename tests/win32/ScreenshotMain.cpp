// Shows the real window after a conversion of the given clsf, for tools/screenshot-windows.sh:
// the clsf is chosen as the program's argument is, the create button runs, every question is
// answered Yes and every other box OK once shown, and the window stays open for the given
// seconds.

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "app/MyDlg.h"
#include "shells/win32/DialogWindow.h"
#include "platform/win32/Wide.h"
#include "resources/Resource.h"
#include "tests/win32/WindowTestSupport.h"

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 2;
    const std::string clsf = pellowrin::win32::Narrow(argv[1]);
    const int seconds = argc >= 3 ? _wtoi(argv[2]) : 5;
    LocalFree(argv);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    pellowrin::win32::DialogWindow window;
    pellowrin::MyDlg dialog(window);
    window.Attach(dialog);
    window.SetStartFile(clsf);
    pellowrin::win32::test::BoxAnswerer boxes([&] { return window.Handle(); }, true);
    boxes.Queue(IDYES);

    pellowrin::win32::DialogWindow::TestHooks hooks;
    hooks.started = [&] {
        SendMessageW(GetDlgItem(window.Handle(), pellowrin::res::kIdOk), BM_CLICK, 0, 0);
        std::fflush(stdout);
        SetTimer(window.Handle(), 1, static_cast<UINT>(seconds) * 1000,
                 [](HWND hwnd, UINT, UINT_PTR, DWORD) { EndDialog(hwnd, 0); });
    };
    window.SetTestHooks(hooks);
    window.RunModal();
    return 0;
}
