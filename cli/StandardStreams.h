#pragma once

#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace pellowrin::cli {

// The program's arguments as UTF-8, whatever the system hands over: on Windows the UTF-16
// command line (wmain), elsewhere the bytes as they are.
#if defined(_WIN32)
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);
#else
std::vector<std::string> Utf8Arguments(int argc, char** argv);
#endif

// The folder of the running program, UTF-8, with its separator at the end; "" when unknown.
std::string ProgramFolder();

// Standard output and error for UTF-8 text, for the life of the object. A stream that goes to
// a file or a pipe gets the bytes unchanged on POSIX; on Windows it gets the text in the
// console's output code page (the ANSI code page without a console) with CR LF line ends, as
// Windows' own tools read a text file. A Windows console gets the text as UTF-16, so Japanese
// reads right whatever its code page.
class StandardStreams {
  public:
    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    // Standard output takes UTF-8 bytes unchanged wherever it goes but to a console (JSON,
    // which a program reads).
    void WriteOutputAsUtf8();

    // Standard error is a terminal that understands "\r" and the erase-line sequence.
    bool ErrIsTerminal() const { return m_errIsTerminal; }
    // The stream is shown on a terminal or console, which would obey control characters.
    bool OutShownOnTerminal() const { return m_outShown; }
    bool ErrShownOnTerminal() const { return m_errShown; }

  private:
    bool m_errIsTerminal = false;
    bool m_outShown = false;
    bool m_errShown = false;
    std::unique_ptr<std::streambuf> m_outBuffer;
    std::unique_ptr<std::streambuf> m_errBuffer;
    std::streambuf* m_savedOut = nullptr;
    std::streambuf* m_savedErr = nullptr;
    std::streambuf* m_outCodePage = nullptr;  // standard output's, when it is not a console
};

// Watches standard output and error for the life of the object: the first write to each that
// the system refuses (a full disk, /dev/full, a pipe whose reader has gone) is kept with its
// reason, so that a report that was lost is never taken for one that was made. A closed pipe
// is such a refusal, not the end of the program (SIGPIPE is ignored).
class ReportStreams {
  public:
    ReportStreams();
    ~ReportStreams();
    ReportStreams(const ReportStreams&) = delete;
    ReportStreams& operator=(const ReportStreams&) = delete;

    // Flushes both streams. When standard output lost text, says so on standard error (while
    // that can still be written); when either lost text, the status is at least kExitFileError.
    int Finish(int status);

  private:
    class Watched;
    std::unique_ptr<Watched> m_out;
    std::unique_ptr<Watched> m_err;
};

}  // namespace pellowrin::cli
