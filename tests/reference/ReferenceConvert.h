#pragma once

// A second build of the whole converter in which the number reader, the decimal text and the
// word search take their straightforward form, written another way than the fast one
// (IndependentNumbers.h), reached through plain types only (it lives in a namespace of its own,
// so both builds link into one test program).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace straightforward {

struct Run {
    int outcome = 0;  // RunOutcome as a number
    std::string ncText;
    std::string ncFile;
    std::vector<std::string> messages;
    std::string status;
    std::map<int, std::string> fields;
    struct Notice {
        int kind = 0;
        std::int64_t line = 0;
        double figure = 0.0;
        bool operator==(const Notice&) const = default;
    };
    std::vector<Notice> notices;
};

// One conversion as the harness's Convert makes it, in the run's own thread; answers: true for
// Yes; mostNcBytes: the NC text's bound, 0 for the program's own.
Run Convert(std::string_view clsf, bool showMaxLines = false, const std::vector<bool>& answers = {},
            std::uint64_t mostNcBytes = 0);

// Whether the rounded value makes an NC word that a control reads.
bool FitsNcWord(double rounded);

// The operations on a dialog set up as OnInitDialog sets it.
double RoundDiff(double a, double b);
std::string FormatWord(const std::string& letter, bool dropZero, double value);
struct Field {
    bool fails = true;
    double value = 0.0;
    int cursor = 0;
};
Field ReadNumber(std::string_view line, int cursor, bool requirePoint);

}  // namespace straightforward
