// How fast one press of the create button converts the largest real clsf (ust_a2.cls, with the
// workshop's start statements in front), everything in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app/MyDlg.h"
#include "platform/FileServices.h"
#include "shells/scripted/ScriptedHost.h"
#include "tests/RealCorpus.h"
#include "platform/Cores.h"

namespace pellowrin {
namespace {

// Times repeated conversions of one clsf through MyDlg. The text is loaded, prepared and counted
// before the timed loop, and BenchFiles then answers the dialog's reads and writes from memory.
// The file is chosen once through OnBrowse, so an iteration is a single OnOK.
constexpr const char* kClsfPath = "/bench/ust_a2.cls";

// One clsf to read; the NC text is kept in memory instead of written.
class BenchFiles : public FileServices {
  public:
    explicit BenchFiles(std::string clsf) : m_clsf(std::move(clsf)) {}

    // The path is ignored. The text is passed without std::move because the same object serves the
    // reads of later iterations.
    FileStatus ReadTextFile(const std::string&, TextBuffer& text, const Parallelism&) override {
        text.Assign(m_clsf);
        return FileStatus::Ok();
    }
    // Reports no file at any path, so the result of an earlier iteration is not seen as an
    // existing NC file.
    bool PathExists(const std::string&) override { return false; }
    FileStatus WriteTextFileSafely(const std::string&, std::string_view text) override {
        m_ncBytes = text.size();
        return FileStatus::Ok();
    }

    std::size_t NcBytes() const { return m_ncBytes; }

  private:
    std::string m_clsf;
    std::size_t m_ncBytes = 0;
};

void ConvertLargestCorpusFile(benchmark::State& state) {
    const auto folder = test::corpus::CorpusFolder();
    if (!folder) {
        state.SkipWithError("no corpus at ../shared/corpus/real; set PELLOWRIN_CORPUS");
        return;
    }
    const std::string clsf =
        test::corpus::Prepare(test::corpus::ReadFile(*folder / "ust_a2.cls")).text;
    std::size_t lines = 0;
    for (char c : clsf)
        lines += c == '\n';

    ScriptedHost host;
    BenchFiles files(clsf);
    MyDlg dialog(host, files);
    dialog.GetConverter().Tuning().parallelism =
        Parallelism(UsableCores());
    dialog.OnInitDialog();
    // The chooser's answer has to be in place before OnBrowse asks for it.
    host.SetChooserResult(kClsfPath);
    dialog.OnBrowse();
    for (auto _ : state) {
        if (dialog.OnOK() != RunOutcome::Written) {
            state.SkipWithError("the conversion did not write its NC file");
            return;
        }
        benchmark::DoNotOptimize(files.NcBytes());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * clsf.size()));
    // The count is for one iteration; the flag multiplies it by the iterations and divides by the
    // time, so 10,000 lines at 20 ms each show as 500,000 lines/s.
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["clsf_bytes"] = static_cast<double>(clsf.size());
    state.counters["nc_bytes"] = static_cast<double>(files.NcBytes());
}
BENCHMARK(ConvertLargestCorpusFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellowrin

BENCHMARK_MAIN();
