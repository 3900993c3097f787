#pragma once

// What the Win32 file services offer the other Windows code beyond the file-services interface.

#include <string>
#include <string_view>

namespace pellowrin::win32 {

// The path as the Win32 file calls take it: UTF-16, and when it is long in the \\?\ form
// (\\?\UNC\server\share\... for a share), with which Windows takes up to 32767 characters
// whether or not long paths are enabled on the machine. A path that has a \\?\ or \\.\ form
// already is kept as it is.
std::wstring Win32Path(std::string_view utf8);
std::wstring Win32Path(std::wstring path);

}  // namespace pellowrin::win32
