#include "platform/FileServices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <string_view>

#include "platform/LineEnds.h"
#include "platform/TempNames.h"
#include "platform/TextBuffer.h"
#include "platform/TextEncoding.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <latch>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>
#endif

namespace pellowrin {

namespace {

// What failed, as the first half of a description: "「path」を<verb>。<reason>。"
constexpr std::string_view kCannotOpen = "を開けません。";
constexpr std::string_view kCannotRead = "を読み込めません。";
constexpr std::string_view kCannotWrite = "を書き込めません。";

constexpr std::string_view kNotFound = "ファイルまたはフォルダーが見つかりません。";
constexpr std::string_view kAccessDenied = "アクセスが拒否されました。";
constexpr std::string_view kReadOnly = "読み取り専用のファイルです。アクセスが拒否されました。";
constexpr std::string_view kDiskFull = "ディスクがいっぱいです。";
constexpr std::string_view kIsFolder = "フォルダーです。";
constexpr std::string_view kNotAFolder = "パスの途中がフォルダーではありません。";
constexpr std::string_view kNotRegular = "通常のファイルではありません。";
constexpr std::string_view kIoError = "入出力エラーが発生しました。";
constexpr std::string_view kNameTooLong = "ファイル名またはパスが長すぎます。";
constexpr std::string_view kTooManyLinks = "シンボリックリンクが多すぎます。";
constexpr std::string_view kReadOnlyVolume = "読み取り専用のドライブです。";
constexpr std::string_view kInUse = "ファイルは使用中です。";
constexpr std::string_view kTooLarge = "ファイルが大きすぎます。";
constexpr std::string_view kNoMemory = "メモリが不足しています。";
constexpr std::string_view kTooManyOpen = "開いているファイルが多すぎます。";

constexpr std::string_view kEllipsis = "…";

// The last valid cut at or before limit: never inside a UTF-8 sequence.
std::size_t CharBoundaryAtOrBefore(std::string_view text, std::size_t limit) {
    if (limit >= text.size())
        return text.size();
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return limit;
}

// The first valid cut at or after from.
std::size_t CharBoundaryAtOrAfter(std::string_view text, std::size_t from) {
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
        ++from;
    return from;
}

// "「path」<what><reason>", at most kMaxErrorBytes bytes. A long path loses its beginning (the
// file name at its end is what the user recognises), marked by an ellipsis.
std::string Describe(const std::string& path, std::string_view what, std::string_view reason) {
    const std::string shown = DecodeForDisplay(path);
    const std::string_view open = "「";
    const std::string_view close = "」";
    const std::size_t fixed = open.size() + close.size() + what.size() + reason.size();
    std::string text(open);
    if (fixed + shown.size() <= kMaxErrorBytes) {
        text += shown;
    } else if (fixed + kEllipsis.size() < kMaxErrorBytes) {
        const std::size_t room = kMaxErrorBytes - fixed - kEllipsis.size();
        text += kEllipsis;
        text += shown.substr(CharBoundaryAtOrAfter(shown, shown.size() - room));
    }
    text += close;
    text += what;
    text += reason;
    text.resize(CharBoundaryAtOrBefore(text, kMaxErrorBytes));
    return text;
}

// A name part that no other run, here or in another process, uses at the same time: a left-over
// name of a killed run is simply never chosen again.
std::string UniqueSuffix() {
    static std::atomic<unsigned long long> counter{0};
    unsigned long long mix = static_cast<unsigned long long>(
                                 std::chrono::steady_clock::now().time_since_epoch().count()) ^
                             (++counter * 0x9E3779B97F4A7C15ull) ^
                             (reinterpret_cast<std::uintptr_t>(&counter) << 16);
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 10; ++i) {
        mix ^= mix >> 29;
        mix *= 0xBF58476D1CE4E5B9ull;
        mix ^= mix >> 32;
        suffix += kDigits[mix % 36];
    }
    return suffix;
}

// The text in memory until it is placed, for file services that only write whole files.
class BufferedPendingFile : public PendingFile {
  public:
    BufferedPendingFile(FileServices& files, std::string path)
        : m_files(files), m_path(std::move(path)) {}

    void Append(std::string_view text) override { m_text += text; }

