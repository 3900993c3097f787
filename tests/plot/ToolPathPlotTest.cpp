// The picture of a tool path, as a user opens it: the lines of each kind in each view, and files
// that readers of their format accept.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "bench/ClsfGenerator.h"
#include "platform/ThreadStart.h"
#include "plot/ToolPathPlot.h"
#include "shells/scripted/ScriptedHost.h"
#include "tests/TempFolder.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps the patterns of the faces cairo asked for until the process ends; the
// command line gives them back after its picture, these tests draw many and leave them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace pellowrin::test {
namespace {

using plot::PlotRequest;
using plot::PlotResult;

// A rapid along X, a plunge, two cuts, a clockwise half circle in XY that bulges towards minus
// Y, a cut up and a rapid home.
constexpr const char* kSmallProgram =
    "FROM/0.0000,0.0000,10.0000\n"
    "USRSEQ/2,1,1000\n"
    "RAPID\n"
    "GOTO/10.0000,0.0000,10.0000\n"
    "FEDRAT/MMPM,300.0000\n"
    "GOTO/10.0000,0.0000,0.0000\n"
    "GOTO/40.0000,0.0000,0.0000\n"
    "GOTO/40.0000,20.0000,0.0000\n"
    "CIRCLE/30.0000,20.0000,0.0000,0.0000,0.0000,1.0000,10.0000\n"
    "GOTO/20.0000,20.0000,0.0000\n"
    "GOTO/20.0000,20.0000,5.0000\n"
    "RAPID\n"
    "GOTO/0.0000,0.0000,10.0000\n";

// The clsf converted into the _ncf folder of a temporary folder, as the program writes it.
struct Converted {
    TempFolder folder;
    std::string ncPath;
    Vec3 from;
    bool ok = false;
};

void ConvertOnDisk(const std::string& clsf, Converted& converted) {
    ASSERT_TRUE(std::filesystem::create_directory(converted.folder / "_ncf"));
    const std::string clsfPath = converted.folder / "part.cls";
    WriteBytes(clsfPath, clsf);
    ScriptedHost host;
    MyDlg dialog(host, RealFileServices());
    dialog.OnInitDialog();
    host.SetChooserResult(clsfPath);
    dialog.OnBrowse();
    ASSERT_EQ(dialog.OnOK(), RunOutcome::Written);
    converted.ncPath = dialog.NcPath();
    converted.from = dialog.LastResult().from;
    converted.ok = true;
}

PlotRequest Request(const Converted& converted, const std::string& output) {
    PlotRequest request;
    request.ncPath = converted.ncPath;
    request.start = converted.from;
    request.outputPath = output;
    request.titles = {"part.cls", "part.ncf"};
    request.fields = {{"最小Ｘ：", "0.000"}, {"最大Ｘ：", "40.000"}, {"円弧数：", "1"}};
    request.parallelism = Parallelism(8);
    return request;
}

enum class Kind { Rapid, Cut, Arc, Other };

// A stroked path of the SVG: its kind by colour and dash, its points, its commands.
struct SvgPath {
    Kind kind = Kind::Other;
    bool dashed = false;
    std::string commands;  // the letters of its path data
    std::vector<std::pair<double, double>> points;
};

Kind KindOfColour(double r, double g, double b) {
    struct Known {
        Kind kind;
        double r, g, b;
    };
    const Known known[] = {{Kind::Rapid, 0.85, 0.12, 0.12},
                           {Kind::Cut, 0.10, 0.30, 0.80},
                           {Kind::Arc, 0.00, 0.58, 0.25}};
    for (const Known& k : known) {
        if (std::fabs(r - k.r) < 0.01 && std::fabs(g - k.g) < 0.01 && std::fabs(b - k.b) < 0.01)
            return k.kind;
    }
    return Kind::Other;
}

std::vector<SvgPath> StrokedPaths(const std::string& svg) {
    std::vector<SvgPath> paths;
    const std::regex element("<path ([^>]*)/>");
    const std::regex stroke("stroke:rgb\\(([0-9.]+)%,([0-9.]+)%,([0-9.]+)%\\)");
    const std::regex data(" d=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
         it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[1];
        std::smatch colour, d;
        if (!std::regex_search(attributes, colour, stroke) ||
            !std::regex_search(attributes, d, data))
            continue;
        SvgPath path;
        path.kind = KindOfColour(std::stod(colour[1]) / 100, std::stod(colour[2]) / 100,
                                 std::stod(colour[3]) / 100);
        path.dashed = attributes.find("stroke-dasharray") != std::string::npos;
        std::istringstream in(d[1].str());
        std::string token;
        std::vector<double> numbers;
        while (in >> token) {
            if (std::isalpha(static_cast<unsigned char>(token[0]))) {
                path.commands += token;
            } else {
                numbers.push_back(std::stod(token));
                if (numbers.size() == 2) {
                    path.points.emplace_back(numbers[0], numbers[1]);
                    numbers.clear();
                }
            }
        }
        paths.push_back(path);
    }
    return paths;
}

// The view a path lies in, by the quarter of the drawing area: the top view at the top left,
// the isometric view beside it, the front view under it, the side view at the bottom right;
// the legend stands right of them.
std::string ViewOf(const SvgPath& path) {
    const auto [x, y] = path.points.front();
    if (x > 870)
        return "legend";
    const bool left = x < 442, top = y < 425;
    return top ? (left ? "XY" : "iso") : (left ? "ZX" : "YZ");
}

TEST(ToolPathPlotTest, SvgShowsEveryKindOfMoveInEveryView) {
    Converted converted;
    ConvertOnDisk(kSmallProgram, converted);
    ASSERT_TRUE(converted.ok);
    const std::string output = converted.folder / "part.svg";
    const PlotResult result = plot::DrawToolPath(Request(converted, output));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.rapids, 2u);
    EXPECT_EQ(result.cuts, 4u);
    EXPECT_EQ(result.arcs, 1u);

