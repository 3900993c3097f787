#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <latch>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/BoundedQueue.h"
#include "base/Parallelism.h"
#include "platform/FileServices.h"
#include "platform/FileServicesShared.h"
#include "platform/LineEnds.h"
#include "platform/TempNames.h"
#include "platform/TextBuffer.h"
#include "platform/ThreadStart.h"

namespace pellowrin {

namespace {

using namespace file_text;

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

// A large file is read by several threads at once, each a slice of it: one thread alone spends
// longer on faulting in a few hundred megabytes of fresh memory than on the copy itself.
constexpr std::size_t kWorthThreads = std::size_t{32} << 20;
constexpr int kMostThreads = 8;

// work(from, to) for consecutive slices of [0, size) in parallel, each slice a whole number of
// pages; the caller's thread takes the first. The helpers begin together once all of them
// exist: making a thread's stack waits for a mapping change elsewhere in the process, so a
// helper that began at once would hold up the start of the next one.
template <typename Work>
void InSlices(std::size_t size, const Parallelism& parallelism, Work work) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const Parallelism::Helpers taken = parallelism.Take(kMostThreads - 1);
    const auto threads = static_cast<unsigned>(taken.Count()) + 1;
    const std::size_t slice = ((size + threads - 1) / threads + page - 1) / page * page;
    std::latch start(1);
    std::vector<std::thread> helpers;
    std::size_t started = 0;
    try {
        helpers.resize(threads - 1);
        for (; started < helpers.size(); ++started) {
            const std::size_t from = std::min(size, (started + 1) * slice);
            if (!TryStartThread(helpers[started],
                                [&start, &work, from, to = std::min(size, from + slice)] {
                                    start.wait();
                                    work(from, to);
                                })) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Fewer helpers, or none: the caller's thread takes over the slices they leave.
    }
    start.count_down();
    const std::size_t covered = started + 1;
    work(std::size_t{0}, std::min(size, slice));
    if (covered < threads)
        work(std::min(size, covered * slice), size);
    for (std::thread& helper : helpers) {
        if (helper.joinable())
            helper.join();
    }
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
bool ReadInSlices(int fd, std::size_t size, TextBuffer& text, const Parallelism& parallelism,
                  int& error) {
    char* const data = text.Allocate(size);
    std::atomic<int> firstError{0};
    std::atomic<bool> shortSlice{false};
    std::atomic<bool> sawCr{false};
    InSlices(size, parallelism, [&](std::size_t from, std::size_t to) {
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
FileStatus ReadOpenFile(int fd, const std::string& path, const struct stat& st, TextBuffer& text,
                        const Parallelism& parallelism) {
    if (static_cast<std::size_t>(st.st_size) >= kWorthThreads) {
        int error = 0;
        if (ReadInSlices(fd, static_cast<std::size_t>(st.st_size), text, parallelism, error))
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
    // A file system without hard links: the name is taken first with an empty file, which
    // fails when anything is there, and the complete file then takes the place of that one.
    const int claimed = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (claimed < 0)
        return -1;
    ::close(claimed);
    if (::rename(from, to) != 0) {
        const int error = errno;
        ::unlink(to);
        errno = error;
        return -1;
    }
    return 0;
}

// The NC file during a run: an unnamed file where the file system has them (it vanishes with
// the process, however that ends), else a named one that SIGINT and SIGTERM remove. It lies in
// the target's folder, or beside that folder while the folder is still to be made.
//
// Without replace the complete file gets the target's name in one step that fails when
// anything is there (a link of the unnamed file, or a rename that replaces nothing), so a file
// that appears at any moment is never replaced unasked; the file stays as it was and can be
// placed again. With replace it is renamed over whatever is there.
class PosixPendingFile : public PendingFile {
  public:
    // parallelism: where the writing thread comes from.
    PosixPendingFile(std::string path, bool makeFolder, Parallelism parallelism = Parallelism())
        : m_path(std::move(path)), m_parallelism(std::move(parallelism)) {
        std::string target;
        if (!ResolveLinks(m_path, target, m_createError))
            return;
        std::string folder = FolderOf(target);
        struct stat st;
        if (makeFolder && ::stat(folder.c_str(), &st) != 0 && errno == ENOENT) {
            m_folderToMake = folder;
            folder = FolderOf(folder);
        }
        m_tempFolder = folder;
        m_name = BaseName(target);
#if defined(O_TMPFILE)
        if (UnnamedFilesAllowed()) {
            // 0666: the kernel applies the umask, as for any new file.
            m_fd = ::open(m_tempFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_unnamed = true;
                return;
            }
            if (errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR && errno != EINVAL) {
                m_createError = errno;
                return;
            }
        }
#endif
        if (!CreateNamed())
            m_createError = errno;
    }

    ~PosixPendingFile() override {
        // What was not written yet is of no use any more.
        m_queue.Stop();
        if (m_writer.joinable())
            m_writer.join();
        DropName();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // The pieces get their CR LF and go to the disk in a thread of their own, in order, while
    // the run makes the next one; without that thread they are written here.
    void Append(std::string_view text) override {
        if (m_fd < 0)
            return;
        // A file of one piece is written while the run waits for it anyway: the thread pays
        // only from the second piece on.
        if (!m_triedThreads && m_appended++ > 0) {
            m_triedThreads = true;
            StartThreads();
        }
        if (!m_writer.joinable()) {
            WritePiece(text);
            return;
        }
        // A piece that the writing thread is done with; a new one while there are fewer than
        // it may take, else the run waits for one.
        std::string piece;
        if (!m_spare.TryPop(piece)) {
            if (m_piecesMade < kMostPieces) {
                ++m_piecesMade;
            } else {
                m_spare.Pop(piece);
            }
        }
        // The room for the CR LF is made here: running out of memory is the run's to report,
        // and the writing thread allocates nothing.
        piece.reserve(2 * text.size());
        piece.assign(text);
        m_queue.Push(piece);
    }

    FileStatus Place(bool replace, bool& appeared) override {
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
        RunPlaceStepHook(PlaceStep::Checked, m_path);
        if (m_createError != 0)
            return ErrnoError(m_path, kCannotOpen, m_createError);

        WaitForWrites();
        RunPlaceStepHook(PlaceStep::Written, m_path);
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
        RunPlaceStepHook(PlaceStep::Flushed, m_path);

        if (!m_folderToMake.empty() && ::mkdir(m_folderToMake.c_str(), 0777) != 0 &&
            errno != EEXIST)
            return ErrnoError(m_path, kCannotOpen, errno);
        if (!PutInPlace(target, replace, appeared))
            return ErrnoError(m_path, kCannotWrite, errno);
        if (appeared)
            return FileStatus::Ok();
        RunPlaceStepHook(PlaceStep::Placed, m_path);
        // The new name reaches the disk with the folder; a failure here no longer endangers
        // the file, which is complete.
        const int folderFd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
        return FileStatus::Ok();
    }

  private:
    static constexpr std::size_t kMostQueued = 2;
    // Queued, in the writing thread's hands and in the run's.
    static constexpr std::size_t kMostPieces = kMostQueued + 2;

    // False with errno on a failure; appeared, and true, when replace is false and something
    // is at the target.
    bool PutInPlace(const std::string& target, bool replace, bool& appeared) {
        if (!replace && m_unnamed) {
            // The kernel lets an unnamed file be linked once only: it is linked at the target
            // or not at all.
            if (LinkUnnamed(target))
                return true;
            appeared = errno == EEXIST;
            return appeared;
        }
        if (m_unnamed) {
            // A name to rename over the target from; from now on the file has it.
            if (!ClaimFreshName([this](const std::string& temp) { return LinkUnnamed(temp); }))
                return false;
            m_unnamed = false;
        }
        if (!replace) {
            if (RenameNoReplace(m_tempPath.c_str(), target.c_str()) == 0) {
                ForgetName();
                return true;
            }
            appeared = errno == EEXIST;
            return appeared;
        }
        // The replaced file's blocks are freed here, in the caller's thread.
        if (::rename(m_tempPath.c_str(), target.c_str()) != 0)
            return false;
        ForgetName();
        return true;
    }

    // The writing thread, as far as the process has a thread for it.
    void StartThreads() {
        Parallelism::Helpers helpers = m_parallelism.Take(1);
        if (helpers.Count() == 0 || !TryStartThread(m_writer, [this] { WriteQueued(); }))
            return;
        m_helpers = std::move(helpers);
    }

    void WriteQueued() {
        std::string piece;
        while (m_queue.Pop(piece)) {
            if (m_writeError == 0) {
                ExpandCrLfInPlace(piece);
                WriteBytes(piece);
            }
            piece.clear();
            m_spare.TryPush(piece);
            m_queue.Done();
        }
    }

    // Waits until every piece handed over is written, or has failed.
    void WaitForWrites() {
        m_queue.WaitIdle();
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
        if (m_startWritesEarly) {
            ::sync_file_range(m_fd, m_written, static_cast<off_t>(bytes.size()),
                              SYNC_FILE_RANGE_WRITE);
        }
#endif
        m_written += static_cast<off_t>(bytes.size());
    }

    // The one way a temporary file is named: "." + name + ".tmp-" and a random part, beside
    // the target (short enough for the folder's name limit even when the target's name is near
    // it). claim(name) takes a fresh name or fails; a name that is taken (EEXIST) is someone
    // else's, perhaps left by a killed run, and the next one is tried; any other failure ends
    // the search. The name is registered for removal on SIGINT and SIGTERM.
    template <typename Claim>
    bool ClaimFreshName(Claim claim) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string temp =
                m_tempFolder + "/." + m_name.substr(0, 200) + ".tmp-" + UniqueSuffix();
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

    bool CreateNamed() {
        return ClaimFreshName([this](const std::string& temp) {
            m_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return m_fd >= 0;
        });
    }

    // The unnamed file gets the name, which fails with EEXIST when anything is there.
    bool LinkUnnamed(const std::string& name) const {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
#if defined(AT_EMPTY_PATH)
        // Without /proc; this way needs a privilege.
        const int error = errno;
        if (error == ENOENT && ::access(self.c_str(), F_OK) != 0)
            return ::linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
        errno = error;
#endif
        return false;
    }

    // The file has its final name: the temporary one is no longer to be removed.
    void ForgetName() {
        UnregisterTempName(m_nameHandle);
        m_nameHandle = -1;
        m_tempPath.clear();
    }

    void DropName() {
        if (!m_tempPath.empty())
            ::unlink(m_tempPath.c_str());
        ForgetName();
    }

    std::string m_path;          // as the user gave it, for the texts
    std::string m_tempFolder;    // where the temporary file lies
    std::string m_folderToMake;  // the target's folder, when it is made at the placing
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
    const bool m_startWritesEarly = StartWritesEarlyAllowed();

    // The pieces on their way to the writing thread; it alone writes the file while it runs.
    Parallelism m_parallelism;
    Parallelism::Helpers m_helpers;  // the writing thread's share
    std::thread m_writer;
    bool m_triedThreads = false;
    std::size_t m_appended = 0;  // pieces handed over so far
    BoundedQueue<std::string> m_queue{kMostQueued};
    BoundedQueue<std::string> m_spare{kMostPieces};  // emptied pieces, their memory kept
    std::size_t m_piecesMade = 0;
};

class PosixFileServices : public FileServices {
  public:
    FileStatus ReadTextFile(const std::string& path, TextBuffer& text,
                            const Parallelism& parallelism) override {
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
            status = ReadOpenFile(fd, path, st, text, parallelism);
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

    std::unique_ptr<PendingFile> BeginTextFile(const std::string& path,
                                               const Parallelism& parallelism) override {
        return std::make_unique<PosixPendingFile>(path, false, parallelism);
    }

    std::unique_ptr<PendingFile> BeginTextFileInNewFolder(const std::string& path,
                                                          const Parallelism& parallelism) override {
        return std::make_unique<PosixPendingFile>(path, true, parallelism);
    }

    // The same way as the NC file of a run, in one piece.
    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override {
        return WriteWholeTextFile<PosixPendingFile>(path, text);
    }
};

}  // namespace

std::string_view ReasonForError(unsigned long code) {
    return ReasonForErrno(static_cast<int>(code));
}

FileServices& RealFileServices() {
    static PosixFileServices services;
    return services;
}

std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

}  // namespace pellowrin
