#pragma once

// Large, realistic clsf programs of 3D surface milling, made on demand and never stored: a
// raster over a curved surface with four-decimal GOTO/ points (two thirds of them with
// tool-axis fields), a half-circle XY arc linking every two rows, feed changes, rapids between
// passes, a cutter-compensated contour now and then, and the ignored and unrecognised lines that
// CAM output carries. The same line count and seed give the same bytes on every machine: all
// coordinates are whole numbers of 0.0001 worked out in integers.
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/ClsfText.h"

namespace pellowrin::gen {

// Faults that a generated program can carry at a chosen line, each one that the converter
// must report with its own message.
enum class Fault {
    None,
    BadNumber,   // a GOTO/ field with a letter in it
    LineStart,   // a line beginning with "/"
    RapidText,   // "RAPID " with a trailing blank
    NoFeed,      // FEDRAT/MMPM, with an empty field
    CircleAxis,  // a CIRCLE/ with an oblique axis
    OpenCutcom,  // the program ends inside a cutter-compensated contour
};

class ClsfGenerator : public ClsfText {
  public:
    ClsfGenerator(std::uint64_t lines, std::uint64_t seed = 1, Fault fault = Fault::None,
                  std::uint64_t faultLine = 0)
        : ClsfText(seed * 0x9E3779B97F4A7C15ull + 1),
          m_target(lines < 40 ? 40 : lines),
          m_fault(fault),
          m_faultLine(faultLine) {}

    // Appends the next lines (at least one) to out; false once the program is complete.
    bool Next(std::string& out) {
        switch (m_phase) {
            case Phase::Start:
                Start(out);
                m_phase = Phase::PassStart;
                return true;
            case Phase::PassStart:
                if (m_lines + 60 >= m_target) {
                    End(out);
                    m_phase = Phase::Done;
                    return true;
                }
                PassStart(out);
                m_phase = ++m_pass % 7 == 3 ? Phase::Contour : Phase::Row;
                return true;
            case Phase::Row:
                Row(out);
                return true;
            case Phase::Contour:
                Contour(out);
                m_phase = Phase::PassStart;
                return true;
            case Phase::Done:
                return false;
        }
        return false;
    }

  private:
    enum class Phase { Start, PassStart, Row, Contour, Done };

    static constexpr std::int64_t kSafeZ = 50 * kUnit;
    static constexpr std::int64_t kStep = 2 * kUnit;  // along a row, 2 mm with some noise
    static constexpr std::int64_t kRowWidth = 3 * kUnit;

    // A smooth surface from integers alone: a sum of two triangle waves, rounded like a
    // polished die surface.
    static std::int64_t Wave(std::int64_t v, std::int64_t period, std::int64_t height) {
        std::int64_t phase = v % period;
        if (phase < 0)
            phase += period;
        const std::int64_t half = period / 2;
        const std::int64_t tri = phase < half ? phase : period - phase;  // 0 .. half
        // A parabola through the triangle softens its corners.
        return height * tri / half - height * tri * (half - tri) / (half * half) / 2;
    }
    static std::int64_t Surface(std::int64_t x, std::int64_t y) {
        return -20 * kUnit + Wave(x, 180 * kUnit, 7 * kUnit) +
               Wave(y + x / 3, 130 * kUnit, 4 * kUnit);
    }

    bool FaultHere(Fault kind) {
        if (m_fault != kind || m_faultDone || m_lines + 1 < m_faultLine)
            return false;
        m_faultDone = true;
        return true;
    }

    void Goto(std::string& out, std::int64_t x, std::int64_t y, std::int64_t z, bool axis) {
        if (FaultHere(Fault::LineStart))
            Line(out, "/ OPSKIP");
        out += "GOTO/";
        Number(out, x);
        out += ',';
        Number(out, y);
        out += ',';
        if (FaultHere(Fault::BadNumber))
            out += 'O';
        Number(out, z);
        if (axis) {
            // A tool axis leaning a little, as five-axis finishing writes it.
            const int i = static_cast<int>(Random() % 200000) - 100000;
            const int j = static_cast<int>(Random() % 200000) - 100000;
            out += i < 0 ? ",-0.0" : ",0.0";
            AppendPadded(out, i < 0 ? -i : i, 6);
            out += j < 0 ? ",-0.0" : ",0.0";
            AppendPadded(out, j < 0 ? -j : j, 6);
            out += ",0.99";
            AppendPadded(out, static_cast<int>(Random() % 100000), 5);
        }
        out += '\n';
        ++m_lines;
        m_x = x;
        m_y = y;
        m_z = z;
    }

    static void AppendPadded(std::string& out, int value, int width) {
        std::string digits = std::to_string(value);
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
        out += digits;
    }

    void Rapid(std::string& out) { Line(out, FaultHere(Fault::RapidText) ? "RAPID " : "RAPID"); }

    void Feed(std::string& out, int feed) {
        if (FaultHere(Fault::NoFeed)) {
            Line(out, "FEDRAT/MMPM,");
            return;
        }
        out += "FEDRAT/MMPM,";
        Number(out, feed * kUnit);
        Line(out, "");
    }

