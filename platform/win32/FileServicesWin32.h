#pragma once

// What the Win32 file services offer the other Windows code beyond the file-services interface.

#include <windows.h>

#include <string>
#include <string_view>

namespace pellowrin::win32 {

// The path as the Win32 file calls take it: UTF-16, and when it is long in the \\?\ form
// (\\?\UNC\server\share\... for a share), with which Windows takes up to 32767 characters
// whether or not long paths are enabled on the machine. A path that has a \\?\ or \\.\ form
// already is kept as it is.
std::wstring Win32Path(std::string_view utf8);
std::wstring Win32Path(std::wstring path);

// The console's control handler, installed with the first temporary file: Ctrl+C, Ctrl+Break,
// the closed console window, a logoff or shutdown remove the temporary files before Windows ends
// the program. Windows calls it on a thread of its own; the tests call it directly.
BOOL WINAPI ConsoleControl(DWORD event);

}  // namespace pellowrin::win32