    FileStatus Place(bool replace, bool& appeared) override {
        appeared = !replace && m_files.PathExists(m_path);
        if (appeared)
            return FileStatus::Ok();
        return m_files.WriteTextFileSafely(m_path, m_text);
    }

  private:
    FileServices& m_files;
    std::string m_path;
    std::string m_text;
};

#if !defined(_WIN32)

std::string_view ReasonForErrno(int error) {
    switch (error) {
        case ENOENT:
            return kNotFound;
        case ENOTDIR:
            return kNotAFolder;
        case EACCES:
        case EPERM:
            return kAccessDenied;
        case EROFS:
            return kReadOnlyVolume;
        case ENOSPC:
#if defined(EDQUOT)
        case EDQUOT:
#endif
            return kDiskFull;
        case EISDIR:
            return kIsFolder;
        case ENAMETOOLONG:
            return kNameTooLong;
        case ELOOP:
            return kTooManyLinks;
        case ETXTBSY:
        case EBUSY:
            return kInUse;
        case EFBIG:
            return kTooLarge;
        case ENXIO:  // a socket, or a device without its driver
            return kNotRegular;
        case ENOMEM:
            return kNoMemory;
        case EMFILE:
        case ENFILE:
            return kTooManyOpen;
        default:
            return kIoError;
    }
}

FileStatus ErrnoError(const std::string& path, std::string_view what, int error) {
    return FileStatus::Error(Describe(path, what, ReasonForErrno(error)));
}

bool WriteAll(int fd, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Follows symbolic links at the path itself (not in its folders) to the file that a write
// through the link would reach; that file may not exist yet.
bool ResolveLinks(const std::string& path, std::string& resolved, int& error) {
    resolved = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) +
                                 1);
        const ssize_t length = ::readlink(resolved.c_str(), target.data(), target.size());
        if (length < 0) {
            error = errno;
            return false;
        }
        const std::string link(target.data(), static_cast<std::size_t>(length));
        if (!link.empty() && link[0] == '/') {
            resolved = link;
        } else {
            resolved = FolderOf(resolved) + "/" + link;
        }
    }
    error = ELOOP;
    return false;
}

// A new file named prefix and six random characters, created with mode 0666 so that the
// kernel applies the umask as for any file the user makes; the process's umask is never read
// or changed, which threads converting side by side could not afford.
int CreateTemporaryFile(const std::string& prefix, std::string& path, int& error) {
    static constexpr char kNameCharacters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kNameCharacters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix;
        for (int i = 0; i < 6; ++i)
            path += kNameCharacters[pick(random)];
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

// A large file is read by several threads at once, each a slice of it: one thread alone spends
// longer on faulting in a few hundred megabytes of fresh memory than on the copy itself.
constexpr std::size_t kWorthThreads = std::size_t{32} << 20;
constexpr unsigned kMostThreads = 8;

// work(from, to) for consecutive slices of [0, size) in parallel, each slice a whole number of
// pages; the caller's thread takes the first. The helpers begin together once all of them
// exist: making a thread's stack waits for a mapping change elsewhere in the process, so a
// helper that began at once would hold up the start of the next one.
template <typename Work>
void InSlices(std::size_t size, Work work) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    const std::size_t slice = ((size + threads - 1) / threads + page - 1) / page * page;
    std::latch start(1);
    std::vector<std::thread> helpers;
    try {
        // Reserved first: a joinable thread is never left in a vector that failed to grow.
        helpers.reserve(threads - 1);
        for (unsigned i = 1; i < threads; ++i) {
            const std::size_t from = std::min(size, i * slice);
            helpers.emplace_back([&start, &work, from, to = std::min(size, from + slice)] {
                start.wait();
                work(from, to);
            });
        }
    } catch (const std::exception&) {
        // Fewer helpers, or none: the caller's thread takes over the slices they leave.
    }
    start.count_down();
    const std::size_t covered = helpers.size() + 1;
    work(std::size_t{0}, std::min(size, slice));
    if (covered < threads)
        work(std::min(size, covered * slice), size);
    for (std::thread& helper : helpers)
        helper.join();
}

