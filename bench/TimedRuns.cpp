// Timed runs of pellowrin-convert as a user starts it, against a durable copy of the same clsf.
//
//   pellowrin_timed_runs pairs CONVERT CLSF [PAIRS]
//       a warm-up, then PAIRS (5) pairs of `CONVERT --overwrite CLSF` and `cp CLSF` into the
//       _ncf folder beside it followed by `sync` of the copy; prints every pair, the median
//       ratio and the peak memory of the conversions against the clsf size + 64 MiB.
//   pellowrin_timed_runs lines CONVERT CLSF LINES [RUNS]
//       the median of RUNS (3) conversions, as time per line, with the peak memory.
//   pellowrin_timed_runs pieces PIECE_BENCH CLSF [PAIRS [VARIANT...]]
//       for each variant of pellowrin_piece_bench (all of them unless named), a warm-up pair,
//       then PAIRS (7) pairs of the variant and the default in turn; prints the median, the
//       smallest and the largest ratio variant / default of the wall and of the cpu time.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kBudgetOverClsf = 64 * kMiB;

struct Timed {
    double seconds = 0;
    double cpuSeconds = 0;  // user + system of the child
    double peakBytes = 0;
    int status = -1;
};

// Runs the program with its output thrown away; the time from start to exit and the child's
// peak resident memory.
Timed Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);  // the child would write our buffered lines again
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    Timed timed;
    struct rusage usage {};
    int status = 0;
    ::wait4(child, &status, 0, &usage);
    timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timed.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    timed.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    timed.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return timed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string NcfFolder(const std::string& clsf) {
    const auto slash = clsf.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : clsf.substr(0, slash)) + "/_ncf";
}

double FileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

Timed Convert(const std::string& convert, const std::string& clsf) {
    const Timed timed = Run({convert, "--overwrite", clsf});
    if (timed.status != 0) {
        std::fprintf(stderr, "%s %s ended with status %d\n", convert.c_str(), clsf.c_str(),
                     timed.status);
        std::exit(1);
    }
    return timed;
}

// cp, then sync of the copy alone: the NC file too is on disk before it is put in place.
double DurableCopy(const std::string& clsf) {
    const std::string copy = NcfFolder(clsf) + "/durable-copy.cls";
    ::unlink(copy.c_str());
    const Timed cp = Run({"cp", clsf, copy});
    const Timed sync = Run({"sync", copy});
    if (cp.status != 0 || sync.status != 0) {
        std::fprintf(stderr, "the durable copy failed\n");
        std::exit(1);
    }
    const double seconds = cp.seconds + sync.seconds;
    ::unlink(copy.c_str());
    return seconds;
}

void PrintPeak(double peak, double clsfBytes) {
    const double budget = clsfBytes + kBudgetOverClsf;
    std::printf("peak memory of a conversion: %.1f MiB, budget clsf + 64 MiB = %.1f MiB: %s\n",
                peak / kMiB, budget / kMiB, peak <= budget ? "within" : "OVER");
}

int Pairs(const std::string& convert, const std::string& clsf, int pairs) {
    const double clsfBytes = FileBytes(clsf);
    Convert(convert, clsf);
    DurableCopy(clsf);
    std::vector<double> ratios;
    double peak = 0;
    std::printf("%d pairs on %s (%.1f MiB):\n", pairs, clsf.c_str(), clsfBytes / kMiB);
    for (int i = 0; i < pairs; ++i) {
        const Timed conversion = Convert(convert, clsf);
        const double copy = DurableCopy(clsf);
        peak = std::max(peak, conversion.peakBytes);
        ratios.push_back(conversion.seconds / copy);
        std::printf("  pair %d: conversion %.3f s, durable copy %.3f s, ratio %.2f\n", i + 1,
                    conversion.seconds, copy, ratios.back());
    }
    std::printf("median ratio conversion / durable copy: %.2f (target 1.5)\n", Median(ratios));
    PrintPeak(peak, clsfBytes);
    return 0;
}

