#pragma once

// Texts are UTF-8 inside the program; the Win32 calls take UTF-16.

#include <string>
#include <string_view>

namespace pellowrin::win32 {

// Invalid UTF-8 becomes U+FFFD, never an empty text.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace pellowrin::win32
