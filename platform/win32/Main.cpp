// The program's entry point on Windows: the main dialog runs modally, and the program ends when
// it closes, without a message loop of its own.

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include "app/MyDlg.h"
#include "platform/win32/DialogWindow.h"
#include "platform/win32/Wide.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    pellowrin::win32::DialogWindow window;
    pellowrin::MyDlg dialog(window);
    window.Attach(dialog);

    // A file named on the command line ("open with", a file dropped on the program's icon) is
    // chosen as a file dropped on the window.
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        if (argc >= 2)
            window.SetStartFile(pellowrin::win32::Narrow(argv[1]));
        LocalFree(argv);
    }
    window.RunModal();
    return 0;
}
