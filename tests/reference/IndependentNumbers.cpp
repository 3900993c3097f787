#include "tests/reference/IndependentNumbers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace independent {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number in fixed notation as its digits.
struct FixedDigits {
    bool negative = false;
    std::string whole;
    std::string decimals;
};

constexpr int kMostExactDecimals = 1200;

// Every digit of the double's exact value, at least the given number of decimals. A double of
// binary exponent e has at most 53 - e binary places and each of them takes one decimal, so at
// that precision printf has nothing left to round. Only the digits of its text are taken: the
// process locale may put a comma, or more than one byte, for the point.
FixedDigits ExactDigits(double value, int atLeastDecimals) {
    int exponent = 0;
    std::frexp(value, &exponent);
    const int places = value == 0.0 ? 0 : std::max(0, 53 - exponent);
    const int precision = std::max(places, atLeastDecimals);
    // Sign, 309 integer digits, a point of a few bytes, the decimals of the smallest double.
    char buffer[1 + 309 + 8 + kMostExactDecimals];
    assert(precision <= kMostExactDecimals);
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    assert(length > 0 && static_cast<std::size_t>(length) < sizeof buffer);
    const std::string_view text(buffer, static_cast<std::size_t>(length));

    FixedDigits digits;
    digits.negative = std::signbit(value);
    std::size_t at = text.find_first_of("0123456789");
    const std::size_t wholeStart = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    digits.whole = text.substr(wholeStart, at - wholeStart);
    while (at < text.size() && !IsDigit(text[at]))
        ++at;
    if (at < text.size())
        digits.decimals = text.substr(at);
    return digits;
}

// To the given number of decimals: more than half a unit of the last place kept rounds up, less
// rounds down, and exactly half goes to the even digit.
void RoundDecimals(FixedDigits& digits, int decimals) {
    const auto kept = static_cast<std::size_t>(decimals);
    if (digits.decimals.size() <= kept) {
        digits.decimals.append(kept - digits.decimals.size(), '0');
        return;
    }
    const char next = digits.decimals[kept];
    const bool nothingBehind =
        digits.decimals.find_first_not_of('0', kept + 1) == std::string::npos;
    std::string all = digits.whole + digits.decimals.substr(0, kept);
    const bool lastOdd = (all.back() - '0') % 2 == 1;
    const bool up = next > '5' || (next == '5' && (!nothingBehind || lastOdd));
    if (up) {
        std::size_t i = all.size();
        while (i > 0 && all[i - 1] == '9')
            all[--i] = '0';
        if (i == 0)
            all.insert(all.begin(), '1');
        else
            ++all[i - 1];
    }
    digits.whole = all.substr(0, all.size() - kept);
    digits.decimals = all.substr(all.size() - kept);
}

}  // namespace

std::string FixedText(double value, int decimals) {
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    FixedDigits digits = ExactDigits(value, decimals);
    RoundDecimals(digits, decimals);
    std::string text = digits.negative ? "-" : "";
    text += digits.whole;
    if (decimals > 0)
        text += "." + digits.decimals;
    return text;
}

std::string TrimmedFixedText(double value, int decimals) {
    std::string text = FixedText(value, decimals);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
    }
    return text;
}

double RoundedToDecimals(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    const std::optional<double> rounded = DecimalFieldValue(FixedText(value, decimals));
    assert(rounded.has_value());
    return *rounded == 0.0 ? 0.0 : *rounded;
}

bool FitsWord(double rounded, int decimals, int mostDigits) {
    if (decimals < 0 || decimals > mostDigits || !std::isfinite(rounded))
        return false;
    const std::string text = FixedText(rounded, decimals);
    const std::size_t first = text.front() == '-' ? 1 : 0;
    std::string_view whole(text);
    whole = whole.substr(first, text.find('.') - first);
    const int wholeDigits = whole == "0" ? 0 : static_cast<int>(whole.size());
    return wholeDigits + decimals <= mostDigits;
}

bool PlainDecimalField(std::string_view field, bool requirePoint) {
    int points = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '.')
            ++points;
        else if ((c == '+' || c == '-') && i != 0)
            return false;
        else if (c != '+' && c != '-' && !IsDigit(c))
            return false;
    }
    return points <= 1 && (points == 1 || !requirePoint);
}

std::optional<double> DecimalFieldValue(std::string_view field) {
    // Without its point the field is an integer times a power of ten, a text that strtod reads
    // alike in every locale: only the point is the locale's.
    std::string text;
    int decimals = 0;
    bool behindPoint = false;
    for (const char c : field) {
        if (c == '.') {
            behindPoint = true;
        } else if (IsDigit(c)) {
            text += c;
            decimals += behindPoint ? 1 : 0;
        }
    }
    if (text.empty())
        return 0.0;
    if (!field.empty() && field.front() == '-')
        text.insert(text.begin(), '-');
    text += "e-" + std::to_string(decimals);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    assert(end == text.c_str() + text.size());
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

bool ReadFieldAt(std::string_view line, std::string_view separator, bool requirePoint,
                 std::int64_t& cursor, double& value) {
    const auto start = static_cast<std::size_t>(cursor);
    if (start >= line.size())
        return true;
    const std::size_t next = line.find(separator, start);
    const std::size_t end = next == std::string_view::npos ? line.size() : next;
    if (end == start)
        return true;
    cursor = static_cast<std::int64_t>(next == std::string_view::npos ? line.size() + 1
                                                                      : next + separator.size());
    const std::string_view field = line.substr(start, end - start);
    if (!PlainDecimalField(field, requirePoint))
        return true;
    const std::optional<double> read = DecimalFieldValue(field);
    if (!read || std::fabs(*read) >= kLargestFieldMagnitude)
        return true;
    value = *read;
    return false;
}

int LeadingWord(std::string_view line, const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (line.substr(0, words[i].size()) == words[i])
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace independent
