#include "plot/ToolPathPlot.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>

#include "base/BoundedQueue.h"
#include "platform/ThreadStart.h"
#include "plot/NcDecoder.h"

namespace pellowrin::plot {

namespace {

// The sheet in its own units: points in a PDF (about A3 landscape), pixels in an SVG; a PNG
// has 1.5 pixels per unit.
constexpr double kSheetWidth = 1200.0;
constexpr double kSheetHeight = 850.0;
constexpr double kPngScale = 1.5;
// What the sheet cannot show apart: half a pixel of the PNG. Cutting moves that stay within it
// of a straight line merge into one piece.
constexpr double kTolerance = 0.5 / kPngScale;
// Pieces held in one path before it is stroked, so that memory stays bounded.
constexpr std::size_t kFlushPieces = 20000;

constexpr const char* kFont = "IPAGothic";

struct Rgb {
    double r, g, b;
};
constexpr Rgb kRapidColour{0.85, 0.12, 0.12};
constexpr Rgb kCutColour{0.10, 0.30, 0.80};
constexpr Rgb kArcColour{0.00, 0.58, 0.25};
constexpr Rgb kInk{0.0, 0.0, 0.0};
constexpr Rgb kFrameColour{0.55, 0.55, 0.55};
constexpr double kRapidDash[] = {4.0, 3.0};

struct Pt {
    double x = 0.0, y = 0.0;
};

struct Rect {
    double x, y, w, h;
};

double Dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 Unit(int axis) {
    Vec3 e;
    e[axis] = 1.0;
    return e;
}

struct ViewAxes {
    const char* title;
    Vec3 right, up;  // the sheet's horizontal and upward directions in machine coordinates
};

const double kR2 = 1.0 / std::sqrt(2.0);
const double kR6 = 1.0 / std::sqrt(6.0);
// Top view, isometric view from the front right above, front view, right side view: the top
// view stands over the front view and the side view beside it, as on a drawing.
const ViewAxes kViews[4] = {
    {"XY (G17)", Vec3{{1, 0, 0}}, Vec3{{0, 1, 0}}},
    {"等角投影", Vec3{{kR2, kR2, 0}}, Vec3{{-kR6, kR6, 2 * kR6}}},
    {"ZX (G18)", Vec3{{1, 0, 0}}, Vec3{{0, 0, 1}}},
    {"YZ (G19)", Vec3{{0, 1, 0}}, Vec3{{0, 0, 1}}},
};

// A view's mapping from machine coordinates to the sheet.
struct View {
    ViewAxes axes;
    Rect panel, area;
    double scale = 1.0;  // sheet units per millimetre
    double centreRight = 0.0, centreUp = 0.0;

    Pt Project(const Vec3& p) const {
        return {area.x + area.w / 2 + scale * (Dot(axes.right, p) - centreRight),
                area.y + area.h / 2 - scale * (Dot(axes.up, p) - centreUp)};
    }
    Pt Direction(const Vec3& d) const {
        return {scale * Dot(axes.right, d), -scale * Dot(axes.up, d)};
    }

