/*
 * Puts UTF-8 text on standard output and error and notices when a write to them is refused. On
 * Windows, StandardStreams swaps in buffers that convert for a console or a redirected stream; on
 * POSIX it only asks which streams are terminals. ReportStreams then wraps whatever buffers the
 * streams have at that moment, so it must be built after StandardStreams and destroyed before it.
 * Text thus passes the watcher first, then the converting buffer, then the system. Finish flushes
 * that chain and turns a kept failure into a message and an exit status.
 */
#include "cli/StandardStreams.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "cli/ExitStatus.h"
#include "platform/FileServices.h"
#include "platform/TextEncoding.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/win32/ConsoleText.h"
#else
#include <unistd.h>
#endif

namespace pellowrin::cli {

#if defined(_WIN32)

namespace {

std::string Narrow(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // With -1 as the length the size includes the terminating NUL, so an empty string gives 1 and
    // a failed conversion 0; both return "".
    if (size <= 1)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.pop_back();  // the terminating NUL
    return text;
}

// UTF-8 in, WriteConsoleW out.
class ConsoleBuffer : public std::streambuf {
  public:
    explicit ConsoleBuffer(HANDLE console) : m_console(console) { setp(m_bytes, m_bytes + kSize); }
    ~ConsoleBuffer() override { sync(); }

  protected:
    int_type overflow(int_type c) override {
        // Called when the buffer is full: flushing moves an unfinished character to the front and
        // so makes room for c.
        Flush(false);
        if (c != traits_type::eof()) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        // An explicit flush holds nothing back, not even a character whose last bytes are still to
        // come.
        Flush(true);
        return 0;
    }

  private:
    void Flush(bool all) {
        const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
        // A character split between two writes waits for its rest, to be shown as one.
        const std::size_t whole = all ? used : CompleteUtf8Prefix({pbase(), used});
        if (whole > 0) {
            const int size =
                MultiByteToWideChar(CP_UTF8, 0, pbase(), static_cast<int>(whole), nullptr, 0);
            std::wstring wide(static_cast<std::size_t>(size), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, pbase(), static_cast<int>(whole), wide.data(), size);
            DWORD written = 0;
            WriteConsoleW(m_console, wide.data(), static_cast<DWORD>(wide.size()), &written,
                          nullptr);
        }
        // The tail left over can overlap its new place, hence move and not copy. With 2 bytes of a
        // 3-byte character at the end of a full buffer, whole is 4094, the 2 bytes go to the front
        // and pbump(2) puts the next byte behind them, since setp has reset the write position.
        std::char_traits<char>::move(m_bytes, pbase() + whole, used - whole);
        setp(m_bytes, m_bytes + kSize);
        pbump(static_cast<int>(used - whole));
    }

    static constexpr std::size_t kSize = 4096;
    HANDLE m_console;
    char m_bytes[kSize];
};

// UTF-8 in, the text as both programs write it into a file or a pipe out: in the code page, with
// CR LF line ends.
class CodePageBuffer : public std::streambuf {
  public:
    CodePageBuffer(std::streambuf* target, UINT codePage) : m_target(target), m_codePage(codePage) {
        setp(m_bytes, m_bytes + kSize);
    }
    ~CodePageBuffer() override { sync(); }

    // From now on the bytes go through unchanged.
    void PassThrough() {
        // Text already buffered was written before the switch, so it must still leave in the code
        // page.
        Flush(true);
        m_passThrough = true;
    }

  protected:
    int_type overflow(int_type c) override {
        // Returning eof makes the stream go bad, and the watcher around this buffer records the
        // failure.
        if (!Flush(false))
            return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Flush(true) && m_target->pubsync() == 0 ? 0 : -1; }

  private:
    bool Flush(bool all) {
        const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
        const std::size_t whole = all ? used : CompleteUtf8Prefix({pbase(), used});
        const std::string text = Encode({pbase(), whole});
        // A short count is a failure too. The buffer is emptied either way, so refused text is not
        // tried again.
        const bool ok = m_target->sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
                        static_cast<std::streamsize>(text.size());
        std::char_traits<char>::move(m_bytes, pbase() + whole, used - whole);
        setp(m_bytes, m_bytes + kSize);
        pbump(static_cast<int>(used - whole));
        return ok;
    }

    std::string Encode(std::string_view utf8) const {
        return m_passThrough ? std::string(utf8) : win32::RedirectedText(utf8, m_codePage);
    }

