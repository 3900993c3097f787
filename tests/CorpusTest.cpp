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
#include "platform/scripted/ScriptedHost.h"
#include "tests/Harness.h"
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

fs::path NcCheckTool() {
    if (const char* env = std::getenv("PELLOWRIN_NC_CHECK"); env != nullptr && *env != '\0')
        return env;
    return fs::path(PELLOWRIN_SOURCE_DIR) / ".." / "shared" / "tools" / "nc-check";
}

// CI sets this so that a missing interpreter fails instead of skipping.
bool NcCheckRequired() {
    const char* env = std::getenv("PELLOWRIN_REQUIRE_NC_CHECK");
    return env != nullptr && std::string_view(env) == "1";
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
    const fs::path tool = NcCheckTool();
#if defined(_WIN32)
    const bool interpreterHere = false;  // LinuxCNC's rs274 runs on Linux only
#else
    const bool interpreterHere = true;
#endif
    if (interpreterHere && !fs::exists(tool)) {
        if (NcCheckRequired())
            FAIL() << "nc-check not found at " << tool;
        GTEST_SKIP() << "nc-check not found at " << tool << "; set PELLOWRIN_NC_CHECK";
    }

    // Through the real file services, as the program writes it: a clsf in a folder with _ncf.
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string stem = fs::path(c.file).stem().string();
    const std::string clsfPath = folder / c.file;
    WriteBytes(clsfPath, m_prepared.text);
    ASSERT_TRUE(MakeFolder(folder / "_ncf"));
    ScriptedHost host;
    MyDlg dialog(host, RealFileServices());
    dialog.OnInitDialog();
    host.SetChooserResult(clsfPath);
    dialog.OnBrowse();
    ASSERT_EQ(dialog.OnOK(), RunOutcome::Written);
    const std::string ncPath = folder / ("_ncf/" + stem + ".ncf");
    ASSERT_TRUE(fs::is_regular_file(PathOf(ncPath)));
    EXPECT_EQ(ReadBytes(ncPath), Convert(m_prepared.text).ncFile);
    if (!interpreterHere)
        GTEST_SKIP() << "written through the real file services; the G-code interpreter "
                        "(LinuxCNC's rs274) runs on Linux only";

    char from[128];
    std::snprintf(from, sizeof from, "%.4f,%.4f,%.4f", m_prepared.from[0], m_prepared.from[1],
                  m_prepared.from[2]);
    const ProgramResult check =
        RunProgram(tool.string(), {"--from", from, ncPath}, "", /*mergeErr=*/true);
    if (check.exitStatus == 2 && check.out.find("rs274 not found") != std::string::npos) {
        if (NcCheckRequired())
            FAIL() << check.out;
        GTEST_SKIP() << "the G-code interpreter is not installed: " << check.out;
    }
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

// One arc as the interpreter executes it, in absolute coordinates of the clsf. The interpreter
// names the axes of a plane in its own order: XY (X, Y, Z), XZ (Z, X, Y), YZ (Y, Z, X).
struct InterpretedArc {
    std::string plane;  // CANON_PLANE_XY, _XZ or _YZ
    double firstEnd, secondEnd, firstCentre, secondCentre;
    int rotation;  // -1 clockwise (G02), +1 counter-clockwise (G03)
    double normalEnd;
    friend bool operator==(const InterpretedArc&, const InterpretedArc&) = default;
};

void PrintTo(const InterpretedArc& arc, std::ostream* out) {
    *out << arc.plane << " end " << arc.firstEnd << "," << arc.secondEnd << " centre "
         << arc.firstCentre << "," << arc.secondCentre << " rotation " << arc.rotation << " normal "
         << arc.normalEnd;
}

// The ARC_FEED calls of the interpreter's canonical output, moved from its start at the origin
// to the program's start point and rounded to the clsf's grid.
std::vector<InterpretedArc> ArcsOfCanon(const std::string& canon, const Point& from) {
    std::vector<InterpretedArc> arcs;
    std::string plane = "CANON_PLANE_XY";
    const auto grid = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    for (const std::string& line : Lines(canon)) {
        if (const auto at = line.find("SELECT_PLANE("); at != std::string::npos) {
            plane = line.substr(at + 13, line.find(')', at) - at - 13);
            continue;
        }
        const auto at = line.find("ARC_FEED(");
        if (at == std::string::npos)
            continue;
        std::istringstream fields(line.substr(at + 9));
        double v[6];
        char comma;
        for (double& value : v)
            fields >> value >> comma;
        // The axes of the plane's first, second and normal direction.
        const std::array<int, 3> axes = plane == "CANON_PLANE_XZ"   ? std::array<int, 3>{2, 0, 1}
                                        : plane == "CANON_PLANE_YZ" ? std::array<int, 3>{1, 2, 0}
                                                                    : std::array<int, 3>{0, 1, 2};
        arcs.push_back({plane, grid(v[0] + from[axes[0]]), grid(v[1] + from[axes[1]]),
                        grid(v[2] + from[axes[0]]), grid(v[3] + from[axes[1]]),
                        static_cast<int>(v[4]), grid(v[5] + from[axes[2]])});
    }
    return arcs;
}

// The real files hold XY arcs only: arcs in every plane and both directions, one ending off its
// plane, run through a real control's interpreter, which must cut each around the centre and to
// the end point of its clsf statements, turning the way the circle axis says.
TEST(InterpreterTest, ArcsInEveryPlaneTurnAsTheirCircles) {
#if defined(_WIN32)
    GTEST_SKIP() << "the G-code interpreter (LinuxCNC's rs274) runs on Linux only";
#endif
    const fs::path tool = NcCheckTool();
    if (!fs::exists(tool)) {
        if (NcCheckRequired())
            FAIL() << "nc-check not found at " << tool;
        GTEST_SKIP() << "nc-check not found at " << tool << "; set PELLOWRIN_NC_CHECK";
    }
    const Conversion run =
        Convert(Program("RAPID\nGOTO/10.0,0.0,5.0\nFEDRAT/MMPM,300\nGOTO/10.0,0.0,0.0\n"
                        "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/0.0,-10.0,0.0\n"
                        "CIRCLE/0.0,-10.0,10.0,0.0,-1.0,0.0,10.0\nGOTO/10.0,-10.0,10.0\n"
                        "CIRCLE/10.0,0.0,10.0,1.0,0.0,0.0,10.0\nGOTO/10.0,0.0,20.0\n"
                        "CIRCLE/10.0,0.0,10.0,-1.0,0.0,0.0,10.0\nGOTO/10.5,10.0,10.0\n"
                        "CIRCLE/10.5,10.0,0.0,0.0,1.0,0.0,10.0\nGOTO/0.5,10.0,0.0\n"
                        "CIRCLE/0.5,0.0,0.0,0.0,0.0,-1.0,10.0\nGOTO/10.5,0.0,0.0\n"
                        "CUTCOM/LEFT,1\nGOTO/20.5,0.0,0.0\nCUTCOM/OFF\nGOTO/30.5,0.0,0.0\n"
                        "RAPID\nGOTO/30.5,0.0,50.0\n",
                        "FROM/10.0,0.0,0.0"));
    ASSERT_EQ(run.outcome, RunOutcome::Written) << run.messages.front();

    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string ncPath = folder / "planes.ncf";
    const std::string canonPath = folder / "planes.canon";
    WriteBytes(ncPath, run.ncFile);
    const ProgramResult check = RunProgram(
        tool.string(), {"--from", "10,0,0", "--canon", canonPath, ncPath}, "", /*mergeErr=*/true);
    if (check.exitStatus == 2 && check.out.find("rs274 not found") != std::string::npos) {
        if (NcCheckRequired())
            FAIL() << check.out;
        GTEST_SKIP() << "the G-code interpreter is not installed: " << check.out;
    }
    ASSERT_EQ(check.exitStatus, 0) << check.out;
    EXPECT_EQ(check.out, "ok: 6 moves, 6 arcs, end 30.5000 0.0000 50.0000\n");

    // Ends and centres are the GOTO/ and CIRCLE/ points; an arc that ends off its plane stays
    // in it (the fourth ends at X 10, the move to 10.5 follows it).
    const std::vector<InterpretedArc> expected{
        {"CANON_PLANE_XY", 0, -10, 0, 0, -1, 0},      // axis +Z
        {"CANON_PLANE_XZ", 10, 10, 10, 0, 1, -10},    // axis -Y
        {"CANON_PLANE_YZ", 0, 20, 0, 10, -1, 10},     // axis +X
        {"CANON_PLANE_YZ", 10, 10, 0, 10, 1, 10},     // axis -X
        {"CANON_PLANE_XZ", 0, 0.5, 0, 10.5, -1, 10},  // axis +Y
        {"CANON_PLANE_XY", 10.5, 0, 0.5, 0, 1, 0},    // axis -Z
    };
    EXPECT_EQ(ArcsOfCanon(ReadBytes(canonPath), Point{10, 0, 0}), expected);
}

}  // namespace
}  // namespace pellowrin::test
