#include "platform/TextEncoding.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace pellowrin {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

#if defined(_WIN32)

std::string WideToUtf8(const wchar_t* text, int length) {
    if (length <= 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// One character at a time, so that a bad byte costs one replacement and no more.
std::string DecodeWithCodePage(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Windows gives these five bytes of no character the code points U+0080 and
        // U+F8F0..U+F8F3; shown as no character, as on the other systems.
        if (lead == 0x80 || lead == 0xA0 || lead >= 0xFD) {
            out += kReplacement;
            ++i;
            continue;
        }
        const int width = (IsDBCSLeadByteEx(932, lead) && i + 1 < bytes.size()) ? 2 : 1;
        wchar_t wide[2];
        const int got =
            MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data() + i, width, wide, 2);
        if (got > 0) {
            out += WideToUtf8(wide, got);
            i += static_cast<std::size_t>(width);
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

#else

// One converter per thread, opened on first use and kept: opening it costs more than a short
// word's decoding.
class Cp932Converter {
  public:
    Cp932Converter() : m_cd(iconv_open("UTF-8", "CP932")) {}
    ~Cp932Converter() {
        if (Ready())
            iconv_close(m_cd);
    }
    Cp932Converter(const Cp932Converter&) = delete;
    Cp932Converter& operator=(const Cp932Converter&) = delete;

    bool Ready() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    std::string Decode(std::string_view bytes) {
        std::string out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* next = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(m_cd, &in, &inLeft, &next, &outLeft);
            const int error = errno;
            out.append(buffer, static_cast<std::size_t>(next - buffer));
            if (result != static_cast<std::size_t>(-1))
                continue;
            if (error == E2BIG)
                continue;
            // EILSEQ or a character cut off by the end (EINVAL): the byte at the stop point
            // is bad; replace it and go on with the next one.
            out += kReplacement;
            ++in;
            --inLeft;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    iconv_t m_cd;
};

std::string DecodeWithCodePage(std::string_view bytes) {
    thread_local Cp932Converter converter;
    if (converter.Ready())
        return converter.Decode(bytes);
    // Without the converter, ASCII passes and every other byte is replaced.
    std::string out;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        } else {
            out += kReplacement;
        }
    }
    return out;
}

#endif

}  // namespace

std::size_t CompleteUtf8Prefix(std::string_view bytes) {
    // The last lead byte is at most three places from the end.
    std::size_t start = bytes.size();
    for (int back = 0; back < 4 && start > 0; ++back, --start) {
        const auto byte = static_cast<unsigned char>(bytes[start - 1]);
        if (IsContinuation(byte))
            continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return start - 1 + length <= bytes.size() ? bytes.size() : start - 1;
    }
    return bytes.size();
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            code = b0 & 0x1F;
            minimum = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            code = b0 & 0x0F;
            minimum = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            code = b0 & 0x07;
            minimum = 0x10000;
        } else {
            return false;  // a continuation byte, C0/C1 overlong leads, or F5..FF
        }
        if (n - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if (!IsContinuation(b))
                return false;
            code = (code << 6) | (b & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF)
            return false;
        if (code >= 0xD800 && code <= 0xDFFF)
            return false;
        i += length;
    }
    return true;
}

std::string DecodeCp932(std::string_view bytes) {
    return DecodeWithCodePage(bytes);
}

std::string DecodeForDisplay(std::string_view bytes) {
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return DecodeCp932(bytes);
}

std::string DecodeListForDisplay(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = bytes.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? bytes.size() : comma;
        out += DecodeForDisplay(bytes.substr(start, end - start));
        if (comma == std::string_view::npos)
            break;
        out += ',';
        start = comma + 1;
    }
    return out;
}

}  // namespace pellowrin
