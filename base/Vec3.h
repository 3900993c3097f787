#pragma once

#include <array>
#include <cmath>

namespace pellowrin {

enum Axis { kX = 0, kY = 1, kZ = 2 };

// X, Y, Z of a point or an increment; per-axis work stays a loop over operator[].
struct Vec3 {
    std::array<double, 3> v{0.0, 0.0, 0.0};

    double& operator[](int axis) { return v[static_cast<std::size_t>(axis)]; }
    double operator[](int axis) const { return v[static_cast<std::size_t>(axis)]; }
    Vec3& operator+=(const Vec3& other) {
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] += other.v[i];
        return *this;
    }
    bool IsZero() const { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }
    // Summed in this order: distances and times of a long program depend on the last bit.
    double Length() const { return std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]); }
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

}  // namespace pellowrin
