#pragma once

// Text that the programs write where their standard output or error goes when that is no
// console: a file or a pipe, which the user reads with Windows' own tools.

#include <string>
#include <string_view>

namespace pellowrin::win32 {

// The code page of redirected text: the console's output code page, as cmd's own output in the
// same file has it, or without a console the system's ANSI code page (932 on a Japanese
// Windows).
unsigned RedirectedCodePage();

// UTF-8 text as it goes into a file or a pipe: in the code page that type, findstr and Notepad
// read a text file in, with CR LF line ends. A character that the code page does not hold
// becomes "?": a best-fit look-alike could turn one file name into another.
std::string RedirectedText(std::string_view utf8, unsigned codePage);

}  // namespace pellowrin::win32