    void Fit(const Extents& extents) {
        double lowRight = 0, highRight = 0, lowUp = 0, highUp = 0;
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 p;
            for (int axis = kX; axis <= kZ; ++axis)
                p[axis] = (corner >> axis) & 1 ? extents.max[axis] : extents.min[axis];
            const double r = Dot(axes.right, p), u = Dot(axes.up, p);
            if (corner == 0 || r < lowRight)
                lowRight = r;
            if (corner == 0 || r > highRight)
                highRight = r;
            if (corner == 0 || u < lowUp)
                lowUp = u;
            if (corner == 0 || u > highUp)
                highUp = u;
        }
        centreRight = (lowRight + highRight) / 2;
        centreUp = (lowUp + highUp) / 2;
        const double across = highRight - lowRight, upward = highUp - lowUp;
        // Rounding noise is no size: such a view is a point or a line.
        const double noise = 1e-9 * (1.0 + std::fabs(centreRight) + std::fabs(centreUp));
        const double byWidth = across > noise ? area.w / across : 0.0;
        const double byHeight = upward > noise ? area.h / upward : 0.0;
        if (byWidth > 0 && byHeight > 0)
            scale = std::min(byWidth, byHeight);
        else
            scale = byWidth > 0 ? byWidth : (byHeight > 0 ? byHeight : 1.0);
    }
};

void SetColour(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// One kind of line in one view: its own context on the shared surface, so that its path grows
// beside the others and is stroked in one go when it is long or at the end.
class Layer {
  public:
    Layer(cairo_surface_t* surface, double deviceScale, const Rect& clip, const Rgb& colour,
          double width, bool dashed) {
        m_cr = cairo_create(surface);
        cairo_scale(m_cr, deviceScale, deviceScale);
        cairo_rectangle(m_cr, clip.x, clip.y, clip.w, clip.h);
        cairo_clip(m_cr);
        SetColour(m_cr, colour);
        cairo_set_line_width(m_cr, width);
        // Thin lines look the same with the quicker rasterizer, which halves a big program's time.
        cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_FAST);
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
        if (dashed) {
            cairo_set_dash(m_cr, kRapidDash, 2, 0.0);
            cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
        }
    }
    ~Layer() { cairo_destroy(m_cr); }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    cairo_t* Context() { return m_cr; }

    void MoveTo(Pt p) {
        cairo_move_to(m_cr, p.x, p.y);
        m_last = p;
    }
    void LineTo(Pt p) {
        cairo_line_to(m_cr, p.x, p.y);
        m_last = p;
        Count(1);
    }
    // After an arc, which the caller added to the path.
    void ArcAdded(Pt end) {
        m_last = end;
        Count(4);
    }
    void Flush() {
        if (m_pieces == 0)
            return;
        cairo_stroke(m_cr);
        m_pieces = 0;
    }
    std::size_t Total() const { return m_total; }
    cairo_status_t Status() const { return cairo_status(m_cr); }

  private:
    void Count(std::size_t pieces) {
        m_pieces += pieces;
        m_total += pieces;
        if (m_pieces >= kFlushPieces) {
            cairo_stroke(m_cr);
            m_pieces = 0;
            cairo_move_to(m_cr, m_last.x, m_last.y);  // the path goes on where it stopped
        }
    }

    cairo_t* m_cr = nullptr;
    Pt m_last;
    std::size_t m_pieces = 0;
    std::size_t m_total = 0;
};

double Cross(Pt a, Pt b) {
    return a.x * b.y - a.y * b.x;
}

// Which cells of a view, at the PNG's pixels, a straight cut has already inked.
class Coverage {
  public:
    explicit Coverage(const Rect& panel)
        : m_origin{panel.x, panel.y},
          m_width(static_cast<int>(std::ceil(panel.w * kPngScale)) + 1),
          m_height(static_cast<int>(std::ceil(panel.h * kPngScale)) + 1),
          m_cells(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height)) {}

    // Inks the cells along a to b; false when every one of them was inked before.
    bool Ink(Pt a, Pt b) {
        const double ax = (a.x - m_origin.x) * kPngScale, ay = (a.y - m_origin.y) * kPngScale;
        const double bx = (b.x - m_origin.x) * kPngScale, by = (b.y - m_origin.y) * kPngScale;
        const int steps =
            static_cast<int>(std::ceil(std::max(std::fabs(bx - ax), std::fabs(by - ay))));
        bool fresh = false;
        for (int i = 0; i <= steps; ++i) {
            const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
            const long x = static_cast<long>(std::floor(ax + (bx - ax) * t + 0.5));
            const long y = static_cast<long>(std::floor(ay + (by - ay) * t + 0.5));
            if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
                fresh = true;  // outside the view: clipped, but never taken for hidden
                continue;
            }
            const std::size_t cell =
                static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x);
            if (!m_cells[cell]) {
                m_cells[cell] = true;
                fresh = true;
            }
        }
        return fresh;
    }

  private:
    Pt m_origin;
    int m_width, m_height;
    std::vector<bool> m_cells;
};

// One step of drawing, worked out before cairo is called.
constexpr std::uint8_t kCutLayer = 0, kArcLayer = 1, kRapidLayer = 2;
struct Op {
    enum Kind : std::uint8_t { Move, Line, Arc } kind;
    std::uint8_t layer;
    std::uint32_t arc;  // Arc: its index among the ArcOps
    Pt p;               // the point moved or drawn to, the end of an arc
};
struct ArcOp {
    cairo_matrix_t plane;  // from the arc's plane, centred, to the sheet
    double radius, from, to;
};

