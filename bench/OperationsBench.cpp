// The hot operations of a conversion, one at a time, and a whole generated program in memory.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "bench/ClsfGenerator.h"
#include "convert/NumberReader.h"
#include "ncout/NcWriter.h"
#include "platform/FileServices.h"
#include "shells/scripted/ScriptedHost.h"
#include "platform/Cores.h"

namespace pellowrin {
namespace {

// Measures single steps of a conversion and then whole programs. The small benchmarks take their
// settings from an initialised Dialog and call NumberReader or NcWriter directly. The program
// benchmarks build a clsf text first and pass it to ConvertProgram, which runs it through MyDlg
// with DroppingFiles in place of the disk.
constexpr const char* kClsfPath = "/bench/part.cls";

// A clsf to read; the NC text is counted and dropped.
class DroppingFiles : public FileServices {
  public:
    explicit DroppingFiles(std::string clsf) : m_clsf(std::move(clsf)) {}
    FileStatus ReadTextFile(const std::string&, TextBuffer& text, const Parallelism&) override {
        text.Assign(m_clsf);
        return FileStatus::Ok();
    }
    bool PathExists(const std::string&) override { return false; }
    FileStatus WriteTextFileSafely(const std::string&, std::string_view) override {
        return FileStatus::Ok();
    }
    // The returned file adds to m_ncBytes through a reference, so this object must outlive it. The
    // total is not reset between files and runs on over the iterations.
    std::unique_ptr<PendingFile> BeginTextFile(const std::string&, const Parallelism&) override {
        class Counting : public PendingFile {
          public:
            explicit Counting(std::size_t& bytes) : m_bytes(bytes) {}
            void Append(std::string_view text) override { m_bytes += text.size(); }
            // Succeeds whatever the replace argument is, and reports that nothing appeared.
            FileStatus Place(bool, bool& appeared) override {
                appeared = false;
                return FileStatus::Ok();
            }

          private:
            std::size_t& m_bytes;
        };
        return std::make_unique<Counting>(m_ncBytes);
    }
    std::size_t m_ncBytes = 0;

  private:
    std::string m_clsf;
};

// The host is declared before dlg because members are constructed in that order and dlg is built
// from it.
struct Dialog {
    ScriptedHost host;
    MyDlg dlg{host};
    Dialog() { dlg.OnInitDialog(); }
};

// The three coordinates of realistic GOTO/ lines, and the fields of a CIRCLE/.
const std::vector<std::string>& GotoLines() {
    // Built on the first call and shared afterwards. Callers fetch the list before their timed
    // loop, so generating the program is not measured.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> result;
        const std::string text = gen::GenerateClsf(5000);
        for (std::size_t start = 0; start < text.size();) {
            // The scan relies on a newline after the last line: end + 1 then equals the text's
            // size and ends the loop.
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            if (line.starts_with("GOTO/"))
                result.push_back(line);
            start = end + 1;
        }
        return result;
    }();
    return lines;
}

void ReadNumberField(benchmark::State& state) {
    // The three coordinates of one line per iteration; the wrap is a compare, not a division.
    Dialog d;
    NumberReader reader(d.dlg.GetConverter().Settings().stmtWords[kStmtComma]);
    const auto& lines = GotoLines();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& line = lines[i];
        if (++i == lines.size())
            i = 0;
        // "GOTO/" is five characters long, so index 5 is the first character of the X coordinate.
        // The reader keeps its own position from there, which is why the three reads pass no
        // index.
        reader.StartAt(5);
        for (int axis = 0; axis < 3; ++axis) {
            benchmark::DoNotOptimize(reader.ReadNumber(line, true));
            benchmark::DoNotOptimize(reader.Value());
        }
    }
    // Three numbers are read per iteration, so the rate shown is numbers per second, not lines.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 3);
}
BENCHMARK(ReadNumberField);

