// Inputs that once took quadratic time, several times the clsf in memory, or overflowed the
// line count, converted through MyDlg as one press of the create button:
//   UnusedWords/N     N distinct unrecognised words: time per conversion grows linearly
//   LongLine/MiB      one line of that many MiB read from a real (sparse) file: peak memory
//   LineCount         2^31 + 2 lines (2 GiB, about three minutes): the last line's number
// Run on demand; LineCount alone with --benchmark_filter=LineCount.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/MyDlg.h"
#include "platform/FileServices.h"
#include "platform/scripted/ScriptedHost.h"

namespace pellowrin {
namespace {

constexpr const char* kClsfPath = "/bench/hostile.cls";

// A clsf in memory, handed to the run without a copy; the NC text is measured, not written.
class HandOverFiles : public FileServices {
  public:
    std::string clsf;
    std::size_t ncBytes = 0;

    FileStatus ReadTextFile(const std::string&, TextBuffer& text) override {
        text.Assign(std::move(clsf));
        return FileStatus::Ok();
    }
    bool PathExists(const std::string&) override { return false; }
    FileStatus WriteTextFileSafely(const std::string&, std::string_view text) override {
        ncBytes = text.size();
        return FileStatus::Ok();
    }
};

double PeakRssMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Run {
    RunOutcome outcome;
    std::string status;
    std::string lastMessage;
};

Run ConvertOnce(FileServices& files, const std::string& path) {
    ScriptedHost host;
    MyDlg dialog(host, files);
    dialog.OnInitDialog();
    host.SetChooserResult(path);
    dialog.OnBrowse();
    Run run{dialog.OnOK(), host.GetControlText(res::kStatusLine), ""};
    if (!host.Messages().empty())
        run.lastMessage = host.Messages().back().text;
    return run;
}

void UnusedWords(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::string words;
    for (int i = 0; i < count; ++i)
        words += "WORD" + std::to_string(i) + "/ON\n";
    HandOverFiles files;
    for (auto _ : state) {
        state.PauseTiming();
        files.clsf = words;
        state.ResumeTiming();
        if (ConvertOnce(files, kClsfPath).outcome != RunOutcome::Written) {
            state.SkipWithError("the conversion did not write its NC file");
            return;
        }
    }
    state.SetComplexityN(count);
    state.counters["words/s"] = benchmark::Counter(static_cast<double>(count),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(UnusedWords)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void LongLine(benchmark::State& state) {
    const off_t size = static_cast<off_t>(state.range(0)) << 20;
    std::string folder =
        (std::filesystem::temp_directory_path() / "pellowrin-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::create_directory(folder + "/_ncf");
    const std::string path = folder + "/line.cls";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool made = fd >= 0 && ::ftruncate(fd, size) == 0;
    if (fd >= 0)
        ::close(fd);
    const double before = PeakRssMiB();
    for (auto _ : state) {
        if (!made || ConvertOnce(RealFileServices(), path).outcome != RunOutcome::Written) {
            state.SkipWithError("the conversion did not write its NC file");
            break;
        }
    }
    std::filesystem::remove_all(folder);
    state.counters["clsf_MiB"] = static_cast<double>(size >> 20);
    state.counters["rss_before_MiB"] = before;
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(LongLine)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);

void LineCount(benchmark::State& state) {
    const std::int64_t lines = (std::int64_t{1} << 31) + 2;
    const std::string expected =
        std::to_string(lines) + " 行目の先頭が / です。\nncf は作成しません。";
    for (auto _ : state) {
        state.PauseTiming();
        HandOverFiles files;
        files.clsf.assign(static_cast<std::size_t>(lines - 1), '\n');
        files.clsf += "/\n";
        state.ResumeTiming();
        const Run run = ConvertOnce(files, kClsfPath);
        if (run.lastMessage != expected) {
            state.SkipWithError(("the last line was named wrongly: " + run.lastMessage).c_str());
            return;
        }
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(LineCount)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace pellowrin

BENCHMARK_MAIN();
