#pragma once

#include <cstdio>
#include <ostream>
#include <string_view>

namespace pellowrin::cli {

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped.
inline void WriteJsonString(std::ostream& out, std::string_view text) {
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            out << "\\\"";
        } else if (c == '\\') {
            out << "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out << escaped;
        } else {
            out << c;
        }
    }
    out << '"';
}

}  // namespace pellowrin::cli