    const std::string svg = ReadBytes(output);
    ASSERT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 80);
    std::map<std::string, std::map<Kind, std::vector<SvgPath>>> byView;
    for (const SvgPath& path : StrokedPaths(svg)) {
        if (path.kind != Kind::Other && !path.points.empty())
            byView[ViewOf(path)][path.kind].push_back(path);
    }
    for (const char* view : {"XY", "iso", "ZX", "YZ"}) {
        SCOPED_TRACE(view);
        auto& kinds = byView[view];
        ASSERT_EQ(kinds[Kind::Rapid].size(), 1u);
        ASSERT_EQ(kinds[Kind::Cut].size(), 1u);
        ASSERT_EQ(kinds[Kind::Arc].size(), 1u);
        // Rapids dashed, each its own piece; cuts and arcs solid.
        const SvgPath& rapids = kinds[Kind::Rapid][0];
        EXPECT_TRUE(rapids.dashed);
        EXPECT_EQ(std::count(rapids.commands.begin(), rapids.commands.end(), 'M'), 2);
        EXPECT_FALSE(kinds[Kind::Cut][0].dashed);
        EXPECT_FALSE(kinds[Kind::Arc][0].dashed);
        EXPECT_EQ(kinds[Kind::Cut][0].commands.find('C'), std::string::npos);
        // The arc is a curve where its plane faces the viewer, a line where it is seen edge on.
        const bool facing = std::string(view) == "XY" || std::string(view) == "iso";
        EXPECT_EQ(kinds[Kind::Arc][0].commands.find('C') != std::string::npos, facing)
            << kinds[Kind::Arc][0].commands;
    }

    // In the top view: the two cuts along X and Y are two straight pieces from the plunge
    // point, three times as long as the rapid of 10 mm; the half circle bulges towards minus Y,
    // down on the sheet, by its radius.
    auto& top = byView["XY"];
    const auto& rapid = top[Kind::Rapid][0].points;
    const double mm =
        std::hypot(rapid[1].first - rapid[0].first, rapid[1].second - rapid[0].second) / 10;
    ASSERT_GT(mm, 1.0);
    const auto& cut = top[Kind::Cut][0].points;
    ASSERT_GE(cut.size(), 3u);
    EXPECT_NEAR(cut[1].first - cut[0].first, 30 * mm, 0.01);
    EXPECT_NEAR(cut[1].second - cut[0].second, 0, 0.01);
    EXPECT_NEAR(cut[2].second - cut[1].second, -20 * mm, 0.01);
    const auto& arc = top[Kind::Arc][0].points;
    double lowest = arc.front().second;
    for (const auto& p : arc)
        lowest = std::max(lowest, p.second);
    EXPECT_NEAR(lowest - arc.front().second, 10 * mm, 0.5 * mm);
}

std::string PngSignature() {
    return std::string("\x89PNG\r\n\x1a\n", 8);
}

TEST(ToolPathPlotTest, PngOpensWithTheKindsInTheirColours) {
    Converted converted;
    ConvertOnDisk(kSmallProgram, converted);
    ASSERT_TRUE(converted.ok);
    const std::string output = converted.folder / "part.PNG";
    const PlotResult result = plot::DrawToolPath(Request(converted, output));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(output).substr(0, 8), PngSignature());

    cairo_surface_t* image = cairo_image_surface_create_from_png(output.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), 1800);
    EXPECT_EQ(cairo_image_surface_get_height(image), 1275);
    std::map<Kind, int> pixels;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < cairo_image_surface_get_height(image); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(image); ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + 4 * x, 4);
            const double r = ((pixel >> 16) & 0xFF) / 255.0, g = ((pixel >> 8) & 0xFF) / 255.0,
                         b = (pixel & 0xFF) / 255.0;
            ++pixels[KindOfColour(r, g, b)];
        }
    }
    cairo_surface_destroy(image);
    EXPECT_GT(pixels[Kind::Rapid], 50);
    EXPECT_GT(pixels[Kind::Cut], 50);
    EXPECT_GT(pixels[Kind::Arc], 50);
}

