/*
 * Runs a program as a child process, waits for it to end, and returns its exit status with the
 * text it wrote. RunProgram picks the stream files in a temporary folder, calls the platform's
 * Start, and reads the files only after Start has returned. Files rather than pipes mean that a
 * child with much output never blocks on a reader. Windows and POSIX each have their own Start
 * with the same parameters, while Redirected turns expected text into the form such a file holds.
 */
#include "tests/RunProgram.h"

#include "tests/TempFolder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace pellowrin::test {

namespace {

#if defined(_WIN32)

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    // The first call only measures. With an explicit length no terminator is counted or written,
    // so the size fits the string exactly.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// One argument as the C runtime's command-line parser reads it back: quotes around it when
// needed, a backslash doubled where it stands before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    // An empty argument must still get its quotes, or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // For a\"b one backslash is pending at the quote, so three are written before it: two read
        // back as the backslash, the third escapes the quote. Before any other character
        // backslashes stay single.
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Trailing backslashes stand before the closing quote, so they are doubled too; otherwise the
    // last one would escape it.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The handle is inheritable, which the child needs to use it as a standard stream.
HANDLE OpenForChild(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Start(const std::string& program, const std::vector<std::string>& arguments,
          const std::string& workingFolder, const std::string& outPath,
          const std::string& errPath) {
    // CreateProcessW gets no separate program name, so the first word of this line names it; the
    // call also needs a writable buffer.
    std::wstring line;
    AppendQuoted(line, Wide(program));
    for (const std::string& argument : arguments) {
        line += L' ';
        AppendQuoted(line, Wide(argument));
    }
    HANDLE in = OpenForChild(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = OpenForChild(Wide(outPath), GENERIC_WRITE, CREATE_ALWAYS);
    // Sharing one handle gives both streams one file position, so they interleave instead of
    // overwriting each other.
    HANDLE err = errPath.empty() ? out : OpenForChild(Wide(errPath), GENERIC_WRITE, CREATE_ALWAYS);
    int status = -1;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        const std::wstring folder = Wide(workingFolder);
        // Without a console, so that what it writes into a file is in the ANSI code page.
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(process.hProcess, &code))
                status = static_cast<int>(code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    // A merged err is the same handle as out and must be closed only once.
    for (HANDLE handle : {in, out, err == out ? INVALID_HANDLE_VALUE : err}) {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    return status;
}

#else

int Start(const std::string& program, const std::vector<std::string>& arguments,
          const std::string& workingFolder, const std::string& outPath,
          const std::string& errPath) {
    // Built before the fork, because allocating memory is not async-signal-safe. The pointers
    // borrow from the parameters.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err =
            errPath.empty() ? out : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // From here a failure can reach the parent only as an exit status, 127.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0) {
            ::_exit(127);
        }
        // Changing folder after the opens keeps relative output paths based on the caller's
        // folder; a relative program path is resolved from the new one.
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0)
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int wait = 0;
    // A signal may interrupt the wait, which then has to be repeated.
    while (::waitpid(child, &wait, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child ended by a signal has no exit status and yields -1.
    return WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
}

#endif

}  // namespace

#if defined(_WIN32)
std::string Redirected(std::string_view utf8) {
    std::string crlf;
    for (const char c : utf8) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    const std::wstring wide = Wide(crlf);
    // Without best-fit mapping, a missing character becomes "?" rather than a look-alike.
    const int size = WideCharToMultiByte(GetACP(), WC_NO_BEST_FIT_CHARS, wide.data(),
                                         static_cast<int>(wide.size()), nullptr, 0, "?", nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(GetACP(), WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        bytes.data(), size, "?", nullptr);
    return bytes;
}
#else
std::string Redirected(std::string_view utf8) {
    return std::string(utf8);
}
#endif

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder, bool mergeErr) {
    TempFolder streams;
    const std::string outPath = streams / "stdout.txt";
    // The empty path tells Start to merge the streams.
    const std::string errPath = mergeErr ? std::string() : streams / "stderr.txt";
    ProgramResult result;
    result.exitStatus = Start(program, arguments, workingFolder, outPath, errPath);
    result.out = ReadBytes(outPath);
    if (!mergeErr)
        result.err = ReadBytes(errPath);
    return result;
}

}  // namespace pellowrin::test
