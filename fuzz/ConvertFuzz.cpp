// One press of the create button on the fuzzer's bytes as the clsf, through MyDlg and the
// scripted back end. The first byte sets the user's side of the run (check box, answer, what
// is at the NC path); the rest is the clsf. Beyond crashes it checks what a user may rely on:
// one outcome, nothing written after an error, a written NC text of NC characters only, with
// words that a control reads and within the NC text's bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/MyDlg.h"
#include "convert/Messages.h"
#include "platform/LineEnds.h"
#include "resources/Resource.h"
#include "shells/scripted/ScriptedHost.h"

namespace {

using namespace pellowrin;

// FuzzFiles knows just these two paths. If the dialog derived another NC path from the clsf's, the
// write would fail and the checks on the outcome would report it.
constexpr const char* kClsf = "/cam/part.cls";
constexpr const char* kNc = "/cam/_ncf/part.ncf";

// Each bit is independent, so one byte can combine them: 6 is kNcExists with kAnswerYes, a run
// that may replace the old file. Bits above 16 are ignored.
enum Flag : std::uint8_t {
    kShowMaxLines = 1,
    kNcExists = 2,
    kAnswerYes = 4,
    kWriteFails = 8,
    kCheckFails = 16,
};

// A file system in memory with one readable file and one writable one. It records the write
// attempts and the last text written, which the checks after the run compare with the outcome.
class FuzzFiles : public FileServices {
  public:
    std::string clsf;
    bool ncExists = false;
    bool writeFails = false;
    int writes = 0;
    std::string written;

    FileStatus ReadTextFile(const std::string& path, TextBuffer& text,
                            const Parallelism&) override {
        if (path != kClsf)
            return FileStatus::Error("no such file");
        // The line ends are changed in a copy, so clsf keeps the fuzzer's bytes as they came.
        std::string bytes = clsf;
        DropCrBeforeLf(bytes);
        text.Assign(std::move(bytes));
        return FileStatus::Ok();
    }
    bool PathExists(const std::string& path) override { return ncExists && path == kNc; }
    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override {
        // Counted before the write can fail: the check of a FileError outcome expects exactly one
        // attempt, although nothing was stored.
        ++writes;
        if (writeFails || path != kNc)
            return FileStatus::Error("disk full");
        written = ToCrLf(text);
        return FileStatus::Ok();
    }
};

// Aborting makes the fuzzer treat a broken property like a crash and keep the input that caused
// it.
[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "property violated: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void Require(bool holds, const char* what, const std::string& detail = {}) {
    if (!holds)
        Fail(what, detail);
}

// Looks for the spellings that printing a non-finite double gives, so a bad calculation is found
// by its text.
bool HasInfOrNan(std::string_view text) {
    for (const char* bad : {"inf", "nan", "INF", "NAN"}) {
        if (text.find(bad) != std::string_view::npos)
            return true;
    }
    return false;
}

// The characters an NC program of ours is made of: address letters, numbers, "%" and CR LF.
bool IsNcCharacter(char c) {
    if (c >= '0' && c <= '9')
        return true;
    switch (c) {
        case 'D':
        case 'F':
        case 'G':
        case 'I':
        case 'J':
        case 'K':
        case 'M':
        case 'N':
        case 'O':
        case 'P':
        case 'R':
        case 'S':
        case 'X':
        case 'Y':
        case 'Z':
        case '.':
        case '-':
        case '%':
        case '\r':
        case '\n':
            return true;
        default:
            return false;
    }
}

// A bound small enough that the fuzzer meets it, and spends no time on gigabytes of chords.
constexpr std::uint64_t kMostNcBytes = std::uint64_t{4} << 20;

// The words of an NC line that a control reads: coordinates of at most eight digits, three
// behind the point; O and N of 1 to 9999; S and M without a sign, M of two digits. "" when they
// are, else what is wrong.
std::string WordFault(std::string_view line) {
    // Each pass takes one word: a letter and the run of digits, points and minus signs behind it.
    // X-12.5Y3 is read as X with -12.5, then Y with 3. Characters other than capital letters are
    // skipped.
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char letter = line[i];
        if (letter < 'A' || letter > 'Z')
            continue;
        std::size_t end = i + 1;
        while (end < line.size() &&
               (line[end] == '-' || line[end] == '.' || (line[end] >= '0' && line[end] <= '9'))) {
            ++end;
        }
        const std::string_view value = line.substr(i + 1, end - i - 1);
        const std::size_t point = value.find('.');
        // The digits before the point, without the sign. For -12.5 the point is at 3, so 3 - 1 = 2
        // characters are taken from index 1, giving 12. Without a point the rest of the value is
        // taken.
        const std::string_view whole =
            value.substr(value.starts_with('-') ? 1 : 0, point == std::string_view::npos
                                                             ? std::string_view::npos
                                                             : point - (value.starts_with('-')));
        switch (letter) {
            case 'X':
            case 'Y':
            case 'Z':
            case 'I':
            case 'J':
            case 'K':
                // Five digits here and three behind the point make the eight; only the part before
                // the point is counted. 12345.678 passes and 123456 does not.
                if (whole.size() > 5)
                    return "a coordinate of more than eight digits";
                break;
            case 'O':
            case 'N':
                // At most four digits with no leading zero leaves exactly 1 to 9999; 0012 is
                // refused although its value would be in range.
                if (value.empty() || value.size() > 4 ||
                    value.find_first_not_of("0123456789") != std::string_view::npos ||
                    value == "0" || value.starts_with('0')) {
                    return "a program number outside 1 to 9999";
                }
                break;
            case 'S':
            case 'M':
                if (value.find('-') != std::string_view::npos)
                    return "a sign after S or M";
                // M05 passes with the value 05, while M5 does not.
                if (letter == 'M' && value.size() != 2)
                    return "an M word not of two digits";
                break;
            default:
                break;
        }
        // The loop's own ++i then lands on end, the first character behind this word.
        i = end - 1;
    }
    return {};
}