// Draws the moves into one view. Consecutive straight cuts merge while every point they pass
// stays within kTolerance of one straight piece (a wedge of directions seen from the piece's
// start, so each point costs the same whatever came before), and a piece whose every pixel a
// cut has inked already is left out; rapid moves are drawn one by one, never merged or
// dropped; an arc too small to show its bend joins the straight cuts.
// Add works out what to draw and may run on a thread of its own, one per view; Replay hands it
// to cairo, on the thread that owns the surface.
class ViewPen {
  public:
    ViewPen(cairo_surface_t* surface, double deviceScale, const View& view)
        : m_view(view),
          m_cut(surface, deviceScale, view.panel, kCutColour, 0.8, false),
          m_arc(surface, deviceScale, view.panel, kArcColour, 1.0, false),
          m_rapid(surface, deviceScale, view.panel, kRapidColour, 0.7, true),
          m_coverage(view.panel) {}

    // Hands what Add decided so far over to Replay, so that Add can go on with the next moves
    // while Replay runs. What was sealed before must have been replayed.
    void Seal() {
        m_sealedOps.swap(m_ops);
        m_sealedArcs.swap(m_arcs);
        m_ops.clear();
        m_arcs.clear();
    }

    // What was sealed, in order.
    void Replay() {
        for (const Op& op : m_sealedOps) {
            Layer& layer = op.layer == kRapidLayer ? m_rapid
                           : op.layer == kArcLayer ? m_arc
                                                   : m_cut;
            switch (op.kind) {
                case Op::Move:
                    layer.MoveTo(op.p);
                    break;
                case Op::Line:
                    layer.LineTo(op.p);
                    break;
                case Op::Arc:
                    ReplayArc(layer, m_sealedArcs[op.arc], op.p);
                    break;
            }
        }
        m_sealedOps.clear();
        m_sealedArcs.clear();
    }

    void Add(const Move& move) {
        switch (move.kind) {
            case MoveKind::Rapid:
                EndChain();
                Record(kRapidLayer, Op::Move, m_view.Project(move.from));
                Record(kRapidLayer, Op::Line, m_view.Project(move.to));
                break;
            case MoveKind::Cut:
                CutTo(move);
                break;
            case MoveKind::Arc:
                if (m_view.scale * move.radius * std::min(std::fabs(move.sweep), 2.0) <
                    2 * kTolerance) {
                    CutTo(move);
                } else {
                    EndChain();
                    DrawArc(move);
                }
                break;
        }
    }

    void Finish() {
        Replay();  // what was sealed last, before the end of the last piece
        EndChain();
        Seal();
        Replay();
        m_cut.Flush();
        m_arc.Flush();
        m_rapid.Flush();
    }

    std::size_t Pieces() const { return m_cut.Total() + m_arc.Total() + m_rapid.Total(); }
    cairo_status_t Status() const {
        for (const Layer* layer : {&m_cut, &m_arc, &m_rapid}) {
            if (layer->Status() != CAIRO_STATUS_SUCCESS)
                return layer->Status();
        }
        return CAIRO_STATUS_SUCCESS;
    }

  private:
    void CutTo(const Move& move) {
        if (!m_chain) {
            m_anchor = m_view.Project(move.from);
            m_chain = true;
            m_wedge = false;
            m_pending = false;
            m_broken = true;
        }
        Merge(m_view.Project(move.to));
    }

    void Piece(Pt from, Pt to) {
        if (!m_coverage.Ink(from, to)) {
            m_broken = true;
            return;
        }
        if (m_broken)
            Record(kCutLayer, Op::Move, from);
        m_broken = false;
        Record(kCutLayer, Op::Line, to);
    }

    // The directions within kTolerance of a point at distance d along the unit vector u: u
    // turned either way by the angle whose sine is kTolerance / d.
    void Narrow(Pt v, double d, bool first) {
        const Pt u{v.x / d, v.y / d};
        const double s = kTolerance / d, c = std::sqrt(1 - s * s);
        const Pt right{u.x * c + u.y * s, u.y * c - u.x * s};
        const Pt left{u.x * c - u.y * s, u.y * c + u.x * s};
        if (first || Cross(m_right, right) > 0)
            m_right = right;
        if (first || Cross(left, m_left) > 0)
            m_left = left;
    }

