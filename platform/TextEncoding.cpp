#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

namespace {

constexpr std::uint32_t kReplacementCode = 0xFFFD;

// How many code units at the start of a text without a mark are looked at to tell UTF-16 and
// UTF-32 by their NUL bytes.
constexpr std::size_t kUnitsLooked = 8;

// True when the first units of bytes are ASCII characters stored in units of this width, the
// character in the byte at `at` and NUL in every other: "F\0R\0" is UTF-16 LE.
bool AsciiInUnits(std::string_view bytes, std::size_t width, std::size_t at) {
    const std::size_t units = std::min(bytes.size() / width, kUnitsLooked);
    if (units < 2)
        return false;
    for (std::size_t i = 0; i < units * width; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool character = i % width == at;
        if (character ? (byte == 0 || byte >= 0x80) : byte != 0)
            return false;
    }
    return true;
}

std::size_t EncodeUtf8(std::uint32_t code, char* out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

// UTF-8 written over the wide text it is decoded from, behind the reading: a byte may go where
// the input has been read. Where the UTF-8 runs ahead of the reading (characters from U+0800 on
// take three bytes for two), the bytes wait in a spill until the reading has made room again,
// so the memory grows by that lead only.
class InPlaceOutput {
  public:
    explicit InPlaceOutput(char* data) : m_data(data) {}

    // free: the input before it has been read.
    void Put(const char* bytes, std::size_t count, std::size_t free) {
        if (m_spillStart == m_spill.size() && m_written + count <= free) {
            std::memcpy(m_data + m_written, bytes, count);
            m_written += count;
            return;
        }
        m_spill.append(bytes, count);
        Drain(free);
    }

    // The decoded text in the buffer, which is enlarged only when it must be.
    void Finish(TextBuffer& text, std::size_t size) {
        Drain(size);
        const std::size_t spilled = m_spill.size() - m_spillStart;
        if (spilled == 0) {
            text.Shrink(m_written);
            return;
        }
        TextBuffer larger;
        char* out = larger.Allocate(m_written + spilled);
        std::memcpy(out, m_data, m_written);
        std::memcpy(out + m_written, m_spill.data() + m_spillStart, spilled);
        text = std::move(larger);
    }

  private:
    void Drain(std::size_t free) {
        const std::size_t count = std::min(m_spill.size() - m_spillStart, free - m_written);
        std::memcpy(m_data + m_written, m_spill.data() + m_spillStart, count);
        m_written += count;
        m_spillStart += count;
        if (m_spillStart == m_spill.size()) {
            m_spill.clear();
            m_spillStart = 0;
        } else if (m_spillStart >= 4096 && m_spillStart * 2 >= m_spill.size()) {
            m_spill.erase(0, m_spillStart);
            m_spillStart = 0;
        }
    }

    char* m_data;
    std::size_t m_written = 0;
    std::string m_spill;
    std::size_t m_spillStart = 0;
};

void DecodeWide(TextBuffer& text, std::size_t width, bool littleEndian, std::size_t markSize) {
    const std::size_t size = text.View().size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.Data());
    const auto unitAt = [&](std::size_t at) {
        std::uint32_t unit = 0;
        for (std::size_t k = 0; k < width; ++k)
            unit = (unit << 8) | bytes[littleEndian ? at + width - 1 - k : at + k];
        return unit;
    };
    InPlaceOutput out(text.Data());
    std::size_t read = markSize;
    while (read < size) {
        std::uint32_t code = kReplacementCode;
        if (size - read < width) {
            read = size;  // a unit cut off at the end
        } else {
            code = unitAt(read);
            read += width;
            if (width == 2 && code >= 0xD800 && code <= 0xDBFF && size - read >= 2 &&
                unitAt(read) >= 0xDC00 && unitAt(read) <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (unitAt(read) - 0xDC00);
                read += 2;
            } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
                code = kReplacementCode;
            }
            if (code == '\r' && size - read >= width && unitAt(read) == '\n')
                continue;
        }
        char utf8[4];
        out.Put(utf8, EncodeUtf8(code, utf8), read);
    }
    out.Finish(text, size);
}

}  // namespace

TextForm DetectTextForm(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xFF\xFE\0\0"sv))
        return TextForm::Utf32Le;
    if (bytes.starts_with("\0\0\xFE\xFF"sv))
        return TextForm::Utf32Be;
    if (bytes.starts_with("\xEF\xBB\xBF"sv))
        return TextForm::Utf8WithMark;
    if (bytes.starts_with("\xFF\xFE"sv))
        return TextForm::Utf16Le;
    if (bytes.starts_with("\xFE\xFF"sv))
        return TextForm::Utf16Be;
    if (AsciiInUnits(bytes, 4, 0))
        return TextForm::Utf32Le;
    if (AsciiInUnits(bytes, 4, 3))
        return TextForm::Utf32Be;
    if (AsciiInUnits(bytes, 2, 0))
        return TextForm::Utf16Le;
    if (AsciiInUnits(bytes, 2, 1))
        return TextForm::Utf16Be;
    return TextForm::Utf8;
}

TextForm DecodeTextToUtf8(TextBuffer& text) {
    const std::string_view bytes = text.View();
    const TextForm form = DetectTextForm(bytes);
    // The mark's size: a text recognised by its NUL bytes has none.
    const auto mark = [&](std::string_view marked) {
        return bytes.starts_with(marked) ? marked.size() : 0;
    };
    switch (form) {
        case TextForm::Utf8:
            break;
        case TextForm::Utf8WithMark:
            text.DropFront(3);
            break;
        case TextForm::Utf16Le:
            DecodeWide(text, 2, true, mark("\xFF\xFE"));
            break;
        case TextForm::Utf16Be:
            DecodeWide(text, 2, false, mark("\xFE\xFF"));
            break;
        case TextForm::Utf32Le:
            DecodeWide(text, 4, true, mark(std::string_view("\xFF\xFE\0\0", 4)));
            break;
        case TextForm::Utf32Be:
            DecodeWide(text, 4, false, mark(std::string_view("\0\0\xFE\xFF", 4)));
            break;
    }
    return form;
}

}  // namespace pellowrin
