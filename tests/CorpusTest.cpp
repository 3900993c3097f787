// Real clsf files that a CAM system wrote, converted with the workshop's start statements put in
// front. The files are third-party: they are read from where they lie and never copied here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/MyDlg.h"
#include "platform/FileServices.h"
#include "shells/scripted/ScriptedHost.h"
#include "tests/Harness.h"
#include "tests/NcCheck.h"
#include "tests/RealCorpus.h"
#include "tests/RunProgram.h"
#include "tests/TempFolder.h"

namespace pellowrin::test {
namespace {

using namespace corpus;

// The increments are rounded to 0.001 against the position reached, so the program passes
// within half a unit of every clsf point; the small extra covers the sums in double.
constexpr double kReach = 0.0005 + 1e-7;

struct CorpusCase {
    const char* file;
    RunOutcome outcome;
    int lineInFile;       // of the error, counted in the file as it lies; 0 when written
    const char* message;  // the one message box; %d is the line in the converted text
    const char* status;   // the status line: unused words, or the error's short text
    int longArcs = 0;     // arc blocks that sweep more than a half turn
};

// What the conversion rules give for each file.
const CorpusCase kCases[] = {
    {"TORETC_250_BOK.cls", RunOutcome::Written, 0, "ncf を作成しました。", ""},
    {"_10_KONTUR_125_N2_162.cls", RunOutcome::Written, 0, "ncf を作成しました。", "GOHOME,"},
    {"_1_KONTUR_NAR_40_N2.cls", RunOutcome::Written, 0, "ncf を作成しました。", ""},
    {"_2_KONTUR_VNUT_40_N2.cls", RunOutcome::Written, 0, "ncf を作成しました。", ""},
    {"_3_PAZ_125_N2.cls", RunOutcome::Written, 0, "ncf を作成しました。", ""},
    {"_4_SVERL_63_N2.cls", RunOutcome::Written, 0, "ncf を作成しました。", "GOHOME,"},
    // The helical ramp of line 16 turns 265 degrees.
    {"_7_KONTUR_125_N2_116.cls", RunOutcome::Written, 0, "ncf を作成しました。", "GOHOME,", 1},
    // NURBS/, KNOT/ and CNTRL/ are no statements of ours: the GOTO/ points convert as lines.
    {"nurbs.clsf", RunOutcome::Written, 0, "ncf を作成しました。", "NURBS,KNOT,CNTRL,"},
    // Tool-axis fields after the point are not read; LOAD/ and SELECT/ are unused words.
    {"ust_a.cls", RunOutcome::Written, 0, "ncf を作成しました。", "LOAD,SELECT,"},
    {"ust_a2.cls", RunOutcome::Written, 0, "ncf を作成しました。", "LOAD,SELECT,"},
    // CUTCOM/LEFT,XYPLAN: a word where the D number must stand.
    {"cutcom.clsf", RunOutcome::Error, 17,
     "%d 行目の CUTCOM/ 以降に数値が１つ無いか　数値が不正です。\nncf は作成しません。",
     " %d行 CUTCOM/ 数値エラー"},
    // CUTCOM/LEFT with neither comma nor D number is no option of CUTCOM/.
    {"cutcom2.clsf", RunOutcome::Error, 17,
     "%d 行目の CUTCOM/ 以降が OFF か LEFT, か RIGHT, 以外です。\nncf は作成しません。",
     " %d行 CUTCOM/ エラー"},
    // The drilling cycles start with a GOTO/ that no RAPID announces.
    {"deep_drill.clsf", RunOutcome::Error, 9,
     "%d 行目の GOTO/ 前に RAPID か GOTO/ か CIRCLE/ が有りません。\nncf は作成しません。",
     " %d行 GOTO/ 位置エラー"},
    {"standart_drill.clsf", RunOutcome::Error, 9,
     "%d 行目の GOTO/ 前に RAPID か GOTO/ か CIRCLE/ が有りません。\nncf は作成しません。",
     " %d行 GOTO/ 位置エラー"},
};

void PrintTo(const CorpusCase& c, std::ostream* out) {
    *out << c.file;
}

struct GotoPoint {
    int lineNo;
    Point point;
};

std::vector<GotoPoint> GotoPoints(const std::string& clsf) {
    std::vector<GotoPoint> points;
    int lineNo = 0;
    for (const std::string& line : Lines(clsf)) {
        ++lineNo;
        if (!line.starts_with("GOTO/"))
            continue;
        const std::optional<Point> point = ReadPoint(line, 5);
        if (point)
            points.push_back({lineNo, *point});
    }
    return points;
}

struct Decoded {
    std::vector<Point> path;  // the start, then the tool position after every motion block
    int arcs = 0;
    std::vector<std::string> longArcs;  // arc blocks sweeping more than a half turn
};

// Sums the X, Y and Z increments from the start point, and measures the sweep of every XY arc
// in its direction: nc-check reaches the end point whichever way an arc turns, but a wrong
// direction cuts the rest of the circle.
Decoded DecodePath(const std::string& ncText, const Point& from) {
    Decoded decoded;
    decoded.path.push_back(from);
    Point pos = from;
    int motion = -1;
    int plane = 17;
    for (const std::string& line : Lines(ncText)) {
        if (line.empty() || line == "%" || line[0] == 'O' || line[0] == 'N' || line[0] == 'M')
            continue;
        for (std::size_t at = line.find('G'); at != std::string::npos;
             at = line.find('G', at + 1)) {
            const int g = std::atoi(line.c_str() + at + 1);
            if (g <= 3)
                motion = g;
            else if (g >= 17 && g <= 19)
                plane = g;
        }
        const Point delta{WordValue(line, 'X'), WordValue(line, 'Y'), WordValue(line, 'Z')};
        if ((motion == 2 || motion == 3) && plane == 17 && line.find('I') != std::string::npos) {
            ++decoded.arcs;
            const double i = WordValue(line, 'I');
            const double j = WordValue(line, 'J');
            const double start = std::atan2(-j, -i);
            const double end = std::atan2(delta[1] - j, delta[0] - i);
            double sweep = std::fmod(motion == 2 ? start - end : end - start, 2 * std::numbers::pi);
            if (sweep <= 0)
                sweep += 2 * std::numbers::pi;
            if (sweep > std::numbers::pi)
                decoded.longArcs.push_back(line);
        }
        for (int axis = 0; axis < 3; ++axis)
            pos[axis] += delta[axis];
        decoded.path.push_back(pos);
    }
    return decoded;
}

bool Reaches(const Point& a, const Point& b, double tolerance) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!(std::fabs(a[axis] - b[axis]) <= tolerance))
            return false;
    }
    return true;
}

