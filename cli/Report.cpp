/*
 * Writes the report of one converted file, either as a JSON object on one line or as labelled text
 * lines. Both forms take their figures from ResultFields, which pairs the dialog's value fields
 * with the labels before them, and look up each text with FieldText by control id, so the dialog's
 * control list decides which figures appear and in what order. Run texts are decoded for display
 * first; the text form then also escapes control characters when the stream is a terminal. The
 * functions only read the report and write to the stream given.
 */
#include "cli/Report.h"

#include <iterator>
#include <ostream>

#include "cli/Json.h"
#include "cli/TerminalText.h"
#include "convert/Converter.h"
#include "platform/TextEncoding.h"
#include "resources/DialogTemplate.h"
#include "resources/Resource.h"

namespace pellowrin::cli {

namespace {

// The JSON names of the result fields.
struct FieldKey {
    int controlId;
    const char* key;
};
// These keys are what scripts read, so renaming one breaks them. A labelled value field added to
// the dialog needs a row here, because KeyOf answers "" for an id it does not find.
constexpr FieldKey kFieldKeys[] = {
    {res::kMinX, "min_x"},
    {res::kMinY, "min_y"},
    {res::kMinZ, "min_z"},
    {res::kMaxX, "max_x"},
    {res::kMaxY, "max_y"},
    {res::kMaxZ, "max_z"},
    {res::kTime, "time"},
    {res::kRapidDistance, "rapid_distance"},
    {res::kCuttingDistance, "cutting_distance"},
    {res::kArcCount, "arc_count"},
    {res::kOffPlaneCount, "off_plane_count"},
    {res::kLineConversionCount, "line_conversion_count"},
    {res::kMaxRDifference, "max_r_difference"},
    {res::kMaxOffPlane, "max_off_plane"},
    {res::kMaxCenterMove, "max_center_move"},
};

// The run clears its figures in the order the dialog clears its fields.
static_assert(std::size(res::kResultFields) == kStatFieldCount);

std::string_view LabelBefore(int controlId) {
    const auto& controls = res::kMainDialogControls;
    // Starts at 1 because the label is the control just before the one sought; the order of the
    // dialog's controls therefore matters.
    for (std::size_t i = 1; i < controls.size(); ++i) {
        if (controls[i].id == controlId)
            return controls[i - 1].text;
    }
    return {};
}

const char* KeyOf(int controlId) {
    for (const FieldKey& field : kFieldKeys) {
        if (field.controlId == controlId)
            return field.key;
    }
    return "";
}

template <typename Items, typename WriteItem>
void WriteJsonArray(std::ostream& out, const Items& items, WriteItem write) {
    out << '[';
    // Empty before the first item and a comma from then on, so no comma trails and an empty list
    // gives []. The callback writes just the item.
    const char* separator = "";
    for (const auto& item : items) {
        out << separator;
        write(item);
        separator = ",";
    }
    out << ']';
}

// The unused words as the status line lists them after a written program, whatever became of
// the NC file (the status line then shows that instead): each followed by the comma, decoded
// piece by piece between commas as the status line is, and written from the clsf text itself,
// so that a word of many megabytes is not copied.
void WriteUnusedWords(std::ostream& out, const FileReport& report, bool terminal) {
    const std::string& comma = report.comma;
    for (std::string_view word : report.run.unusedWords) {
        while (true) {
            // With "," as the comma, the word "a,b" is written as "a", ",", "b" and then the
            // closing ",". On the last piece end is npos and substr takes all that is left. The
            // comma must not be empty, or the word would never get shorter.
            const std::size_t end = word.find(comma);
            const std::string_view piece = word.substr(0, end);
            // Valid UTF-8 that needs no escaping goes straight to the stream; only other pieces
            // pay for a decoded copy.
            if (!terminal && IsValidUtf8(piece)) {
                out << piece;
            } else {
                out << ForStream(DecodeForDisplay(piece), terminal, false);
            }
            if (end == std::string_view::npos)
                break;
            out << comma;
            word.remove_prefix(end + comma.size());
        }
        out << comma;
    }
    // More words than the run keeps: as the status line marks them.
    if (report.run.unusedWordsCut)
        out << "…";
}

}  // namespace

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Written:
            return "written";
        case Outcome::Declined:
            return "declined";
        case Outcome::FileError:
            return "file_error";
        case Outcome::Refused:
            return "refused";
        case Outcome::Error:
            break;
    }
    return "error";
}

const std::vector<ResultField>& ResultFields() {
    // Built once, on first use. Initialisation of a local static is thread-safe, so files
    // converted side by side can share the list.
    static const std::vector<ResultField> fields = [] {
        std::vector<ResultField> found;
        const auto& controls = res::kMainDialogControls;
        for (std::size_t i = 1; i < controls.size(); ++i) {
            if (controls[i].kind == res::ControlKind::ValueField &&
                controls[i - 1].kind == res::ControlKind::Label) {
                found.push_back({controls[i].id, controls[i - 1].text});
            }
        }
        return found;
    }();
    return fields;
}

