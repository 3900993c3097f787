#include "platform/win32/FileServicesWin32.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "platform/FileServices.h"
#include "platform/FileServicesShared.h"
#include "platform/LineEnds.h"
#include "platform/TempNames.h"
#include "platform/TextBuffer.h"
#include "platform/win32/Wide.h"

namespace pellowrin {

namespace {

using namespace file_text;
using win32::Narrow;
using win32::Widen;
using win32::Win32Path;

std::string_view ReasonForWin32Error(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return kNotFound;
        case ERROR_ACCESS_DENIED:
            return kAccessDenied;
        case ERROR_WRITE_PROTECT:
            return kReadOnlyVolume;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return kDiskFull;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return kInUse;
        case ERROR_FILE_TOO_LARGE:
            return kTooLarge;
        case ERROR_FILENAME_EXCED_RANGE:
            return kNameTooLong;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return kNoMemory;
        case ERROR_TOO_MANY_OPEN_FILES:
            return kTooManyOpen;
        default:
            return kIoError;
    }
}

FileStatus LastError(const std::string& path, std::string_view what) {
    return FileStatus::Error(Describe(path, what, ReasonForWin32Error(GetLastError())));
}

// Where the name in a path begins: after its last separator.
std::size_t NameStart(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

// The one way a temporary file is named: "." + the target's name + ".tmp-" and a random part,
// in the folder that folderPrefix names with its separator, a name no other save uses. It is
// made with CREATE_NEW so that nothing existing is ever opened; a file left behind by a killed
// save is skipped over, never in the way.
HANDLE CreateUniqueTemporary(const std::wstring& folderPrefix, const std::wstring& target,
                             std::wstring& temp) {
    std::wstring name = target.substr(NameStart(target));
    // Short enough for the 255 UTF-16 units of a name, not cut inside a surrogate pair.
    std::size_t keep = std::min<std::size_t>(name.size(), 200);
    if (keep > 0 && keep < name.size() && name[keep - 1] >= 0xD800 && name[keep - 1] < 0xDC00)
        --keep;
    name.resize(keep);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = UniqueSuffix();
        temp = Win32Path(folderPrefix + L"." + name + L".tmp-" +
                         std::wstring(suffix.begin(), suffix.end()));
        // Shared for deletion only, so that Ctrl+C, a closed console window, SIGINT and SIGTERM
        // can remove it while it is open.
        HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// What the replaced file hands on to its successor, as the mode bits are on POSIX.
DWORD KeptAttributes(DWORD attributes) {
    return attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
}

// Windows refuses to replace a file that another program holds open with "access denied",
// the same code as a real lack of permission. Opening the target for deletion tells them
// apart: that is refused with access denied only when we may not delete it. Refused with a
// sharing violation, the file is open without delete sharing; granted, we may delete the
// file and only an open handle (one that shares delete) kept it in place.
DWORD WhyNotReplaced(const std::wstring& target, DWORD error) {
    if (error != ERROR_ACCESS_DENIED)
        return error;
    HANDLE probe =
        CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : error;
    CloseHandle(probe);
    return ERROR_SHARING_VIOLATION;
}

// The NC file during a run: a uniquely named file beside the target (or beside its folder while
// that is still to be made), which nobody else may read or write and Ctrl+C, Ctrl+Break, a
// closed console window, SIGINT and SIGTERM remove.
// It is moved into place only when complete; without replace by a move that fails when anything
// is there.
class WindowsPendingFile : public PendingFile {
  public:
    WindowsPendingFile(std::string path, bool makeFolder) : m_path(std::move(path)) {
        static const bool handled = SetConsoleCtrlHandler(win32::ConsoleControl, TRUE) != 0;
        (void)handled;
        const std::wstring target = Win32Path(m_path);
        std::wstring folderPrefix = target.substr(0, NameStart(target));
        if (makeFolder && folderPrefix.size() > 1) {
            const std::wstring folder = folderPrefix.substr(0, folderPrefix.size() - 1);
            if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
                m_folderToMake = folder;
                folderPrefix = folder.substr(0, NameStart(folder));
            }
        }
        m_file = CreateUniqueTemporary(folderPrefix, target, m_temp);
        if (m_file == INVALID_HANDLE_VALUE) {
            m_createError = GetLastError();
            return;
        }
        m_nameHandle = RegisterTempName(Narrow(m_temp));
    }

    ~WindowsPendingFile() override {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
        if (!m_placed && m_createError == 0)
            DeleteFileW(m_temp.c_str());
        UnregisterTempName(m_nameHandle);
    }

    void Append(std::string_view text) override {
        if (m_file == INVALID_HANDLE_VALUE || m_writeError != 0)
            return;
        m_buffer.clear();
        AppendCrLf(m_buffer, text);
        if (!WriteAll(m_file, m_buffer))
            m_writeError = GetLastError();
    }

    FileStatus Place(bool replace, bool& appeared) override {
        appeared = false;
        const std::wstring target = Win32Path(m_path);
        const DWORD attributes = GetFileAttributesW(target.c_str());
        const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
        if (exists && !replace) {
            appeared = true;
            return FileStatus::Ok();
        }
        if (exists) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                return FileStatus::Error(Describe(m_path, kCannotOpen, kIsFolder));
            if (attributes & FILE_ATTRIBUTE_READONLY)
                return FileStatus::Error(Describe(m_path, kCannotOpen, kReadOnly));
        }
        RunPlaceStepHook(PlaceStep::Checked, m_path);
        if (m_createError != 0)
            return Error(kCannotOpen, m_createError);
        RunPlaceStepHook(PlaceStep::Written, m_path);
        if (m_writeError != 0)
            return Error(kCannotWrite, m_writeError);
        if (m_file != INVALID_HANDLE_VALUE) {
            const bool flushed = FlushFileBuffers(m_file) != 0;
            const DWORD error = GetLastError();
            CloseHandle(m_file);
            m_file = INVALID_HANDLE_VALUE;
            if (!flushed) {
                m_writeError = error;
                return Error(kCannotWrite, error);
            }
        }
        RunPlaceStepHook(PlaceStep::Flushed, m_path);
        if (!m_folderToMake.empty() && !CreateDirectoryW(m_folderToMake.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return Error(kCannotOpen, GetLastError());
        // Set on the new file before it takes the old one's place, so the replaced file is
        // never seen without them.
        if (exists && KeptAttributes(attributes) != 0 &&
            !SetFileAttributesW(m_temp.c_str(), KeptAttributes(attributes)))
            return Error(kCannotWrite, GetLastError());
        // Without MOVEFILE_REPLACE_EXISTING the move fails when a file has appeared meanwhile.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!MoveFileExW(m_temp.c_str(), target.c_str(), flags)) {
            const DWORD error = GetLastError();
            if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
                appeared = true;
                return FileStatus::Ok();
            }
            return Error(kCannotWrite, WhyNotReplaced(target, error));
        }
        m_placed = true;
        UnregisterTempName(m_nameHandle);
        m_nameHandle = -1;
        RunPlaceStepHook(PlaceStep::Placed, m_path);
        return FileStatus::Ok();
    }

  private:
    FileStatus Error(std::string_view what, DWORD error) const {
        return FileStatus::Error(Describe(m_path, what, ReasonForWin32Error(error)));
    }

    std::string m_path;
    std::wstring m_folderToMake;  // the target's folder, when it is made at the placing
    std::wstring m_temp;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    DWORD m_createError = 0;
    DWORD m_writeError = 0;
    bool m_placed = false;
    int m_nameHandle = -1;
    std::string m_buffer;
};

class WindowsFileServices : public FileServices {
  public:
    FileStatus ReadTextFile(const std::string& path, TextBuffer& text,
                            const Parallelism&) override {
        text.Clear();
        const std::wstring wide = Win32Path(path);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return FileStatus::Error(Describe(path, kCannotOpen, kIsFolder));
        }
        // Shared for reading only: no other program writes while we read.
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return LastError(path, kCannotOpen);
        // A device (CON, NUL, COM1) or a pipe is never read.
        if (GetFileType(file) != FILE_TYPE_DISK) {
            CloseHandle(file);
            return FileStatus::Error(Describe(path, kCannotOpen, kNotRegular));
        }
        FileStatus status = FileStatus::Ok();
        try {
            std::string bytes;
            char buffer[65536];
            while (status.ok) {
                DWORD got = 0;
                if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
                    status = LastError(path, kCannotRead);
                } else if (got == 0) {
                    break;
                } else {
                    bytes.append(buffer, got);
                }
            }
            if (status.ok) {
                DropCrBeforeLf(bytes);
                text.Assign(std::move(bytes));
            }
        } catch (const std::bad_alloc&) {
            status = FileStatus::Error(Describe(path, kCannotRead, kNoMemory));
        }
        CloseHandle(file);
        return status;
    }

    bool PathExists(const std::string& path) override {
        return GetFileAttributesW(Win32Path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::unique_ptr<PendingFile> BeginTextFile(const std::string& path,
                                               const Parallelism&) override {
        return std::make_unique<WindowsPendingFile>(path, false);
    }

    std::unique_ptr<PendingFile> BeginTextFileInNewFolder(const std::string& path,
                                                          const Parallelism&) override {
        return std::make_unique<WindowsPendingFile>(path, true);
    }

    // The same way as the NC file of a run, in one piece.
    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override {
        return WriteWholeTextFile<WindowsPendingFile>(path, text);
    }
};

}  // namespace