std::string Text(const Point& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.4f, %.4f, %.4f)", p[0], p[1], p[2]);
    return text;
}

std::string Format(const char* format, int lineNo) {
    char text[512];
    std::snprintf(text, sizeof text, format, lineNo);
    return text;
}

std::string ParamName(const testing::TestParamInfo<CorpusCase>& info) {
    std::string name;
    for (const char* c = info.param.file; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    }
    return name;
}

std::vector<CorpusCase> WrittenCases() {
    std::vector<CorpusCase> written;
    for (const CorpusCase& c : kCases) {
        if (c.outcome == RunOutcome::Written)
            written.push_back(c);
    }
    return written;
}

class CorpusTest : public testing::TestWithParam<CorpusCase> {
  protected:
    void SetUp() override {
        const std::optional<fs::path> folder = CorpusFolder();
        if (!folder) {
            GTEST_SKIP() << "no corpus of real clsf files at ../shared/corpus/real beside the "
                            "source tree; set PELLOWRIN_CORPUS to its folder";
        }
        const fs::path path = *folder / GetParam().file;
        ASSERT_TRUE(fs::is_regular_file(path)) << path << " is missing from the corpus";
        m_prepared = Prepare(ReadFile(path));
    }

    Prepared m_prepared;
};

TEST_P(CorpusTest, ConvertsOrStopsAsTheRulesSay) {
    const CorpusCase& c = GetParam();
    const Conversion run = Convert(m_prepared.text);
    ASSERT_EQ(run.outcome, c.outcome) << (run.messages.empty() ? "" : run.messages.front());
    const int lineNo = c.lineInFile + m_prepared.insertedLines;
    EXPECT_EQ(run.messages, std::vector<std::string>{Format(c.message, lineNo)});
    EXPECT_EQ(run.status, Format(c.status, lineNo));
    if (c.outcome != RunOutcome::Written) {
        EXPECT_EQ(run.ncFile, "");
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, CorpusTest, testing::ValuesIn(kCases), ParamName);

// The files that convert.
class CorpusProgramTest : public CorpusTest {};

TEST_P(CorpusProgramTest, PassesEveryGotoPoint) {
    const Conversion run = Convert(m_prepared.text);
    ASSERT_EQ(run.outcome, RunOutcome::Written);

    // The control must be switched to incremental mode by the first motion block, and only once.
    const std::vector<std::string> blocks = run.Blocks();
    ASSERT_FALSE(blocks.empty());
    EXPECT_NE(blocks.front().find("G91"), std::string::npos) << blocks.front();
    EXPECT_EQ(run.ncText.find("G91"), run.ncText.rfind("G91"));

    // Arc blocks end in the plane of their circle and off-plane moves follow them, so a GOTO/
    // point is reached by a later block than the one before; the points come in order, and a
    // GOTO/ that writes nothing is reached where the last one was. Chords would end on the
    // circle instead, but every radius here lies below the chord limit.
    const Decoded decoded = DecodePath(run.ncText, m_prepared.from);
    const std::vector<Point>& path = decoded.path;
    std::size_t at = 0;
    for (const GotoPoint& target : GotoPoints(m_prepared.text)) {
        std::size_t next = at;
        while (next < path.size() && !Reaches(path[next], target.point, kReach))
            ++next;
        ASSERT_LT(next, path.size())
            << "line " << target.lineNo << ": GOTO/ " << Text(target.point)
            << " is never reached after block " << at << " at " << Text(path[at]);
        at = next;
    }
    EXPECT_EQ(at, path.size() - 1) << "blocks after the last GOTO/ point";

    // The CAM system's arcs run the short way round, but for its helical ramps.
    EXPECT_EQ(decoded.longArcs.size(), static_cast<std::size_t>(GetParam().longArcs))
        << testing::PrintToString(decoded.longArcs) << " of " << decoded.arcs << " arcs";
}

// What the README's section on real CAM output tells a user of each file, as they would do it:
// the start statements in front of the first RAPID (or, where the CAM system wrote a FROM/,
// only USRSEQ/ after it), then a D number where CUTCOM/LEFT or RIGHT has none.
std::string WithReadmeStart(const std::string& file) {
    const bool hasFrom = file.starts_with("FROM/") || file.find("\nFROM/") != std::string::npos;
    std::string edited;
    bool added = false;
    for (const std::string& line : Lines(file)) {
        if (!added && !hasFrom && (line.starts_with("RAPID") || line.starts_with("GOTO/"))) {
            edited += "FROM/0.0,0.0,100.0\nUSRSEQ/2,123,800\n";
            added = true;
        }
        edited += line + "\n";
        if (!added && hasFrom && line.starts_with("FROM/")) {
            edited += "USRSEQ/2,123,800\n";
            added = true;
        }
    }
    return edited;
}

std::string WithReadmeDNumbers(const std::string& file) {
    std::string edited;
    for (std::string line : Lines(file)) {
        for (const char* side : {"LEFT", "RIGHT"}) {
            const std::string bare = std::string("CUTCOM/") + side;
            if (line == bare || line == bare + ",XYPLAN")
                line = bare + ",1";
        }
        edited += line + "\n";
    }
    return edited;
}

struct ReadmeCase {
    const char* file;
    int lineAsWritten;  // of the position error of the file as the CAM system wrote it
    int lineAfter;      // of the error after the start statements; 0: written
    bool dNumbers;      // the D numbers make it convert
};

// The README's table of the real files, line for line.
TEST(CorpusReadmeTest, EachFileDoesWhatTheReadmeSays) {
    const std::optional<fs::path> folder = CorpusFolder();
    if (!folder)
        GTEST_SKIP() << "no corpus of real clsf files; set PELLOWRIN_CORPUS to its folder";
    const ReadmeCase cases[] = {
        {"TORETC_250_BOK.cls", 8, 0, false},
        {"_1_KONTUR_NAR_40_N2.cls", 8, 0, false},
        {"_2_KONTUR_VNUT_40_N2.cls", 8, 0, false},
        {"_3_PAZ_125_N2.cls", 8, 0, false},
        {"_4_SVERL_63_N2.cls", 9, 0, false},
        {"_7_KONTUR_125_N2_116.cls", 9, 0, false},
        {"_10_KONTUR_125_N2_162.cls", 9, 0, false},
        {"cutcom.clsf", 9, 19, true},
        {"cutcom2.clsf", 9, 19, true},
        {"nurbs.clsf", 8, 0, false},
        {"ust_a.cls", 10, 0, false},
        {"ust_a2.cls", 10, 0, false},
        {"standart_drill.clsf", 9, 11, false},
        {"deep_drill.clsf", 9, 11, false},
    };
    const std::string rapid =
        "%d 行目の RAPID 前に USRSEQ/ が無いか RAPID か CIRCLE/ が有ります。\nncf は作成しません。";
    const std::string drill =
        "%d 行目の GOTO/ 前に RAPID か GOTO/ か CIRCLE/ が有りません。\nncf は作成しません。";
    for (const ReadmeCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = ReadFile(*folder / c.file);
        const bool drilling = file.find("\nCYCLE/") != std::string::npos;
        const Conversion asWritten = Convert(file);
        EXPECT_EQ(asWritten.outcome, RunOutcome::Error);
        EXPECT_EQ(asWritten.messages, std::vector<std::string>{Format(
                                          (drilling ? drill : rapid).c_str(), c.lineAsWritten)});

        const Conversion started = Convert(WithReadmeStart(file));
        if (c.lineAfter == 0) {
            EXPECT_EQ(started.outcome, RunOutcome::Written) << started.messages.front();
        } else {
            EXPECT_EQ(started.outcome, RunOutcome::Error);
            EXPECT_EQ(started.status.substr(0, started.status.find("行")),
                      " " + std::to_string(c.lineAfter));
        }
        if (c.dNumbers) {
            const Conversion edited = Convert(WithReadmeDNumbers(WithReadmeStart(file)));
            EXPECT_EQ(edited.outcome, RunOutcome::Written) << edited.messages.front();
        }
    }
}

// The file with CUTCOM/LEFT,XYPLAN, mended as the README says, runs through a real control's
// interpreter with its compensation applied.
TEST(CorpusReadmeTest, InterpreterRunsTheMendedCompensation) {
    const std::optional<fs::path> folder = CorpusFolder();
    if (!folder)
        GTEST_SKIP() << "no corpus of real clsf files; set PELLOWRIN_CORPUS to its folder";
    const Conversion run =
        Convert(WithReadmeDNumbers(WithReadmeStart(ReadFile(*folder / "cutcom.clsf"))));
    ASSERT_EQ(run.outcome, RunOutcome::Written) << run.messages.front();
    EXPECT_NE(run.ncText.find("G41"), std::string::npos);
    EXPECT_NE(run.ncText.find("D1"), std::string::npos);
    TempFolder temp;
    ASSERT_FALSE(temp.Path().empty());
    const std::string ncPath = temp / "cutcom.ncf";
    WriteBytes(ncPath, run.ncFile);
    const NcCheckRun check = RunNcCheck({"--from", "0,0,100"}, ncPath);
    PELLOWRIN_SKIP_UNLESS_RAN(check);
    EXPECT_EQ(check.exitStatus, 0) << check.out;
    EXPECT_TRUE(check.out.starts_with("ok: ")) << check.out;
}

TEST(CorpusFolderTest, EveryFileHasItsExpectedOutcome) {
    const std::optional<fs::path> folder = CorpusFolder();
    if (!folder)
        GTEST_SKIP() << "no corpus of real clsf files; set PELLOWRIN_CORPUS to its folder";
    std::set<std::string> listed;
    for (const CorpusCase& c : kCases)
        listed.insert(c.file);
    for (const auto& entry : fs::directory_iterator(*folder)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if (extension == ".cls" || extension == ".clsf") {
            EXPECT_EQ(listed.count(name), 1u) << name << " has no expected outcome in the table";
        }
    }
}

// The NC file as the program writes it, run through a real control's interpreter.
TEST_P(CorpusProgramTest, InterpreterAcceptsTheNcFile) {
    const CorpusCase& c = GetParam();

    // Through the real file services, as the program writes it: a clsf in a folder with _ncf.
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string stem = fs::path(c.file).stem().string();
    const std::string clsfPath = folder / c.file;
    WriteBytes(clsfPath, m_prepared.text);
    ASSERT_TRUE(MakeFolder(folder / "_ncf"));
    ScriptedHost host;
    MyDlg dialog(host, RealFileServices());
    dialog.GetConverter().Tuning().parallelism = Parallelism(8);
    dialog.OnInitDialog();
    host.SetChooserResult(clsfPath);
    dialog.OnBrowse();
    ASSERT_EQ(dialog.OnOK(), RunOutcome::Written);
    const std::string ncPath = folder / ("_ncf/" + stem + ".ncf");
    ASSERT_TRUE(fs::is_regular_file(PathOf(ncPath)));
    EXPECT_EQ(ReadBytes(ncPath), Convert(m_prepared.text).ncFile);

    char from[128];
    std::snprintf(from, sizeof from, "%.4f,%.4f,%.4f", m_prepared.from[0], m_prepared.from[1],
                  m_prepared.from[2]);
    const NcCheckRun check = RunNcCheck({"--from", from}, ncPath);
    PELLOWRIN_SKIP_UNLESS_RAN(check);
    ASSERT_EQ(check.exitStatus, 0) << check.out;

    // "ok: <moves> moves, <arcs> arcs, end X Y Z"
    const std::size_t end = check.out.find(" end ");
    ASSERT_TRUE(check.out.starts_with("ok: ") && end != std::string::npos) << check.out;
    std::istringstream numbers(check.out.substr(end + 5));
    Point reached{};
    numbers >> reached[0] >> reached[1] >> reached[2];
    ASSERT_FALSE(numbers.fail()) << check.out;
    const std::vector<GotoPoint> points = GotoPoints(m_prepared.text);
    ASSERT_FALSE(points.empty());
    // The interpreter prints four decimals, the grid of these clsf points, so rounding its end
    // cannot take it further from the last point than the program's own half unit.
    EXPECT_TRUE(Reaches(reached, points.back().point, kReach))
        << "the interpreter ends at " << Text(reached) << ", the clsf at "
        << Text(points.back().point);
}

INSTANTIATE_TEST_SUITE_P(RealFiles, CorpusProgramTest, testing::ValuesIn(WrittenCases()),
                         ParamName);

}  // namespace
}  // namespace pellowrin::test
