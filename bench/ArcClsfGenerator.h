#pragma once

// An arc-heavy clsf made on demand: after the start statements and an approach, nothing but
// quarter arcs, each a CIRCLE/ and the GOTO/ that ends it, in turn in the XY, ZX and YZ planes
// and both ways round, with four-decimal coordinates and radii. Integers only, so that the same
// count and seed give the same bytes everywhere; every arc starts and ends exactly on its circle.
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/ClsfText.h"

namespace pellowrin::gen {

class ArcClsfGenerator : public ClsfText {
  public:
    explicit ArcClsfGenerator(std::uint64_t arcs, std::uint64_t seed = 1)
        : ClsfText(seed * 0x9E3779B97F4A7C15ull + 7), m_arcs(arcs) {}

    // Appends the next lines (at least one) to out; false once the program is complete.
    bool Next(std::string& out) {
        if (m_done)
            return false;
        if (!m_started) {
            Start(out);
            m_started = true;
            return true;
        }
        if (m_made == m_arcs) {
            End(out);
            m_done = true;
            return true;
        }
        Arc(out);
        ++m_made;
        if (m_made % 5000 == 0)
            Feed(out, 800 + static_cast<int>(Random() % 8) * 100);
        return true;
    }

  private:
    // The arcs wander around this point; the coordinates are written from it.
    static constexpr std::int64_t kBase[3] = {120 * kUnit, 80 * kUnit, -15 * kUnit};
    static constexpr std::int64_t kSafeZ = 50 * kUnit;

    void Point(std::string& out, const std::int64_t (&p)[3]) {
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                out += ',';
            Number(out, kBase[i] + p[i]);
        }
    }

    void Goto(std::string& out) {
        out += "GOTO/";
        Point(out, m_p);
        Line(out, "");
    }

    void Feed(std::string& out, int feed) {
        out += "FEDRAT/MMPM,";
        Number(out, feed * kUnit);
        Line(out, "");
    }

    void Start(std::string& out) {
        Line(out, "TOOL PATH/PROFILE,TOOL,FLAT-D6");
        Line(out, "TLDATA/MILL,6.0000,0.0000,75.0000,0.0000,0.0000");
        Line(out, "$$ centerline data");
        Line(out, "FROM/0.0000,0.0000,100.0000");
        Line(out, "USRSEQ/2,1,8000");
        Line(out, "LOAD/TOOL,1,ADJUST,1");
        Line(out, "SPINDL/RPM,8000.0000,CLW");
        Line(out, "COOLNT/FLOOD");
        Line(out, "RAPID");
        out += "GOTO/";
        Number(out, kBase[0]);
        out += ',';
        Number(out, kBase[1]);
        out += ',';
        Number(out, kSafeZ);
        Line(out, "");
        Feed(out, 400);
        Goto(out);
        Feed(out, 1000);
    }

    // A quarter of a circle from the tool's point: the centre lies one radius away along the
    // plane's first axis, the end one radius from the centre along its second. The side of the
    // centre is chosen to pull the farther-out coordinate back, so the path stays on the part.
    void Arc(std::string& out) {
        // XY (normal +Z), ZX (+Y), YZ (+X): the plane's first and second axis and its normal.
        static constexpr int kAxes[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
        const int plane = static_cast<int>(m_made % 3);
        const bool counterClockwise = (m_made / 3) % 2 == 0;
        const int a = kAxes[plane][0], b = kAxes[plane][1], n = kAxes[plane][2];
        // 1.0000 to 20.9999 mm.
        const std::int64_t r = kUnit + static_cast<std::int64_t>(Random() % (20 * kUnit));
        const std::int64_t limit = 40 * kUnit;
        // The start lies at side * r along the first axis from the centre; the end at
        // +-side * r along the second, + for counter-clockwise about the normal. The clsf gives
        // such an arc the axis against the normal, as the CAM system writes it.
        std::int64_t side = m_p[a] >= 0 ? 1 : -1;
        const std::int64_t bMove = counterClockwise ? 1 : -1;
        if (m_p[b] > limit || m_p[b] < -limit)
            side = (m_p[b] > 0) == (bMove > 0) ? -1 : 1;
        std::int64_t centre[3] = {m_p[0], m_p[1], m_p[2]};
        centre[a] -= side * r;
        out += "CIRCLE/";
        Point(out, centre);
        static constexpr std::string_view kAxis[2][3] = {
            {",-1.0000000,0.0000000,0.0000000,", ",0.0000000,-1.0000000,0.0000000,",
             ",0.0000000,0.0000000,-1.0000000,"},
            {",1.0000000,0.0000000,0.0000000,", ",0.0000000,1.0000000,0.0000000,",
             ",0.0000000,0.0000000,1.0000000,"}};
        out += kAxis[counterClockwise ? 0 : 1][n];
        Number(out, r);
        Line(out, ",0.0100,0.5000,6.0000,0.0000");
        m_p[a] = centre[a];
        m_p[b] = centre[b] + bMove * side * r;
        Goto(out);
    }

    void End(std::string& out) {
        Line(out, "RAPID");
        m_p[2] = kSafeZ - kBase[2];
        Goto(out);
        Line(out, "SPINDL/OFF");
        Line(out, "END-OF-PATH");
    }

    std::uint64_t m_arcs;
    std::uint64_t m_made = 0;
    bool m_started = false;
    bool m_done = false;
    // The tool's point, from kBase.
    std::int64_t m_p[3] = {0, 0, 0};
};

}  // namespace pellowrin::gen
