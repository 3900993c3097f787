#pragma once

#include <string>
#include <string_view>

namespace pellowrin {

// Text mode of the workshop's files: CR LF on disk, LF in memory.

inline std::string ToCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 16);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Only a CR directly before an LF goes; a lone CR, NUL or Ctrl-Z is an ordinary byte.
inline void DropCrBeforeLf(std::string& text) {
    std::size_t kept = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
            continue;
        text[kept++] = text[i];
    }
    text.resize(kept);
}

}  // namespace pellowrin
