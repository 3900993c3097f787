#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/MyDlg.h"
#include "shells/scripted/ScriptedHost.h"

namespace pellowrin::test {

// File services in memory: a clsf to read, the NC files written, faults on demand.
class MemoryFiles : public FileServices {
  public:
    std::map<std::string, std::string> files;  // path -> bytes on "disk"
    bool failWrites = false;
    // The temporary file cannot be made, with this description ("" when it can).
    std::string failCreate;
    // The piece with this number (from 1) and every later one cannot be written.
    int failAppendAt = 0;
    // Handing over the piece with this number (from 1) runs out of memory.
    int outOfMemoryAt = 0;
    // Bytes that another program puts at the path between the existence test and the placing.
    std::optional<std::string> appearsAtPlace;

    // Every piece handed to the temporary files, in LF text, whatever became of it.
    std::string streamed;
    std::vector<std::size_t> pieceSizes;
    // Temporary files that exist now (made and neither placed nor discarded).
    int openTemporaries = 0;

    FileStatus ReadTextFile(const std::string& path, TextBuffer& text, const Parallelism&) override;
    bool PathExists(const std::string& path) override { return files.count(path) != 0; }
    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override;
    std::unique_ptr<PendingFile> BeginTextFile(const std::string& path,
                                               const Parallelism&) override;
};

struct ConvertOptions {
    bool showMaxLines = false;
    std::vector<BoxAnswer> answers;  // for Yes/No questions, in order
    std::size_t chunkBytes = 0;      // pieces of NC text handed to the file; 0: the program's own
    // 0 or -1: as the converter was made, which is the program's own choice unless the test
    // program runs in a thread setting (tests/ThreadSetting.h).
    std::size_t scanPieceBytes = 0;  // pieces of clsf text read ahead
    // The process's threads that the run's own choices take from; 0: 16, or the thread
    // setting's.
    int threads = 0;
    int scanThreads = -1;           // threads reading ahead
    int blocksBehind = -1;          // 1: straight moves written behind the run, 0: never
    std::size_t blockBatch = 0;     // blocks handed over at once
    std::uint64_t mostNcBytes = 0;  // the NC text's bound; 0: the program's own
};

// What a user sees after one press of the create button.
struct Conversion {
    RunOutcome outcome = RunOutcome::NotStarted;
    std::string
        ncText;  // the NC text the run made, streamed pieces and the writer's text (LF line ends)
    std::string ncFile;  // bytes written to the NC path by this run, "" when it wrote nothing
    std::vector<std::string> messages;  // the message boxes of this run
    std::string status;
    std::map<int, std::string> fields;  // the 15 result controls by id
    StopCause stopCause;                // why the run stopped, where it is plain
    RunNotices notices;                 // what the command line warns of

    std::string Field(int id) const { return fields.at(id); }
    // The motion blocks: the lines of ncText after the header, without the footer.
    std::vector<std::string> Blocks() const;
};

#if defined(_WIN32)
inline constexpr const char* kClsfPath = "C:\\cam\\part.cls";
inline constexpr const char* kNcPath = "C:\\cam\\_ncf\\part.ncf";
#else
inline constexpr const char* kClsfPath = "/cam/part.cls";
inline constexpr const char* kNcPath = "/cam/_ncf/part.ncf";
#endif

// One dialog with its host and files, open over several presses of the create button, as a
// user keeps the window open between runs.
class Session {
  public:
    Session() : Session(m_ownFiles) {}
    // With given file services (faults set on them).
    explicit Session(MemoryFiles& files);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Puts clsf into the chosen file (kClsfPath) and presses the create button. An NC file left
    // by an earlier run is there: answer the overwrite question through options.answers.
    Conversion Convert(std::string_view clsf, const ConvertOptions& options = {});

    ScriptedHost host;

  private:
    MemoryFiles m_ownFiles;

  public:
    MemoryFiles& files;
    MyDlg dialog;

  private:
    // As the converter was made, for the runs whose options leave the threads to it.
    RunTuning m_madeTuning;
};

// The run's result carries what the window showed: its boxes from firstBox on, status line,
// fields, and the line an error names.
void ExpectResultAsShown(const RunResult& run, const Conversion& shown,
                         const std::vector<ScriptedHost::Message>& boxes, std::size_t firstBox);

// A conversion in a dialog of its own.
Conversion Convert(std::string_view clsf, const ConvertOptions& options = {});
// The same with given file services (faults set on them); the clsf is put at kClsfPath.
Conversion Convert(std::string_view clsf, MemoryFiles& files, const ConvertOptions& options = {});

// The workshop's start of a program, FROM/ (at the origin unless given) and header template 2,
// in front of the body.
std::string Program(std::string_view body, std::string_view from = "FROM/0.0,0.0,0.0");

// Full turns of radius 49999 in a row, some 5000 chords each, from and back to (49999, 0, 0):
// the arc'th turn ends on line 5 + 3 * arc.
std::string FullTurnChords(int arcs);

std::vector<std::string> Lines(std::string_view text);

// The value of the word with this address letter in an NC block, 0 when the block has none.
double WordValue(const std::string& block, char letter);

}  // namespace pellowrin::test
