// How long the picture of a big program takes beyond its conversion, and the memory it needs:
// the generated surface-milling clsf of the conversion benchmark, N lines (4,000,000 unless given)
// is converted through MyDlg into a temporary _ncf folder, then drawn from the NC file on disk as
// PNG, SVG and PDF.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "bench/ClsfGenerator.h"
#include "platform/FileServices.h"
#include "plot/ToolPathPlot.h"
#include "shells/scripted/ScriptedHost.h"
#include "platform/Cores.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never goes back, so a change of the system time during a long run can't spoil
// the figure.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The peak resident memory since the last ResetPeak, in MiB.
double PeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel writes this line as the key, blanks, a number and "kB". Skipping the 6
        // characters of the key leaves the number for atof, which passes over the blanks and stops
        // at the unit: 204800 kB gives 200 MiB. Without such a line the result is 0.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

// Reads the memory resident at this moment, where PeakMiB reads the highest mark.
double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

// Writing 5 makes the kernel lower the high-water mark to the present resident size, so the next
// peak starts from what is still held, not from zero.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pellowrin;
    const long lines = argc > 1 ? std::atol(argv[1]) : 4000000;
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/pellowrin-plot-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directory(folder / "_ncf");
    const std::string clsfPath = (folder / "surface.cls").string();
    {
        // The text lives only in this block, so it is released before the conversion's peak is
        // reset. The unnamed stream closes at the end of its statement, which puts the whole clsf
        // in the file before the dialog reads it.
        const std::string clsf = gen::GenerateClsf(static_cast<std::uint64_t>(lines));
        std::ofstream(clsfPath, std::ios::binary) << clsf;
        std::printf("clsf: %ld lines, %.1f MiB\n", lines, clsf.size() / 1048576.0);
    }

    // These three carry the results out of the next block, whose end destroys the dialog and its
    // host before the first picture is measured.
    std::string ncPath;
    Vec3 from;
    plot::Extents expected;
    {
        ResetPeak();
        const auto start = Clock::now();
        ScriptedHost host;
        MyDlg dialog(host, RealFileServices());
        dialog.GetConverter().Tuning().parallelism =
            Parallelism(UsableCores());
        dialog.OnInitDialog();
        // The answer must be in place before OnBrowse asks the host for a file.
        host.SetChooserResult(clsfPath);
        dialog.OnBrowse();
        if (dialog.OnOK() != RunOutcome::Written) {
            std::fprintf(stderr, "the conversion wrote no NC file\n");
            return 1;
        }
        ncPath = dialog.NcPath();
        from = dialog.LastResult().from;
        expected.Add(dialog.LastResult().statistics.min);
        expected.Add(dialog.LastResult().statistics.max);
        // The clock started before the dialog was made, so its setup counts as part of the
        // conversion's time.
        std::printf("conversion: %.2f s, peak %.0f MiB, NC file %.1f MiB\n", Seconds(start),
                    PeakMiB(), std::filesystem::file_size(ncPath) / 1048576.0);
    }

    int failures = 0;
    for (const char* name : {"surface.png", "surface.svg", "surface.pdf"}) {
        plot::PlotRequest request;
        request.ncPath = ncPath;
        request.start = from;
        request.outputPath = (folder / name).string();
        request.titles = {"surface.cls", ncPath};
        request.expected = expected;  // as pellowrin-convert gives them
        request.parallelism = Parallelism(UsableCores());
        // Taken before the reset, as the base that the peak includes: 50 MiB before and a peak of
        // 180 MiB mean that drawing added about 130 MiB.
        const double before = ResidentMiB();
        ResetPeak();
        const auto start = Clock::now();
        const plot::PlotResult result = plot::DrawToolPath(request);
        const double seconds = Seconds(start);
        if (!result.ok) {
            std::fprintf(stderr, "%s: %s\n", name, result.error.c_str());
            // One failed format doesn't stop the others; it only turns the exit status to 1.
            ++failures;
            continue;
        }
        // Cuts are in the total but not listed: 1000 moves with 100 rapid and 50 arc leave 850
        // cuts. The target is printed for comparison only and doesn't affect the exit status.
        std::printf(
            "%s: %.2f s (target 3 s), peak %.0f MiB resident while drawing (%.0f MiB before), %zu moves "
            "(%zu rapid, %zu arc), %zu pieces drawn, file %.1f MiB%s\n",
            name, seconds, PeakMiB(), before, result.rapids + result.cuts + result.arcs,
            result.rapids, result.arcs, result.drawnPieces,
            std::filesystem::file_size(request.outputPath) / 1048576.0,
            result.redrawn ? ", drawn twice" : "");
    }
    std::error_code ignored;
    // With the error code given, a folder that can't be removed raises no exception and leaves the
    // benchmark's result as it is.
    std::filesystem::remove_all(folder, ignored);
    return failures == 0 ? 0 : 1;
}
