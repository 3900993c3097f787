// The NC program read back into moves: the picture is drawn from these, so they must be where
// the converter put the tool.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "bench/ClsfGenerator.h"
#include "platform/LineEnds.h"
#include "plot/NcDecoder.h"
#include "tests/GeneratedClsf.h"
#include "tests/Harness.h"
#include "tests/RealCorpus.h"
#include "tests/TempFolder.h"

namespace pellowrin::test {
namespace {

using plot::Extents;
using plot::Move;
using plot::MoveKind;
using plot::NcDecoder;

constexpr double kPi = std::numbers::pi;

struct Decoded {
    std::vector<Move> moves;
    Vec3 end;
    Extents extents;
    Extents points;  // of the start and the end points alone
};

Decoded DecodeText(std::string_view ncText, const Vec3& start) {
    Decoded decoded;
    NcDecoder decoder(start);
    decoded.extents.Add(start);
    decoded.points.Add(start);
    Move move;
    for (const std::string& line : Lines(ncText)) {
        if (decoder.Decode(line, move)) {
            decoded.moves.push_back(move);
            decoded.extents.AddMove(move);
            decoded.points.Add(move.to);
        }
    }
    decoded.end = decoder.Position();
    return decoded;
}

std::string Text(const Vec3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.6f, %.6f, %.6f)", p[0], p[1], p[2]);
    return text;
}

Vec3 V(double x, double y, double z) {
    return Vec3{{x, y, z}};
}

struct BlockCase {
    const char* name;
    std::vector<const char*> blocks;
    Vec3 start;
    std::vector<MoveKind> kinds;  // of the moves, in order
    Vec3 end;
};

// Modal words, headers and the distance modes as a control reads them.
TEST(NcDecoderTest, BlocksMoveTheToolAsAControlReadsThem) {
    const BlockCase cases[] = {
        {"first rapid switches to increments",
         {"%", "O101", "N101", "M03S800", "G00G91X10.Y20.Z0."},
         V(1, 2, 3),
         {MoveKind::Rapid},
         V(11, 22, 3)},
        {"motion word is modal, zero words are left out",
         {"G00G91X10.", "Z-95.", "G01Z-5.F300", "G17G41X20.D1", "Y-2.5", "G40X-0.001"},
         V(0, 0, 100),
         {MoveKind::Rapid, MoveKind::Rapid, MoveKind::Cut, MoveKind::Cut, MoveKind::Cut,
          MoveKind::Cut},
         V(29.999, -2.5, 0)},
        // Header template 1 goes to the work zero before the program's first increment.
        {"reference return and settings move nothing, absolute moves go to their point",
         {"O1", "N1", "G00G40G80", "G91G28Z0", "G00G90X0Y0", "G00G90Z0", "G90G10P50R0.03",
          "M03S1000", "M08", "G00G91X5.", "M05", "M09", "M30", "%"},
         V(40, 30, 20),
         {MoveKind::Rapid, MoveKind::Rapid, MoveKind::Rapid},
         V(5, 0, 0)},
        {"a block without a motion mode or without axis words moves nothing",
         {"X5.", "G01", "F300", "G01X1.", "G91X1.", "G03X1.Y1.I0.J0."},
         V(0, 0, 0),
         {MoveKind::Cut, MoveKind::Cut, MoveKind::Cut},
         V(3, 1, 0)},
        {"comments, blanks, lower case, words of other shapes",
         {"(G00X99.) g0 g91 x1 y.5", "G1 Z-2.12345 ; X77.", "G01X+1.Y1e2"},
         V(0, 0, 0),
         {MoveKind::Rapid, MoveKind::Cut, MoveKind::Cut},
         V(2, 1.5, -2.12345)},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (const char* block : c.blocks)
            text += std::string(block) + "\n";
        const Decoded decoded = DecodeText(text, c.start);
        std::vector<MoveKind> kinds;
        for (const Move& move : decoded.moves)
            kinds.push_back(move.kind);
        EXPECT_EQ(kinds, c.kinds);
        for (int axis = kX; axis <= kZ; ++axis)
            EXPECT_NEAR(decoded.end[axis], c.end[axis], 1e-12) << Text(decoded.end);
    }
}

struct ArcCase {
    const char* name;
    Vec3 start;
    const char* block;
    Vec3 centre;
    double startAngle, sweep;
    Vec3 min, max;  // of the start, the end and the arc between them
};

// The arcs of the converter's own examples, in the three planes: centre, direction, extent.
TEST(NcDecoderTest, ArcsTurnTheirWayAroundTheirCentre) {
    const ArcCase cases[] = {
        {"clockwise quarter", V(10, 0, 0), "G02G17X-10.Y-10.I-10.J0.", V(0, 0, 0), 0, -kPi / 2,
         V(0, -10, 0), V(10, 0, 0)},
        {"counter-clockwise three quarters", V(10, 0, 0), "G03G17X-10.Y-10.I-10.J0.", V(0, 0, 0), 0,
         3 * kPi / 2, V(-10, -10, 0), V(10, 10, 0)},
        {"end on the start's ray: a full turn", V(10, 0, 0), "G02G17X2.I-10.J0.", V(0, 0, 0), 0,
         -2 * kPi, V(-10, -10, 0), V(12, 10, 0)},
        // G18: the angle runs from Z towards X; G02 turns it down.
        {"ZX half turn", V(0, 5, 10), "G02G18X0.Z-20.I0.K-10.", V(0, 5, 0), 0, -kPi, V(-10, 5, -10),
         V(0, 5, 10)},
        // G19: from Y towards Z.
        {"YZ quarter through plus Z", V(3, 10, 0), "G03G19Y-10.Z10.J-10.K0.", V(3, 0, 0), 0,
         kPi / 2, V(3, 0, 0), V(3, 10, 10)},
        {"YZ quarter the other way", V(3, 10, 0), "G02G19Y-10.Z-10.J-10.K0.", V(3, 0, 0), 0,
         -kPi / 2, V(3, 0, -10), V(3, 10, 0)},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = DecodeText(std::string("G91\n") + c.block + "\n", c.start);
        ASSERT_EQ(decoded.moves.size(), 1u);
        const Move& arc = decoded.moves[0];
        ASSERT_EQ(arc.kind, MoveKind::Arc);
        EXPECT_EQ(arc.center, c.centre) << Text(arc.center);
        EXPECT_NEAR(arc.startAngle, c.startAngle, 1e-12);
        EXPECT_NEAR(arc.sweep, c.sweep, 1e-12);
        for (int axis = kX; axis <= kZ; ++axis) {
            EXPECT_NEAR(decoded.extents.min[axis], c.min[axis], 1e-12) << Text(decoded.extents.min);
            EXPECT_NEAR(decoded.extents.max[axis], c.max[axis], 1e-12) << Text(decoded.extents.max);
        }
        // Halfway round, the arc stands at its radius from the centre.
        const Vec3 half = plot::ArcPoint(arc, arc.startAngle + arc.sweep / 2);
        double distance = 0;
        for (int axis = kX; axis <= kZ; ++axis)
            distance += (half[axis] - arc.center[axis]) * (half[axis] - arc.center[axis]);
        EXPECT_NEAR(std::sqrt(distance), arc.radius, 1e-9);
    }
}

// One conversion through the dialog; the start and end position and the extents as it has them.
struct RunState {
    RunOutcome outcome = RunOutcome::NotStarted;
    std::string ncFile;
    std::string message;
    Vec3 from, end, min, max;
};

RunState ConvertKeeping(const std::string& clsf) {
    ScriptedHost host;
    MemoryFiles files;
    files.files[kClsfPath] = clsf;
    MyDlg dialog(host, files);
    dialog.OnInitDialog();
    host.SetChooserResult(kClsfPath);
    dialog.OnBrowse();
    RunState run;
    run.outcome = dialog.OnOK();
    run.ncFile = files.files.count(kNcPath) ? files.files[kNcPath] : "";
    run.message = host.Messages().empty() ? "" : host.Messages().front().text;
    run.from = dialog.LastResult().from;
    run.end = dialog.LastResult().end;
    run.min = dialog.GetConverter().Writer().Statistics().min;
    run.max = dialog.GetConverter().Writer().Statistics().max;
    return run;
}

// The end where the converter's own position ends, to the last bit; the extents within 0.001 of
// the result fields, which come from the clsf's unrounded points. Where an arc's side sets an
// extent, the program's circle differs from the clsf's by the rounding of its centre words to
// 0.001 (the centre by half a unit per axis, the radius by up to 0.0007 more, the start point
// by as much again): up to 0.002. So much also where chords of a very large arc set it: they
// end on the circle, at the angle of the rounded end point, not at the clsf point.
void ExpectSamePath(const RunState& run, const Decoded& decoded, bool chords = false) {
    for (int axis = kX; axis <= kZ; ++axis) {
        EXPECT_EQ(decoded.end[axis], run.end[axis])
            << "axis " << axis << ": decoded " << Text(decoded.end) << ", run " << Text(run.end);
        const bool arcLow = decoded.extents.min[axis] != decoded.points.min[axis];
        const bool arcHigh = decoded.extents.max[axis] != decoded.points.max[axis];
        EXPECT_NEAR(decoded.extents.min[axis], run.min[axis], arcLow || chords ? 0.002 : 0.001)
            << "axis " << axis << ": decoded " << Text(decoded.extents.min) << ", fields "
            << Text(run.min);
        EXPECT_NEAR(decoded.extents.max[axis], run.max[axis], arcHigh || chords ? 0.002 : 0.001)
            << "axis " << axis << ": decoded " << Text(decoded.extents.max) << ", fields "
            << Text(run.max);
    }
}

TEST(NcDecoderTest, GeneratedProgramsDecodeToTheRunsPathAndExtents) {
    int arcs = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        const bool chords = seed % 2 == 1;
        const std::string clsf = ClsfGenerator(seed).Program(60, chords);
        SCOPED_TRACE("seed " + std::to_string(seed));
        const RunState run = ConvertKeeping(clsf);
        ASSERT_EQ(run.outcome, RunOutcome::Written) << run.message << "\n" << clsf;
        const Decoded decoded = DecodeText(run.ncFile, run.from);
        ExpectSamePath(run, decoded, chords);
        for (const Move& move : decoded.moves)
            arcs += move.kind == MoveKind::Arc;
        if (HasFailure())
            break;
    }
    EXPECT_GT(arcs, 1000);
}

