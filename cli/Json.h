#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"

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

// A file name as the member key, "key":"name". A name that is not valid UTF-8 (a Linux name in
// another encoding) cannot be a JSON string as it is: the member then holds it with U+FFFD in
// place of each byte that is not part of valid UTF-8, so that it is never taken for the name of
// another file, and the member key_bytes follows with every byte of the name as two lower-case
// hex digits, which give the very name back.
inline void WriteJsonPath(std::ostream& out, std::string_view key, std::string_view path) {
    WriteJsonString(out, key);
    out << ':';
    if (IsValidUtf8(path)) {
        WriteJsonString(out, path);
        return;
    }
    std::string readable;
    for (std::size_t i = 0; i < path.size();) {
        // The shortest valid prefix is the whole character: a lead byte alone is never valid.
        std::size_t length = 1;
        while (length <= 4 && (i + length > path.size() || !IsValidUtf8(path.substr(i, length))))
            ++length;
        if (length > 4) {
            readable += "\xEF\xBF\xBD";
            ++i;
        } else {
            readable += path.substr(i, length);
            i += length;
        }
    }
    WriteJsonString(out, readable);
    out << ',';
    WriteJsonString(out, std::string(key) + "_bytes");
    out << ":\"";
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        out << kHex[byte >> 4] << kHex[byte & 0xF];
    }
    out << '"';
}

}  // namespace pellowrin::cli
