// Inputs that once took quadratic time, several times the clsf in memory, or overflowed the
// line count, converted through MyDlg as one press of the create button:
//   UnusedWords/N     N distinct unrecognised words: time per conversion grows linearly
//   LongLine/MiB      one line of that many MiB read from a real (sparse) file: peak memory
//   LineCount         2^31 + 2 lines (2 GiB, about three minutes): the last line's number
//   HostileFile/kind  pellowrin-convert --json started as a user starts it on a file of 10^7
//                     distinct unused words (0), 10^7 empty lines (1) or one command word of
//                     10^8 bytes (2): its peak memory against the clsf size + 64 MiB (run
//                     alone, --benchmark_filter=HostileFile: the child's peak includes what
//                     this process holds when it forks)
// Run on demand; LineCount alone with --benchmark_filter=LineCount.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/MyDlg.h"
#include "platform/FileServices.h"
#include "shells/scripted/ScriptedHost.h"
#include "platform/Cores.h"

namespace pellowrin {
namespace {

constexpr const char* kClsfPath = "/bench/hostile.cls";

// A clsf in memory, handed to the run without a copy; the NC text is measured, not written.
class HandOverFiles : public FileServices {
  public:
    std::string clsf;
    std::size_t ncBytes = 0;

    FileStatus ReadTextFile(const std::string&, TextBuffer& text, const Parallelism&) override {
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
    dialog.GetConverter().Tuning().parallelism =
        Parallelism(UsableCores());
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

// The three files that once took many times their size in memory.
std::string HostileText(int kind) {
    std::string text;
    switch (kind) {
        case 0: {
            // "W" and the number in base 36: 10^7 distinct words in 69 MB.
            static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
            for (int i = 0; i < 10'000'000; ++i) {
                char word[16];
                char* end = word + sizeof word;
                *--end = '\n';
                int n = i;
                do {
                    *--end = kDigits[n % 36];
                    n /= 36;
                } while (n > 0);
                *--end = 'W';
                text.append(end, word + sizeof word);
            }
            break;
        }
        case 1:
            text.assign(10'000'000, '\n');
            break;
        default:
            text.assign(100'000'000, 'A');
            text += "/1\n";
            break;
    }
    return text;
}

void HostileFile(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    std::string folder =
        (std::filesystem::temp_directory_path() / "pellowrin-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::create_directory(folder + "/_ncf");
    const std::string path = folder + "/hostile.cls";
    std::size_t bytes = 0;
    {
        const std::string text = HostileText(kind);
        bytes = text.size();
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
    // The child's peak counts what this process holds when it forks: as little as can be.
    ::malloc_trim(0);
    double peak = 0;
    int status = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execl(PELLOWRIN_CONVERT_EXE, PELLOWRIN_CONVERT_EXE, "--json", "--overwrite",
                    path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peak = std::max(peak, static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
    std::filesystem::remove_all(folder);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError("the conversion did not write its NC file");
    const double clsf = static_cast<double>(bytes) / (1 << 20);
    state.counters["clsf_MiB"] = clsf;
    state.counters["peak_MiB"] = peak;
    state.counters["budget_MiB"] = clsf + 64;
}
BENCHMARK(HostileFile)
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellowrin

BENCHMARK_MAIN();