    void Merge(Pt q) {
        const Pt v{q.x - m_anchor.x, q.y - m_anchor.y};
        const double d2 = v.x * v.x + v.y * v.y;
        constexpr double kTolerance2 = kTolerance * kTolerance;
        if (m_wedge) {
            const double back = m_farthest - kTolerance;
            if (Cross(m_right, v) >= 0 && Cross(v, m_left) >= 0 && d2 >= back * back) {
                if (d2 > kTolerance2) {
                    const double d = std::sqrt(d2);
                    Narrow(v, d, false);
                    m_farthest = std::max(m_farthest, d);
                }
                m_candidate = q;
                return;
            }
            // Outside the wedge: the piece ends at the last point that fitted.
            Piece(m_anchor, m_candidate);
            m_anchor = m_candidate;
            m_wedge = false;
            m_pending = false;
            Merge(q);
            return;
        }
        m_candidate = q;
        m_pending = true;
        if (d2 <= kTolerance2)
            return;
        const double d = std::sqrt(d2);
        Narrow(v, d, true);
        m_farthest = d;
        m_wedge = true;
    }

    void EndChain() {
        if (m_chain && (m_pending || m_wedge))
            Piece(m_anchor, m_candidate);
        m_chain = false;
        m_wedge = false;
        m_pending = false;
    }

    void DrawArc(const Move& move) {
        const PlaneAxes& axes = kPlaneAxes[move.plane];
        const Pt first = m_view.Direction(Unit(axes.first));
        const Pt second = m_view.Direction(Unit(axes.second));
        const double det = first.x * second.y - first.y * second.x;
        const bool helix = move.to[axes.normal] != move.from[axes.normal];
        const Pt start = m_view.Project(move.from);
        const Pt end = m_view.Project(move.to);
        Record(kArcLayer, Op::Move, start);
        if (helix || std::fabs(det) < 1e-9 * m_view.scale * m_view.scale) {
            // Seen edge on (or climbing): points along the arc, close enough to be its shape.
            const double radius = m_view.scale * move.radius;
            const double step = radius > kTolerance ? 2 * std::acos(1 - kTolerance / radius)
                                                    : std::fabs(move.sweep);
            const int count =
                std::clamp(static_cast<int>(std::ceil(std::fabs(move.sweep) / step)), 1, 720);
            for (int k = 1; k < count; ++k) {
                Record(kArcLayer, Op::Line,
                       m_view.Project(ArcPoint(move, move.startAngle + move.sweep * k / count)));
            }
            Record(kArcLayer, Op::Line, end);
            return;
        }
        const Pt centre = m_view.Project(move.center);
        ArcOp arc;
        cairo_matrix_init(&arc.plane, first.x, first.y, second.x, second.y, centre.x, centre.y);
        arc.radius = move.radius;
        arc.from = move.startAngle;
        arc.to = move.startAngle + move.sweep;
        m_ops.push_back({Op::Arc, kArcLayer, static_cast<std::uint32_t>(m_arcs.size()), end});
        m_arcs.push_back(arc);
    }

    static void ReplayArc(Layer& layer, const ArcOp& arc, Pt end) {
        cairo_t* cr = layer.Context();
        cairo_save(cr);
        cairo_transform(cr, &arc.plane);
        if (arc.to > arc.from)
            cairo_arc(cr, 0, 0, arc.radius, arc.from, arc.to);
        else
            cairo_arc_negative(cr, 0, 0, arc.radius, arc.from, arc.to);
        cairo_restore(cr);
        double x = 0, y = 0;
        cairo_get_current_point(cr, &x, &y);
        // An end point off the start's radius: the control closes the gap, so do we.
        if (std::hypot(x - end.x, y - end.y) > 0.01)
            cairo_line_to(cr, end.x, end.y);
        layer.ArcAdded(end);
    }

    void Record(std::uint8_t layer, Op::Kind kind, Pt p) { m_ops.push_back({kind, layer, 0, p}); }

    const View& m_view;
    Layer m_cut, m_arc, m_rapid;
    std::vector<Op> m_ops, m_sealedOps;
    std::vector<ArcOp> m_arcs, m_sealedArcs;
    Coverage m_coverage;
    bool m_chain = false;
    bool m_wedge = false;
    bool m_pending = false;
    bool m_broken = true;  // the next piece starts a new subpath
    Pt m_anchor, m_candidate;
    Pt m_right, m_left;  // the wedge's bounds, clockwise and counter-clockwise
    double m_farthest = 0;
};