std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int wait = ::pclose(pipe);
    status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return output;
}

TEST(ToolPathPlotTest, PdfOpensInAReaderAsOneSheet) {
    Converted converted;
    ConvertOnDisk(kSmallProgram, converted);
    ASSERT_TRUE(converted.ok);
    const std::string output = converted.folder / "part.pdf";
    const PlotResult result = plot::DrawToolPath(Request(converted, output));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(ReadBytes(output).starts_with("%PDF-"));

    int status = -1;
    const std::string info = RunCommand("pdfinfo '" + output + "'", status);
    if (status == 127) {
        if (std::getenv("CI") != nullptr)
            FAIL() << "pdfinfo (poppler-utils) is not installed";
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    }
    ASSERT_EQ(status, 0) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +1200 x 850 pts"))) << info;
}

// A program of many batches of moves: every rapid move is drawn in each of the four views,
// and the legend's sample once.
TEST(ToolPathPlotTest, EveryRapidOfABigProgramIsDrawn) {
    Converted converted;
    ConvertOnDisk(gen::GenerateClsf(120000, 3), converted);
    ASSERT_TRUE(converted.ok);
    const std::string output = converted.folder / "big.svg";
    const PlotResult result = plot::DrawToolPath(Request(converted, output));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_GT(result.rapids + result.cuts + result.arcs, 100000u);
    const std::string svg = ReadBytes(output);
    std::size_t starts = 0;
    for (std::size_t at = svg.find("stroke-dasharray"); at != std::string::npos;
         at = svg.find("stroke-dasharray", at + 1)) {
        const std::size_t begin = svg.find(" d=\"", at) + 4;
        const std::size_t end = svg.find('"', begin);
        starts += static_cast<std::size_t>(std::count(svg.begin() + static_cast<long>(begin),
                                                      svg.begin() + static_cast<long>(end), 'M'));
    }
    EXPECT_EQ(starts, 4 * result.rapids + 1);
}

// Without a thread to be had, or with the process's threads set to one, this thread reads the
// program and works out every view itself: the same sheet, stroke for stroke.
TEST(ToolPathPlotTest, SheetWithoutThreadsIsTheSame) {
    Converted converted;
    ConvertOnDisk(gen::GenerateClsf(120000, 5), converted);
    ASSERT_TRUE(converted.ok);
    const std::string threaded = converted.folder / "threaded.svg";
    const std::string alone = converted.folder / "alone.svg";
    const PlotResult withThreads = plot::DrawToolPath(Request(converted, threaded));
    const bool before = FailThreadStartsForTesting(true);
    const PlotResult withoutThreads = plot::DrawToolPath(Request(converted, alone));
    FailThreadStartsForTesting(before);
    const std::string single = converted.folder / "single.svg";
    PlotRequest oneThread = Request(converted, single);
    oneThread.parallelism = Parallelism(1);
    ASSERT_TRUE(plot::DrawToolPath(oneThread).ok);
    ASSERT_TRUE(withThreads.ok) << withThreads.error;
    ASSERT_TRUE(withoutThreads.ok) << withoutThreads.error;
    EXPECT_EQ(withoutThreads.rapids, withThreads.rapids);
    EXPECT_EQ(withoutThreads.cuts, withThreads.cuts);
    EXPECT_EQ(withoutThreads.arcs, withThreads.arcs);
    // The path data of every stroke, in order (a plain search: the sheet is megabytes).
    const auto strokes = [](const std::string& svg) {
        std::vector<std::string> data;
        for (std::size_t at = svg.find(" d=\""); at != std::string::npos;
             at = svg.find(" d=\"", at + 1)) {
            data.push_back(svg.substr(at + 4, svg.find('"', at + 4) - at - 4));
        }
        return data;
    };
    const std::vector<std::string> expected = strokes(ReadBytes(threaded));
    ASSERT_GT(expected.size(), 10u);
    EXPECT_TRUE(strokes(ReadBytes(alone)) == expected) << "the strokes differ";
    EXPECT_TRUE(strokes(ReadBytes(single)) == expected) << "the strokes differ on one thread";
}