// Compares the end, not the whole text: a declined run shows this text alone, while other messages
// may put their cause before it.
bool EndsWithNotCreated(const std::string& text) {
    return std::string_view(text).ends_with(msg::kNotCreated);
}

}  // namespace

// Splits the input into flags and clsf, drives the dialog as a user would (choose the file, set
// the check box, press the button), then holds the outcome against the flags, the messages and the
// recorded writes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    FuzzFiles files;
    files.clsf.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    files.ncExists = (flags & kNcExists) != 0;
    files.writeFails = (flags & kWriteFails) != 0;

    // The host and the files are declared before the dialog that is given them, so they outlive
    // it.
    ScriptedHost host;
    MyDlg dlg(host, files);
    dlg.OnInitDialog();
    // Set before OnOK, so that the run works under the small bound that the size check below uses.
    dlg.GetConverter().Tuning().mostNcBytes = kMostNcBytes;
    host.SetChooserResult(kClsf);
    dlg.OnBrowse();
    host.SetCheck(res::kCheckShowMaxLines, (flags & kShowMaxLines) != 0);
    host.SetCheckExchangeFails((flags & kCheckFails) != 0);
    // The answer is queued before the run because OnOK returns only when the run is over, so
    // nothing could answer its overwrite question later.
    host.QueueAnswer((flags & kAnswerYes) != 0 ? BoxAnswer::Yes : BoxAnswer::No);
    const RunOutcome outcome = dlg.OnOK();

    const auto& messages = host.Messages();
    const std::string status = host.GetControlText(res::kStatusLine);
    const std::string last = messages.empty() ? std::string() : messages.back().text;

    // This branch and the check behind it together say that a run is not started exactly when the
    // check box exchange fails.
    if (outcome == RunOutcome::NotStarted) {
        Require((flags & kCheckFails) != 0, "a run not started although the check box answered");
        Require(messages.empty() && files.writes == 0, "a run not started showed or wrote");
        return 0;
    }
    Require((flags & kCheckFails) == 0, "a run started although the check box failed");

    // Exactly one outcome: one closing message, the last one.
    int closing = 0;
    // Other boxes may come before the closing one, so all messages are counted here; the cases
    // below then check that the closing message is the last.
    for (const auto& message : messages) {
        if (EndsWithNotCreated(message.text) || message.text == msg::kCreated)
            ++closing;
    }
    Require(closing == 1, "not exactly one closing message", last);

    for (int id : res::kResultFields) {
        Require(!HasInfOrNan(host.GetControlText(id)), "inf or nan in a result field",
                host.GetControlText(id));
    }

    switch (outcome) {
        case RunOutcome::Error:
            Require(files.writes == 0, "an error run wrote a file");
            Require(EndsWithNotCreated(last), "an error run's last message", last);
            // An error run must leave the fields empty, so that figures of an unfinished program
            // are not taken for results.
            for (int id : res::kResultFields) {
                Require(host.GetControlText(id).empty(), "statistics shown after an error");
            }
            break;
        case RunOutcome::Declined:
            Require(files.ncExists, "declined with nothing at the NC path");
            Require(files.writes == 0, "a declined run wrote a file");
            Require(last == msg::kNotCreated && status == msg::kExistsStatus, "declined texts",
                    last + "|" + status);
            break;
        case RunOutcome::FileError:
            // Exactly one attempt: a failed write must not be tried again.
            Require(files.writeFails && files.writes == 1, "a file error without a failing write");
            Require(EndsWithNotCreated(last) && status == msg::kSaveErrorStatus, "file error texts",
                    last + "|" + status);
            break;
        case RunOutcome::Written: {
            Require(files.writes == 1 && !files.writeFails, "written without one good write");
            Require(last == msg::kCreated, "written without the success message", last);
            const std::string& nc = files.written;
            Require(nc.starts_with("%\r\n"), "NC text does not start with %", nc.substr(0, 80));
            // The CR LF in front of M05 makes sure that the footer starts on a line of its own.
            Require(nc.ends_with("\r\nM05\r\nM09\r\nM30\r\n%\r\n"), "NC text lacks the footer");
            for (const char c : nc) {
                Require(IsNcCharacter(c), "a character outside the NC format", std::string(1, c));
            }
            Require(!HasInfOrNan(nc), "inf or nan in the NC text");
            // The bound applies to the text with bare line feeds, and ToCrLf added the CRs
            // afterwards, so they are taken off: "%\r\nM30\r\n" is 8 bytes and counts as 6.
            const auto crs = static_cast<std::uint64_t>(std::count(nc.begin(), nc.end(), '\r'));
            Require(nc.size() - crs <= kMostNcBytes, "an NC text beyond its bound");
            for (std::size_t start = 0; start < nc.size();) {
                // The footer check above proved that the text ends with CR LF, so find succeeds
                // for each line, the last one included.
                const std::size_t end = nc.find("\r\n", start);
                const std::string_view line(nc.data() + start, end - start);
                const std::string fault = WordFault(line);
                Require(fault.empty(), fault.c_str(), std::string(line));
                start = end + 2;
            }
            break;
        }
        // Already returned above; the case keeps the switch complete.
        case RunOutcome::NotStarted:
            break;
    }
    return 0;
}
