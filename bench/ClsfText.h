#pragma once

// What the clsf generators write with: four-decimal numbers worked out in integers, counted
// lines and a small random source of their own, so that the same seed gives the same bytes on
// every machine.
#include <cstdint>
#include <string>
#include <string_view>

namespace pellowrin::gen {

class ClsfText {
  public:
    std::uint64_t Lines() const { return m_lines; }

  protected:
    static constexpr std::int64_t kUnit = 10000;  // 0.0001 in the four-decimal fields

    explicit ClsfText(std::uint64_t randomState) : m_random(randomState) {}

    std::uint32_t Random() {
        m_random ^= m_random << 13;
        m_random ^= m_random >> 7;
        m_random ^= m_random << 17;
        return static_cast<std::uint32_t>(m_random >> 16);
    }

    void Number(std::string& out, std::int64_t value) {
        if (value < 0) {
            out += '-';
            value = -value;
        }
        out += std::to_string(value / kUnit);
        out += '.';
        char digits[4];
        for (int i = 3, f = static_cast<int>(value % kUnit); i >= 0; --i, f /= 10)
            digits[i] = static_cast<char>('0' + f % 10);
        out.append(digits, 4);
    }

    void Line(std::string& out, std::string_view text) {
        out += text;
        out += '\n';
        ++m_lines;
    }

    std::uint64_t m_lines = 0;

  private:
    std::uint64_t m_random;
};

}  // namespace pellowrin::gen
