#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Warnings.h"
#include "convert/RunResult.h"

namespace pellowrin::cli {

// What became of one file, as the command line reports it.
enum class Outcome { Written, Error, Declined, FileError, Refused };

const char* OutcomeName(Outcome outcome);

// What became of the picture of --plot: the text that says so, and whether it was written.
struct PlotReport {
    bool written = false;
    std::string message;
};

// Everything the report of one file is made of.
struct FileReport {
    const std::string& clsf;  // as the user named it
    Outcome outcome;
    const RunResult& run;
    // The status line as the user sees it: the run's, or the refusal's own text.
    const std::string& status;
    const std::string& comma;  // the statement word that separates the unused words
    const std::vector<Warning>& warnings;
    const std::string& hint;  // "" for none
    const std::optional<PlotReport>& plot;
    const std::string& plotPath;
};

// A result field of the dialog: its label and the figure of the run that it shows.
struct ResultField {
    int controlId;
    std::string_view label;
};

// The result fields in the dialog's reading order, each with the label that stands before it.
const std::vector<ResultField>& ResultFields();
// The text that the field shows after the run ("" while the run has not shown its figures).
const std::string& FieldText(const RunStatistics& statistics, int controlId);
// The label of the unused words, the one before the status line.
std::string_view UnusedLabel();

// Text as a stream shows it: on a terminal with its control characters escaped.
std::string ForStream(std::string_view text, bool terminal, bool keepLineFeeds = true);

// The one JSON object of the file, on a line of its own.
void WriteJson(std::ostream& out, const FileReport& report);

// The result fields and the unused words, a line each, every line with the prefix in front.
void WriteFields(std::ostream& out, const std::string& prefix, const FileReport& report,
                 bool terminal);

}  // namespace pellowrin::cli