// Reads [from, to) of the file to the same offsets at data; the offset reached, which falls short
// of to only at the file's end. error is set on a failure.
std::size_t ReadSlice(int fd, char* data, std::size_t from, std::size_t to, int& error) {
    while (from < to) {
        const ssize_t n = ::pread(fd, data + from, to - from, static_cast<off_t>(from));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        from += static_cast<std::size_t>(n);
    }
    return from;
}

// A large file in slices, each thread reading its own into memory that nothing has touched yet,
// so that the page faults are shared out as well as the copying; each slice looks for a CR while
// its bytes are fresh in the cache, and a text without one is not read again for them. False
// when the file did not stay its size meanwhile: it is then read again as a small file is.
bool ReadInSlices(int fd, std::size_t size, TextBuffer& text, int& error) {
    char* const data = text.Allocate(size);
    std::atomic<int> firstError{0};
    std::atomic<bool> shortSlice{false};
    std::atomic<bool> sawCr{false};
    InSlices(size, [&](std::size_t from, std::size_t to) {
        int sliceError = 0;
        const std::size_t reached = ReadSlice(fd, data, from, to, sliceError);
        if (reached != to)
            shortSlice = true;
        if (std::memchr(data + from, '\r', reached - from) != nullptr)
            sawCr = true;
        if (sliceError != 0) {
            int none = 0;
            firstError.compare_exchange_strong(none, sliceError);
        }
    });
    error = firstError;
    if (error != 0 || shortSlice)
        return false;
    // One byte more would mean the file grew since its size was taken.
    char beyond = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, &beyond, 1, static_cast<off_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n != 0)
            return false;
        break;
    }
    if (sawCr)
        text.Shrink(DropCrBeforeLf(data, size));
    return true;
}