    static constexpr std::size_t kSize = 4096;
    std::streambuf* m_target;
    UINT m_codePage;
    bool m_passThrough = false;
    char m_bytes[kSize];
};

// The console behind a standard handle, or nullptr for a file, a pipe or the NUL device.
HANDLE ConsoleOf(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, which is what tells a console from a file
    // or pipe. The handle is null when the process has no standard handle.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(Narrow(argv[i]));
    return arguments;
}

std::string ProgramFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit is cut and its length reported as the buffer size, so that counts
    // as unknown as well.
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    // The + 1 keeps the separator: in C:\tools\x.exe the last one is at 8, and the first 9
    // characters are C:\tools\.
    return Narrow(path.substr(0, path.find_last_of(L"\\/") + 1).c_str());
}

StandardStreams::StandardStreams() {
    // Whatever does not go to a console is written byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
    // In text mode the C runtime would put another CR before each LF of line ends that are already
    // CR LF.
    _setmode(_fileno(stderr), _O_BINARY);
    if (HANDLE out = ConsoleOf(STD_OUTPUT_HANDLE)) {
        m_outShown = true;
        m_outBuffer = std::make_unique<ConsoleBuffer>(out);
    } else {
        auto codePage =
            std::make_unique<CodePageBuffer>(std::cout.rdbuf(), win32::RedirectedCodePage());
        // A second pointer that does not own the buffer, kept for WriteOutputAsUtf8; it stays null
        // for a console.
        m_outCodePage = codePage.get();
        m_outBuffer = std::move(codePage);
    }
    m_savedOut = std::cout.rdbuf(m_outBuffer.get());
    if (HANDLE err = ConsoleOf(STD_ERROR_HANDLE)) {
        m_errShown = true;
        m_errBuffer = std::make_unique<ConsoleBuffer>(err);
        // The progress line needs "\r" and the erase-line sequence; consoles before
        // Windows 10 do not have them, and then it is left out.
        DWORD mode = 0;
        m_errIsTerminal = GetConsoleMode(err, &mode) &&
                          SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    } else {
        m_errBuffer =
            std::make_unique<CodePageBuffer>(std::cerr.rdbuf(), win32::RedirectedCodePage());
    }
    m_savedErr = std::cerr.rdbuf(m_errBuffer.get());
}

void StandardStreams::WriteOutputAsUtf8() {
    // The buffer stays where it is: whatever watches the stream is wrapped around it.
    if (m_outCodePage == nullptr)
        return;
    // Flushes through the stream, so that a watcher wrapped around the buffer sees a failure of
    // the earlier text.
    std::cout.flush();
    static_cast<CodePageBuffer*>(m_outCodePage)->PassThrough();
}

#else

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::string ProgramFolder() {
    std::error_code error;
    // On Linux this link names the running executable, however it was started; where it cannot be
    // read the folder is unknown.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path())
        return {};
    return program.parent_path().string() + "/";
}

StandardStreams::StandardStreams() {
    // No buffer is replaced here, so the saved pointers stay null and the destructor restores
    // nothing.
    m_errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    m_outShown = ::isatty(STDOUT_FILENO) == 1;
    m_errShown = m_errIsTerminal;
}

void StandardStreams::WriteOutputAsUtf8() {}

#endif

StandardStreams::~StandardStreams() {
    // Flush while the replaced buffers are still in place, then put the old ones back: the members
    // are freed after this body, and the streams outlive them.
    std::cout.flush();
    std::cerr.flush();
    if (m_savedOut != nullptr)
        std::cout.rdbuf(m_savedOut);
    if (m_savedErr != nullptr)
        std::cerr.rdbuf(m_savedErr);
}

// Passes everything on to the buffer it watches and keeps the system's error code of the first
// write that failed there.
class ReportStreams::Watched : public std::streambuf {
  public:
    explicit Watched(std::ostream& stream) : m_stream(stream), m_inner(stream.rdbuf()) {
        m_stream.rdbuf(this);
    }
    ~Watched() override { m_stream.rdbuf(m_inner); }

    std::ostream& Stream() { return m_stream; }
    bool Failed() const { return m_failed; }
    unsigned long Error() const { return m_error; }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        // This buffer has no put area of its own, so single characters arrive here at once and
        // nothing waits unseen in the watcher.
        if (traits_type::eq_int_type(m_inner->sputc(traits_type::to_char_type(c)),
                                     traits_type::eof())) {
            Fail();
            return traits_type::eof();
        }
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        const std::streamsize written = m_inner->sputn(text, count);
        if (written < count)
            Fail();
        return written;
    }
    int sync() override {
        // The inner buffer may hold text back, so a full disk can first show at a flush.
        if (m_inner->pubsync() == -1) {
            Fail();
            return -1;
        }
        return 0;
    }

  private:
    void Fail() {
        // Only the first error is kept, as later ones may merely follow from it.
        if (m_failed)
            return;
        m_failed = true;
#if defined(_WIN32)
        m_error = GetLastError();
#else
        m_error = static_cast<unsigned long>(errno);
#endif
    }

    std::ostream& m_stream;
    std::streambuf* m_inner;
    bool m_failed = false;
    unsigned long m_error = 0;
};

ReportStreams::ReportStreams()
    : m_out(std::make_unique<Watched>(std::cout)), m_err(std::make_unique<Watched>(std::cerr)) {
#if !defined(_WIN32)
    // Otherwise a write to a closed pipe would end the process before Finish could report EPIPE.
    // The setting holds for the whole process and is not undone.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// Defined here because unique_ptr needs the complete Watched to delete it.
ReportStreams::~ReportStreams() = default;

int ReportStreams::Finish(int status) {
    // Flush before asking for failures, since buffered text may be refused only now.
    m_out->Stream().flush();
    m_err->Stream().flush();
    if (m_out->Failed()) {
#if defined(_WIN32)
        const bool pipeClosed =
            m_out->Error() == ERROR_BROKEN_PIPE || m_out->Error() == ERROR_NO_DATA;
#else
        const bool pipeClosed = m_out->Error() == EPIPE;
#endif
        const std::string_view reason =
            pipeClosed ? std::string_view("パイプの読み取り側が閉じられています。")
                       : ReasonForError(m_out->Error());
        m_err->Stream() << "pellowrin-convert: 標準出力に書き込めません。" << reason << '\n'
                        << std::flush;
    }
    // Asked after the message, so a failure to write that message counts too. A status already
    // above kExitFileError is kept.
    if (m_out->Failed() || m_err->Failed())
        return std::max(status, kExitFileError);
    return status;
}

}  // namespace pellowrin::cli
