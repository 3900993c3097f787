#pragma once

// Text in UTF-16 and UTF-32, as an editor saves it, made from UTF-8 for the tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellowrin::test {

// The code points of valid UTF-8.
inline std::vector<std::uint32_t> CodePoints(std::string_view utf8) {
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        codes.push_back(code);
        i += length;
    }
    return codes;
}

inline void AppendUnit(std::string& out, std::uint32_t unit, std::size_t width, bool little) {
    for (std::size_t k = 0; k < width; ++k) {
        const std::size_t shift = 8 * (little ? k : width - 1 - k);
        out += static_cast<char>((unit >> shift) & 0xFF);
    }
}

// The text in UTF-16 or UTF-32 (width 2 or 4), with its byte-order mark or without.
inline std::string EncodeWide(std::string_view utf8, std::size_t width, bool little, bool mark) {
    std::string out;
    if (mark)
        AppendUnit(out, 0xFEFF, width, little);
    for (const std::uint32_t code : CodePoints(utf8)) {
        if (width == 2 && code >= 0x10000) {
            AppendUnit(out, 0xD800 + ((code - 0x10000) >> 10), 2, little);
            AppendUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF), 2, little);
        } else {
            AppendUnit(out, code, width, little);
        }
    }
    return out;
}

}  // namespace pellowrin::test