// The bytes of an open regular file, its CR LF pairs made LF.
FileStatus ReadOpenFile(int fd, const std::string& path, const struct stat& st, TextBuffer& text) {
    if (static_cast<std::size_t>(st.st_size) >= kWorthThreads) {
        int error = 0;
        if (ReadInSlices(fd, static_cast<std::size_t>(st.st_size), text, error))
            return FileStatus::Ok();
        text.Clear();
        if (error != 0)
            return ErrnoError(path, kCannotRead, error);
        if (::lseek(fd, 0, SEEK_SET) < 0)
            return ErrnoError(path, kCannotRead, errno);
    }
    std::string bytes;
    // The file goes straight into the text, in one copy; whatever it grew by since its size was
    // taken follows below.
    std::size_t got = 0;
    bool atEnd = false;
    if (st.st_size > 0) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n == 0) {
                atEnd = true;
                break;
            }
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return ErrnoError(path, kCannotRead, errno);
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    char buffer[65536];
    while (!atEnd) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ErrnoError(path, kCannotRead, errno);
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    DropCrBeforeLf(bytes);
    text.Assign(std::move(bytes));
    return FileStatus::Ok();
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Puts from at to only while nothing is at to; EEXIST when something is.
int RenameNoReplace(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return -1;
#endif
    // A second name fails when the name is taken; the first then goes.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno == EEXIST)
        return -1;
    // A file system without hard links: the narrowest test there is, then the move.
    struct stat st;
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

// Removing the last name of a large file frees its blocks there and then, which takes tens of
// milliseconds (more where the file system discards what it frees). A file that the NC file
// replaces is therefore held open across the rename and closed by a thread of its own, while the
// run reports; the program waits for that thread only at its end.
class ReplacedFiles {
  public:
    ~ReplacedFiles() {
        const std::lock_guard lock(m_mutex);
        if (m_closer.joinable())
            m_closer.join();
    }

    void Close(int fd) {
        const std::lock_guard lock(m_mutex);
        if (m_closer.joinable())
            m_closer.join();
        try {
            m_closer = std::thread([fd] { ::close(fd); });
        } catch (const std::system_error&) {
            ::close(fd);
        }
    }

  private:
    std::mutex m_mutex;
    std::thread m_closer;
};

ReplacedFiles& Replaced() {
    static ReplacedFiles files;
    return files;
}

// The NC file during a run: an unnamed file in the target's folder where the file system has
// them (it vanishes with the process, however that ends), else a named one that SIGINT and
// SIGTERM remove. It gets a name only to be put in place.
class PosixPendingFile : public PendingFile {
  public:
    explicit PosixPendingFile(std::string path) : m_path(std::move(path)) {
        std::string target;
        if (!ResolveLinks(m_path, target, m_createError))
            return;
        m_folder = FolderOf(target);
        m_name = BaseName(target);
#if defined(O_TMPFILE)
        // 0666: the kernel applies the umask, as for any new file.
        m_fd = ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_unnamed = true;
            return;
        }
        if (errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR && errno != EINVAL) {
            m_createError = errno;
            return;
        }
#endif
        if (!CreateNamed(O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC))
            m_createError = errno;
    }

    ~PosixPendingFile() override {
        // What was not written yet is of no use any more.
        {
            const std::lock_guard lock(m_queueMutex);
            m_stopWriter = true;
            m_queue.clear();
        }
        m_queueChanged.notify_all();
        if (m_writer.joinable())
            m_writer.join();
        StopFlusher();
        DropName();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // The pieces get their CR LF and go to the disk in a thread of their own, in order, while
    // the run makes the next one; without that thread they are written here.
    void Append(std::string_view text) override {
        if (m_fd < 0)
            return;
        if (!m_writer.joinable() && !m_writerFailed) {
            try {
                m_writer = std::thread(&PosixPendingFile::WriteQueued, this);
                m_flusher = std::thread(&PosixPendingFile::FlushBehind, this);
            } catch (const std::system_error&) {
                // Without the flushing thread the final flush does all of it.
                m_writerFailed = !m_writer.joinable();
            }
        }
        if (!m_writer.joinable()) {
            WritePiece(text);
            return;
        }
        std::string piece;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_queue.size() < kMostQueued; });
            if (!m_spare.empty()) {
                piece = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        // The room for the CR LF is made here: running out of memory is the run's to report,
        // and the writing thread allocates nothing.
        piece.reserve(2 * text.size());
        piece.assign(text);
        {
            const std::lock_guard lock(m_queueMutex);
            m_queue.push_back(std::move(piece));
        }
        m_queueChanged.notify_all();
    }

  private:
    static constexpr std::size_t kMostQueued = 2;
    static constexpr off_t kFlushEvery = off_t{8} << 20;

    void WriteQueued() {
        for (;;) {
            std::string piece;
            {
                std::unique_lock lock(m_queueMutex);
                m_queueChanged.wait(lock, [this] { return m_stopWriter || !m_queue.empty(); });
                if (m_stopWriter)
                    return;
                piece = std::move(m_queue.front());
                m_queue.pop_front();
                m_writing = true;
            }
            if (m_writeError == 0) {
                ExpandCrLfInPlace(piece);
                WriteBytes(piece);
            }
            {
                const std::lock_guard lock(m_queueMutex);
                m_writing = false;
                piece.clear();
                if (m_spare.size() < kMostQueued)
                    m_spare.push_back(std::move(piece));
                m_writtenSoFar = m_written;
            }
            m_queueChanged.notify_all();
            m_flushWanted.notify_one();
        }
    }

    // The disk's own cache is flushed behind the writing, a few megabytes at a time, so that
    // the final flush waits for the last of them only instead of for the whole file. A failed
    // flush is held for Place: the final one need not see that error again.
    void FlushBehind() {
        off_t flushed = 0;
        for (;;) {
            off_t upTo = 0;
            {
                std::unique_lock lock(m_queueMutex);
                m_flushWanted.wait(
                    lock, [&] { return m_stopFlusher || m_writtenSoFar - flushed >= kFlushEvery; });
                if (m_stopFlusher)
                    return;
                upTo = m_writtenSoFar;
            }
            if (::fdatasync(m_fd) != 0) {
                const std::lock_guard lock(m_queueMutex);
                m_flushError = errno;
                return;
            }
            flushed = upTo;
        }
    }

    void StopFlusher() {
        {
            const std::lock_guard lock(m_queueMutex);
            m_stopFlusher = true;
        }
        m_flushWanted.notify_one();
        if (m_flusher.joinable())
            m_flusher.join();
        if (m_writeError == 0)
            m_writeError = m_flushError;
    }

    // Waits until every piece handed over is written, or has failed.
    void WaitForWrites() {
        std::unique_lock lock(m_queueMutex);
        m_queueChanged.wait(lock, [this] { return m_queue.empty() && !m_writing; });
    }

    // Without the writing thread, here.
    void WritePiece(std::string_view text) {
        if (m_writeError != 0)
            return;
        m_buffer.clear();
        AppendCrLf(m_buffer, text);
        WriteBytes(m_buffer);
    }

    void WriteBytes(std::string_view bytes) {
        if (!WriteAll(m_fd, bytes, m_writeError))
            return;
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
        // The disk starts on each piece now instead of on all of them at the final flush.
        ::sync_file_range(m_fd, m_written, static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
#endif
        m_written += static_cast<off_t>(bytes.size());
    }

  public:
    FileStatus Place(bool replace, bool& appeared) override {
        WaitForWrites();
        StopFlusher();
        appeared = false;
        std::string target;
        int error = 0;
        if (!ResolveLinks(m_path, target, error))
            return ErrnoError(m_path, kCannotOpen, error);
        struct stat st;
        const bool exists = ::stat(target.c_str(), &st) == 0;
        if (!exists && errno != ENOENT)
            return ErrnoError(m_path, kCannotOpen, errno);
        if (exists && !replace) {
            appeared = true;
            return FileStatus::Ok();
        }
        if (exists) {
            if (S_ISDIR(st.st_mode))
                return FileStatus::Error(Describe(m_path, kCannotOpen, kIsFolder));
            if (!S_ISREG(st.st_mode))
                return FileStatus::Error(Describe(m_path, kCannotOpen, kNotRegular));
            // A file without any write bit is read-only for everyone, root included, as the
            // read-only attribute is on Windows.
            if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
                return FileStatus::Error(Describe(m_path, kCannotOpen, kReadOnly));
            if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
                return ErrnoError(m_path, kCannotOpen, errno);
        }
        if (m_createError != 0)
            return ErrnoError(m_path, kCannotOpen, m_createError);

        // A replaced file keeps its permissions (and owner, where we may set it).
        if (exists) {
            if (::fchmod(m_fd, st.st_mode & 07777) != 0)
                return ErrnoError(m_path, kCannotWrite, errno);
            if (::geteuid() == 0 && ::fchown(m_fd, st.st_uid, st.st_gid) != 0)
                return ErrnoError(m_path, kCannotWrite, errno);
        }
        if (m_writeError != 0)
            return ErrnoError(m_path, kCannotWrite, m_writeError);
        if (!m_synced) {
            if (::fsync(m_fd) != 0)
                return ErrnoError(m_path, kCannotWrite, errno);
            m_synced = true;
        }
        if (m_tempPath.empty() && !LinkUnnamed())
            return ErrnoError(m_path, kCannotWrite, errno);

        // Only a file that is replaced for sure is held; one that may appear meanwhile is not.
        const int replaced =
            exists && replace ? ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                              : -1;
        const int placed = replace ? ::rename(m_tempPath.c_str(), target.c_str())
                                   : RenameNoReplace(m_tempPath.c_str(), target.c_str());
        if (replaced >= 0)
            Replaced().Close(replaced);
        if (placed != 0) {
            if (errno == EEXIST && !replace) {
                // Someone else's file came first: the caller asks before it is replaced. An
                // unnamed file goes back to having no name meanwhile.
                appeared = true;
                if (m_unnamed)
                    DropName();
                return FileStatus::Ok();
            }
            return ErrnoError(m_path, kCannotWrite, errno);
        }
        UnregisterTempName(m_nameHandle);
        m_nameHandle = -1;
        m_tempPath.clear();
        // The rename itself reaches the disk with the folder; a failure here no longer
        // endangers the file, which is complete.
        const int folderFd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
        return FileStatus::Ok();
    }

  private:
    std::string NewTempPath() const {
        // Short enough for the folder's name limit even when the target's name is near it.
        return m_folder + "/." + m_name.substr(0, 200) + ".tmp-" + UniqueSuffix();
    }

    // Tries fresh temporary names until `claim` takes one; a name that is taken (EEXIST) is
    // someone else's, any other failure ends the search.
    template <typename Claim>
    bool ClaimFreshName(Claim claim) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string temp = NewTempPath();
            if (claim(temp)) {
                m_tempPath = std::move(temp);
                m_nameHandle = RegisterTempName(m_tempPath);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    bool CreateNamed(int flags) {
        return ClaimFreshName([&](const std::string& temp) {
            m_fd = ::open(temp.c_str(), flags, 0666);
            return m_fd >= 0;
        });
    }

    // A name in the folder for the unnamed file, so that it can be renamed into place.
    bool LinkUnnamed() {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        return ClaimFreshName([&](const std::string& temp) {
            int linked =
                ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
#if defined(AT_EMPTY_PATH)
            if (linked != 0 && errno == ENOENT)
                linked = ::linkat(m_fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH);
#endif
            return linked == 0;
        });
    }

    void DropName() {
        if (!m_tempPath.empty())
            ::unlink(m_tempPath.c_str());
        UnregisterTempName(m_nameHandle);
        m_nameHandle = -1;
        m_tempPath.clear();
    }

    std::string m_path;  // as the user gave it, for the texts
    std::string m_folder;
    std::string m_name;
    int m_fd = -1;
    bool m_unnamed = false;
    bool m_synced = false;
    int m_createError = 0;
    int m_writeError = 0;
    std::string m_tempPath;  // the temporary file's name while it has one
    int m_nameHandle = -1;
    std::string m_buffer;  // one piece with its CR LF
    off_t m_written = 0;

    // The pieces on their way to the writing thread; it alone writes the file while it runs.
    std::thread m_writer;
    bool m_writerFailed = false;
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<std::string> m_queue;
    std::vector<std::string> m_spare;  // emptied pieces, their memory kept for the next ones
    bool m_writing = false;
    bool m_stopWriter = false;

    // Flushing behind the writing thread; what it has written so far, and a flush's failure.
    std::thread m_flusher;
    std::condition_variable m_flushWanted;
    off_t m_writtenSoFar = 0;
    int m_flushError = 0;
    bool m_stopFlusher = false;
};

class PosixFileServices : public FileServices {
  public:
    FileStatus ReadTextFile(const std::string& path, TextBuffer& text) override {
        text.Clear();
        // Without blocking: opening a FIFO that has no writer must not wait for one. What is
        // opened is looked at before a byte is read, so a device or FIFO is never read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return ErrnoError(path, kCannotOpen, errno);
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return ErrnoError(path, kCannotRead, error);
        }
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            return FileStatus::Error(Describe(path, kCannotOpen, kIsFolder));
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return FileStatus::Error(Describe(path, kCannotOpen, kNotRegular));
        }
        FileStatus status = FileStatus::Ok();
        try {
            status = ReadOpenFile(fd, path, st, text);
        } catch (const std::bad_alloc&) {
            text.Clear();
            status = FileStatus::Error(Describe(path, kCannotRead, kNoMemory));
        }
        ::close(fd);
        return status;
    }

    // lstat: a dangling symbolic link is something at the path too, and writing through it
    // would create its target.
    bool PathExists(const std::string& path) override {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0;
    }

    std::unique_ptr<PendingFile> BeginTextFile(const std::string& path) override {
        return std::make_unique<PosixPendingFile>(path);
    }

    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override {
        std::string target;
        int error = 0;
        if (!ResolveLinks(path, target, error))
            return ErrnoError(path, kCannotOpen, error);

        struct stat st;
        const bool exists = ::stat(target.c_str(), &st) == 0;
        if (!exists && errno != ENOENT)
            return ErrnoError(path, kCannotOpen, errno);
        if (exists) {
            if (S_ISDIR(st.st_mode))
                return FileStatus::Error(Describe(path, kCannotOpen, kIsFolder));
            if (!S_ISREG(st.st_mode)) {
                return FileStatus::Error(Describe(path, kCannotOpen, kNotRegular));
            }
            // A file without any write bit is read-only for everyone, root included, as the
            // read-only attribute is on Windows.
            if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
                return FileStatus::Error(Describe(path, kCannotOpen, kReadOnly));
            }
            if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
                return ErrnoError(path, kCannotOpen, errno);
            }
        }

        // The bytes are made before the temporary file exists: running out of memory for them
        // leaves nothing to clean up.
        std::string bytes;
        try {
            bytes = ToCrLf(text);
        } catch (const std::bad_alloc&) {
            return OutOfMemoryError(path);
        }

        const std::string folder = FolderOf(target);
        const auto slash = target.find_last_of('/');
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        // Short enough for the folder's name limit even when the target's name is near it.
        std::string temp;
        const int fd =
            CreateTemporaryFile(folder + "/." + name.substr(0, 200) + ".tmp-", temp, error);
        if (fd < 0)
            return ErrnoError(path, kCannotOpen, error);

        const auto fail = [&](int failure) {
            ::close(fd);
            ::unlink(temp.c_str());
            return ErrnoError(path, kCannotWrite, failure);
        };

        // A replaced file keeps its permissions (and owner, where we may set it); a new file
        // has what its creation gave it.
        if (exists) {
            if (::fchmod(fd, st.st_mode & 07777) != 0)
                return fail(errno);
            if (::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0)
                return fail(errno);
        }

        if (!WriteAll(fd, bytes, error))
            return fail(error);
        if (::fsync(fd) != 0)
            return fail(errno);
        if (::close(fd) != 0) {
            const int failure = errno;
            ::unlink(temp.c_str());
            return ErrnoError(path, kCannotWrite, failure);
        }
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            const int failure = errno;
            ::unlink(temp.c_str());
            return ErrnoError(path, kCannotWrite, failure);
        }
        // The rename itself reaches the disk with the folder; a failure here no longer
        // endangers the file, which is complete.
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
        return FileStatus::Ok();
    }
};

