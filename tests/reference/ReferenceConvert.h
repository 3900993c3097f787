#pragma once

// A second build of the whole converter in which the number reader, the decimal text and the
// word search take their straightforward form, reached through plain types only (it lives in a
// namespace of its own, so both builds link into one test program).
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
};

// One conversion as the harness's Convert makes it; answers: true for Yes.
Run Convert(std::string_view clsf, bool showMaxLines = false,
            const std::vector<bool>& answers = {});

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
