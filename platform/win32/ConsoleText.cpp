#include "platform/win32/ConsoleText.h"

#include <windows.h>

namespace pellowrin::win32 {

unsigned RedirectedCodePage() {
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetACP();
}

std::string RedirectedText(std::string_view utf8, unsigned codePage) {
    std::string crlf;
    crlf.reserve(utf8.size() + utf8.size() / 16);
    for (const char c : utf8) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    if (codePage == CP_UTF8 || crlf.empty())
        return crlf;
    const int length = static_cast<int>(crlf.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, crlf.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, crlf.data(), length, wide.data(), size);
    // Some code pages (the ISO 2022 and GB 18030 ones) take neither the flag nor a default
    // character; every code page that a console or a system can have does.
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    const char* question = "?";
    int bytes =
        WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, question, nullptr);
    if (bytes == 0) {
        flags = 0;
        question = nullptr;
        bytes =
            WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, question, nullptr);
    }
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), bytes, question, nullptr);
    return out;
}

}  // namespace pellowrin::win32