    void Start(std::string& out) {
        Line(out, "TOOL PATH/FIXED_CONTOUR,TOOL,BALL-R3");
        Line(out, "TLDATA/MILL,6.0000,3.0000,75.0000,0.0000,0.0000");
        Line(
            out,
            "MSYS/0.0000,0.0000,0.0000,1.0000000,0.0000000,0.0000000,0.0000000,1.0000000,0.0000000");
        Line(out, "$$ centerline data");
        Line(out, "PAINT/PATH");
        Line(out, "FROM/0.0000,0.0000,100.0000");
        Line(out, "USRSEQ/2,1,12000");
        Line(out, "LOAD/TOOL,3,ADJUST,3");
        Line(out, "SELECT/TOOL,3");
        Line(out, "SPINDL/RPM,12000.0000,CLW");
        Line(out, "COOLNT/FLOOD");
        m_x = m_y = 0;
        m_z = 100 * kUnit;
    }

    // Up and over to the start of the next raster patch, then down to the surface.
    void PassStart(std::string& out) {
        Line(out, "PAINT/COLOR,186");
        Rapid(out);
        Goto(out, m_x, m_y, kSafeZ, false);
        const std::int64_t x = static_cast<std::int64_t>(Random() % 40) * kUnit;
        const std::int64_t y = static_cast<std::int64_t>(m_pass % 20) * 15 * kUnit;
        Rapid(out);
        Goto(out, x, y, kSafeZ, false);
        Feed(out, 400);
        Goto(out, x, y, Surface(x, y) + kUnit, false);
        Feed(out, 1500 + static_cast<int>(m_pass % 4) * 100);
        m_rowsLeft = 2 * (4 + static_cast<int>(Random() % 6));
        m_direction = 1;
    }

    // One row of the raster, then the half circle to the next row (or the end of the patch).
    void Row(std::string& out) {
        const int points = 140 + static_cast<int>(Random() % 40);
        for (int i = 0; i < points; ++i) {
            const std::int64_t x =
                m_x + m_direction * (kStep + static_cast<std::int64_t>(Random() % 999));
            const std::int64_t y = m_y + static_cast<std::int64_t>(Random() % 7) - 3;
            Goto(out, x, y, Surface(x, y), i % 3 != 0);
            if (i % 97 == 50)
                Line(out, "PAINT/COLOR,42");
        }
        if (--m_rowsLeft == 0 || m_lines + 200 >= m_target) {
            m_phase = Phase::PassStart;
            return;
        }
        // Half a circle of diameter kRowWidth to the next row, at the height of the row's end.
        const std::int64_t r = kRowWidth / 2;
        out += "CIRCLE/";
        Number(out, m_x);
        out += ',';
        Number(out, m_y + r);
        out += ',';
        Number(out, m_z);
        const bool clockwise = m_direction > 0;
        if (FaultHere(Fault::CircleAxis)) {
            out += ",0.0000000,0.7071068,0.7071068,";
        } else {
            out +=
                clockwise ? ",0.0000000,0.0000000,-1.0000000," : ",0.0000000,0.0000000,1.0000000,";
        }
        Number(out, r);
        Line(out, ",0.0100,0.5000,6.0000,0.0000");
        Goto(out, m_x, m_y + 2 * r, m_z, false);
        m_direction = -m_direction;
        if (m_rowsLeft % 4 == 0)
            Feed(out, 1200 + static_cast<int>(Random() % 5) * 100);
    }

    // A square contour around the last point with cutter compensation on the left.
    void Contour(std::string& out) {
        Rapid(out);
        Goto(out, m_x, m_y, kSafeZ, false);
        Feed(out, 600);
        const std::int64_t z = -25 * kUnit;
        Goto(out, m_x, m_y, z, false);
        Line(out, "CUTCOM/LEFT,1");
        const std::int64_t side = 30 * kUnit;
        const std::int64_t x = m_x, y = m_y;
        Goto(out, x + side, y, z, false);
        Goto(out, x + side, y + side, z, false);
        out += "CIRCLE/";
        Number(out, x + side / 2);
        out += ',';
        Number(out, y + side);
        out += ',';
        Number(out, z);
        out += ",0.0000000,0.0000000,1.0000000,";
        Number(out, side / 2);
        Line(out, ",0.0100,0.5000,6.0000,0.0000");
        Goto(out, x, y + side, z, false);
        Goto(out, x, y, z, false);
        if (FaultHere(Fault::OpenCutcom)) {
            m_phase = Phase::Done;
            Line(out, "END-OF-PATH");
            return;
        }
        Line(out, "CUTCOM/OFF");
        Goto(out, x + side / 2, y - 5 * kUnit, z, false);
    }

    void End(std::string& out) {
        Rapid(out);
        Goto(out, m_x, m_y, kSafeZ, false);
        Line(out, "SPINDL/OFF");
        Line(out, "END-OF-PATH");
    }

    std::uint64_t m_target;
    Fault m_fault;
    std::uint64_t m_faultLine;
    bool m_faultDone = false;
    Phase m_phase = Phase::Start;
    std::uint64_t m_pass = 0;
    int m_rowsLeft = 0;
    int m_direction = 1;
    std::int64_t m_x = 0, m_y = 0, m_z = 0;
};

// A whole program in memory, for the tests (benchmark sizes are written to a file piece by piece).
inline std::string GenerateClsf(std::uint64_t lines, std::uint64_t seed = 1,
                                Fault fault = Fault::None, std::uint64_t faultLine = 0) {
    ClsfGenerator generator(lines, seed, fault, faultLine);
    std::string text;
    while (generator.Next(text)) {
    }
    return text;
}

}  // namespace pellowrin::gen
