#include "plot/NcDecoder.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "platform/FileServices.h"
#include "platform/TextEncoding.h"

namespace pellowrin::plot {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The digits of a number after an address letter, from at: its sign, the digits as one whole
// number and how many of them follow the point (-1: no point). at moves past it. False when
// there is no digit.
struct Scanned {
    long long units = 0;
    int digits = 0;
    int decimals = -1;
    bool negative = false;
};

bool Scan(std::string_view text, std::size_t& at, Scanned& number) {
    const char* const begin = text.data() + at;
    const char* const end = text.data() + text.size();
    const char* p = begin;
    if (p < end && (*p == '-' || *p == '+')) {
        number.negative = *p == '-';
        ++p;
    }
    for (; p < end && static_cast<unsigned>(*p - '0') < 10u; ++p) {
        number.units = number.units * 10 + (*p - '0');
        ++number.digits;
    }
    if (p < end && *p == '.') {
        const char* const point = ++p;
        for (; p < end && static_cast<unsigned>(*p - '0') < 10u; ++p) {
            number.units = number.units * 10 + (*p - '0');
            ++number.digits;
        }
        number.decimals = static_cast<int>(p - point);
    }
    if (number.digits == 0)
        return false;
    at = static_cast<std::size_t>(p - text.data());
    return true;
}

// The value of a scanned number. Up to three decimals, the program's own words, it is read as
// whole thousandths divided once: the double nearest to the decimal, exactly what from_chars
// gives, only faster.
double ValueOf(std::string_view text, std::size_t begin, std::size_t end, const Scanned& number) {
    static constexpr long long kToThousandths[4] = {1000, 100, 10, 1};
    if (number.digits <= 15 && number.decimals <= 3) {
        const long long units =
            number.units * kToThousandths[number.decimals < 0 ? 0 : number.decimals];
        return static_cast<double>(number.negative ? -units : units) / 1000.0;
    }
    double value = 0.0;
    const std::size_t first = begin + (text[begin] == '+' ? 1 : 0);
    std::from_chars(text.data() + first, text.data() + end, value);
    return value;
}

}  // namespace

Vec3 ArcPoint(const Move& arc, double angle) {
    const PlaneAxes& axes = kPlaneAxes[arc.plane];
    Vec3 point = arc.center;
    point[axes.first] += arc.radius * std::cos(angle);
    point[axes.second] += arc.radius * std::sin(angle);
    const double share = arc.sweep == 0.0 ? 0.0 : (angle - arc.startAngle) / arc.sweep;
    point[axes.normal] =
        arc.from[axes.normal] + (arc.to[axes.normal] - arc.from[axes.normal]) * share;
    return point;
}

void Extents::Add(const Vec3& point) {
    for (int axis = kX; axis <= kZ; ++axis) {
        if (empty || point[axis] < min[axis])
            min[axis] = point[axis];
        if (empty || point[axis] > max[axis])
            max[axis] = point[axis];
    }
    empty = false;
}

void Extents::AddMove(const Move& move) {
    Add(move.to);
    if (move.kind != MoveKind::Arc)
        return;
    const double low = move.sweep < 0.0 ? move.startAngle + move.sweep : move.startAngle;
    const double high = move.sweep < 0.0 ? move.startAngle : move.startAngle + move.sweep;
    const PlaneAxes& axes = kPlaneAxes[move.plane];
    // Directions 0, a quarter, a half and three quarters of a turn: plus first axis, plus
    // second, minus first, minus second. Reached exactly at an end, the end point covers it.
    for (int quarter = 0; quarter < 4; ++quarter) {
        bool inside = false;
        for (int turn = -2; turn <= 1; ++turn) {
            const double angle = quarter * (std::numbers::pi / 2.0) + turn * kTwoPi;
            inside = inside || (low < angle && angle < high);
        }
        if (!inside)
            continue;
        const int axis = quarter % 2 == 0 ? axes.first : axes.second;
        const double reach = move.center[axis] + (quarter < 2 ? move.radius : -move.radius);
        Vec3 point = move.center;
        point[axis] = reach;
        point[axes.normal] = move.from[axes.normal];
        Add(point);
    }
}

namespace {

// What an address letter is to the decoder: an axis or centre word (its slot in the values),
// G, or a word whose number is skipped.
enum : std::int8_t { kSkip = -1, kG = -2 };
constexpr std::array<std::int8_t, 26> kLetterSlots = [] {
    std::array<std::int8_t, 26> slots{};
    slots.fill(kSkip);
    slots['X' - 'A'] = 0;
    slots['Y' - 'A'] = 1;
    slots['Z' - 'A'] = 2;
    slots['I' - 'A'] = 3;
    slots['J' - 'A'] = 4;
    slots['K' - 'A'] = 5;
    slots['G' - 'A'] = kG;
    return slots;
}();

}  // namespace