const std::string& FieldText(const RunStatistics& statistics, int controlId) {
    // Gives an unknown id something to refer to, since the function returns a reference.
    static const std::string none;
    // The position of an id in kResultFields is also the position of its text in statistics.texts,
    // so both must keep the same order.
    for (std::size_t i = 0; i < std::size(res::kResultFields); ++i) {
        if (res::kResultFields[i] == controlId)
            return statistics.texts[i];
    }
    return none;
}

std::string_view UnusedLabel() {
    return LabelBefore(res::kStatusLine);
}

std::string ForStream(std::string_view text, bool terminal, bool keepLineFeeds) {
    // keepLineFeeds matters only for a terminal; any other stream gets the text unchanged.
    return terminal ? EscapeControls(text, keepLineFeeds) : std::string(text);
}

void WriteJson(std::ostream& out, const FileReport& report) {
    const RunResult& run = report.run;
    out << '{';
    WriteJsonPath(out, "clsf", report.clsf);
    out << ",\"outcome\":";
    WriteJsonString(out, OutcomeName(report.outcome));
    // The line member exists only for this outcome, and is null when the error belongs to no line
    // of the clsf.
    if (report.outcome == Outcome::Error) {
        out << ",\"line\":";
        if (run.error.line > 0) {
            out << run.error.line;
        } else {
            out << "null";
        }
    }
    out << ",\"messages\":";
    WriteJsonArray(out, run.messages, [&](const RunMessage& message) {
        WriteJsonString(out, DecodeForDisplay(message.text));
    });
    if (!report.hint.empty()) {
        out << ",\"hint\":";
        WriteJsonString(out, report.hint);
    }
    out << ",\"status\":";
    WriteJsonString(out, DecodeListForDisplay(report.status));
    out << ",\"stats\":{";
    const char* separator = "";
    for (const ResultField& field : ResultFields()) {
        out << separator;
        WriteJsonString(out, KeyOf(field.controlId));
        out << ':';
        // Figures are JSON strings holding the text as the dialog shows it, not JSON numbers.
        WriteJsonString(out, DecodeForDisplay(FieldText(run.statistics, field.controlId)));
        separator = ",";
    }
    out << "},\"unused\":";
    // A word longer than a status line could hold is given as its beginning and "…", as a
    // list of more words than the run keeps is given as its beginning: unused_cut says so.
    bool cut = run.unusedWordsCut;
    WriteJsonArray(out, run.unusedWords, [&](std::string_view word) {
        if (word.size() <= Converter::kMostUnusedListBytes) {
            WriteJsonString(out, DecodeForDisplay(word));
            return;
        }
        // Set from inside the array callback, which is why unused_cut can be written only after
        // the array is complete.
        cut = true;
        std::size_t end = Converter::kMostUnusedListBytes;
        if (IsValidUtf8(word)) {
            // word[end] is the first byte left out, and exists because the word is longer than the
            // limit. While it is a continuation byte the cut would split a character, so end moves
            // back to the lead byte and the whole character is dropped. If a three-byte character
            // starts at end - 1, one step back is enough. Text in another encoding is cut at the
            // limit itself.
            while ((static_cast<unsigned char>(word[end]) & 0xC0) == 0x80)
                --end;
        }
        WriteJsonString(out, DecodeForDisplay(word.substr(0, end)) + "…");
    });
    // Present only when something was cut, so a reader must take its absence as false.
    if (cut)
        out << ",\"unused_cut\":true";
    out << ',';
    WriteJsonPath(out, "ncf", run.ncPath);
    out << ",\"warnings\":";
    WriteJsonArray(out, report.warnings, [&](const Warning& warning) {
        out << "{\"code\":";
        WriteJsonString(out, warning.code);
        out << ",\"text\":";
        WriteJsonString(out, warning.text);
        out << '}';
    });
    // Without a plot result the member is left out altogether. A failed picture still appears,
    // with written false and its message.
    if (report.plot) {
        out << ",\"plot\":{\"path\":";
        WriteJsonString(out, DecodeForDisplay(report.plotPath));
        out << ",\"written\":" << (report.plot->written ? "true" : "false") << ",\"message\":";
        WriteJsonString(out, report.plot->message);
        out << '}';
    }
    // Line feeds inside strings are escaped by WriteJsonString, so this is the only one and each
    // report stays on one line.
    out << "}\n";
}

void WriteFields(std::ostream& out, const std::string& prefix, const FileReport& report,
                 bool terminal) {
    // The prefix is the same for all lines, so it is escaped once. Line feeds are not kept, here
    // or in the values, so that each field stays on its own line of the terminal.
    const std::string shownPrefix = ForStream(prefix, terminal, false);
    for (const ResultField& field : ResultFields()) {
        out << shownPrefix << field.label << ' '
            << ForStream(DecodeForDisplay(FieldText(report.run.statistics, field.controlId)),
                         terminal, false)
            << '\n';
    }
    out << shownPrefix << UnusedLabel() << ' ';
    WriteUnusedWords(out, report, terminal);
    out << '\n';
}

}  // namespace pellowrin::cli
