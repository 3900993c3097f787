// A stand-in for a program that the shell starts for a document: it appends one line to the
// file that PELLOWRIN_TEST_OPENED names, its role (the first argument) and then every further
// argument in brackets, in UTF-8.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

#include "platform/win32/Wide.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 2;
    std::string line = pellowrin::win32::Narrow(argv[1]);
    for (int i = 2; i < argc; ++i)
        line += " [" + pellowrin::win32::Narrow(argv[i]) + "]";
    line += "\n";
    LocalFree(argv);

    wchar_t record[32768] = {};
    if (!GetEnvironmentVariableW(L"PELLOWRIN_TEST_OPENED", record, 32768))
        return 2;
    const HANDLE file = CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