void SetFont(cairo_t* cr, double size, bool bold = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

double TextWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

void ShowText(cairo_t* cr, double x, double y, const std::string& text) {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// A text that fits its width: smaller type rather than a line that runs off the sheet.
void ShowFitted(cairo_t* cr, double x, double y, double width, double size,
                const std::string& text) {
    SetFont(cr, size);
    const double wide = TextWidth(cr, text);
    if (wide > width)
        SetFont(cr, std::max(5.0, size * width / wide));
    ShowText(cr, x, y, text);
    SetFont(cr, size);
}

std::string Millimetres(double length) {
    char text[32];
    std::snprintf(text, sizeof text, length >= 1 ? "%.0f mm" : "%g mm", length);
    return text;
}

// A bar of 1, 2 or 5 times a power of ten millimetres, at most a third of the view's width.
void DrawScaleBar(cairo_t* cr, const View& view) {
    const double most = view.area.w / 3 / view.scale;
    double length = std::pow(10.0, std::floor(std::log10(most)));
    for (double factor : {5.0, 2.0}) {
        if (length * factor <= most) {
            length *= factor;
            break;
        }
    }
    const double x = view.panel.x + 12, y = view.panel.y + view.panel.h - 12;
    const double w = length * view.scale;
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, x, y - 4);
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, x + w, y);
    cairo_line_to(cr, x + w, y - 4);
    cairo_stroke(cr);
    SetFont(cr, 10);
    ShowText(cr, x + w + 6, y + 1, Millimetres(length));
}

// The machine axes as seen in the view, in its lower right corner.
void DrawAxes(cairo_t* cr, const View& view) {
    const Pt origin{view.panel.x + view.panel.w - 44, view.panel.y + view.panel.h - 16};
    const char* names[3] = {"X", "Y", "Z"};
    SetFont(cr, 10);
    cairo_set_line_width(cr, 1.0);
    SetColour(cr, kInk);
    for (int axis = kX; axis <= kZ; ++axis) {
        const Pt d{Dot(view.axes.right, Unit(axis)), -Dot(view.axes.up, Unit(axis))};
        if (std::hypot(d.x, d.y) < 0.1)
            continue;
        cairo_move_to(cr, origin.x, origin.y);
        cairo_line_to(cr, origin.x + 22 * d.x, origin.y + 22 * d.y);
        cairo_stroke(cr);
        ShowText(cr, origin.x + 26 * d.x - 3, origin.y + 26 * d.y + 4, names[axis]);
    }
}

void DrawMarkers(cairo_t* cr, const View& view, const Vec3& start, const Vec3& end) {
    const Pt s = view.Project(start), e = view.Project(end);
    cairo_save(cr);
    cairo_rectangle(cr, view.panel.x, view.panel.y, view.panel.w, view.panel.h);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1.2);
    cairo_rectangle(cr, e.x - 3.5, e.y - 3.5, 7, 7);
    SetColour(cr, kInk);
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, s.x, s.y, 4.5, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    SetColour(cr, kInk);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DrawPanel(cairo_t* cr, const View& view) {
    SetColour(cr, kFrameColour);
    cairo_set_line_width(cr, 0.8);
    cairo_rectangle(cr, view.panel.x, view.panel.y, view.panel.w, view.panel.h);
    cairo_stroke(cr);
    SetColour(cr, kInk);
    SetFont(cr, 13, true);
    ShowText(cr, view.panel.x + 8, view.panel.y + 18, view.axes.title);
}

struct Counts {
    std::size_t rapids = 0, cuts = 0, arcs = 0;
};

