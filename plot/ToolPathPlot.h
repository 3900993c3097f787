#pragma once

// A picture of the tool path of an NC file on one sheet: the XY, ZX and YZ views and an
// isometric view, each scaled to fit, with the result fields beside them. One drawing code
// writes SVG, PNG or PDF.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Parallelism.h"
#include "base/Vec3.h"
#include "plot/NcDecoder.h"

namespace pellowrin::plot {

enum class PlotFormat { Svg, Png, Pdf };

// The format named by the file's extension (.svg, .png, .pdf, in any case); nullopt for any
// other name.
std::optional<PlotFormat> PlotFormatOf(std::string_view path);

struct PlotText {
    std::string label;
    std::string value;
};

struct PlotRequest {
    std::string ncPath;               // the NC program, read from disk as it was written
    Vec3 start;                       // where its first increment starts
    std::string outputPath;           // .svg, .png or .pdf
    std::vector<std::string> titles;  // lines above the fields, such as the file names
    std::vector<PlotText> fields;     // label and text of each result field
    // The extents the path is expected to have (the run's own), so that the NC file is read
    // once; without them it is read once more first. A path that reaches visibly beyond them
    // is drawn again to its own extents.
    std::optional<Extents> expected;
    // Where the reading and the views' threads come from; none beside the caller's by default.
    Parallelism parallelism;
};

struct PlotResult {
    bool ok = false;
    std::string error;  // why no picture was written
    std::size_t rapids = 0, cuts = 0, arcs = 0;
    // Line pieces and arcs put on the sheet, after merging what the sheet cannot show apart.
    std::size_t drawnPieces = 0;
    bool redrawn = false;  // the expected extents were too small
};

PlotResult DrawToolPath(const PlotRequest& request);

// Gives back what cairo and fontconfig keep for later pictures (fonts, caches). For a program
// that draws no more, so that it ends with nothing left allocated.
void ReleaseDrawingCaches();

}  // namespace pellowrin::plot
