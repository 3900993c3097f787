#pragma once

// A picture of the tool path of an NC file on one sheet: the XY, ZX and YZ views and an
// isometric view, each scaled to fit, with the result fields beside them. One drawing code
// writes SVG, PNG or PDF.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Vec3.h"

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
};

struct PlotResult {
    bool ok = false;
    std::string error;  // why no picture was written
    std::size_t rapids = 0, cuts = 0, arcs = 0;
    // Line pieces and arcs put on the sheet, after merging what the sheet cannot show apart.
    std::size_t drawnPieces = 0;
};

PlotResult DrawToolPath(const PlotRequest& request);

}  // namespace pellowrin::plot