void DrawLegendLine(cairo_t* cr, double x, double y, const Rgb& colour, double width, bool dashed,
                    bool bent) {
    cairo_save(cr);
    cairo_new_path(cr);  // no line from where the last text ended
    SetColour(cr, colour);
    cairo_set_line_width(cr, width + 0.6);
    if (dashed)
        cairo_set_dash(cr, kRapidDash, 2, 0);
    if (bent)
        cairo_arc(cr, x + 15, y + 10, 14, -0.75 * std::numbers::pi, -0.25 * std::numbers::pi);
    else {
        cairo_move_to(cr, x, y - 4);
        cairo_line_to(cr, x + 30, y - 4);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DrawTextColumn(cairo_t* cr, const PlotRequest& request, const Counts& counts) {
    const double x = 884, width = kSheetWidth - 16 - x;
    double y = 34;
    SetColour(cr, kInk);
    SetFont(cr, 18, true);
    ShowText(cr, x, y, "工具経路");
    y += 24;
    for (const std::string& title : request.titles) {
        ShowFitted(cr, x, y, width, 11, title);
        y += 16;
    }
    y += 10;
    SetFont(cr, 11);
    for (const PlotText& field : request.fields) {
        ShowFitted(cr, x, y, width * 0.62, 11, field.label);
        SetFont(cr, 11);
        const double wide = TextWidth(cr, field.value);
        ShowText(cr, x + width - wide, y, field.value);
        y += 17;
    }
    y += 18;
    struct Entry {
        const char* text;
        std::size_t count;
        Rgb colour;
        double width;
        bool dashed, bent;
    };
    const Entry entries[] = {
        {"早送り", counts.rapids, kRapidColour, 0.7, true, false},
        {"直線切削", counts.cuts, kCutColour, 0.8, false, false},
        {"円弧", counts.arcs, kArcColour, 1.0, false, true},
    };
    for (const Entry& entry : entries) {
        DrawLegendLine(cr, x, y, entry.colour, entry.width, entry.dashed, entry.bent);
        SetColour(cr, kInk);
        SetFont(cr, 11);
        ShowText(cr, x + 40, y, entry.text);
        const std::string number = std::to_string(entry.count);
        ShowText(cr, x + width - TextWidth(cr, number), y, number);
        y += 20;
    }
    cairo_set_line_width(cr, 1.2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 15, y - 4, 4.5, 0, 2 * std::numbers::pi);
    cairo_stroke(cr);
    ShowText(cr, x + 40, y, "始点");
    y += 20;
    cairo_rectangle(cr, x + 11.5, y - 7.5, 7, 7);
    cairo_fill(cr);
    ShowText(cr, x + 40, y, "終点");
}

// A picture that cairo could not make, described as a file error of the picture.
std::string PictureError(const std::string& path, cairo_status_t status) {
    return DescribeFileError(path, kCannotWrite, status == CAIRO_STATUS_NO_MEMORY ? ENOMEM : EIO);
}

// The picture's file, which cairo writes through this stream: every failed write, and a failed
// close, is seen with the system's reason (cairo's own files drop the reason, and a failed close
// altogether).
class PictureFile {
  public:
    PictureFile() = default;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile() {
        if (m_file != nullptr)
            std::fclose(m_file);
    }

    bool Open(const std::string& path) {
        m_file = std::fopen(path.c_str(), "wb");
        if (m_file == nullptr)
            m_error = errno;
        return m_file != nullptr;
    }

    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<PictureFile*>(closure);
        if (self->m_file == nullptr)
            return CAIRO_STATUS_WRITE_ERROR;  // closed already
        if (self->m_error == 0 && std::fwrite(data, 1, length, self->m_file) != length)
            self->m_error = errno != 0 ? errno : EIO;
        return self->m_error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }

    // False when a write or the close failed; Error() then says why.
    bool Close() {
        if (m_file != nullptr && std::fclose(m_file) != 0 && m_error == 0)
            m_error = errno != 0 ? errno : EIO;
        m_file = nullptr;
        return m_error == 0;
    }
    int Error() const { return m_error; }

  private:
    std::FILE* m_file = nullptr;
    int m_error = 0;
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

}  // namespace

std::optional<PlotFormat> PlotFormatOf(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ||
        dot + 1 == path.size() || dot == 0 || (slash != std::string_view::npos && dot == slash + 1))
        return std::nullopt;
    std::string extension;
    for (char c : path.substr(dot + 1))
        extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "svg")
        return PlotFormat::Svg;
    if (extension == "png")
        return PlotFormat::Png;
    if (extension == "pdf")
        return PlotFormat::Pdf;
    return std::nullopt;
}