bool NcDecoder::Decode(std::string_view block, Move& move) {
    double values[6] = {0, 0, 0, 0, 0, 0};  // X, Y, Z, I, J, K
    unsigned present = 0;
    bool placeless = false;
    for (std::size_t at = 0; at < block.size();) {
        char letter = block[at];
        if (letter == '(') {
            const std::size_t close = block.find(')', at);
            at = close == std::string_view::npos ? block.size() : close + 1;
            continue;
        }
        if (letter == ';' || letter == '%')
            break;
        ++at;
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z')
            continue;
        const std::size_t begin = at;
        Scanned number;
        if (!Scan(block, at, number))
            continue;
        const int slot = kLetterSlots[static_cast<std::size_t>(letter - 'A')];
        if (slot >= 0) {
            values[slot] = ValueOf(block, begin, at, number);
            present |= 1u << slot;
            continue;
        }
        if (slot == kSkip)
            continue;
        const double code = ValueOf(block, begin, at, number);
        if (code == 0 || code == 1 || code == 2 || code == 3) {
            m_motion = static_cast<int>(code);
        } else if (code == 17 || code == 18 || code == 19) {
            m_plane = static_cast<int>(code) - 17;
        } else if (code == 90) {
            m_incremental = false;
        } else if (code == 91) {
            m_incremental = true;
        } else if (code == 4 || code == 10 || code == 28 || code == 30 || code == 53 ||
                   code == 92) {
            // Dwell, settings, reference returns, machine or offset coordinates: their axis
            // words are no move from here to a known point.
            placeless = true;
        }
    }
    const bool has[3] = {(present & 1u) != 0, (present & 2u) != 0, (present & 4u) != 0};
    const Vec3 words{{values[0], values[1], values[2]}};
    const Vec3 centre{{values[3], values[4], values[5]}};
    if (placeless || m_motion < 0 || !(has[0] || has[1] || has[2]))
        return false;

    move.from = m_pos;
    Vec3 delta;
    for (int axis = kX; axis <= kZ; ++axis) {
        if (m_incremental)
            delta[axis] = has[axis] ? words[axis] : 0.0;
        else
            delta[axis] = has[axis] ? words[axis] - m_pos[axis] : 0.0;
        // The same sum the converter makes, so that the positions agree to the last bit.
        move.to[axis] =
            m_incremental ? m_pos[axis] + delta[axis] : (has[axis] ? words[axis] : m_pos[axis]);
    }
    m_pos = move.to;
    move.kind = m_motion == 0 ? MoveKind::Rapid : MoveKind::Cut;
    if (m_motion < 2)
        return true;

    const PlaneAxes& axes = kPlaneAxes[m_plane];
    const double i = centre[axes.first], j = centre[axes.second];
    move.radius = std::hypot(i, j);
    if (move.radius == 0.0)
        return true;  // no centre: the control would refuse it; drawn as the straight move
    move.kind = MoveKind::Arc;
    move.plane = m_plane;
    move.center = move.from;
    move.center[axes.first] += i;
    move.center[axes.second] += j;
    move.startAngle = std::atan2(-j, -i);
    const double endAngle = std::atan2(delta[axes.second] - j, delta[axes.first] - i);
    // G02 turns the angle down, G03 up; the same angle at both ends is a full turn.
    double sweep = m_motion == 2 ? move.startAngle - endAngle : endAngle - move.startAngle;
    if (sweep <= 0.0)
        sweep += kTwoPi;
    move.sweep = m_motion == 2 ? -sweep : sweep;
    return true;
}

std::string DescribeFileError(const std::string& path, std::string_view what, int error) {
    std::string text = "「" + DecodeForDisplay(path) + "」";
    text += what;
    text += ReasonForError(static_cast<unsigned long>(error));
    return text;
}

LineReader::~LineReader() {
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool LineReader::Open(const std::string& path, std::string& error) {
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr) {
        error = DescribeFileError(path, kCannotOpen, errno);
        return false;
    }
    m_buffer.resize(1 << 20);
    return true;
}

bool LineReader::Fill() {
    if (m_eof || m_failed)
        return false;
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);  // a line longer than the piece
    errno = 0;
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
    const int error = errno;
    m_end += got;
    if (got == 0) {
        m_eof = true;
        m_failed = std::ferror(m_file) != 0;
        m_error = error != 0 ? error : EIO;
        return false;
    }
    return true;
}

bool LineReader::Next(std::string_view& line) {
    if (m_file == nullptr)
        return false;
    std::size_t searched = m_begin;
    for (;;) {
        const void* found = std::memchr(m_buffer.data() + searched, '\n', m_end - searched);
        if (found != nullptr) {
            const std::size_t at = static_cast<const char*>(found) - m_buffer.data();
            std::size_t length = at - m_begin;
            if (length > 0 && m_buffer[at - 1] == '\r')
                --length;
            line = std::string_view(m_buffer.data() + m_begin, length);
            m_begin = at + 1;
            return true;
        }
        const std::size_t scanned = m_end - m_begin;
        if (!Fill()) {
            if (m_end == m_begin)
                return false;
            std::size_t length = m_end - m_begin;
            if (m_buffer[m_begin + length - 1] == '\r')
                --length;
            line = std::string_view(m_buffer.data() + m_begin, length);
            m_begin = m_end;
            return true;
        }
        searched = m_begin + scanned;
    }
}

}  // namespace pellowrin::plot
