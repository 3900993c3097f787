#include "convert/Messages.h"

#include <charconv>

namespace pellowrin::msg::detail {

std::string FormatArgs(const char* format, const FormatArg* args, std::size_t count) {
    std::string text;
    std::size_t next = 0;
    for (const char* c = format; *c != '\0'; ++c) {
        if (*c != '%' || (c[1] != 'd' && c[1] != 's' && c[1] != '%')) {
            text += *c;
            continue;
        }
        ++c;
        if (*c == '%') {
            text += '%';
            continue;
        }
        // A conversion without its argument stays empty, as with too few printf arguments
        // nothing sensible could be shown either.
        if (next >= count)
            continue;
        const FormatArg& arg = args[next++];
        if (arg.isText) {
            text += arg.text;
        } else {
            char digits[24];
            const auto result = std::to_chars(digits, digits + sizeof digits, arg.number);
            text.append(digits, result.ptr);
        }
    }
    return text;
}

}  // namespace pellowrin::msg::detail