int Lines(const std::string& convert, const std::string& clsf, double lines, int runs) {
    std::vector<double> seconds;
    double peak = 0;
    for (int i = 0; i < runs; ++i) {
        const Timed conversion = Convert(convert, clsf);
        seconds.push_back(conversion.seconds);
        peak = std::max(peak, conversion.peakBytes);
    }
    const double median = Median(seconds);
    std::printf("%.0f lines: %.3f s, %.1f ns per line; ", lines, median, median / lines * 1e9);
    PrintPeak(peak, FileBytes(clsf));
    return 0;
}

Timed PieceRun(const std::string& bench, const std::string& variant, const std::string& clsf) {
    const Timed timed = Run({bench, variant, clsf});
    if (timed.status != 0) {
        std::fprintf(stderr, "%s %s %s ended with status %d\n", bench.c_str(), variant.c_str(),
                     clsf.c_str(), timed.status);
        std::exit(1);
    }
    return timed;
}

// The variant and the default in turn, so that a drift of the machine's speed moves both.
int Pieces(const std::string& bench, const std::string& clsf, int pairs,
           std::vector<std::string> variants) {
    if (variants.empty()) {
        variants = {"no-slices",
                    "no-scan-threads",
                    "scan-threads",
                    "no-blocks-behind",
                    "blocks-behind",
                    "no-writing-thread",
                    "no-sync-file-range",
                    "no-stream-stores",
                    "no-closer",
                    "serial",
                    "default"};
    }
    std::printf("%d pairs each on %s (%.1f MiB); ratio variant / default, median [min, max]\n",
                pairs, clsf.c_str(), FileBytes(clsf) / kMiB);
    std::printf("%-18s %-24s %-24s %s\n", "variant", "wall", "cpu", "default wall (median)");
    for (const std::string& variant : variants) {
        PieceRun(bench, variant, clsf);
        PieceRun(bench, "default", clsf);
        std::vector<double> wall, cpu, base;
        for (int i = 0; i < pairs; ++i) {
            const Timed a = PieceRun(bench, variant, clsf);
            const Timed b = PieceRun(bench, "default", clsf);
            wall.push_back(a.seconds / b.seconds);
            cpu.push_back(b.cpuSeconds > 0 ? a.cpuSeconds / b.cpuSeconds : 0.0);
            base.push_back(b.seconds);
        }
        const auto [wallMin, wallMax] = std::minmax_element(wall.begin(), wall.end());
        const auto [cpuMin, cpuMax] = std::minmax_element(cpu.begin(), cpu.end());
        std::printf("%-18s %.3f [%.3f, %.3f]    %.3f [%.3f, %.3f]    %.3f s\n", variant.c_str(),
                    Median(wall), *wallMin, *wallMax, Median(cpu), *cpuMin, *cpuMax, Median(base));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "pairs")
        return Pairs(args[1], args[2], args.size() > 3 ? std::atoi(args[3].c_str()) : 5);
    if (args.size() >= 4 && args[0] == "lines") {
        return Lines(args[1], args[2], std::atof(args[3].c_str()),
                     args.size() > 4 ? std::atoi(args[4].c_str()) : 3);
    }
    if (args.size() >= 3 && args[0] == "pieces") {
        return Pieces(args[1], args[2], args.size() > 3 ? std::atoi(args[3].c_str()) : 7,
                      std::vector<std::string>(args.begin() + std::min<std::size_t>(4, args.size()),
                                               args.end()));
    }
    std::fprintf(stderr,
                 "usage: %s pairs CONVERT CLSF [PAIRS]\n"
                 "       %s lines CONVERT CLSF LINES [RUNS]\n"
                 "       %s pieces PIECE_BENCH CLSF [PAIRS [VARIANT...]]\n",
                 argv[0], argv[0], argv[0]);
    return 64;
}