// The views are scaled to the extents the caller expects; a path beyond them is drawn again,
// exactly as if none had been given.
TEST(ToolPathPlotTest, PathBeyondTheExpectedExtentsIsDrawnToItsOwn) {
    Converted converted;
    ConvertOnDisk(kSmallProgram, converted);
    ASSERT_TRUE(converted.ok);
    const std::string unscaled = converted.folder / "unscaled.svg";
    const PlotResult own = plot::DrawToolPath(Request(converted, unscaled));
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_FALSE(own.redrawn);

    struct ExpectedCase {
        const char* name;
        Vec3 min, max;
        bool redrawn;
    };
    const ExpectedCase cases[] = {
        {"the run's extents", Vec3{{0, 0, 0}}, Vec3{{40, 20, 10}}, false},
        {"within the rounding", Vec3{{0.0004, 0, 0}}, Vec3{{40, 20, 9.9996}}, false},
        {"the cuts' end left out", Vec3{{0, 0, 0}}, Vec3{{30, 20, 10}}, true},
        {"a point only", Vec3{{1, 1, 1}}, Vec3{{1, 1, 1}}, true},
    };
    for (const ExpectedCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlotRequest request = Request(converted, converted.folder / "expected.svg");
        plot::Extents expected;
        expected.Add(c.min);
        expected.Add(c.max);
        request.expected = expected;
        const PlotResult result = plot::DrawToolPath(request);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.redrawn, c.redrawn);
        if (c.redrawn) {
            // cairo numbers its surfaces through the process.
            const std::regex surfaceId("surface[0-9]+");
            EXPECT_EQ(std::regex_replace(ReadBytes(request.outputPath), surfaceId, "surface"),
                      std::regex_replace(ReadBytes(unscaled), surfaceId, "surface"));
        }
    }
}

TEST(ToolPathPlotTest, NoPictureWithoutItsFileOrProgram) {
    Converted converted;
    ConvertOnDisk(kSmallProgram, converted);
    ASSERT_TRUE(converted.ok);
    struct FaultCase {
        const char* name;
        std::string ncPath;
        std::string output;
        std::string error;  // as the NC file's errors say it
    };
    const std::string missing = "ファイルまたはフォルダーが見つかりません。";
    ASSERT_TRUE(std::filesystem::create_directory(converted.folder / "pic.png"));
    const FaultCase cases[] = {
        {"folder of the picture missing", converted.ncPath, converted.folder / "none/part.png",
         "「" + converted.folder / "none/part.png" + "」を書き込めません。" + missing},
        {"folder of the vector picture missing", converted.ncPath,
         converted.folder / "none/part.svg",
         "「" + converted.folder / "none/part.svg" + "」を書き込めません。" + missing},
        {"no such NC file", converted.folder / "_ncf/other.ncf", converted.folder / "part.pdf",
         "「" + converted.folder / "_ncf/other.ncf" + "」を開けません。" + missing},
        {"a folder at the picture's path", converted.ncPath, converted.folder / "pic.png",
         "「" + converted.folder / "pic.png" + "」を書き込めません。フォルダーです。"},
    };
    std::vector<FaultCase> all(std::begin(cases), std::end(cases));
    // A disk that fills up while the picture is written, in every format: the last piece of a
    // PDF goes out only when the file is closed.
    if (std::filesystem::exists("/dev/full")) {
        for (const char* name : {"full.png", "full.svg", "full.pdf"}) {
            std::filesystem::create_symlink("/dev/full", converted.folder / name);
            all.push_back(
                {name, converted.ncPath, converted.folder / name,
                 "「" + converted.folder / name + "」を書き込めません。ディスクがいっぱいです。"});
        }
    }
    for (const FaultCase& c : all) {
        SCOPED_TRACE(c.name);
        PlotRequest request = Request(converted, c.output);
        request.ncPath = c.ncPath;
        const PlotResult result = plot::DrawToolPath(request);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(std::filesystem::is_regular_file(c.output));
    }
    PlotRequest request = Request(converted, converted.folder / "part.jpg");
    const PlotResult result = plot::DrawToolPath(request);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("part.jpg"), std::string::npos) << result.error;
    EXPECT_FALSE(std::filesystem::exists(converted.folder / "part.jpg"));
}

TEST(ToolPathPlotTest, FormatComesFromTheExtensionOnly) {
    using plot::PlotFormat;
    const std::pair<const char*, std::optional<PlotFormat>> cases[] = {
        {"a.svg", PlotFormat::Svg},  {"dir/b.PNG", PlotFormat::Png}, {"c.Pdf", PlotFormat::Pdf},
        {"d.png.txt", std::nullopt}, {"png", std::nullopt},          {".png", std::nullopt},
        {"dir.svg/", std::nullopt},  {"dir.pdf/e", std::nullopt},    {"f.", std::nullopt},
    };
    for (const auto& [path, format] : cases)
        EXPECT_EQ(plot::PlotFormatOf(path), format) << path;
}

}  // namespace
}  // namespace pellowrin::test
