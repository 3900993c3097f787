#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/NumberReader.h"
#include "ncout/DecimalText.h"

namespace pellowrin {

namespace {

// Beyond this no sum, square, distance or time of a run can stay finite and exact enough to
// print; such a field is as invalid as one with a letter in it.
constexpr double kLargestMagnitude = 1e100;

bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// The digits of a field after its sign: up to the first byte that cannot continue it.
struct FieldDigits {
    const char* end = nullptr;
    std::uint64_t mantissa = 0;  // the digits without the point, wrapped beyond 19 of them
    int counted = 0;             // digits in the mantissa, leading zeros included
    int decimals = 0;            // digits behind the point
    int points = 0;
};

void ScanField(const char* p, const char* lineEnd, FieldDigits& field) {
    std::uint64_t mantissa = 0;
    int counted = 0;
    while (p != lineEnd && IsDigit(*p)) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++counted;
        ++p;
    }
    if (p != lineEnd && *p == '.') {
        ++field.points;
        ++p;
        const char* const fractionStart = p;
        while (p != lineEnd && IsDigit(*p)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        field.decimals = static_cast<int>(p - fractionStart);
        counted += field.decimals;
    }
    field.end = p;
    field.mantissa = mantissa;
    field.counted = counted;
}

#if defined(__SSE2__)
constexpr bool kWideScan = std::endian::native == std::endian::little;
#else
constexpr bool kWideScan = false;
#endif

constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of the first n (at most 8) of the eight digit bytes at p, all eight read at once:
// the bytes behind the digits are shifted out before they can count.
std::uint64_t EightDigitValue(const char* p, int n) {
    if (n == 0)
        return 0;
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    v = (v - 0x3030303030303030u) << (8 * (8 - n));
    v = v * 10 + (v >> 8);
    v = ((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
         ((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >>
        32;
    return v;
}

// The common field of a clsf, a few digits, a point and a few more, found in one 16-byte look
// without a branch per digit; false (nothing read) for anything else, which ScanField reads.
bool ScanShortField(const char* p, const char* lineEnd, FieldDigits& field) {
    if constexpr (kWideScan) {
#if defined(__SSE2__)
        if (lineEnd - p < 16)
            return false;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        const __m128i digitBytes = _mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets);
        const auto digitMask = static_cast<std::uint32_t>(_mm_movemask_epi8(digitBytes));
        // Bit 16 and above are never digits: each run ends inside the 32-bit word.
        const int whole = std::countr_one(digitMask);
        if (whole > 7)
            return false;
        int fraction = 0;
        int length = whole;
        if (p[whole] == '.') {
            fraction = std::countr_one(digitMask >> (whole + 1));
            length = whole + 1 + fraction;
            if (fraction > 8)
                return false;
            field.points = 1;
        }
        if (length >= 16)
            return false;  // the byte that ends the field lies beyond the look
        field.end = p + length;
        field.decimals = fraction;
        field.counted = whole + fraction;
        field.mantissa =
            EightDigitValue(p, whole) * kPow10[fraction] + EightDigitValue(p + whole + 1, fraction);
        return true;
#endif
    }
    return false;
}

}  // namespace

bool ReadField(std::string_view line, std::string_view separator, bool requirePoint,
               std::int64_t& cursor, double& value) {
    const auto start = static_cast<std::size_t>(cursor);
    if (start >= line.size())
        return true;

    // One pass over the field in the order its parts stand: sign, digits, point, digits. It ends
    // at the separator or the end of the line; anything else there makes it invalid.
    const char* const begin = line.data() + start;
    const char* const lineEnd = line.data() + line.size();
    const char* p = begin;
    DecimalDigits digits;
    if (*p == '+' || *p == '-') {
        digits.negative = *p == '-';
        ++p;
    }
    FieldDigits scanned;
    if (!ScanShortField(p, lineEnd, scanned))
        ScanField(p, lineEnd, scanned);
    p = scanned.end;
    const int points = scanned.points;
    const int counted = scanned.counted;
    const std::uint64_t mantissa = scanned.mantissa;
    digits.decimals = scanned.decimals;
    const bool atSeparator =
        p != lineEnd && *p == separator.front() &&
        (separator.size() == 1 || line.substr(p - line.data()).starts_with(separator));
    bool valid = p == lineEnd || atSeparator;
    if (!valid) {
        // A stray byte: the field still ends at the next separator.
        const std::size_t comma = line.find(separator, p - line.data());
        p = comma == std::string_view::npos ? lineEnd : line.data() + comma;
    }
    if (p == begin)
        return true;  // an empty field
    const bool sawSeparator = p != lineEnd;
    cursor = static_cast<std::int64_t>(sawSeparator ? (p - line.data()) + separator.size()
                                                    : line.size() + 1);
    if (!valid || (requirePoint && points == 0))
        return true;

    // Up to 19 digits the integer cannot have wrapped.
    digits.anyDigit = counted != 0;
    digits.exact = counted <= 19 && mantissa < (std::uint64_t{1} << 53);
    digits.mantissa = mantissa;
    if (digits.exact && digits.decimals < static_cast<int>(std::size(kExactPow10))) {
        // The value straight from the digits (see DecimalValue); below 2^53 it is far from any
        // limit.
        const double magnitude =
            static_cast<double>(mantissa) / kExactPow10[static_cast<std::size_t>(digits.decimals)];
        value = !digits.anyDigit ? 0.0 : std::copysign(magnitude, digits.negative ? -1.0 : 1.0);
        return false;
    }
    const auto exact =
        DecimalValue(digits, std::string_view(begin, static_cast<std::size_t>(p - begin)));
    if (!exact || std::fabs(*exact) >= kLargestMagnitude)
        return true;
    value = *exact;
    return false;
}

}  // namespace pellowrin