// The surface-milling programs of the benchmark: tool-axis fields, compensated contours,
// half-circle links between rows.
TEST(NcDecoderTest, SurfaceProgramsDecodeToTheRunsPathAndExtents) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const RunState run = ConvertKeeping(gen::GenerateClsf(20000, seed));
        ASSERT_EQ(run.outcome, RunOutcome::Written) << run.message;
        const Decoded decoded = DecodeText(run.ncFile, run.from);
        ASSERT_GT(decoded.moves.size(), 10000u);
        ExpectSamePath(run, decoded);
    }
}

// The real files, with the start statements, through the real file services: the decoder reads
// the NC file from the disk as it was written.
TEST(NcDecoderTest, RealFilesDecodeToTheRunsPathAndExtents) {
    const auto folder = corpus::CorpusFolder();
    if (!folder)
        GTEST_SKIP() << "no corpus of real clsf files; set PELLOWRIN_CORPUS to its folder";
    int converted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        const std::string name = entry.path().filename().string();
        if (!(name.ends_with(".cls") || name.ends_with(".clsf")))
            continue;
        SCOPED_TRACE(name);
        const corpus::Prepared prepared = corpus::Prepare(corpus::ReadFile(entry.path()));
        TempFolder temp;
        ASSERT_TRUE(std::filesystem::create_directory(temp / "_ncf"));
        const std::string clsfPath = temp / name;
        WriteBytes(clsfPath, prepared.text);
        ScriptedHost host;
        MyDlg dialog(host, RealFileServices());
        dialog.OnInitDialog();
        host.SetChooserResult(clsfPath);
        dialog.OnBrowse();
        if (dialog.OnOK() != RunOutcome::Written)
            continue;  // the files that stop at an error write no program
        ++converted;
        RunState run;
        run.from = dialog.LastResult().from;
        run.end = dialog.LastResult().end;
        run.min = dialog.GetConverter().Writer().Statistics().min;
        run.max = dialog.GetConverter().Writer().Statistics().max;
        for (int axis = kX; axis <= kZ; ++axis)
            ASSERT_EQ(run.from[axis], prepared.from[axis]);

        Decoded decoded;
        decoded.extents.Add(run.from);
        decoded.points.Add(run.from);
        std::string error;
        ASSERT_TRUE(plot::DecodeNcFile(
            dialog.NcPath(), run.from,
            [&](const Move& move) {
                decoded.extents.AddMove(move);
                decoded.points.Add(move.to);
                decoded.moves.push_back(move);
            },
            decoded.end, error))
            << error;
        ASSERT_FALSE(decoded.moves.empty());
        ExpectSamePath(run, decoded);
    }
    EXPECT_GE(converted, 10);
}