namespace win32 {

// CreateDirectoryW stops at 248 characters (room for a file name of 8.3 in 260), the other
// calls at 260.
constexpr std::size_t kLongPathFrom = 248;

std::wstring Win32Path(std::wstring path) {
    if (path.size() < kLongPathFrom || path.starts_with(LR"(\\?\)") || path.starts_with(LR"(\\.\)"))
        return path;
    // The \\?\ form is taken literally: "/", "." and ".." must be resolved before.
    std::wstring full(path.size() + MAX_PATH, L'\0');
    DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    }
    if (length == 0 || length >= full.size())
        return path;
    full.resize(length);
    if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)"))
        return full;
    if (full.starts_with(LR"(\\)"))
        return LR"(\\?\UNC\)" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return LR"(\\?\)" + full;
    return path;
}

std::wstring Win32Path(std::string_view utf8) {
    return Win32Path(Widen(utf8));
}

BOOL WINAPI ConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            RemoveTempNames();
            break;
        default:
            break;
    }
    // The handlers after this one, in the end Windows' own, end the program.
    return FALSE;
}

}  // namespace win32

std::string FullPath(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty() || wide.find(L'\0') != std::wstring::npos)
        return path;
    std::wstring full(wide.size() + MAX_PATH, L'\0');
    DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    }
    if (length == 0 || length >= full.size())
        return path;
    full.resize(length);
    return Narrow(full);
}

std::string_view ReasonForError(unsigned long code) {
    return ReasonForWin32Error(code);
}

FileServices& RealFileServices() {
    static WindowsFileServices services;
    return services;
}

}  // namespace pellowrin
