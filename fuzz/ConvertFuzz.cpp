// One press of the create button on the fuzzer's bytes as the clsf, through MyDlg and the
// scripted back end. The first byte sets the user's side of the run (check box, answer, what
// is at the NC path); the rest is the clsf. Beyond crashes it checks what a user may rely on:
// one outcome, nothing written after an error, a written NC text of NC characters only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/Messages.h"
#include "app/MyDlg.h"
#include "platform/LineEnds.h"
#include "platform/scripted/ScriptedHost.h"
#include "resources/Resource.h"

namespace {

using namespace pellowrin;

constexpr const char* kClsf = "/cam/part.cls";
constexpr const char* kNc = "/cam/_ncf/part.ncf";

enum Flag : std::uint8_t {
    kShowMaxLines = 1,
    kNcExists = 2,
    kAnswerYes = 4,
    kWriteFails = 8,
    kCheckFails = 16,
};

class FuzzFiles : public FileServices {
  public:
    std::string clsf;
    bool ncExists = false;
    bool writeFails = false;
    int writes = 0;
    std::string written;

    FileStatus ReadTextFile(const std::string& path, TextBuffer& text) override {
        if (path != kClsf)
            return FileStatus::Error("no such file");
        std::string bytes = clsf;
        DropCrBeforeLf(bytes);
        text.Assign(std::move(bytes));
        return FileStatus::Ok();
    }
    bool PathExists(const std::string& path) override { return ncExists && path == kNc; }
    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override {
        ++writes;
        if (writeFails || path != kNc)
            return FileStatus::Error("disk full");
        written = ToCrLf(text);
        return FileStatus::Ok();
    }
};

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "property violated: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void Require(bool holds, const char* what, const std::string& detail = {}) {
    if (!holds)
        Fail(what, detail);
}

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

bool EndsWithNotCreated(const std::string& text) {
    return std::string_view(text).ends_with(msg::kNotCreated);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    FuzzFiles files;
    files.clsf.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    files.ncExists = (flags & kNcExists) != 0;
    files.writeFails = (flags & kWriteFails) != 0;

    ScriptedHost host;
    MyDlg dlg(host, files);
    dlg.OnInitDialog();
    host.SetChooserResult(kClsf);
    dlg.OnBrowse();
    host.SetCheck(res::kCheckShowMaxLines, (flags & kShowMaxLines) != 0);
    host.SetCheckExchangeFails((flags & kCheckFails) != 0);
    host.QueueAnswer((flags & kAnswerYes) != 0 ? BoxAnswer::Yes : BoxAnswer::No);
    const RunOutcome outcome = dlg.OnOK();

    const auto& messages = host.Messages();
    const std::string status = host.GetControlText(res::kStatusLine);
    const std::string last = messages.empty() ? std::string() : messages.back().text;

    if (outcome == RunOutcome::NotStarted) {
        Require((flags & kCheckFails) != 0, "a run not started although the check box answered");
        Require(messages.empty() && files.writes == 0, "a run not started showed or wrote");
        return 0;
    }
    Require((flags & kCheckFails) == 0, "a run started although the check box failed");

    // Exactly one outcome: one closing message, the last one.
    int closing = 0;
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
            Require(files.writeFails && files.writes == 1, "a file error without a failing write");
            Require(EndsWithNotCreated(last) && status == msg::kSaveErrorStatus, "file error texts",
                    last + "|" + status);
            break;
        case RunOutcome::Written: {
            Require(files.writes == 1 && !files.writeFails, "written without one good write");
            Require(last == msg::kCreated, "written without the success message", last);
            const std::string& nc = files.written;
            Require(nc.starts_with("%\r\n"), "NC text does not start with %", nc.substr(0, 80));
            Require(nc.ends_with("\r\nM05\r\nM09\r\nM30\r\n%\r\n"), "NC text lacks the footer");
            for (const char c : nc) {
                Require(IsNcCharacter(c), "a character outside the NC format", std::string(1, c));
            }
            Require(!HasInfOrNan(nc), "inf or nan in the NC text");
            break;
        }
        case RunOutcome::NotStarted:
            break;
    }
    return 0;
}
