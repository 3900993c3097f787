#include "ncout/DecimalText.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

namespace pellowrin {

namespace {

constexpr int kMostScaledDecimals = 15;
// Above this many units a double's product no longer tells a half from its neighbours.
constexpr double kMostUnits = 0x1p50;

// magnitude * 10^decimals rounded half to even, as "%.Nf" rounds the exact binary value, when
// the double product decides it: the product is off by at most half its last bit, so only a
// product within that distance of a half can hide which way the exact value goes.
bool ScaledUnits(double magnitude, int decimals, std::uint64_t& units) {
    if (decimals < 0 || decimals > kMostScaledDecimals)
        return false;
    const double scaled = magnitude * kExactPow10[static_cast<std::size_t>(decimals)];
    if (!(scaled < kMostUnits))
        return false;  // too large, infinite or not a number
    // Truncation is the floor of a non-negative value, and exact at this size; the signed
    // conversions are single instructions, the unsigned ones are not.
    const auto whole = static_cast<std::int64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) <= scaled * 0x1p-52)
        return false;
    units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

// Writes the decimal digits of value backwards, ending at end; returns the first digit.
char* DigitsBackwards(char* end, std::uint64_t value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

// The digits of units / 10^decimals written backwards to end, the zeros at the end of the
// decimals left out (the point stays); returns the first character.
char* TrimmedDigits(char* end, std::uint64_t units, int decimals) {
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    std::uint64_t fraction = units % scale;
    int kept = decimals;
    while (kept > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --kept;
    }
    char* first = end;
    for (int i = 0; i < kept; ++i) {
        *--first = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    if (decimals > 0)
        *--first = '.';
    return DigitsBackwards(first, units / scale);
}

// A text of at most four bytes, copied four at a time.
struct ShortText {
    char text[4];
    std::uint8_t length;
};

// The decimals of every thousandth without their zeros at the end, point first: 0 gives ".",
// 500 ".5", 7 ".007". NC words have three decimals unless the settings say otherwise.
constexpr std::array<ShortText, 1000> kTrimmedThousandths = [] {
    std::array<ShortText, 1000> table{};
    for (int f = 0; f < 1000; ++f) {
        ShortText& entry = table[static_cast<std::size_t>(f)];
        entry.text[0] = '.';
        const char digits[3] = {static_cast<char>('0' + f / 100),
                                static_cast<char>('0' + f / 10 % 10),
                                static_cast<char>('0' + f % 10)};
        int kept = 3;
        while (kept > 0 && digits[kept - 1] == '0')
            --kept;
        for (int i = 0; i < kept; ++i)
            entry.text[i + 1] = digits[i];
        entry.length = static_cast<std::uint8_t>(1 + kept);
    }
    return table;
}();

// The digits of the whole numbers below 1000, for the integer part of an increment.
constexpr std::array<ShortText, 1000> kSmallIntegers = [] {
    std::array<ShortText, 1000> table{};
    for (int n = 0; n < 1000; ++n) {
        ShortText& entry = table[static_cast<std::size_t>(n)];
        int length = n >= 100 ? 3 : n >= 10 ? 2 : 1;
        entry.length = static_cast<std::uint8_t>(length);
        for (int i = length - 1, rest = n; i >= 0; --i, rest /= 10)
            entry.text[i] = static_cast<char>('0' + rest % 10);
    }
    return table;
}();

// The trimmed text of units thousandths written to out: the integer digits, then the table's
// decimals; returns its length. Both parts are copied four bytes at a time: out has room for
// that many behind the text.
std::size_t WriteTrimmedThousandths(char* out, bool negative, std::uint64_t units) {
    char* at = out;
    *at = '-';
    at += negative;
    const std::uint64_t whole = units / 1000;
    if (whole < kSmallIntegers.size()) {
        const ShortText& digits = kSmallIntegers[whole];
        std::memcpy(at, digits.text, sizeof digits.text);
        at += digits.length;
    } else {
        char digits[24];
        char* const digitsEnd = digits + sizeof digits;
        const char* const first = DigitsBackwards(digitsEnd, whole);
        const auto length = static_cast<std::size_t>(digitsEnd - first);
        std::memcpy(at, first, length);
        at += length;
    }
    const ShortText& fraction = kTrimmedThousandths[units % 1000];
    std::memcpy(at, fraction.text, sizeof fraction.text);
    return static_cast<std::size_t>(at - out) + fraction.length;
}

}  // namespace

bool FitsNcWord(double rounded, int decimals) {
    // The largest value of kMostWordDigits digits with that many decimals: 99999.999 for three.
    static constexpr std::array<double, kMostWordDigits + 1> kLargest = {
        99999999.0, 9999999.9, 999999.99, 99999.999, 9999.9999,
        999.99999,  99.999999, 9.9999999, 0.99999999};
    if (decimals < 0 || decimals > kMostWordDigits)
        return false;
    return std::fabs(rounded) <= kLargest[static_cast<std::size_t>(decimals)];
}

void AppendFixed(std::string& out, double value, int decimals) {
    assert(decimals >= 0 && decimals <= kMaxDecimals);
    std::array<char, kMaxFixedText> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    out.append(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

std::string FormatFixed(double value, int decimals) {
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
}

namespace {

// The rare ways, out of line so that the common one stays small enough to be inlined where it
// is called.
[[gnu::noinline]] double RoundByPrinting(double value, int decimals) {
    const std::string text = FormatFixed(value, decimals);
    double rounded = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    // A value that rounds to zero must never print as "-0.".
    return rounded == 0.0 ? 0.0 : rounded;
}

[[gnu::noinline]] std::size_t WriteTrimmedByPrinting(char* out, double value, int decimals) {
    assert(decimals >= 0 && decimals <= kMaxDecimals);
    const auto result =
        std::to_chars(out, out + kMaxFixedText, value, std::chars_format::fixed, decimals);
    auto length = static_cast<std::size_t>(result.ptr - out);
    if (std::memchr(out, '.', length) != nullptr) {
        while (out[length - 1] == '0')
            --length;
    }
    return length;
}

[[gnu::noinline]] std::size_t WriteTrimmedDigits(char* out, bool negative, std::uint64_t units,
                                                 int decimals) {
    // Sign, at most 16 integer digits below 2^50 units, point, at most 15 decimals.
    char buffer[40];
    char* const end = buffer + sizeof buffer;
    char* first = TrimmedDigits(end, units, decimals);
    if (negative)
        *--first = '-';
    const auto length = static_cast<std::size_t>(end - first);
    std::memcpy(out, first, length);
    return length;
}

}  // namespace

double RoundToDecimals(double value, int decimals) {
    // As ScaledUnits decides, but the units stay a double: every position of a run goes through
    // here, one after the other, and the conversions to an integer and back would lengthen that
    // chain. Below 2^51 adding 2^52 leaves steps of one, so the sum rounds the product to its
    // nearest whole number; the difference to it is exact, and a product that close to a half
    // is printed instead.
    const bool scalable = decimals >= 0 && decimals <= kMostScaledDecimals;
    const double scaled =
        std::fabs(value) * kExactPow10[static_cast<std::size_t>(scalable ? decimals : 0)];
    constexpr double kWholeStep = 0x1p52;
    const double units = (scaled + kWholeStep) - kWholeStep;
    // Too large, infinite or not a number fails the first test.
    if (!scalable || !(scaled < kMostUnits) || 0.5 - std::fabs(scaled - units) <= scaled * 0x1p-52)
        return RoundByPrinting(value, decimals);
    // Both operands are exact, so the one rounding of the division is the one that reading the
    // printed digits back makes. Written without branches: the signs of a program's increments
    // come in no order a predictor could learn.
    const double rounded =
        std::copysign(units, value) / kExactPow10[static_cast<std::size_t>(decimals)];
    return units == 0.0 ? 0.0 : rounded;
}

std::size_t WriteTrimmedFixed(char* out, double value, int decimals) {
    std::uint64_t units = 0;
    if (!ScaledUnits(std::fabs(value), decimals, units))
        return WriteTrimmedByPrinting(out, value, decimals);
    // "%.Nf" keeps the sign of a negative value that rounds to zero, and of negative zero.
    const bool negative = std::signbit(value);
    if (decimals == 3)
        return WriteTrimmedThousandths(out, negative, units);
    return WriteTrimmedDigits(out, negative, units, decimals);
}

std::optional<double> ParseDecimalField(std::string_view field) {
    // from_chars takes no leading "+"; atof ignores it.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    const bool negative = !field.empty() && field.front() == '-';
    const bool hasDigit =
        std::any_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!hasDigit)
        return 0.0;

    double value = 0.0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range is an overflow when a non-zero digit stands before the point, otherwise
        // an underflow, which atof returns as a zero of the field's sign.
        const auto point = field.find('.');
        const auto integerPart = field.substr(0, point);
        if (integerPart.find_first_of("123456789") != std::string_view::npos)
            return std::nullopt;
        return negative ? -0.0 : 0.0;
    }
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace pellowrin