void RoundDiffOfCoordinates(benchmark::State& state) {
    Dialog d;
    const NcWriter writer(d.dlg.GetConverter().Settings().digits);
    double a = 123.4567, b = 121.0001;
    for (auto _ : state) {
        // Makes the compiler treat a as changed, so the difference can't be worked out ahead of
        // the loop.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(writer.RoundDiff(a, b));
        // Moves the difference a little each time: 2.4566, then 2.4579, and so on.
        a += 0.0013;
    }
}
BENCHMARK(RoundDiffOfCoordinates);

void FormatWordOfIncrement(benchmark::State& state) {
    Dialog d;
    const NcWriter writer(d.dlg.GetConverter().Settings().digits);
    const std::string letter = "X";
    std::string out;
    double value = 2.081;
    for (auto _ : state) {
        // The string is reused, so its buffer can serve again and the loop mostly measures
        // formatting rather than allocation.
        out.clear();
        writer.FormatWord(out, letter, true, value);
        benchmark::DoNotOptimize(out.data());
        // Varies sign and number of digits: the value climbs in steps of 0.337 until it passes
        // 500, then starts again at -2.5, which gives eight negative values before it turns
        // positive.
        value = value > 500 ? -2.5 : value + 0.337;
    }
}
BENCHMARK(FormatWordOfIncrement);

// One press of the create button on a program of this many lines, everything in memory.
void ConvertProgram(benchmark::State& state, std::string clsf) {
    // Counted before the text is moved into files below, after which clsf can no longer be relied
    // on.
    std::size_t lines = 0;
    for (char c : clsf)
        lines += c == '\n';
    ScriptedHost host;
    DroppingFiles files(std::move(clsf));
    MyDlg dialog(host, files);
    dialog.GetConverter().Tuning().parallelism =
        Parallelism(UsableCores());
    dialog.OnInitDialog();
    host.SetChooserResult(kClsfPath);
    dialog.OnBrowse();
    for (auto _ : state) {
        if (dialog.OnOK() != RunOutcome::Written) {
            state.SkipWithError("the conversion did not write its NC file");
            return;
        }
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void GotoLine(benchmark::State& state) {
    // A program of straight feed moves: the cost of one GOTO/ line is the cost per line here.
    std::string clsf =
        "FROM/0.0,0.0,0.0\nUSRSEQ/2,1,1000\nRAPID\nGOTO/1.0,1.0,1.0\nFEDRAT/MMPM,900.0\n";
    const auto& lines = GotoLines();
    // The modulo repeats the collected lines as often as needed to reach 100,000, so with the five
    // lines in front the program has 100,005.
    for (std::size_t i = 0; i < 100000; ++i)
        clsf += lines[i % lines.size()] + "\n";
    ConvertProgram(state, std::move(clsf));
}
BENCHMARK(GotoLine)->Unit(benchmark::kMillisecond);

void CircleAndArc(benchmark::State& state) {
    // Quarter circles of radius 5 around the origin, each a CIRCLE/ and the GOTO/ that ends it.
    std::string clsf =
        "FROM/5.0,0.0,0.0\nUSRSEQ/2,1,1000\nRAPID\nGOTO/5.0,0.0,0.0\nFEDRAT/MMPM,900.0\n";
    // Going round from the start at 5.0,0.0, the fourth end is that start again, so taking the
    // ends modulo 4 makes each arc begin where the one before it ended.
    const char* const kEnds[] = {"0.0,5.0", "-5.0,0.0", "0.0,-5.0", "5.0,0.0"};
    for (int i = 0; i < 50000; ++i) {
        clsf += "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,5.0,0.01,0.5,6.0,0.0\nGOTO/";
        clsf += kEnds[i % 4];
        clsf += ",0.0\n";
    }
    ConvertProgram(state, std::move(clsf));
}
BENCHMARK(CircleAndArc)->Unit(benchmark::kMillisecond);

// The argument is the number of lines asked of the generator. The text is complete before
// ConvertProgram is entered, so its making is outside the timing.
void GeneratedProgram(benchmark::State& state) {
    ConvertProgram(state, gen::GenerateClsf(static_cast<std::uint64_t>(state.range(0))));
}
BENCHMARK(GeneratedProgram)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellowrin

BENCHMARK_MAIN();
