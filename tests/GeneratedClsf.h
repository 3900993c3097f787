#pragma once

// Deterministic clsf programs that convert: straight cuts in space, rapids, arcs in the three
// planes both ways round (end points a little off the radius or off the plane, centre moves,
// chords of very large radii), feed changes and a compensated contour. For the tests of the
// tool-path picture; bench/ClsfGenerator.h makes the big surface-milling ones.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>

namespace pellowrin::test {

class ClsfGenerator {
  public:
    explicit ClsfGenerator(unsigned seed) : m_random(seed) {}

    // A program of about `statements` statements after the start statements; largeArcs: with
    // arcs above the chord limit.
    std::string Program(int statements, bool largeArcs = true) {
        m_text.clear();
        m_p[0] = Uniform(-50, 50);
        m_p[1] = Uniform(-50, 50);
        m_p[2] = Uniform(20, 60);
        Line("FROM/%.4f,%.4f,%.4f", m_p[0], m_p[1], m_p[2]);
        Line("USRSEQ/2,1,1000");
        Rapid(m_p[0] + Uniform(-20, 20), m_p[1] + Uniform(-20, 20), Uniform(0, 10));
        Line("FEDRAT/MMPM,%.4f", 400.0);
        Cut(m_p[0], m_p[1], m_p[2] - 5);
        m_planeUsed = 17;
        for (int i = 0; i < statements; ++i) {
            const double pick = Uniform(0, 1);
            if (pick < 0.45) {
                Cut(m_p[0] + Uniform(-15, 15), m_p[1] + Uniform(-15, 15), m_p[2] + Uniform(-3, 3));
            } else if (pick < 0.55) {
                Rapid(m_p[0] + Uniform(-30, 30), m_p[1] + Uniform(-30, 30),
                      m_p[2] + Uniform(-5, 5));
                Cut(m_p[0], m_p[1], m_p[2] - 1);
            } else if (pick < 0.85) {
                Arc(static_cast<int>(Uniform(0, 3)));
            } else if (pick < 0.90) {
                Line("FEDRAT/MMPM,%.4f", std::floor(Uniform(100, 2000)));
            } else if (pick < 0.94) {
                if (largeArcs)
                    LargeArc();
            } else if (m_planeUsed == 17) {
                Contour();
            }
        }
        return m_text;
    }

  private:
    double Uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(m_random);
    }

    template <class... Args>
    void Line(const char* format, Args... args) {
        char line[256];
        std::snprintf(line, sizeof line, format, args...);
        m_text += line;
        m_text += '\n';
    }

    void Goto(double x, double y, double z) {
        Line("GOTO/%.4f,%.4f,%.4f", x, y, z);
        m_p[0] = x;
        m_p[1] = y;
        m_p[2] = z;
    }
    void Cut(double x, double y, double z) { Goto(x, y, z); }
    void Rapid(double x, double y, double z) {
        Line("RAPID");
        Goto(x, y, z);
    }

    // An arc in plane 0 (XY), 1 (ZX) or 2 (YZ) from the current point.
    void Arc(int plane) {
        static const int kAxes[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
        const int first = kAxes[plane][0], second = kAxes[plane][1], normal = kAxes[plane][2];
        const double radius = Uniform(1, 25);
        const double start = Uniform(-std::numbers::pi, std::numbers::pi);
        double centre[3];
        centre[first] = m_p[first] - radius * std::cos(start);
        centre[second] = m_p[second] - radius * std::sin(start);
        centre[normal] = m_p[normal];
        const double sign = Uniform(0, 1) < 0.5 ? 1.0 : -1.0;
        double axis[3] = {0, 0, 0};
        axis[normal] = sign;
        const double kind = Uniform(0, 1);
        double end[3];
        if (kind < 0.04) {
            for (int a = 0; a < 3; ++a)
                end[a] = centre[a];  // through the centre: one straight move
        } else {
            // Positive axis: clockwise (the angle goes down).
            const double turn = Uniform(0.1, 2 * std::numbers::pi - 0.1);
            const double angle = start - sign * turn;
            const double r = radius + (kind < 0.2 ? Uniform(-0.002, 0.002) : 0.0);
            end[first] = centre[first] + r * std::cos(angle);
            end[second] = centre[second] + r * std::sin(angle);
            end[normal] = centre[normal] + (kind > 0.9 ? Uniform(-2, 2) : 0.0);
        }
        Line("CIRCLE/%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f", centre[0], centre[1], centre[2], axis[0],
             axis[1], axis[2], radius);
        Goto(end[0], end[1], end[2]);
        if (plane != 0)
            m_planeUsed = 18;
    }

    // Above the chord limit, a short clockwise sweep within one quadrant: straight chords.
    void LargeArc() {
        const double radius = 20000.0;
        const double start = Uniform(0.2, 1.3);
        const double cx = m_p[0] - radius * std::cos(start), cy = m_p[1] - radius * std::sin(start);
        const double angle = start - Uniform(0.0005, 0.003);
        Line("CIRCLE/%.4f,%.4f,%.4f,0.0000,0.0000,1.0000,%.4f", cx, cy, m_p[2], radius);
        Goto(cx + radius * std::cos(angle), cy + radius * std::sin(angle), m_p[2]);
    }

    // A compensated square in XY.
    void Contour() {
        const double side = Uniform(5, 20);
        Line("CUTCOM/LEFT,1");
        Cut(m_p[0] + side, m_p[1], m_p[2]);
        Cut(m_p[0], m_p[1] + side, m_p[2]);
        Cut(m_p[0] - side, m_p[1], m_p[2]);
        Line("CUTCOM/OFF");
        Cut(m_p[0], m_p[1] - side, m_p[2]);
    }

    std::mt19937 m_random;
    std::string m_text;
    double m_p[3] = {0, 0, 0};
    int m_planeUsed = 17;
};

}  // namespace pellowrin::test
