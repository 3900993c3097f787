// One conversion through the Converter, with one piece of the work beside the run switched off,
// so that whole processes can be paired against the default:
//   pellowrin_piece_bench VARIANT CLSF
// The NC file goes where pellowrin-convert puts it (the _ncf folder beside the clsf, which must
// exist) and replaces the one there. Exit status 0 when it was written.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "convert/Converter.h"
#include "ncout/BlockWriter.h"
#include "platform/FileServices.h"
#include "platform/ThreadStart.h"
#include "platform/Cores.h"

namespace {

using namespace pellowrin;

// The pieces that the real file services start in threads of their own have no switch: each is
// refused its thread by failing every thread start while the step that would start it runs.
struct NoThreadsWhile {
    explicit NoThreadsWhile(bool on) : on(on) {
        if (on)
            FailThreadStartsForTesting(true);
    }
    ~NoThreadsWhile() {
        if (on)
            FailThreadStartsForTesting(false);
    }
    bool on;
};

struct Refused {
    bool slices = false;         // reading the clsf in slices
    bool writingThread = false;  // the NC file's writing thread
};

class RefusingFile : public PendingFile {
  public:
    RefusingFile(std::unique_ptr<PendingFile> real, const Refused& refused)
        : m_real(std::move(real)), m_refused(refused) {}
    void Append(std::string_view text) override {
        // The writing thread is started at the second piece.
        const NoThreadsWhile guard(m_refused.writingThread && m_pieces++ < 2);
        m_real->Append(text);
    }
    FileStatus Place(bool replace, bool& appeared) override {
        return m_real->Place(replace, appeared);
    }

  private:
    std::unique_ptr<PendingFile> m_real;
    const Refused& m_refused;
    int m_pieces = 0;
};

class RefusingFiles : public FileServices {
  public:
    RefusingFiles(FileServices& real, const Refused& refused) : m_real(real), m_refused(refused) {}
    FileStatus ReadTextFile(const std::string& path, TextBuffer& text,
                            const Parallelism& parallelism) override {
        const NoThreadsWhile guard(m_refused.slices);
        return m_real.ReadTextFile(path, text, parallelism);
    }
    bool PathExists(const std::string& path) override { return m_real.PathExists(path); }
    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override {
        return m_real.WriteTextFileSafely(path, text);
    }
    std::unique_ptr<PendingFile> BeginTextFile(const std::string& path,
                                               const Parallelism& parallelism) override {
        return std::make_unique<RefusingFile>(m_real.BeginTextFile(path, parallelism), m_refused);
    }
    std::unique_ptr<PendingFile> BeginTextFileInNewFolder(const std::string& path,
                                                          const Parallelism& parallelism) override {
        return std::make_unique<RefusingFile>(m_real.BeginTextFileInNewFolder(path, parallelism),
                                              m_refused);
    }

  private:
    FileServices& m_real;
    const Refused& m_refused;
};

// Every question answered Yes, so the NC file is replaced as with --overwrite.
class QuietListener : public RunListener {
  public:
    BoxAnswer ShowMessage(const std::string&, BoxStyle style) override {
        return style == BoxStyle::YesNoQuestion ? BoxAnswer::Yes : BoxAnswer::Ok;
    }
    void ShowStatus(const std::string&) override {}
};

constexpr const char* kVariants =
    "default, no-scan-threads, scan-threads, no-blocks-behind, blocks-behind, no-slices,\n"
    "no-writing-thread, no-sync-file-range, no-stream-stores, serial (all of them off)";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s VARIANT CLSF\nvariants: %s\n", argv[0], kVariants);
        return 64;
    }
    const std::string_view variant = argv[1];
    const std::string clsf = argv[2];
    Refused refused;
    RunTuning tuning;
    tuning.parallelism = Parallelism(UsableCores());
    bool startWritesEarly = true;
    bool streamBlocks = true;
    if (variant == "no-scan-threads") {
        tuning.scanThreads = 0;
    } else if (variant == "scan-threads") {
        tuning.scanThreads = 3;
    } else if (variant == "no-blocks-behind") {
        tuning.blocksBehind = 0;
    } else if (variant == "blocks-behind") {
        tuning.blocksBehind = 1;
    } else if (variant == "no-slices") {
        refused.slices = true;
    } else if (variant == "no-writing-thread") {
        refused.writingThread = true;
    } else if (variant == "no-sync-file-range") {
        startWritesEarly = false;
    } else if (variant == "no-stream-stores") {
        streamBlocks = false;
    } else if (variant == "serial") {
        tuning.scanThreads = 0;
        tuning.blocksBehind = 0;
        refused = {true, true};
        startWritesEarly = false;
        streamBlocks = false;
    } else if (variant != "default") {
        std::fprintf(stderr, "unknown variant %s\nvariants: %s\n", argv[1], kVariants);
        return 64;
    }
    StartWritesEarlyForTesting(startWritesEarly);
    BlockWriter::StreamBlocksForTesting(streamBlocks);
    RefusingFiles files(RealFileServices(), refused);
    Converter converter(files);
    converter.Configure(DefaultConverterSettings());
    converter.Tuning() = tuning;
    QuietListener listener;
    const std::string nc = NcPathFor(clsf, converter.Settings());
    const RunResult result = converter.Run(clsf, nc, RunOptions{}, listener);
    if (result.outcome != RunOutcome::Written) {
        std::fprintf(stderr, "%s: not written: %s\n", clsf.c_str(), result.status.c_str());
        return 1;
    }
    return 0;
}