namespace {

// One drawing of the sheet, every view scaled to scaleTo. What the reading of the NC file finds
// goes into the rest; reachedBeyond: how far, in sheet units, the path reaches out of the box
// it was scaled to (0 when it stays inside). false with the reason in error.
struct Sheet {
    Extents decoded;
    Counts counts;
    Vec3 end;
    std::size_t pieces = 0;
    double reachedBeyond = 0.0;
    std::string error;
};

bool DrawSheet(const PlotRequest& request, PlotFormat format, const Extents& scaleTo,
               Sheet& sheet) {
    PictureFile file;
    if (!file.Open(request.outputPath)) {
        sheet.error = DescribeFileError(request.outputPath, kCannotWrite, file.Error());
        return false;
    }
    Surface surface;
    double deviceScale = 1.0;
    switch (format) {
        case PlotFormat::Svg:
            surface.reset(cairo_svg_surface_create_for_stream(&PictureFile::Write, &file,
                                                              kSheetWidth, kSheetHeight));
            break;
        case PlotFormat::Pdf:
            surface.reset(cairo_pdf_surface_create_for_stream(&PictureFile::Write, &file,
                                                              kSheetWidth, kSheetHeight));
            break;
        case PlotFormat::Png:
            deviceScale = kPngScale;
            surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                                     static_cast<int>(kSheetWidth * kPngScale),
                                                     static_cast<int>(kSheetHeight * kPngScale)));
            break;
    }
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        sheet.error = PictureError(request.outputPath, cairo_surface_status(surface.get()));
        return false;
    }

    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, deviceScale, deviceScale);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    const double margin = 16, gap = 12;
    const double panelW = (868 - margin - gap) / 2, panelH = (kSheetHeight - 2 * margin - gap) / 2;
    std::array<View, 4> views;
    double largestScale = 0.0;
    for (int i = 0; i < 4; ++i) {
        View& view = views[static_cast<std::size_t>(i)];
        view.axes = kViews[i];
        view.panel = {margin + (i % 2) * (panelW + gap), margin + (i / 2) * (panelH + gap), panelW,
                      panelH};
        view.area = {view.panel.x + 16, view.panel.y + 30, view.panel.w - 32, view.panel.h - 58};
        view.Fit(scaleTo);
        largestScale = std::max(largestScale, view.scale);
        DrawPanel(cr, view);
    }

    sheet.decoded = Extents();
    sheet.decoded.Add(request.start);
    sheet.counts = Counts();
    {
        std::vector<std::unique_ptr<ViewPen>> pens;
        for (const View& view : views)
            pens.push_back(std::make_unique<ViewPen>(surface.get(), deviceScale, view));
        // Three stages at once, each on its own threads: the NC file read into batches of
        // moves; each view working out a batch; cairo drawing the batch before, on this thread
        // alone. At most four batches exist, so memory does not grow with the program.
        constexpr std::size_t kBatch = 1 << 15;
        constexpr std::size_t kBatches = 4;
        BoundedQueue<std::vector<Move>> full(kBatches);
        BoundedQueue<std::vector<Move>> spare(kBatches);
        for (std::size_t i = 0; i < kBatches; ++i) {
            std::vector<Move> batch;
            batch.reserve(kBatch);
            spare.Push(batch);
        }
        const auto freeBatch = [&spare] {
            std::vector<Move> batch;
            spare.Pop(batch);
            batch.clear();
            return batch;
        };
        Counts& counts = sheet.counts;
        bool read = false;
        // The reading, handing each full batch on.
        const auto readAll = [&](const std::function<void(std::vector<Move>&)>& handOn) {
            std::vector<Move> batch = freeBatch();
            read = DecodeNcFile(
                request.ncPath, request.start,
                [&](const Move& move) {
                    sheet.decoded.AddMove(move);
                    ++(move.kind == MoveKind::Rapid ? counts.rapids
                       : move.kind == MoveKind::Cut ? counts.cuts
                                                    : counts.arcs);
                    batch.push_back(move);
                    if (batch.size() == kBatch) {
                        handOn(batch);
                        batch = freeBatch();
                    }
                },
                sheet.end, sheet.error);
            handOn(batch);
        };
        // The reading thread first, then one for each view, as far as the process has threads.
        const Parallelism::Helpers helpers =
            request.parallelism.Take(1 + static_cast<int>(pens.size()));
        int viewHelpers = helpers.Count();
        std::vector<std::thread> workers;
        std::vector<Move> working;
        bool holding = false;
        const auto settle = [&] {
            for (std::thread& worker : workers) {
                if (worker.joinable())
                    worker.join();
            }
            workers.clear();
            for (auto& pen : pens)
                pen->Seal();
            if (holding)
                spare.Push(working);
            holding = false;
        };
        // One batch through the views, each on a thread of its own where one can be had, while
        // cairo draws the batch before.
        const auto draw = [&](std::vector<Move>& batch) {
            settle();
            working = std::move(batch);
            holding = true;
            int view = 0;
            for (auto& pen : pens) {
                const auto add = [batch = &working, pen = pen.get()] {
                    for (const Move& move : *batch)
                        pen->Add(move);
                };
                if (view++ >= viewHelpers || !TryStartThread(workers.emplace_back(), add))
                    add();
            }
            for (auto& pen : pens)
                pen->Replay();
        };
        std::thread reader;
        if (viewHelpers > 0 && TryStartThread(reader, [&] {
                readAll([&](std::vector<Move>& batch) { full.Push(batch); });
                full.Close();
            })) {
            --viewHelpers;
            std::vector<Move> batch;
            while (full.Pop(batch))
                draw(batch);
            reader.join();
        } else {
            // No thread for the reading: this one reads and draws batch by batch.
            readAll(draw);
        }
        settle();
        if (!read) {
            cairo_destroy(cr);
            return false;
        }
        for (auto& pen : pens) {
            pen->Finish();
            sheet.pieces += pen->Pieces();
            if (pen->Status() != CAIRO_STATUS_SUCCESS && sheet.error.empty())
                sheet.error = PictureError(request.outputPath, pen->Status());
        }
    }
    for (int axis = kX; axis <= kZ; ++axis) {
        const double beyond = std::max({0.0, sheet.decoded.max[axis] - scaleTo.max[axis],
                                        scaleTo.min[axis] - sheet.decoded.min[axis]});
        sheet.reachedBeyond = std::max(sheet.reachedBeyond, beyond * largestScale);
    }
    for (const View& view : views) {
        DrawMarkers(cr, view, request.start, sheet.end);
        DrawScaleBar(cr, view);
        DrawAxes(cr, view);
    }
    DrawTextColumn(cr, request, sheet.counts);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS && sheet.error.empty())
        sheet.error = PictureError(request.outputPath, cairo_status(cr));
    cairo_destroy(cr);

    cairo_status_t written = CAIRO_STATUS_SUCCESS;
    if (format == PlotFormat::Png) {
        cairo_surface_flush(surface.get());
        written = cairo_surface_write_to_png_stream(surface.get(), &PictureFile::Write, &file);
    } else {
        cairo_surface_finish(surface.get());
        written = cairo_surface_status(surface.get());
    }
    // A failed write is the file's error, with its reason; cairo's status then only echoes it.
    if (!file.Close() && sheet.error.empty())
        sheet.error = DescribeFileError(request.outputPath, kCannotWrite, file.Error());
    if (written != CAIRO_STATUS_SUCCESS && sheet.error.empty())
        sheet.error = PictureError(request.outputPath, written);
    return sheet.error.empty();
}

}  // namespace