#else  // _WIN32

std::wstring Widen(const std::string& text) {
    if (text.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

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

std::string Narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

class WindowsFileServices : public FileServices {
  public:
    FileStatus ReadTextFile(const std::string& path, TextBuffer& text) override {
        text.Clear();
        const std::wstring wide = Widen(path);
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
        return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::unique_ptr<PendingFile> BeginTextFile(const std::string& path) override;

    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override {
        const std::wstring target = Widen(path);
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                return FileStatus::Error(Describe(path, kCannotOpen, kIsFolder));
            }
            if (attributes & FILE_ATTRIBUTE_READONLY) {
                return FileStatus::Error(Describe(path, kCannotOpen, kReadOnly));
            }
        }

        std::string bytes;
        try {
            bytes = ToCrLf(text);
        } catch (const std::bad_alloc&) {
            return OutOfMemoryError(path);
        }
        std::wstring temp;
        HANDLE file = CreateUniqueTemporary(target, temp);
        if (file == INVALID_HANDLE_VALUE)
            return LastError(path, kCannotOpen);

        const bool written = WriteAll(file, bytes) && FlushFileBuffers(file) != 0;
        const DWORD writeError = GetLastError();
        CloseHandle(file);
        if (!written) {
            DeleteFileW(temp.c_str());
            return FileStatus::Error(Describe(path, kCannotWrite, ReasonForWin32Error(writeError)));
        }
        // Set on the new file before it takes the old one's place, so the replaced file is
        // never seen without them.
        if (attributes != INVALID_FILE_ATTRIBUTES && KeptAttributes(attributes) != 0 &&
            !SetFileAttributesW(temp.c_str(), KeptAttributes(attributes))) {
            const DWORD error = GetLastError();
            DeleteFileW(temp.c_str());
            return FileStatus::Error(Describe(path, kCannotWrite, ReasonForWin32Error(error)));
        }
        if (!MoveFileExW(temp.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = WhyNotReplaced(target, GetLastError());
            DeleteFileW(temp.c_str());
            return FileStatus::Error(Describe(path, kCannotWrite, ReasonForWin32Error(error)));
        }
        return FileStatus::Ok();
    }

  private:
    friend class WindowsPendingFile;

    // A new file beside the target, under a name no other save uses: "." + name + ".tmp-" and
    // a random part, made with CREATE_NEW so that nothing existing is ever opened; a file left
    // behind by a killed save is skipped over, never in the way.
    static HANDLE CreateUniqueTemporary(const std::wstring& target, std::wstring& temp) {
        const std::size_t separator = target.find_last_of(L"\\/:");
        const std::size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
        std::wstring name = target.substr(nameStart);
        // Short enough for the 255 UTF-16 units of a name, not cut inside a surrogate pair.
        std::size_t keep = std::min<std::size_t>(name.size(), 200);
        if (keep > 0 && keep < name.size() && name[keep - 1] >= 0xD800 && name[keep - 1] < 0xDC00)
            --keep;
        name.resize(keep);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string suffix = UniqueSuffix();
            temp = target.substr(0, nameStart) + L"." + name + L".tmp-" +
                   std::wstring(suffix.begin(), suffix.end());
            HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
                return file;
        }
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }

    static bool WriteAll(HANDLE file, std::string_view bytes) {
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
    static DWORD KeptAttributes(DWORD attributes) {
        return attributes &
               (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    }

    // Windows refuses to replace a file that another program holds open with "access denied",
    // the same code as a real lack of permission. Opening the target for deletion tells them
    // apart: that is refused with access denied only when we may not delete it. Refused with a
    // sharing violation, the file is open without delete sharing; granted, we may delete the
    // file and only an open handle (one that shares delete) kept it in place.
    static DWORD WhyNotReplaced(const std::wstring& target, DWORD error) {
        if (error != ERROR_ACCESS_DENIED)
            return error;
        HANDLE probe = CreateFileW(target.c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (probe == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : error;
        CloseHandle(probe);
        return ERROR_SHARING_VIOLATION;
    }
};

// The NC file during a run: a uniquely named file beside the target, shared with nobody, which
// SIGINT and SIGTERM remove; it is moved into place only when complete.
class WindowsPendingFile : public PendingFile {
  public:
    explicit WindowsPendingFile(std::string path) : m_path(std::move(path)) {
        m_file = WindowsFileServices::CreateUniqueTemporary(Widen(m_path), m_temp);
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
        std::size_t done = 0;
        while (done < m_buffer.size()) {
            DWORD written = 0;
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(m_buffer.size() - done, 1u << 30));
            if (!WriteFile(m_file, m_buffer.data() + done, chunk, &written, nullptr)) {
                m_writeError = GetLastError();
                return;
            }
            done += written;
        }
    }

    FileStatus Place(bool replace, bool& appeared) override {
        appeared = false;
        const std::wstring target = Widen(m_path);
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
        if (m_createError != 0)
            return Error(kCannotOpen, m_createError);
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
        // Set on the new file before it takes the old one's place, so the replaced file is
        // never seen without them.
        if (exists && WindowsFileServices::KeptAttributes(attributes) != 0 &&
            !SetFileAttributesW(m_temp.c_str(), WindowsFileServices::KeptAttributes(attributes)))
            return Error(kCannotWrite, GetLastError());
        // Without MOVEFILE_REPLACE_EXISTING the move fails when a file has appeared meanwhile.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!MoveFileExW(m_temp.c_str(), target.c_str(), flags)) {
            const DWORD error = GetLastError();
            if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
                appeared = true;
                return FileStatus::Ok();
            }
            return Error(kCannotWrite, WindowsFileServices::WhyNotReplaced(target, error));
        }
        m_placed = true;
        UnregisterTempName(m_nameHandle);
        m_nameHandle = -1;
        return FileStatus::Ok();
    }

  private:
    FileStatus Error(std::string_view what, DWORD error) const {
        return FileStatus::Error(Describe(m_path, what, ReasonForWin32Error(error)));
    }

    std::string m_path;
    std::wstring m_temp;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    DWORD m_createError = 0;
    DWORD m_writeError = 0;
    bool m_placed = false;
    int m_nameHandle = -1;
    std::string m_buffer;
};

std::unique_ptr<PendingFile> WindowsFileServices::BeginTextFile(const std::string& path) {
    return std::make_unique<WindowsPendingFile>(path);
}

#endif

}  // namespace

std::unique_ptr<PendingFile> FileServices::BeginTextFile(const std::string& path) {
    return std::make_unique<BufferedPendingFile>(*this, path);
}

std::string_view ReasonForError(unsigned long code) {
#if defined(_WIN32)
    return ReasonForWin32Error(code);
#else
    return ReasonForErrno(static_cast<int>(code));
#endif
}

FileStatus OutOfMemoryError(const std::string& path) {
    return FileStatus::Error(Describe(path, kCannotWrite, kNoMemory));
}

FileServices& RealFileServices() {
#if defined(_WIN32)
    static WindowsFileServices services;
#else
    static PosixFileServices services;
#endif
    return services;
}

}  // namespace pellowrin
