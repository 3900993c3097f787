#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace pellowrin {

// Text mode of the workshop's files: CR LF on disk, LF in memory.

// Appends text to out with every LF stored as CR LF.
inline void AppendCrLf(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + text.size() / 16 + 16);
    while (!text.empty()) {
        const void* lf = std::memchr(text.data(), '\n', text.size());
        const std::size_t run =
            lf == nullptr ? text.size() : static_cast<const char*>(lf) - text.data();
        out.append(text.data(), run);
        if (lf == nullptr)
            break;
        out += "\r\n";
        text.remove_prefix(run + 1);
    }
}

// The same in place: text already has the capacity for a CR before every LF (twice its size
// will do), so nothing is allocated.
inline void ExpandCrLfInPlace(std::string& text) {
    std::size_t from = text.size();
    const auto lineFeeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    text.resize(from + lineFeeds);
    std::size_t to = text.size();
    while (from != to) {
        const char c = text[--from];
        text[--to] = c;
        if (c == '\n')
            text[--to] = '\r';
    }
}

inline std::string ToCrLf(std::string_view text) {
    std::string out;
    AppendCrLf(out, text);
    return out;
}

// Only a CR directly before an LF goes; a lone CR, NUL or Ctrl-Z is an ordinary byte. Text
// without any CR is left as it is, without a pass that rewrites it. Returns the size left.
inline std::size_t DropCrBeforeLf(char* text, std::size_t size) {
    const void* firstCr = std::memchr(text, '\r', size);
    if (firstCr == nullptr)
        return size;
    std::size_t kept = static_cast<std::size_t>(static_cast<const char*>(firstCr) - text);
    for (std::size_t i = kept; i < size; ++i) {
        if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n')
            continue;
        text[kept++] = text[i];
    }
    return kept;
}

inline void DropCrBeforeLf(std::string& text) {
    text.resize(DropCrBeforeLf(text.data(), text.size()));
}

}  // namespace pellowrin
