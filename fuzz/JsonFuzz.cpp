// One file of pellowrin-convert on a real file whose name and bytes come from the fuzzer:
// whatever they are, with --json standard output is one well-formed JSON object of valid UTF-8
// without a raw control byte and the exit status agrees with its outcome; as plain text on a
// terminal, no control character but the line feed reaches the terminal.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/ConvertCommand.h"
#include "platform/TextEncoding.h"

namespace {

namespace fs = std::filesystem;

// kNcExists has an effect only together with kHaveOutputFolder, since the old file is put inside
// that folder. kTerminalText switches the whole run from the JSON checks to the terminal check.
enum Flag : std::uint8_t {
    kOverwrite = 1,
    kShowMaxLines = 2,
    kHaveOutputFolder = 4,
    kNcExists = 8,
    kStrict = 16,
    kMakeFolder = 32,
    kTerminalText = 64,  // plain text instead of JSON, both streams terminals
};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "property violated: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// A terminal obeys control characters; only the line feed may reach one.
void CheckTerminalText(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The C1 controls U+0080 to U+009F are two bytes in UTF-8, 0xC2 and then 0x80 to 0x9F.
        // U+009B, for one, is C2 9B and can start a terminal sequence just as ESC [ does. The
        // second byte alone is not tested, because it is also a normal continuation byte of other
        // characters.
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\n') || c == 0x7F || c1)
            Fail("a raw control character on a terminal", text);
    }
}

// A strict reader of JSON text: true when the whole text is one value.
class JsonReader {
  public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    // Reading one value is not enough: text left behind it, such as a second object, makes m_at
    // stop short of the end and the result false.
    bool WholeValue() {
        SkipSpace();
        if (!Value())
            return false;
        SkipSpace();
        return m_at == m_text.size();
    }

  private:
    bool Value() {
        // Bounds the recursion between Value and Sequence, so deep nesting gives false and not a
        // stack overflow. A plain value counts as a level too. The early return leaves m_depth
        // raised, which does not matter because one false ends the whole reading.
        if (++m_depth > 64)
            return false;
        bool ok = false;
        if (Peek('{')) {
            ok = Sequence('}', true);
        } else if (Peek('[')) {
            ok = Sequence(']', false);
        } else if (Peek('"')) {
            ok = String();
        } else {
            ok = Literal();
        }
        --m_depth;
        return ok;
    }

    // Reads an object (members true) or an array. m_at must stand on the opening bracket, which is
    // skipped without a test.
    bool Sequence(char close, bool members) {
        ++m_at;
        SkipSpace();
        if (Peek(close)) {
            ++m_at;
            return true;
        }
        while (true) {
            if (members) {
                if (!Peek('"') || !String())
                    return false;
                SkipSpace();
                if (!Peek(':'))
                    return false;
                ++m_at;
                SkipSpace();
            }
            if (!Value())
                return false;
            SkipSpace();
            // After a comma the loop demands another element, so [1,] fails: Value meets the
            // bracket and finds no digits. In an object the missing quote of the next name fails
            // it.
            if (Peek(',')) {
                ++m_at;
                SkipSpace();
                continue;
            }
            if (!Peek(close))
                return false;
            ++m_at;
            return true;
        }
    }

