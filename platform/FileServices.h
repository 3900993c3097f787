#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/Parallelism.h"
#include "platform/TextBuffer.h"

namespace pellowrin {

// Outcome of a file operation: ok, or a Japanese description of what failed that names the
// file (at most kMaxErrorBytes bytes, never cut inside a character).
struct FileStatus {
    bool ok = true;
    std::string description;

    static FileStatus Ok() { return {}; }
    static FileStatus Error(std::string text) { return {false, std::move(text)}; }
};

inline constexpr std::size_t kMaxErrorBytes = 254;

// A text file written piece by piece: the pieces go to a temporary file that nobody sees at the
// path, and that takes the path's place only when Place succeeds. Destroyed before that, it is
// discarded with everything written to it.
class PendingFile {
  public:
    virtual ~PendingFile() = default;

    // Appends text with every LF stored as CR LF. The first failure is held (Place reports it)
    // and every later piece is dropped; so is every piece when the temporary file could not be
    // made.
    virtual void Append(std::string_view text) = 0;

    // Puts the complete file at the path: over whatever is there when replace is true, else only
    // while nothing is there. When something is there and replace is false, nothing changes
    // and appeared is set; Place may then be called again.
    virtual FileStatus Place(bool replace, bool& appeared) = 0;
};

class FileServices {
  public:
    virtual ~FileServices() = default;

    // Reads the whole file in one go as text: a CR directly before an LF is dropped, every other
    // byte (NUL and Ctrl-Z included) is kept. A large file may be read by helper threads taken
    // from parallelism.
    virtual FileStatus ReadTextFile(const std::string& path, TextBuffer& text,
                                    const Parallelism& parallelism) = 0;

    // True when anything (file, folder, ...) exists at the path.
    virtual bool PathExists(const std::string& path) = 0;

    // Writes text with every LF stored as CR LF. The target is replaced only once the complete
    // text is on disk; on failure whatever was at the path is left untouched and no temporary
    // file stays behind.
    virtual FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) = 0;

    // Starts the file for the path. Its pieces may go to the disk on helper threads taken from
    // parallelism, held while the file lives. This default keeps the text in memory and writes
    // it with WriteTextFileSafely when it is placed.
    virtual std::unique_ptr<PendingFile> BeginTextFile(const std::string& path,
                                                       const Parallelism& parallelism);

    // Starts the file for a path whose folder may be missing: that folder, and never one above
    // it, is made when the file is placed, so that a run which places nothing leaves no folder
    // behind. The pieces go to the disk meanwhile as with BeginTextFile, beside the folder
    // while it is missing. This default, for file services without folders, is BeginTextFile.
    virtual std::unique_ptr<PendingFile> BeginTextFileInNewFolder(const std::string& path,
                                                                  const Parallelism& parallelism);
};

// The reason that a file-error description gives for an error code of the system: errno on
// POSIX, GetLastError() on Windows.
std::string_view ReasonForError(unsigned long code);

// The file error of a step that ran out of memory while it worked for the file at the path.
FileStatus OutOfMemoryError(const std::string& path);

// The real file system of the machine.
FileServices& RealFileServices();

// For tests: the steps of placing a file of the real file services, in this order. A step
// may be passed more than once when Place is called again.
enum class PlaceStep {
    Checked,  // what is at the path has been looked at
    Written,  // every piece is in the temporary file
    Flushed,  // the temporary file is on the disk
    Placed,   // the file is at the path
};

// For tests: called with the step and the path at each step, in the thread that places the
// file, so that a test can hold the run there or change the folder. Set it while no file is
// being placed; an empty function removes it.
void SetPlaceStepHookForTesting(std::function<void(PlaceStep, const std::string&)> hook);
void RunPlaceStepHook(PlaceStep step, const std::string& path);

// For tests: while false, the real file services make no unnamed temporary file, as on a
// file system that has none. Returns the previous setting.
bool UseUnnamedFilesForTesting(bool use);
bool UnnamedFilesAllowed();

// For benchmarks: while false, the real file services leave the NC file's bytes to the final
// flush instead of starting the disk on each piece as it is written. Returns the previous
// setting.
bool StartWritesEarlyForTesting(bool startWrites);
bool StartWritesEarlyAllowed();

// The full path of a path given by the user (UTF-8), as the system has it: relative to the
// working folder; on Windows also relative to a drive's own folder (C:part.cls) or root
// (\part.cls), "/" read as "\", and shares (\\server\share\...) and the \\?\ forms kept as
// they are. The path as given when the system cannot tell.
std::string FullPath(const std::string& path);

}  // namespace pellowrin