TEST(NcDecoderTest, FileReaderTakesAnyLineEndAndLength) {
    TempFolder temp;
    const std::string longComment = "(" + std::string(3 << 20, 'x') + ")";
    struct FileCase {
        const char* name;
        std::string bytes;
        Vec3 end;
        std::size_t moves;
    };
    const FileCase cases[] = {
        {"CR LF", "%\r\nG00G91X1.\r\nY2.\r\n%\r\n", V(1, 2, 0), 2},
        {"LF, no line end at the end", "G00G91X1.\nY2.", V(1, 2, 0), 2},
        {"a line longer than the reader's piece", "G00G91X1.\n" + longComment + "\nY2.\r\n",
         V(1, 2, 0), 2},
        {"empty", "", V(0, 0, 0), 0},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp / "part.ncf";
        WriteBytes(path, c.bytes);
        std::size_t moves = 0;
        Vec3 end;
        std::string error;
        ASSERT_TRUE(plot::DecodeNcFile(
            path, Vec3{}, [&](const Move&) { ++moves; }, end, error));
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(end, c.end) << Text(end);
    }
    Vec3 end;
    std::string error;
    EXPECT_FALSE(plot::DecodeNcFile(
        temp / "missing.ncf", Vec3{}, [](const Move&) {}, end, error));
    EXPECT_NE(error.find("missing.ncf"), std::string::npos) << error;
}

}  // namespace
}  // namespace pellowrin::test