PlotResult DrawToolPath(const PlotRequest& request) {
    PlotResult result;
    const std::optional<PlotFormat> format = PlotFormatOf(request.outputPath);
    if (!format) {
        result.error = request.outputPath + ": 図の形式は .svg, .png, .pdf のどれかです";
        return result;
    }
    // Before reading a big program: can the picture be written at all?
    if (std::FILE* probe = std::fopen(request.outputPath.c_str(), "wb"); probe != nullptr) {
        std::fclose(probe);
    } else {
        result.error = DescribeFileError(request.outputPath, kCannotWrite, errno);
        return result;
    }
    // Nothing half drawn stays behind.
    const auto fail = [&](const std::string& why) {
        std::error_code ignored;
        std::filesystem::remove(request.outputPath, ignored);
        result.error = why;
        return result;
    };

    // The views are scaled to the extents the caller expects, so that the program is read once;
    // a path that reaches visibly beyond them is drawn again, scaled to its own extents.
    Extents scaleTo;
    if (request.expected) {
        scaleTo = *request.expected;
        scaleTo.Add(request.start);
    } else {
        std::string error;
        Vec3 end;
        scaleTo.Add(request.start);
        if (!DecodeNcFile(
                request.ncPath, request.start, [&](const Move& move) { scaleTo.AddMove(move); },
                end, error)) {
            return fail(error);
        }
    }
    Sheet sheet;
    bool drawn = DrawSheet(request, *format, scaleTo, sheet);
    if (drawn && sheet.reachedBeyond > kTolerance) {
        const Extents own = sheet.decoded;
        drawn = DrawSheet(request, *format, own, sheet);
        result.redrawn = true;
    }
    if (!drawn)
        return fail(sheet.error);
    result.ok = true;
    result.rapids = sheet.counts.rapids;
    result.cuts = sheet.counts.cuts;
    result.arcs = sheet.counts.arcs;
    result.drawnPieces = sheet.pieces;
    return result;
}

void ReleaseDrawingCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace pellowrin::plot
