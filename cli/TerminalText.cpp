/*
 * Walks the bytes once and replaces control characters with printable escapes, copying other
 * bytes, so UTF-8 text stays intact.
 */
#include "cli/TerminalText.h"

#include <cstdio>

namespace pellowrin::cli {

std::string EscapeControls(std::string_view text, bool keepLineFeeds) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char escaped[8];
        if ((byte < 0x20 && (byte != '\n' || !keepLineFeeds)) || byte == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04X",
                          static_cast<unsigned char>(text[i + 1]));
            shown += escaped;
            // The pair C2 85 became one escape, so its second byte is skipped.
            ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

}  // namespace pellowrin::cli
