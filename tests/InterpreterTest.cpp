// NC programs that the converter writes, run through a real control's interpreter (LinuxCNC's
// rs274, through tools/nc-check): a program the machine would refuse, or would cut elsewhere
// than the clsf says, fails here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Harness.h"
#include "tests/NcCheck.h"
#include "tests/TempFolder.h"

namespace pellowrin::test {
namespace {

using Point = std::array<double, 3>;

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
    const NcCheckRun check = RunNcCheck({"--from", "10,0,0", "--canon", canonPath}, ncPath);
    PELLOWRIN_SKIP_UNLESS_RAN(check);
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

// The example that the README converts, as the machine runs it: from its FROM/ point to its
// last GOTO/ point, with cutter compensation and four arcs.
TEST(InterpreterTest, RunsTheExampleToItsLastPoint) {
    const Conversion run =
        Convert(ReadBytes(std::string(PELLOWRIN_SOURCE_DIR) + "/examples/example.cls"));
    ASSERT_EQ(run.outcome, RunOutcome::Written) << run.messages.front();
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string ncPath = folder / "example.ncf";
    WriteBytes(ncPath, run.ncFile);
    const NcCheckRun check = RunNcCheck({"--from", "0,0,50"}, ncPath);
    PELLOWRIN_SKIP_UNLESS_RAN(check);
    EXPECT_EQ(check.exitStatus, 0) << check.out;
    EXPECT_EQ(check.out, "ok: 10 moves, 4 arcs, end 5.0000 -10.0000 50.0000\n");
}

// Each header template in front of the same moves: the interpreter runs every one of them (the
// safe start of template 1 included) and ends at the same point.
TEST(InterpreterTest, RunsEveryHeaderTemplate) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const char* usrseq :
         {"USRSEQ/1,123,800", "USRSEQ/2,123,800", "USRSEQ/3,123,800", "USRSEQ/4,123,3"}) {
        SCOPED_TRACE(usrseq);
        const Conversion run =
            Convert("FROM/0.0,0.0,0.0\n" + std::string(usrseq) +
                    "\nRAPID\nGOTO/0.0,0.0,5.0\nFEDRAT/MMPM,300\n"
                    "GOTO/0.0,0.0,-1.0\nCUTCOM/LEFT,3\nGOTO/20.0,0.0,-1.0\n"
                    "CUTCOM/OFF\nGOTO/30.0,0.0,-1.0\nRAPID\nGOTO/30.0,0.0,50.0\n");
        ASSERT_EQ(run.outcome, RunOutcome::Written) << run.messages.front();
        const std::string ncPath = folder / "header.ncf";
        WriteBytes(ncPath, run.ncFile);
        const NcCheckRun check = RunNcCheck({}, ncPath);
        PELLOWRIN_SKIP_UNLESS_RAN(check);
        EXPECT_EQ(check.exitStatus, 0) << check.out;
        EXPECT_TRUE(check.out.starts_with("ok: ") &&
                    check.out.ends_with(" end 30.0000 0.0000 50.0000\n"))
            << check.out;
    }
}

// The check itself: an arc whose end lies off its circle is refused with the interpreter's
// words and the block, so a check that passes everything cannot hide behind the tests above.
TEST(InterpreterTest, RefusesAnArcOffItsCircle) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string ncPath = folder / "bad.ncf";
    WriteBytes(ncPath,
               "%\r\nO1\r\nN1\r\nM03S800\r\nG00G91X10.Y0.Z0.\r\n"
               "G01X1.F300\r\nG17G02X10.Y0.I1.J1.\r\nM05\r\nM09\r\nM30\r\n%\r\n");
    const NcCheckRun check = RunNcCheck({}, ncPath);
    PELLOWRIN_SKIP_UNLESS_RAN(check);
    EXPECT_EQ(check.exitStatus, 1) << check.out;
    EXPECT_TRUE(check.out.starts_with("rejected: ")) << check.out;
    EXPECT_NE(check.out.find("G17G02X10.Y0.I1.J1."), std::string::npos) << check.out;
}

}  // namespace
}  // namespace pellowrin::test