    // m_at must stand on the opening quote. Bytes from 0x80 up pass unchecked here; the caller
    // tests the UTF-8 of the whole text separately.
    bool String() {
        ++m_at;
        while (m_at < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (m_at >= m_text.size())
                return false;
            const char escape = m_text[m_at++];
            if (escape == 'u') {
                for (int i = 0; i < 4; ++i) {
                    if (m_at >= m_text.size() ||
                        !std::isxdigit(static_cast<unsigned char>(m_text[m_at++])))
                        return false;
                }
            } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }

    bool Literal() {
        for (std::string_view word : {"true", "false", "null"}) {
            // Matches a prefix only: for "truex" it stops behind "true", and the x is refused by
            // whoever reads on.
            if (m_text.substr(m_at).starts_with(word)) {
                m_at += word.size();
                return true;
            }
        }
        return Number();
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool Number() {
        const auto digits = [this] {
            const std::size_t from = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
            return m_at - from;
        };
        if (Peek('-'))
            ++m_at;
        // Noted before digits() moves m_at. For -012 it is true and whole is 3, so the number is
        // refused; 0 and -0.5 have a whole part of one digit and pass.
        const bool leadingZero = Peek('0');
        const std::size_t whole = digits();
        if (whole == 0 || (leadingZero && whole > 1))
            return false;
        if (Peek('.')) {
            ++m_at;
            // A point or an exponent needs at least one digit behind it, so 1. and 1e+ are
            // refused.
            if (digits() == 0)
                return false;
        }
        if (Peek('e') || Peek('E')) {
            ++m_at;
            if (Peek('+') || Peek('-'))
                ++m_at;
            if (digits() == 0)
                return false;
        }
        return true;
    }

    // False at the end of the text, so callers need no bounds test of their own.
    bool Peek(char c) const { return m_at < m_text.size() && m_text[m_at] == c; }
    void SkipSpace() {
        while (m_at < m_text.size() &&
               std::string_view(" \t\r\n").find(m_text[m_at]) != std::string_view::npos)
            ++m_at;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    int m_depth = 0;
};

// Made once per process and shared by all inputs, which is why each input empties it first.
// mkdtemp replaces the X characters in pattern itself, so pattern holds the real name afterwards.
const fs::path& WorkFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "pellowrin-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

// A file name of the fuzzer's bytes that the file system can hold.
std::string FileName(std::string_view bytes) {
    // The cut at 200 bytes leaves room for a longer ending such as .ncf within the usual limit of
    // 255 bytes for a name.
    std::string name(bytes.substr(0, 200));
    for (char& c : name) {
        // A slash would point into another folder, and a zero byte would end the name early in
        // system calls.
        if (c == '/' || c == '\0')
            c = '_';
    }
    // An empty name and "." mean the work folder itself and ".." its parent; none of them can be
    // written as a file.
    if (name.empty() || name == "." || name == "..")
        name = "x";
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes are needed before any content: the flags and the length of the name.
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[0];
    // The wanted length is capped at what is there: with 10 bytes in all and a length byte of 200,
    // the name takes the remaining 8 and the clsf is empty.
    const std::size_t nameLength = std::min<std::size_t>(data[1], size - 2);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string name = FileName(bytes.substr(0, nameLength));
    const std::string_view clsf = bytes.substr(nameLength);

    const fs::path& folder = WorkFolder();
    std::error_code error;
    // A file left from the previous input could change this outcome, and a finding would not
    // repeat from its input alone.
    for (const auto& entry : fs::directory_iterator(folder, error))
        fs::remove_all(entry.path(), error);
    const fs::path clsfPath = folder / name;
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // ConvertFile reads them.
    std::ofstream(clsfPath, std::ios::binary) << clsf;
    if ((flags & kHaveOutputFolder) != 0) {
        fs::create_directory(folder / "_ncf", error);
        if ((flags & kNcExists) != 0) {
            // Cuts at the last point: part.v2.cls gives part.v2.ncf. A name without a point gives
            // just .ncf.
            const auto dot = name.find_last_of('.');
            const std::string base = dot == std::string::npos ? std::string() : name.substr(0, dot);
            std::ofstream(folder / "_ncf" / (base + ".ncf"), std::ios::binary) << "old\r\n";
        }
    }

    pellowrin::cli::ConvertOptions options;
    options.overwrite = (flags & kOverwrite) != 0;
    options.showMaxLines = (flags & kShowMaxLines) != 0;
    options.strict = (flags & kStrict) != 0;
    options.mkdir = (flags & kMakeFolder) != 0;
    options.json = (flags & kTerminalText) == 0;
    std::ostringstream out;
    std::ostringstream err;
    pellowrin::cli::Console console;
    // Both streams count as terminals exactly in the plain text mode, where the control character
    // check applies.
    console.outIsTerminal = console.errIsTerminal = !options.json;
    const int status = pellowrin::cli::ConvertFile(options, pellowrin::Parallelism(),
                                                   clsfPath.string(), out, err, console);
    if (!options.json) {
        CheckTerminalText(out.str());
        CheckTerminalText(err.str());
        return 0;
    }
    const std::string json = out.str();

    if (!pellowrin::IsValidUtf8(json))
        Fail("JSON output is not valid UTF-8", json);
    if (json.empty() || json.back() != '\n')
        Fail("JSON output does not end with one line feed", json);
    // The last byte is left out because it is the line feed just tested; any other line feed fails
    // here, so the object stands on one line.
    for (std::size_t i = 0; i + 1 < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        if (c < 0x20 || c == 0x7F)
            Fail("a raw control byte in the JSON output", json);
    }
    if (!JsonReader(json).WholeValue())
        Fail("JSON output is not one JSON value", json);
    if (!err.str().empty())
        Fail("--json wrote to standard error", err.str());
    // Quotes inside a JSON string are escaped, so these patterns cannot match within a file name
    // or a message, only a real member written without spaces.
    const char* expected = status == 0   ? "\"outcome\":\"written\""
                           : status == 1 ? "\"outcome\":\"error\""
                           : status == 2 ? "\"outcome\":\"file_error\""
                           : status == 3 ? "\"outcome\":\"declined\""
                           : status == 4 ? "\"outcome\":\"refused\""
                                         : "?";
    if (json.find(expected) == std::string::npos)
        Fail("exit status and outcome disagree", std::to_string(status) + " " + json);
    return 0;
}
